// A display that writes the finished screen to files and then ends the
// viewer as if Esc had been pressed: the raw cells, a PNG picture, a GIF
// that blinks as the screen does, or several of them.
#pragma once

#include <cstdio>
#include <string>

#include "platform/display/display.h"

struct FileDisplay {
    const char* dump_path = nullptr;  // the 16000 bytes of video memory
    const char* png_path = nullptr;   // the screen in the adapter's palette
    const char* gif_path = nullptr;   // the same, both blink phases when it blinks
    int scale = 4;                    // PNG and GIF: each pixel N x N
    bool aspect = false;              // PNG and GIF: 4:3 like the monitor, 200N x 150N
    bool failed = false;
    std::string error;  // which file and the system's words, when failed
};

Display file_display(FileDisplay* target);
