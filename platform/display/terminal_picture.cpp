/*
 * Turns a screen into the text and escapes that draw it in a terminal, two pixels to a cell: the
 * upper one colours a half block, the lower one its background. layout_picture decides size and
 * place, sample_cells picks the two colours of each cell, and append_cell_changes writes the cells
 * that differ from shown. append_full_screen clears the terminal and forgets shown first, so that
 * the whole picture is written. The output only gathers in a string, so shown matches the terminal
 * once the caller has sent it.
 */
#include "platform/display/terminal_picture.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr const char* UPPER_HALF_BLOCK = "\xE2\x96\x80";  // U+2580

// The picture's position and the colours in force while cells are written.
struct Pen {
    // -1 is unknown, so the first cell written sets its position and background whatever they
    // were.
    int row = -1, column = -1;
    int foreground = -1, background = -1;
};

void move_to(std::string* out, Pen* pen, int row, int column) {
    // Neighbouring cells in a row need no move, as writing one steps the cursor on.
    if (pen->row == row && pen->column == column) return;
    *out += "\x1b[" + std::to_string(row + 1) + ';' + std::to_string(column + 1) + 'H';
    pen->row = row;
    pen->column = column;
}

// A foreground of -1 means the cell shows none; the pen then keeps the one in force for a later
// cell.
void set_colours(std::string* out, Pen* pen, ColourDepth depth, int foreground, int background) {
    bool fg = foreground >= 0 && foreground != pen->foreground;
    bool bg = background != pen->background;
    if (!fg && !bg) return;
    *out += "\x1b[";
    if (fg) append_colour_parameters(out, depth, false, static_cast<uint8_t>(foreground));
    if (fg && bg) *out += ';';
    if (bg) append_colour_parameters(out, depth, true, static_cast<uint8_t>(background));
    *out += 'm';
    if (fg) pen->foreground = foreground;
    pen->background = background;
}

// A cell of one colour is a blank in that background, a third of the bytes
// of a half block and no foreground change.
void write_cell(std::string* out, Pen* pen, ColourDepth depth, uint8_t upper, uint8_t lower) {
    if (upper == lower) {
        set_colours(out, pen, depth, -1, lower);
        *out += ' ';
    } else {
        set_colours(out, pen, depth, upper, lower);
        *out += UPPER_HALF_BLOCK;
    }
    // Past the terminal's last column the real cursor may stay behind, but the next cell is then
    // in another row and gets its own move.
    ++pen->column;
}

} // namespace

PictureLayout layout_picture(int terminal_columns, int terminal_rows) {
    PictureLayout layout;
    layout.terminal_columns = std::max(terminal_columns, 0);
    layout.terminal_rows = std::max(terminal_rows, 0);
    if (layout.terminal_columns >= FULL_COLUMNS && layout.terminal_rows >= FULL_ROWS) {
        layout.columns = FULL_COLUMNS;
        layout.rows = FULL_ROWS;
    } else {
        // One row for the note; the rest holds pixels two to a cell.
        layout.scaled = true;
        int rows_free = std::max(layout.terminal_rows - 1, 0);
        // The last term is the width at which the free rows, two pixels each, still hold the full
        // height in proportion.
        int width = std::min({layout.terminal_columns, FULL_COLUMNS, 2 * rows_free * SCREEN_WIDTH / SCREEN_HEIGHT});
        layout.columns = width;
        // Rounded up to a whole cell: 25 pixel rows take 13 cells.
        layout.rows = std::min(rows_free, (width * SCREEN_HEIGHT / SCREEN_WIDTH + 1) / 2);
        if (layout.rows == 0) layout.columns = 0;
    }
    int rows_free = layout.terminal_rows - (layout.scaled ? 1 : 0);
    // An odd spare column goes to the right: with three to spare, one is left of the picture and
    // two are right of it.
    layout.left = (layout.terminal_columns - layout.columns) / 2;
    layout.top = std::max((rows_free - layout.rows) / 2, 0);
    return layout;
}

void forget_cells(TerminalCells* cells) {
    std::memset(cells->upper, NO_COLOUR, sizeof cells->upper);
    std::memset(cells->lower, NO_COLOUR, sizeof cells->lower);
}

void sample_cells(const ScreenImage* screen, const PictureLayout* layout, TerminalCells* out) {
    // Cells outside the layout keep NO_COLOUR.
    forget_cells(out);
    int pixel_rows = 2 * layout->rows;
    for (int r = 0; r < layout->rows; ++r) {
        // The screen pixel under the centre of each terminal half cell.
        int upper_y = (2 * (2 * r) + 1) * SCREEN_HEIGHT / (2 * pixel_rows);
        int lower_y = (2 * (2 * r + 1) + 1) * SCREEN_HEIGHT / (2 * pixel_rows);
        for (int c = 0; c < layout->columns; ++c) {
            int x = (2 * c + 1) * SCREEN_WIDTH / (2 * layout->columns);
            out->upper[r][c] = screen->pixel[upper_y][x];
            out->lower[r][c] = screen->pixel[lower_y][x];
        }
    }
}

void append_cell_changes(std::string* out, const PictureLayout* layout, ColourDepth depth,
                         const TerminalCells* wanted, TerminalCells* shown) {
    Pen pen;
    for (int r = 0; r < layout->rows; ++r) {
        for (int c = 0; c < layout->columns; ++c) {
            uint8_t upper = wanted->upper[r][c], lower = wanted->lower[r][c];
            if (upper == shown->upper[r][c] && lower == shown->lower[r][c]) continue;
            move_to(out, &pen, layout->top + r, layout->left + c);
            write_cell(out, &pen, depth, upper, lower);
            shown->upper[r][c] = upper;
            shown->lower[r][c] = lower;
        }
    }
    // When no cell changed nothing at all is appended; otherwise the colours are reset so that
    // later text does not take them on.
    if (pen.background >= 0) *out += "\x1b[0m";
}

std::string scaled_note(const PictureLayout* layout) {
    std::string note = "Scaled down to fit " + std::to_string(layout->terminal_columns) + " x " +
                       std::to_string(layout->terminal_rows) + "; a terminal of " + std::to_string(FULL_COLUMNS) +
                       " x " + std::to_string(FULL_ROWS) + " shows every pixel.";
    // Cut to the terminal's width, so that the note cannot wrap on the last row.
    if (note.size() > static_cast<size_t>(layout->terminal_columns)) note.resize(static_cast<size_t>(layout->terminal_columns));
    return note;
}

void append_full_screen(std::string* out, const PictureLayout* layout, ColourDepth depth,
                        const TerminalCells* wanted, TerminalCells* shown) {
    *out += "\x1b[0m\x1b[2J";
    forget_cells(shown);
    append_cell_changes(out, layout, depth, wanted, shown);
    // Escapes count rows from 1, so terminal_rows is the bottom row, which layout_picture kept
    // free of the picture.
    if (layout->scaled && layout->terminal_rows > 0) {
        *out += "\x1b[" + std::to_string(layout->terminal_rows) + ";1H";
        *out += scaled_note(layout);
    }
}

void append_bottom_line(std::string* out, const PictureLayout* layout, const std::string& text) {
    if (layout->terminal_rows <= 0) return;
    *out += "\x1b[" + std::to_string(layout->terminal_rows) + ";1H\x1b[0m\x1b[2K";
    size_t room = std::min(text.size(), static_cast<size_t>(std::max(layout->terminal_columns, 0)));
    for (size_t i = 0; i < room; ++i) {
        // Unsigned, because a byte from 0x80 up can be negative as a plain char and would then
        // pass for a control character.
        unsigned char c = static_cast<unsigned char>(text[i]);
        // Words never steer the terminal.
        *out += c < 0x20 || c == 0x7F ? '?' : static_cast<char>(c);
    }
}
