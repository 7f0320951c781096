/*
 * Models a colour text adapter as memory and registers, and turns each text cell into two pixels
 * side by side. bios_set_mode_3 sets the starting state, cga_out changes registers, and cga_screen
 * builds the image from video memory and the mode control byte; the stored CRTC values do not
 * affect it. Mode 3 starts with blinking on, so bright backgrounds need a mode control write that
 * clears MODE_BLINK.
 */
#include "platform/cga.h"

#include <cstring>

namespace {

// The controller values that mode 3 loads (80 x 25 text, 8 scan lines a row).
constexpr uint8_t MODE_3_CRTC[CGA_CRTC_REGISTERS] = {
    0x71, 0x50, 0x5A, 0x0A, 0x1F, 0x06, 0x19, 0x1C, 0x02,
    0x07, 0x06, 0x07, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
};
constexpr uint8_t MODE_3_CONTROL = MODE_80_COLUMNS | MODE_VIDEO_ON | MODE_BLINK;
constexpr uint8_t BLANK_ATTRIBUTE = 0x07;

bool blink_enabled(const CgaAdapter* adapter) { return adapter->mode_control & MODE_BLINK; }

} // namespace

void bios_set_mode_3(CgaAdapter* adapter) {
    for (size_t i = 0; i < CGA_VIDEO_MEMORY_SIZE; i += 2) {
        adapter->video_memory[i] = ' ';
        adapter->video_memory[i + 1] = BLANK_ATTRIBUTE;
    }
    std::memcpy(adapter->crtc, MODE_3_CRTC, sizeof MODE_3_CRTC);
    adapter->crtc_index = 0;
    adapter->mode_control = MODE_3_CONTROL;
}

// With the half block in place, writing a cell's attribute byte alone sets both of its pixels.
void cga_blank_picture(CgaAdapter* adapter) {
    for (size_t i = 0; i < PICTURE_BYTES; i += 2) {
        adapter->video_memory[i] = HALF_BLOCK_CHAR;
        adapter->video_memory[i + 1] = 0x00;
    }
}

void cga_out(CgaAdapter* adapter, uint16_t port, uint8_t value) {
    switch (port) {
    case CGA_MODE_CONTROL_PORT: adapter->mode_control = value; break;
    case CGA_CRTC_INDEX_PORT: adapter->crtc_index = value; break;
    // A data write leaves the index as it is, so another register needs a new index write first.
    case CGA_CRTC_DATA_PORT:
        // The 6845 ignores writes to register numbers it does not have.
        if (adapter->crtc_index < CGA_CRTC_REGISTERS) adapter->crtc[adapter->crtc_index] = value;
        break;
    default: break;
    }
}

void cga_screen(const CgaAdapter* adapter, int blink_phase, ScreenImage* out) {
    if (!(adapter->mode_control & MODE_VIDEO_ON)) {
        std::memset(out->pixel, 0, sizeof out->pixel);
        return;
    }
    const bool blink = blink_enabled(adapter);
    for (int r = 0; r < CELL_ROWS; ++r) {
        for (int c = 0; c < CELL_COLUMNS; ++c) {
            const uint8_t* cell = &adapter->video_memory[r * 2 * CELL_COLUMNS + 2 * c];
            uint8_t background = cell[1] >> 4;
            uint8_t foreground = cell[1] & 0x0F;
            // Attribute 0x9E gives pixels 9 and 14 with blinking off. With it on, bit 7 leaves the
            // colour: 1 and 14 in phase 0, 1 and 1 in other phases.
            if (blink) {
                bool blinking = background & 0x08;
                background &= 0x07;
                if (blinking && blink_phase != 0) foreground = background;
            }
            // Only the top two scan lines of a glyph are shown; of the glyphs
            // the viewer writes, the half block is the one with a foreground.
            if (cell[0] != HALF_BLOCK_CHAR) foreground = background;
            out->pixel[r][2 * c] = background;
            out->pixel[r][2 * c + 1] = foreground;
        }
    }
}

bool cga_has_blinking_cells(const CgaAdapter* adapter) {
    // With blinking off, bit 7 is part of the background colour and says nothing about blinking.
    if (!blink_enabled(adapter)) return false;
    for (size_t i = 1; i < PICTURE_BYTES; i += 2)
        if (adapter->video_memory[i] & 0x80) return true;
    return false;
}
