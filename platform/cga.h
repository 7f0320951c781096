// The colour display adapter as the viewer drives it: 16 KB of video
// memory, the mode-control register and the CRT controller's registers,
// and one routine that says what the screen shows.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr size_t CGA_VIDEO_MEMORY_SIZE = 16384;
inline constexpr uint16_t CGA_MODE_CONTROL_PORT = 0x3D8;
inline constexpr uint16_t CGA_CRTC_INDEX_PORT = 0x3D4;
inline constexpr uint16_t CGA_CRTC_DATA_PORT = 0x3D5;
inline constexpr int CGA_CRTC_REGISTERS = 18;

// Mode-control bits.
inline constexpr uint8_t MODE_80_COLUMNS = 0x01;
inline constexpr uint8_t MODE_VIDEO_ON = 0x08;
inline constexpr uint8_t MODE_BLINK = 0x20;

// The picture: 100 rows of 80 cells, character byte then attribute byte.
inline constexpr int CELL_COLUMNS = 80;
inline constexpr int CELL_ROWS = 100;
inline constexpr int SCREEN_WIDTH = 160;
inline constexpr int SCREEN_HEIGHT = 100;
inline constexpr size_t PICTURE_BYTES = 2 * CELL_COLUMNS * CELL_ROWS;  // 16000
inline constexpr uint8_t HALF_BLOCK_CHAR = 0xDE;  // right half block: left half background

struct CgaAdapter {
    uint8_t video_memory[CGA_VIDEO_MEMORY_SIZE];
    uint8_t mode_control;
    uint8_t crtc_index;
    uint8_t crtc[CGA_CRTC_REGISTERS];
};

// What the screen shows: one colour index 0-15 per pixel, row by row.
struct ScreenImage {
    uint8_t pixel[SCREEN_HEIGHT][SCREEN_WIDTH];
};

// Row y of the picture scaled to width x height, each pixel the nearest
// of the screen's, as the picture files hold it.
inline void screen_scaled_row(const ScreenImage* screen, int y, int width, int height, uint8_t* row) {
    const uint8_t* source = screen->pixel[y * SCREEN_HEIGHT / height];
    for (int x = 0; x < width; ++x) row[x] = source[x * SCREEN_WIDTH / width];
}

// The palette in RGBI order: bit 0 blue, 1 green, 2 red, 3 intensity.
inline constexpr uint32_t CGA_PALETTE_RGB[16] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

// The attribute blink toggles every 16 vertical retraces at about 60 Hz.
inline constexpr int BLINK_RETRACES = 16;
inline constexpr int RETRACES_PER_SECOND = 60;
inline constexpr int BLINK_PERIOD_MS = BLINK_RETRACES * 1000 / RETRACES_PER_SECOND;  // 266 ms a phase

// BIOS video service 00h with mode 3: 80 x 25 colour text, the standard
// controller values, blink on, the screen cleared to grey blanks.
void bios_set_mode_3(CgaAdapter* adapter);

// The blank picture that a frame is drawn into: every cell the half block
// with attribute 00h, so that both of its pixels show colour 0.
void cga_blank_picture(CgaAdapter* adapter);

// A byte written to one of the adapter's ports.
void cga_out(CgaAdapter* adapter, uint16_t port, uint8_t value);

// The 160 x 100 colours on screen in a blink phase (0: blinking halves show
// their own colour, 1: they show the cell's left colour). A cell's left
// pixel is its background (attribute bits 4-7), its right pixel its
// foreground (bits 0-3). With blink enabled bit 7 is the blink flag: the
// left pixel shows its colour AND 7, and the right half of a cell with bit
// 7 set blinks. With the video signal off the screen is black.
void cga_screen(const CgaAdapter* adapter, int blink_phase, ScreenImage* out);

// Whether any cell blinks, so a display knows if it must keep time.
bool cga_has_blinking_cells(const CgaAdapter* adapter);
