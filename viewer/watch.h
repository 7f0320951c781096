// mosview --watch: the picture of a file drawn again whenever the file
// changes on disk, for an author who edits beside it. A scene description
// is compiled in memory as mossel compiles it; what cannot be drawn (the
// checker's error where the compile stops, a refused program, a file gone)
// is said on the screen's bottom line in place of a picture until the next
// change, and the first of the checker's warnings beside the picture.
#pragma once

#include "platform/display/display.h"
#include "viewer/startup.h"

// Gives the exit status: 0 after Esc, or the DOS code when the file cannot
// be opened at the start (then one line on standard error, the display
// untouched). With `findings_to_stderr` (a display that is not the
// terminal standard error goes to), every finding of each compile is
// written there too.
int run_watch(Viewer* viewer, const char* path, int threads, const Display* display, bool findings_to_stderr);
