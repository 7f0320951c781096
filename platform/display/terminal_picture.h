// The screen as terminal cells: each cell an upper half block whose
// foreground is the upper pixel and background the lower, so 160 x 100
// pixels fill 160 columns by 50 rows with near-square pixels. A terminal too
// small for that gets the picture scaled down, its shape kept, and a note
// on its bottom line.
#pragma once

#include <cstdint>
#include <string>

#include "platform/cga.h"
#include "platform/display/terminal_colour.h"

inline constexpr int FULL_COLUMNS = SCREEN_WIDTH;        // 160
inline constexpr int FULL_ROWS = SCREEN_HEIGHT / 2;      // 50

// Where the picture lies on a terminal of the given size, in cells.
struct PictureLayout {
    int terminal_columns = 0, terminal_rows = 0;
    int left = 0, top = 0;          // the picture's first cell, 0-based
    int columns = 0, rows = 0;      // its size in cells; at most 160 x 50
    bool scaled = false;            // smaller than the screen: the note is shown
};

PictureLayout layout_picture(int terminal_columns, int terminal_rows);

// The colours of the picture's cells; NO_COLOUR where nothing is known.
inline constexpr uint8_t NO_COLOUR = 0xFF;
struct TerminalCells {
    uint8_t upper[FULL_ROWS][FULL_COLUMNS];
    uint8_t lower[FULL_ROWS][FULL_COLUMNS];
};

void forget_cells(TerminalCells* cells);

// Samples the screen into the layout's cells, nearest pixel to each.
void sample_cells(const ScreenImage* screen, const PictureLayout* layout, TerminalCells* out);

// Appends what turns the shown cells into the wanted ones, touching only the
// cells that differ, and makes the shown cells the wanted ones.
void append_cell_changes(std::string* out, const PictureLayout* layout, ColourDepth depth,
                         const TerminalCells* wanted, TerminalCells* shown);

// Appends a whole screen: cleared, every cell, and the note when scaled.
void append_full_screen(std::string* out, const PictureLayout* layout, ColourDepth depth,
                        const TerminalCells* wanted, TerminalCells* shown);

// Appends words on the terminal's bottom line, in place of what is there,
// cut to its width; control bytes show as '?'.
void append_bottom_line(std::string* out, const PictureLayout* layout, const std::string& text);

// The bottom line's words for a scaled picture, cut to the terminal width.
std::string scaled_note(const PictureLayout* layout);
