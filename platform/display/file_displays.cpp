/*
 * A display that writes the finished picture to files in place of showing it. The work happens in
 * the wait for a key: write_and_end writes the dump, the PNG and, where built in, the GIF, for the
 * paths that are set, then answers KEY_ESC without waiting. A failure is left in the FileDisplay
 * as a text and a flag, and a failed dump or PNG keeps the later files from being tried.
 */
#include "platform/display/file_displays.h"

#include "platform/display/atomic_file.h"
#if MOS_HAVE_GIF
#include "platform/display/gif_writer.h"
#endif
#include "platform/display/png_writer.h"
#include "platform/keyboard.h"

namespace {

void no_progress(void*, const CgaAdapter*, int) {}

void no_message(void*, const char*) {}

bool write_dump(FILE* stream, const CgaAdapter* adapter, std::string*) {
    // A short write leaves the stream's error set, which the commit reports.
    std::fwrite(adapter->video_memory, 1, PICTURE_BYTES, stream);
    return true;
}

// At scale 2 this gives 400 x 300 with aspect, a 4:3 shape, and 320 x 200 without.
int picture_width(const FileDisplay* target) { return target->aspect ? 200 * target->scale : SCREEN_WIDTH * target->scale; }
int picture_height(const FileDisplay* target) { return target->aspect ? 150 * target->scale : SCREEN_HEIGHT * target->scale; }

bool write_png(FILE* stream, const CgaAdapter* adapter, const FileDisplay* target, std::string* error) {
    ScreenImage screen;
    // A still picture holds one phase; in phase 0 blinking halves show their own colour.
    cga_screen(adapter, 0, &screen);
    return write_screen_png(stream, &screen, picture_width(target), picture_height(target), error);
}

#if MOS_HAVE_GIF
bool write_gif(FILE* stream, const CgaAdapter* adapter, const FileDisplay* target, std::string* error) {
    ScreenImage phases[2];
    // With no blinking cell the two phases would look alike, so only phases[0] is filled and the
    // count passed on says so.
    int frames = cga_has_blinking_cells(adapter) ? 2 : 1;
    for (int phase = 0; phase < frames; ++phase) cga_screen(adapter, phase, &phases[phase]);
    return write_screen_gif(stream, phases, frames, picture_width(target), picture_height(target), error);
}
#endif

template <typename Write>
bool write_file(const char* path, FileDisplay* target, Write write) {
    OutputFailure failure;
    if (write_output_file(path, write, &failure)) return true;
    target->error = output_failure_text(path, failure);
    target->failed = true;
    return false;
}

int write_and_end(void* context, const CgaAdapter* adapter, const DisplayWake*) {
    auto* target = static_cast<FileDisplay*>(context);
    if (target->dump_path &&
        !write_file(target->dump_path, target, [&](FILE* f, std::string* e) { return write_dump(f, adapter, e); }))
        return KEY_ESC;
    if (target->png_path &&
        !write_file(target->png_path, target, [&](FILE* f, std::string* e) { return write_png(f, adapter, target, e); }))
        return KEY_ESC;
#if MOS_HAVE_GIF
    // The result is not needed: write_file has already recorded a failure in target, and KEY_ESC
    // follows either way.
    if (target->gif_path)
        write_file(target->gif_path, target, [&](FILE* f, std::string* e) { return write_gif(f, adapter, target, e); });
#endif
    return KEY_ESC;
}

} // namespace

// The display holds the bare pointer, so target must outlive its use.
Display file_display(FileDisplay* target) { return Display{target, no_progress, write_and_end, no_message}; }
