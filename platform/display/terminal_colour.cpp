/*
 * Turns a palette index into the numbers of a terminal colour escape, in one of three forms.
 * choose_colour_depth picks the form from two environment strings. append_colour_parameters then
 * writes the palette's RGB as it stands, the closest entry found by xterm_256_colour, or the
 * number from ansi_colour in a range chosen by the intensity bit.
 */
#include "platform/display/terminal_colour.h"

#include <cstdlib>
#include <cstring>

#include "platform/cga.h"

namespace {

// The cube's six levels on each axis and the grey ramp's 24 steps.
constexpr int CUBE_LEVELS[6] = {0, 95, 135, 175, 215, 255};
constexpr int GREY_FIRST = 8, GREY_STEP = 10, GREY_COUNT = 24;

// A tie keeps the lower level: 115 lies 20 from both 95 and 135 and gives index 1.
int nearest_level(int value) {
    int best = 0;
    for (int i = 1; i < 6; ++i)
        if (std::abs(CUBE_LEVELS[i] - value) < std::abs(CUBE_LEVELS[best] - value)) best = i;
    return best;
}

int square(int v) { return v * v; }

int distance(int r, int g, int b, int r2, int g2, int b2) { return square(r - r2) + square(g - g2) + square(b - b2); }

} // namespace

ColourDepth choose_colour_depth(const char* colorterm, const char* term) {
    if (colorterm && (std::strcmp(colorterm, "truecolor") == 0 || std::strcmp(colorterm, "24bit") == 0))
        return ColourDepth::TRUE_24;
    if (term && std::strstr(term, "256color")) return ColourDepth::CUBE_256;
    return ColourDepth::ANSI_16;
}

// Swaps bits 0 and 2, since the palette has blue lowest and ANSI has red: 6 becomes 3.
int ansi_colour(uint8_t index) { return ((index & 4) >> 2) | (index & 2) | ((index & 1) << 2); }

int xterm_256_colour(uint32_t rgb) {
    int r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
    int cr = nearest_level(r), cg = nearest_level(g), cb = nearest_level(b);
    int cube = 16 + 36 * cr + 6 * cg + cb;
    int cube_distance = distance(r, g, b, CUBE_LEVELS[cr], CUBE_LEVELS[cg], CUBE_LEVELS[cb]);
    // The mean is rounded to the closest step; white gives 25, which is then held to 23.
    int grey_step = ((r + g + b) / 3 - GREY_FIRST + GREY_STEP / 2) / GREY_STEP;
    grey_step = grey_step < 0 ? 0 : grey_step >= GREY_COUNT ? GREY_COUNT - 1 : grey_step;
    int grey = GREY_FIRST + GREY_STEP * grey_step;
    // For 0x555555 the cube offers 95 a channel at distance 300 and the ramp 88 at distance 27, so
    // the result is 232 + 8 = 240. A tie goes to the cube.
    return distance(r, g, b, grey, grey, grey) < cube_distance ? 232 + grey_step : cube;
}

void append_colour_parameters(std::string* out, ColourDepth depth, bool background, uint8_t index) {
    index &= 0x0F;
    uint32_t rgb = CGA_PALETTE_RGB[index];
    switch (depth) {
    case ColourDepth::TRUE_24:
        *out += background ? "48;2;" : "38;2;";
        *out += std::to_string((rgb >> 16) & 0xFF) + ';' + std::to_string((rgb >> 8) & 0xFF) + ';' +
                std::to_string(rgb & 0xFF);
        break;
    case ColourDepth::CUBE_256:
        *out += background ? "48;5;" : "38;5;";
        *out += std::to_string(xterm_256_colour(rgb));
        break;
    // Index 12 has the intensity and red bits: 90 + 1 = 91 as foreground, 101 as background.
    case ColourDepth::ANSI_16: {
        // The bright colours are 90-97 and 100-107; the plain ones 30-37, 40-47.
        int base = (index & 8) ? (background ? 100 : 90) : (background ? 40 : 30);
        *out += std::to_string(base + ansi_colour(index));
        break;
    }
    }
}
