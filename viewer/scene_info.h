// mosview --info: what a compiled scene file holds, in words, and whether
// the viewer would draw it.
#pragma once

#include <cstdio>

// Loads the file as the viewer does and prints its size, header, program
// listing and the load-time check's verdict to `out`. Gives the viewer's
// status for the file: 0 it is drawn, MOSVIEW_STATUS_BAD_PROGRAM it is refused, the
// DOS code when it cannot be opened (then one line on standard error).
int print_scene_info(const char* path, FILE* out);
