// The escapes that give a terminal cell one of the adapter's 16 colours,
// in the richest colour form the terminal says it has.
#pragma once

#include <cstdint>
#include <string>

enum class ColourDepth { ANSI_16, CUBE_256, TRUE_24 };

// 24-bit when COLORTERM says truecolor or 24bit, the 256-colour cube when
// TERM names a 256-colour terminal, else the 16 ANSI colours. Null is unset.
ColourDepth choose_colour_depth(const char* colorterm, const char* term);

// The ANSI colour number 0-7 (bit 0 red, 1 green, 2 blue) of a palette
// index's red, green and blue bits; intensity is left to the caller.
int ansi_colour(uint8_t index);

// The nearest of the 256-colour terminal's cube and grey ramp (16-255).
int xterm_256_colour(uint32_t rgb);

// Appends the SGR parameters (no ESC [ nor m) that set the foreground or
// the background to a palette index.
void append_colour_parameters(std::string* out, ColourDepth depth, bool background, uint8_t index);
