/*
 * Shows a file's picture, or the reason there is none, and starts over whenever the file changes.
 * Each round of run_watch loads the file and settles on a message: empty leads to draw_until_key,
 * anything else to wait_with_message. Both waits take the same wake, which begins the next round,
 * while Esc ends the watch.
 */
#include "viewer/watch.h"

#include <cstdio>

#include "platform/escaped_text.h"
#include "platform/file_watch.h"
#include "platform/fpu.h"
#include "platform/keyboard.h"
#include "viewer/program_check.h"
#include "viewer/scene_source.h"
#include "viewer/watch_findings.h"

namespace {

bool file_changed(void* context) { return file_watch_changed(static_cast<FileWatch*>(context)); }

// Waits with nothing but the line on a dark screen; gives KEY_ESC or
// DISPLAY_WOKEN.
int wait_with_message(CgaAdapter* adapter, const Display* display, const DisplayWake* wake) {
    bios_set_mode_3(adapter);
    cga_out(adapter, CGA_MODE_CONTROL_PORT, MODE_80_COLUMNS);  // the video signal off: black
    for (;;) {
        int key = display->wait_key(display->context, adapter, wake);
        if (key == KEY_ESC || key == DISPLAY_WOKEN) return key;
    }
}

} // namespace

int run_watch(Viewer* viewer, const char* path, int threads, const Display* display, bool findings_to_stderr) {
    fpu_init();
    FileWatch watch;
    file_watch_start(&watch, path, WatchMode::NOTIFY);
    DisplayWake wake{file_watch_fd(&watch), file_watch_interval_ms(&watch), &watch, file_changed};
    for (bool first = true;; first = false) {
        // Marked before the read, so that a change made during the load still counts as new and
        // brings another round.
        file_watch_mark(&watch);
        SceneSource source = load_scene_source(path);
        // Only the first round gives up on a file that cannot be opened; later the message is
        // shown and the watch waits for the file to return.
        if (first && source.open_code != 0) {
            std::fprintf(stderr, "mosview: %s\n", escaped_text(source.message).c_str());
            file_watch_stop(&watch);
            return source.open_code;
        }
        std::string message = source.message.empty() ? "" : escaped_text(source.message);
        WatchFindings findings;
        if (source.described) {
            findings = watch_findings(path, source.check);
            if (findings_to_stderr) std::fputs(findings.all.c_str(), stderr);
            if (findings.error) message = findings.line;  // the place, rather than the compiler's words
        }
        ProgramCheck check{};
        if (message.empty()) {
            load_scene_bytes(&viewer->scene, source.compiled.data(), source.compiled.size());
            check = check_program(viewer->scene.file_buffer);
            // The offset counts bytes of the compiled program, not of the description's text,
            // hence "compiled" after the name.
            if (!check.ok) message = escaped_text(refusal_text(source.described ? path + std::string(" compiled") : path, check));
        }
        // Refers to strings of this round, which live through the wait below; a warning gets the
        // line only when no message needs it.
        const std::string& line = message.empty() ? findings.line : message;
        display->show_message(display->context, line.empty() ? nullptr : line.c_str());
        // An empty message means the check has run and passed, so order_dependent is the program's
        // own.
        int key = message.empty() ? draw_until_key(viewer, check.order_dependent, threads, display, &wake)
                                  : wait_with_message(&viewer->adapter, display, &wake);
        if (key == KEY_ESC) break;
    }
    bios_set_mode_3(&viewer->adapter);
    file_watch_stop(&watch);
    return 0;
}
