// The playground page's way into the compiler, the checker, the decompiler
// and the viewer: one module, instantiated by the page's compiling worker
// (compile and check, decompile), by the page itself (load, what the screen
// shows) and by each drawing worker (load, draw rows). Every routine here only
// hands plain bytes across to the same code that mossel and mosview run.
#include <emscripten/emscripten.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "checker/check_scene.h"
#include "checker/findings_json.h"
#include "compiler/compile_memory.h"
#include "compiler/driver.h"
#include "decompiler/decompile.h"
#include "platform/cga.h"
#include "platform/display/display_timing.h"
#include "platform/fpu.h"
#include "viewer/camera.h"
#include "viewer/interpreter.h"
#include "viewer/loaded_scene.h"
#include "viewer/program_check.h"
#include "viewer/raster.h"
#include "viewer/startup.h"

namespace {

// Everything one instance keeps between calls.
struct Playground {
    std::vector<uint8_t> input;  // what the page hands over: a description or a compiled file
    std::vector<uint8_t> compiled;
    CompileReport report;
    std::string findings;  // the checker's JSON document of the input
    Decompiled decompiled;
    std::string decompile_notes;
    LoadedScene scene;
    ProgramCheck check;
    std::string words;  // the viewer's line about the loaded file, if any
    EvalState state;
    Camera camera;
    FrameJob job;
    CgaAdapter adapter;
    ScreenImage screen;
};

Playground pg;

} // namespace

extern "C" {

// Room for `size` bytes of input, which the page then writes; null when
// memory ran out.
EMSCRIPTEN_KEEPALIVE uint8_t* pg_input(size_t size) {
    try {
        pg.input.assign(size, 0);
    } catch (const std::bad_alloc&) {
        pg.input = {};
        return nullptr;
    }
    return pg.input.data();
}

// Whether the input begins as a compiled scene file does rather than as a
// scene description, by the rule mosview --watch goes by.
EMSCRIPTEN_KEEPALIVE int pg_starts_as_compiled() {
    return starts_as_compiled_file(pg.input.data(), pg.input.size());
}

// Compiles the input as mossel would and checks it as moscheck does, in one
// compile, keeping as many findings as moscheck tells by default; gives
// mossel's status. pg_findings then holds the JSON document moscheck
// --format=json prints for a file named `name`.
EMSCRIPTEN_KEEPALIVE int pg_compile(const char* name) {
    pg.report = CompileReport{};
    SceneCheck check{};
    int status = check_and_compile(pg.input.data(), pg.input.size(), DEFAULT_FINDINGS, &check, &pg.compiled,
                                   &pg.report);
    // Running out of memory has no words of the compile's own: mossel's
    // driver gives them.
    if (status == MOSSEL_STATUS_OUT_OF_MEMORY) pg.report.message = std::string("Error: ") + std::strerror(ENOMEM);
    try {
        if (check.status == MOSSEL_STATUS_OUT_OF_MEMORY) throw std::bad_alloc();
        pg.findings = json_document({json_file_findings(name, check)});
    } catch (const std::bad_alloc&) {
        pg.findings = json_document({json_file_error(name, std::strerror(ENOMEM))});
    }
    return status;
}

EMSCRIPTEN_KEEPALIVE const char* pg_findings() { return pg.findings.c_str(); }

// Decompiles the input as mosdec does: gives 1 when the description
// compiles to its very bytes, 0 when it is the nearest one, -1 when memory
// ran out. pg_decompile_notes then holds mosdec's verdict on its first line
// and each difference on a line of its own, "offset N: ...".
EMSCRIPTEN_KEEPALIVE int pg_decompile() {
    try {
        pg.decompiled = decompile_scene(pg.input.data(), pg.input.size());
    } catch (const std::bad_alloc&) {
        pg.decompiled = Decompiled{};
        return -1;
    }
    pg.decompile_notes = decompile_verdict(pg.decompiled) + "\n";
    for (const DecompileNote& note : pg.decompiled.notes)
        pg.decompile_notes += "offset " + std::to_string(note.offset) + ": " + note.text + "\n";
    return decompiled_exactly(pg.decompiled) ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE const char* pg_description() { return pg.decompiled.description.data(); }
EMSCRIPTEN_KEEPALIVE size_t pg_description_size() { return pg.decompiled.description.size(); }
EMSCRIPTEN_KEEPALIVE const char* pg_decompile_notes() { return pg.decompile_notes.c_str(); }

// What mossel writes on standard output, bytes with a size (the character
// it found may be a NUL).
EMSCRIPTEN_KEEPALIVE const char* pg_message() { return pg.report.message.data(); }
EMSCRIPTEN_KEEPALIVE size_t pg_message_size() { return pg.report.message.size(); }

// The line mossel's end writes straight to the console (an empty text when
// the compile did not end so).
EMSCRIPTEN_KEEPALIVE const char* pg_console_line() { return pg.report.console_line.c_str(); }

EMSCRIPTEN_KEEPALIVE const uint8_t* pg_compiled() { return pg.compiled.data(); }
EMSCRIPTEN_KEEPALIVE size_t pg_compiled_size() { return pg.compiled.size(); }

// Whether the compile ended early at a character of the input, as mossel's
// fatal errors and nesting too deep do, each with its console line; one
// that compiled or ran out of memory stopped at none.
EMSCRIPTEN_KEEPALIVE int pg_stopped_early() { return !pg.report.console_line.empty(); }

// Where a compile that ended early stopped: the offset of the character it
// stopped at (the input's size for its end).
EMSCRIPTEN_KEEPALIVE size_t pg_stopped_at() { return pg.report.stopped_at; }

// Loads the input as a compiled scene file named `name`, as mosview's
// start-up does: the load-time check, then the picture mode, the camera and
// a fresh evaluation state. Gives 1 when the viewer draws it; pg_words then
// holds the viewer's note on a file that ends early, else its refusal.
EMSCRIPTEN_KEEPALIVE int pg_load(const char* name) {
    fpu_init();
    load_scene_bytes(&pg.scene, pg.input.data(), pg.input.size());
    pg.check = check_program(pg.scene.file_buffer);
    if (!pg.check.ok) {
        pg.words = refusal_line(name, pg.check);
        return 0;
    }
    pg.words = short_file_line(name, pg.scene.loaded_size, pg.check);
    pg.camera = start_picture(&pg.scene, &pg.adapter, &pg.state);
    cga_blank_picture(&pg.adapter);
    pg.job = FrameJob{&pg.scene, &pg.camera, &pg.state, pg.check.order_dependent, 1, FrameProgress{nullptr, nullptr}};
    return 1;
}

EMSCRIPTEN_KEEPALIVE const char* pg_words() { return pg.words.c_str(); }

// Rays that depend on the rays before them: such a picture is drawn by one
// worker, every row in order.
EMSCRIPTEN_KEEPALIVE int pg_order_dependent() { return pg.check.order_dependent; }

// Draws row r of the loaded scene into video memory, once after each load.
// Rows may be drawn in any order and by separate instances, each with its
// own evaluation state, unless the program is order dependent.
EMSCRIPTEN_KEEPALIVE void pg_draw_row(int r) { render_row(&pg.job, r, &pg.adapter); }

// The 16000 bytes of the picture, character and attribute of each cell.
EMSCRIPTEN_KEEPALIVE uint8_t* pg_video_memory() { return pg.adapter.video_memory; }

// What the screen shows in a blink phase: 160 x 100 colour indices.
EMSCRIPTEN_KEEPALIVE const uint8_t* pg_screen(int blink_phase) {
    cga_screen(&pg.adapter, blink_phase, &pg.screen);
    return &pg.screen.pixel[0][0];
}

EMSCRIPTEN_KEEPALIVE int pg_has_blinking_cells() { return cga_has_blinking_cells(&pg.adapter); }

// The blink phase at a time in milliseconds, and how long it lasts yet.
EMSCRIPTEN_KEEPALIVE int pg_blink_phase_at(double ms) { return blink_phase_at(static_cast<int64_t>(ms)); }
EMSCRIPTEN_KEEPALIVE double pg_ms_until_blink_change(double ms) {
    return static_cast<double>(ms_until_blink_change(static_cast<int64_t>(ms)));
}

// The 16 colours as 0xRRGGBB.
EMSCRIPTEN_KEEPALIVE const uint32_t* pg_palette() { return CGA_PALETTE_RGB; }

} // extern "C"
