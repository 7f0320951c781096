// The screen as a PNG picture in the adapter's palette.
#pragma once

#include <cstdio>
#include <string>

#include "platform/cga.h"

// Writes the screen as an 8-bit palette PNG of the given size, nearest
// neighbour; false with the reason on failure.
bool write_screen_png(FILE* stream, const ScreenImage* screen, int width, int height, std::string* error);
