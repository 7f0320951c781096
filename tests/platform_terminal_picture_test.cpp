// The screen as terminal cells: colours in each depth, where the picture
// lies on terminals of every size, and updates that touch only the cells
// that change.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/display/terminal_colour.h"
#include "platform/display/terminal_picture.h"

namespace {

TEST(TerminalColour, DepthComesFromTheEnvironment) {
    struct Case {
        const char* colorterm;
        const char* term;
        ColourDepth depth;
    } cases[] = {
        {"truecolor", "xterm", ColourDepth::TRUE_24},
        {"24bit", nullptr, ColourDepth::TRUE_24},
        {nullptr, "xterm-256color", ColourDepth::CUBE_256},
        {"yes", "tmux-256color", ColourDepth::CUBE_256},
        {nullptr, "xterm", ColourDepth::ANSI_16},
        {nullptr, nullptr, ColourDepth::ANSI_16},
        {"", "linux", ColourDepth::ANSI_16},
    };
    for (const Case& c : cases)
        EXPECT_EQ(choose_colour_depth(c.colorterm, c.term), c.depth)
            << (c.colorterm ? c.colorterm : "-") << " " << (c.term ? c.term : "-");
}

// The parameters each palette index gets as a foreground in each depth.
TEST(TerminalColour, EachPaletteIndexInEachDepth) {
    const char* rgb[16] = {"0;0;0",     "0;0;170",    "0;170;0",    "0;170;170",  "170;0;0",  "170;0;170",
                           "170;85;0",  "170;170;170", "85;85;85",  "85;85;255",  "85;255;85", "85;255;255",
                           "255;85;85", "255;85;255", "255;255;85", "255;255;255"};
    // The nearest cube or grey-ramp entry; 7 and 8 are greys of the ramp.
    const int cube[16] = {16, 19, 34, 37, 124, 127, 130, 248, 240, 63, 83, 87, 203, 207, 227, 231};
    // RGBI to ANSI: red and blue change places; intensity picks 90-97.
    const int ansi[16] = {30, 34, 32, 36, 31, 35, 33, 37, 90, 94, 92, 96, 91, 95, 93, 97};
    for (uint8_t i = 0; i < 16; ++i) {
        std::string out;
        append_colour_parameters(&out, ColourDepth::TRUE_24, false, i);
        EXPECT_EQ(out, std::string("38;2;") + rgb[i]) << int(i);
        out.clear();
        append_colour_parameters(&out, ColourDepth::CUBE_256, true, i);
        EXPECT_EQ(out, "48;5;" + std::to_string(cube[i])) << int(i);
        out.clear();
        append_colour_parameters(&out, ColourDepth::ANSI_16, false, i);
        EXPECT_EQ(out, std::to_string(ansi[i])) << int(i);
        out.clear();
        append_colour_parameters(&out, ColourDepth::ANSI_16, true, i);
        EXPECT_EQ(out, std::to_string(ansi[i] + 10)) << int(i);
    }
}

TEST(TerminalLayout, FitsEveryTerminalKeepingTheShape) {
    struct Case {
        int columns, rows;
        PictureLayout expected;  // only the placement fields are compared
    } cases[] = {
        {160, 50, {160, 50, 0, 0, 160, 50, false}},
        {200, 60, {200, 60, 20, 5, 160, 50, false}},
        {80, 24, {80, 24, 3, 0, 73, 23, true}},     // 23 rows and the note
        {100, 60, {100, 60, 0, 14, 100, 31, true}},  // narrow: width decides
        {160, 49, {160, 49, 3, 0, 153, 48, true}},
        {300, 20, {300, 20, 120, 0, 60, 19, true}},  // low: height decides
        {1, 1, {1, 1, 0, 0, 0, 0, true}},  // only the note, cut to fit
        {0, 0, {0, 0, 0, 0, 0, 0, true}},
    };
    for (const Case& c : cases) {
        PictureLayout got = layout_picture(c.columns, c.rows);
        SCOPED_TRACE(std::to_string(c.columns) + " x " + std::to_string(c.rows));
        EXPECT_EQ(got.left, c.expected.left);
        EXPECT_EQ(got.top, c.expected.top);
        EXPECT_EQ(got.columns, c.expected.columns);
        EXPECT_EQ(got.rows, c.expected.rows);
        EXPECT_EQ(got.scaled, c.expected.scaled);
        EXPECT_LE(got.left + got.columns, c.columns);
        EXPECT_LE(got.top + got.rows + (got.scaled ? 1 : 0), std::max(c.rows, 1));
        EXPECT_LE(scaled_note(&got).size(), static_cast<size_t>(c.columns));
    }
}

// A screen whose every pixel says where it is: colour from x and y.
ScreenImage position_screen() {
    ScreenImage s;
    for (int y = 0; y < SCREEN_HEIGHT; ++y)
        for (int x = 0; x < SCREEN_WIDTH; ++x) s.pixel[y][x] = static_cast<uint8_t>((x / 10 + y / 10) % 16);
    return s;
}

TEST(TerminalCells, FullSizeCellsHoldTwoPixelsOneAboveTheOther) {
    ScreenImage screen = position_screen();
    PictureLayout layout = layout_picture(160, 50);
    TerminalCells cells;
    sample_cells(&screen, &layout, &cells);
    for (int r = 0; r < FULL_ROWS; ++r)
        for (int c = 0; c < FULL_COLUMNS; ++c) {
            ASSERT_EQ(cells.upper[r][c], screen.pixel[2 * r][c]);
            ASSERT_EQ(cells.lower[r][c], screen.pixel[2 * r + 1][c]);
        }
}

TEST(TerminalCells, ScaledCellsTakeTheNearestPixel) {
    ScreenImage screen = position_screen();
    PictureLayout layout = layout_picture(80, 26);  // 80 x 25: exactly half size
    ASSERT_EQ(layout.columns, 80);
    ASSERT_EQ(layout.rows, 25);
    TerminalCells cells;
    sample_cells(&screen, &layout, &cells);
    EXPECT_EQ(cells.upper[0][0], screen.pixel[1][1]);
    EXPECT_EQ(cells.lower[24][79], screen.pixel[99][159]);
    EXPECT_EQ(cells.upper[10][40], screen.pixel[41][81]);
    EXPECT_EQ(cells.upper[25][0], NO_COLOUR);  // outside the picture
}

int count(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

TEST(TerminalCells, AFullScreenClearsAndWritesEveryCell) {
    ScreenImage screen = position_screen();
    PictureLayout layout = layout_picture(160, 50);
    TerminalCells wanted, shown;
    sample_cells(&screen, &layout, &wanted);
    std::string out;
    append_full_screen(&out, &layout, ColourDepth::TRUE_24, &wanted, &shown);
    EXPECT_EQ(out.rfind("\x1b[0m\x1b[2J", 0), 0u);
    // Rows of 10-pixel bands: every cell is one glyph, a blank where both
    // pixels agree and a half block where a band edge splits the cell.
    int blocks = count(out, "\xE2\x96\x80");
    EXPECT_EQ(blocks, 0);  // bands are 10 pixels tall, so no cell is split
    EXPECT_EQ(count(out, " "), FULL_COLUMNS * FULL_ROWS);
    EXPECT_EQ(count(out, "H"), FULL_ROWS);  // one cursor move a row
    EXPECT_EQ(std::memcmp(&wanted, &shown, sizeof wanted), 0);
    EXPECT_EQ(out.find("Scaled"), std::string::npos);
}

TEST(TerminalCells, AnUpdateWritesOnlyTheCellsThatChange) {
    ScreenImage screen = position_screen();
    PictureLayout layout = layout_picture(170, 52);
    TerminalCells wanted, shown;
    sample_cells(&screen, &layout, &wanted);
    std::string out;
    append_full_screen(&out, &layout, ColourDepth::CUBE_256, &wanted, &shown);

    out.clear();
    append_cell_changes(&out, &layout, ColourDepth::CUBE_256, &wanted, &shown);
    EXPECT_EQ(out, "") << "nothing changed";

    // Two cells change: the lower pixel of one, both pixels of the next.
    screen.pixel[21][30] = 15;
    screen.pixel[20][31] = screen.pixel[21][31] = 9;
    sample_cells(&screen, &layout, &wanted);
    append_cell_changes(&out, &layout, ColourDepth::CUBE_256, &wanted, &shown);
    // Placed at the picture's origin (5, 1), 1-based on the terminal.
    EXPECT_EQ(out, "\x1b[12;36H\x1b[38;5;" + std::to_string(xterm_256_colour(CGA_PALETTE_RGB[screen.pixel[20][30]])) +
                       ";48;5;231m\xE2\x96\x80\x1b[48;5;63m \x1b[0m");
}

TEST(TerminalCells, AScaledScreenEndsWithTheNoteOnTheBottomLine) {
    ScreenImage screen = position_screen();
    PictureLayout layout = layout_picture(100, 30);
    TerminalCells wanted, shown;
    sample_cells(&screen, &layout, &wanted);
    std::string out;
    append_full_screen(&out, &layout, ColourDepth::ANSI_16, &wanted, &shown);
    std::string tail = "\x1b[30;1H" + scaled_note(&layout);
    ASSERT_GE(out.size(), tail.size());
    EXPECT_EQ(out.substr(out.size() - tail.size()), tail);
    EXPECT_NE(scaled_note(&layout).find("160 x 50"), std::string::npos);
}

// The viewer's words on the bottom line never steer the terminal and never
// run onto a second line.
TEST(TerminalCells, BottomLineWordsAreCutAndTamed) {
    PictureLayout layout = layout_picture(12, 30);
    std::string out;
    append_bottom_line(&out, &layout, "a\x1b[2J\r\x7f" "bcdefghijklmn");
    EXPECT_EQ(out, "\x1b[30;1H\x1b[0m\x1b[2K" "a?[2J??bcdef");
}

} // namespace
