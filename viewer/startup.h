// The viewer's outer life: load the compiled scene file, check its program,
// set the adapter into the 160 x 100 mode, draw, and redraw on every key
// until Esc.
#pragma once

#include <string>

#include "platform/cga.h"
#include "platform/display/display.h"
#include "platform/dos_file.h"
#include "viewer/interpreter.h"
#include "viewer/loaded_scene.h"
#include "viewer/program_check.h"
#include "viewer/raster.h"

// Exit statuses of the viewer besides the DOS open errors 2-5.
inline constexpr int MOSVIEW_STATUS_USAGE = 1;
inline constexpr int MOSVIEW_STATUS_BAD_PROGRAM = 11;  // DOS "invalid format"
inline constexpr int MOSVIEW_STATUS_WRITE_FAULT = 29;  // DOS "write fault"

// The fixed records of one run, and the threads that help draw its frames.
struct Viewer {
    LoadedScene scene;
    EvalState state;
    CgaAdapter adapter;
    RasterWorkers workers;
};

// Runs the start-up on a scene file; gives the exit status. A failure before
// the display is touched is one line on standard error.
int run_viewer(Viewer* viewer, const char* path, int threads, const Display* display);

// Sets the adapter into the 160 x 100 mode of the loaded scene (whose
// program has passed the load-time check) and draws it, again on every key
// but Esc; gives KEY_ESC, or DISPLAY_WOKEN when the wake (null for none)
// ends a wait.
int draw_until_key(Viewer* viewer, bool order_dependent, int threads, const Display* display,
                   const DisplayWake* wake);

// What drawing a loaded scene starts from: the adapter in the 160 x 100
// mode with blink as the header's flags say, a fresh evaluation state, and
// the camera, which it gives.
Camera start_picture(const LoadedScene* scene, CgaAdapter* adapter, EvalState* state);

// Opens the file at `path` for reading; when it cannot, says why on
// standard error in the viewer's one line and gives the DOS code.
int open_scene_file(const char* path, DosFile* file);

// What the viewer says, without a line end, of the file at `path` (its
// name escaped for a terminal): of a program it refuses to draw, and of a
// file that ends before its program does (an empty text when the file holds
// it whole). The text names the file as `name`, as it is given, and leaves
// the program's name off, for the watch's line, which is escaped whole.
std::string refusal_text(const std::string& name, const ProgramCheck& check);
std::string refusal_line(const char* path, const ProgramCheck& check);
std::string short_file_line(const char* path, size_t loaded_size, const ProgramCheck& check);
