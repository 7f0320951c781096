/*
 * Drives the adapter the way a program does, through bytes in video memory and writes to ports,
 * and looks at the pixels and registers that result. The screen tests start from a black picture,
 * set one cell's attribute and read back that cell's two pixels in a given blink phase. The
 * register test starts from the BIOS mode set and writes the CRTC by index, then data.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "platform/cga.h"

namespace {

struct Screen {
    CgaAdapter adapter;
    ScreenImage image;

    // The mode set has to come first: it fills memory with spaces and sets the mode control to
    // 0x29, so it would undo both the fill and the port write below.
    explicit Screen(uint8_t mode_control) {
        bios_set_mode_3(&adapter);
        // A cell is a character byte, then an attribute byte. Attribute 0 makes both halves black,
        // so a cell no test has set reads as {0, 0}.
        for (size_t i = 0; i < PICTURE_BYTES; i += 2) {
            adapter.video_memory[i] = HALF_BLOCK_CHAR;
            adapter.video_memory[i + 1] = 0;
        }
        cga_out(&adapter, CGA_MODE_CONTROL_PORT, mode_control);
    }
    // A row is 80 cells of 2 bytes; the last 1 picks the attribute. Row 7, column 9 is byte 7 *
    // 160 + 18 + 1 = 1139.
    void cell(int row, int column, uint8_t attribute) { adapter.video_memory[row * 160 + column * 2 + 1] = attribute; }
    // The left pixel comes from the attribute's high four bits, the right one from the low four:
    // 0x2D gives {2, 13}.
    std::pair<int, int> pixels(int row, int column, int phase) {
        cga_screen(&adapter, phase, &image);
        return {image.pixel[row][2 * column], image.pixel[row][2 * column + 1]};
    }
};

TEST(CgaScreen, NibblesPaletteAndBlink) {
    struct Case {
        uint8_t mode, attribute;
        std::pair<int, int> phase0, phase1;
    } cases[] = {
        {0x09, 0x2D, {2, 13}, {2, 13}},   // blink off: steady, all 16 as left colours
        {0x09, 0xC1, {12, 1}, {12, 1}},
        {0x29, 0xC1, {4, 1}, {4, 4}},     // blink on: left 12 shows 4, the right half blinks to it
        {0x29, 0x2D, {2, 13}, {2, 13}},   // left colour 0-7: nothing blinks
        {0x29, 0xFF, {7, 15}, {7, 7}},
        {0x01, 0x2D, {0, 0}, {0, 0}},     // video signal off: black
    };
    for (const Case& c : cases) {
        Screen s(c.mode);
        s.cell(7, 9, c.attribute);
        EXPECT_EQ(s.pixels(7, 9, 0), c.phase0) << std::hex << int(c.mode) << " " << int(c.attribute);
        EXPECT_EQ(s.pixels(7, 9, 1), c.phase1) << std::hex << int(c.mode) << " " << int(c.attribute);
    }
}

TEST(CgaScreen, PixelLayoutAndBlinkingCells) {
    Screen s(0x29);
    // The last cell of the picture, byte 15999. With blink on, the top bit of 0x9A stops being
    // colour, so the left half is 1, not 9.
    s.cell(99, 79, 0x9A);
    EXPECT_EQ(s.pixels(99, 79, 0), (std::pair<int, int>{1, 10}));
    EXPECT_EQ(s.pixels(0, 0, 0), (std::pair<int, int>{0, 0}));
    EXPECT_TRUE(cga_has_blinking_cells(&s.adapter));
    // Blink stays enabled in the mode control; only the attribute's top bit is gone.
    s.cell(99, 79, 0x1A);
    EXPECT_FALSE(cga_has_blinking_cells(&s.adapter));
}

TEST(CgaAdapter, ModeSetAndRegisters) {
    CgaAdapter adapter;
    bios_set_mode_3(&adapter);
    EXPECT_EQ(adapter.mode_control, 0x29);
    EXPECT_EQ(adapter.crtc[9], 7);
    EXPECT_EQ(adapter.video_memory[0], ' ');
    EXPECT_EQ(adapter.video_memory[1], 0x07);
    uint8_t want[CGA_CRTC_REGISTERS];
    // The whole register file is compared with a copy changed in two places, so a write that
    // strays into a neighbouring register shows too.
    std::memcpy(want, adapter.crtc, sizeof want);
    want[6] = 0x64;
    want[9] = 0x01;
    cga_out(&adapter, CGA_CRTC_INDEX_PORT, 6);
    cga_out(&adapter, CGA_CRTC_DATA_PORT, 0x64);
    cga_out(&adapter, CGA_CRTC_INDEX_PORT, 9);
    cga_out(&adapter, CGA_CRTC_DATA_PORT, 0x01);
    cga_out(&adapter, CGA_CRTC_INDEX_PORT, 40);  // no such register: the write goes nowhere
    cga_out(&adapter, CGA_CRTC_DATA_PORT, 0xEE);
    EXPECT_EQ(std::memcmp(adapter.crtc, want, sizeof want), 0);
    cga_out(&adapter, CGA_MODE_CONTROL_PORT, 0x01);
    EXPECT_EQ(adapter.mode_control, 0x01);
}

} // namespace
