// The screen as a GIF in the adapter's palette: one picture, or the two
// blink phases looping at the adapter's own rate.
#pragma once

#include <cstdio>
#include <string>

#include "platform/cga.h"

// A phase lasts 16 retraces at 60 Hz, 26.7 hundredths of a second; a GIF
// counts whole hundredths.
inline constexpr int GIF_BLINK_DELAY_CS = (BLINK_RETRACES * 100 + RETRACES_PER_SECOND / 2) / RETRACES_PER_SECOND;

// Writes `frames` screens (1, or 2 for the blink phases, which then loop
// forever, each shown GIF_BLINK_DELAY_CS) of the given size, nearest
// neighbour; false with the reason on failure.
bool write_screen_gif(FILE* stream, const ScreenImage* frames, int frame_count, int width, int height,
                      std::string* error);
