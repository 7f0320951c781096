/*
 * Takes a compiled scene file from disk to a picture that is drawn again on each key until Esc.
 * run_viewer reads the file into the Viewer's fixed records and checks its program; only a program
 * that passes goes on to draw_until_key, which sets the mode through start_picture and then loops
 * over drawing and waiting. The frame job holds plain pointers to those records and to locals of
 * draw_until_key, so it is good for that call alone.
 */
#include "viewer/startup.h"

#include <cstdio>
#include <cstring>

#include "platform/dos_file.h"
#include "platform/escaped_text.h"
#include "platform/fpu.h"
#include "platform/keyboard.h"
#include "viewer/camera.h"
#include "viewer/program_check.h"
#include "viewer/raster.h"

namespace {

// The controller values of the 160 x 100 mode: 128 rows a frame, 100 shown,
// sync at row 112, 2 scan lines a row.
constexpr uint8_t PICTURE_CRTC[][2] = {{4, 0x7F}, {6, 0x64}, {7, 0x70}, {9, 0x01}};

// Where the raster's count of finished rows goes: the display, shown the
// adapter being drawn.
struct ProgressTarget {
    const Display* display;
    const CgaAdapter* adapter;
};

// The context comes back untyped from the FrameProgress that draw_until_key fills: this function
// and a ProgressTarget have to be set there as a pair, or the cast is wrong.
void report_progress(void* context, int rows) {
    auto* target = static_cast<ProgressTarget*>(context);
    target->display->show_progress(target->display->context, target->adapter, rows);
}

// A scene description read as a compiled file gives nonsense or nothing.
void hint_at_description(const char* path, const LoadedScene* scene) {
    // Tests the loaded bytes alone, so the zeros that fill the buffer after a short file have no
    // say.
    if (starts_as_compiled_file(scene->file_buffer, scene->loaded_size)) return;
    std::fprintf(stderr,
                 "mosview: %s starts as a scene description does, not as a compiled file: compile it with mossel "
                 "first, or show it with mosview --watch\n",
                 escaped_text(path).c_str());
}

// The adapter in the 160 x 100 mode, with blink as the header's flags say.
void set_picture_mode(CgaAdapter* adapter, uint16_t flags) {
    bios_set_mode_3(adapter);
    cga_out(adapter, CGA_MODE_CONTROL_PORT, MODE_80_COLUMNS);  // video off while the CRTC changes
    // The index goes out first, since it selects the register that the data port then writes.
    // Registers 4 and 9 hold one less than their count (0x7F for 128 rows, 0x01 for 2 scan lines),
    // 6 and 7 the row itself (0x64 is 100, 0x70 is 112).
    for (const auto& reg : PICTURE_CRTC) {
        cga_out(adapter, CGA_CRTC_INDEX_PORT, reg[0]);
        cga_out(adapter, CGA_CRTC_DATA_PORT, reg[1]);
    }
    constexpr uint8_t PICTURE_ON = MODE_80_COLUMNS | MODE_VIDEO_ON;
    // With the blink bit off, an attribute's top bit gives a bright background instead of
    // blinking.
    cga_out(adapter, CGA_MODE_CONTROL_PORT, (flags & FLAG_BLINK) ? uint8_t{PICTURE_ON | MODE_BLINK} : PICTURE_ON);
}

} // namespace

Camera start_picture(const LoadedScene* scene, CgaAdapter* adapter, EvalState* state) {
    // Flags and camera come from scene->header, not from the file buffer, so the header has to be
    // taken before this call.
    set_picture_mode(adapter, scene->header.flags);
    eval_state_init(state, scene->file_buffer);
    return make_camera(scene->header.camera_position, scene->header.camera_direction);
}

std::string refusal_text(const std::string& name, const ProgramCheck& check) {
    return name + ": offset " + std::to_string(check.offset) + ": " + check.problem;
}

std::string refusal_line(const char* path, const ProgramCheck& check) {
    return "mosview: " + refusal_text(escaped_text(path), check);
}

std::string short_file_line(const char* path, size_t loaded_size, const ProgramCheck& check) {
    std::string note = short_file_note(loaded_size, check.end_offset);
    return note.empty() ? note : "mosview: " + escaped_text(path) + ": " + note;
}

int open_scene_file(const char* path, DosFile* file) {
    int code = dos_open_read(path, file);
    if (code != 0) std::fprintf(stderr, "mosview: %s: %s\n", escaped_text(path).c_str(), dos_open_error_text(path, code));
    return code;
}

int run_viewer(Viewer* viewer, const char* path, int threads, const Display* display) {
    fpu_init();
    DosFile file;
    if (int code = open_scene_file(path, &file)) return code;
    LoadedScene* scene = &viewer->scene;
    // check_program is given no length: a file of 100 bytes must leave zeros behind it, not
    // whatever the buffer held.
    std::memset(scene->file_buffer, 0, sizeof scene->file_buffer);
    scene->loaded_size = dos_read(file, scene->file_buffer, FILE_BUFFER_SIZE);
    take_header(scene);

    ProgramCheck check = check_program(scene->file_buffer);
    if (!check.ok) {
        std::fprintf(stderr, "%s\n", refusal_line(path, check).c_str());
        hint_at_description(path, scene);
        dos_close(file);
        return MOSVIEW_STATUS_BAD_PROGRAM;
    }
    // A description whose bytes happen to pass the check would be drawn as nonsense, so the hint
    // is due here too.
    hint_at_description(path, scene);
    // Said before any display opens, so that it stays readable.
    std::string note = short_file_line(path, scene->loaded_size, check);
    if (!note.empty()) std::fprintf(stderr, "%s\n", note.c_str());

    draw_until_key(viewer, check.order_dependent, threads, display, nullptr);
    bios_set_mode_3(&viewer->adapter);
    dos_close(file);
    return 0;
}

int draw_until_key(Viewer* viewer, bool order_dependent, int threads, const Display* display,
                   const DisplayWake* wake) {
    LoadedScene* scene = &viewer->scene;
    CgaAdapter* adapter = &viewer->adapter;
    Camera camera = start_picture(scene, adapter, &viewer->state);
    ProgressTarget progress_target{display, adapter};
    FrameJob job{scene, &camera, &viewer->state, order_dependent, threads,
                 FrameProgress{&progress_target, report_progress}};
    // Mode, camera and evaluation state are set up once, ahead of the loop: a further key draws
    // with the same records, without another eval_state_init.
    for (;;) {
        render_frame(&job, &viewer->workers, adapter);
        int key = display->wait_key(display->context, adapter, wake);
        if (key == KEY_ESC || key == DISPLAY_WOKEN) return key;
    }
}
