/*
 * Encodes a screen as a palette PNG through libpng, one scaled row at a time, into a stream the
 * caller opened and still has to close. libpng reports a failure by calling png_failed, which
 * stores the message and jumps back to the setjmp in write_screen_png, where the structures are
 * freed and false is returned.
 */
#include <csetjmp>
#include <png.h>
#include <vector>

#include "platform/display/png_writer.h"

namespace {

void png_failed(png_structp png, png_const_charp message) {
    *static_cast<std::string*>(png_get_error_ptr(png)) = message;
    // libpng forbids an error handler to return, so control leaves by the jump.
    png_longjmp(png, 1);
}

void png_warned(png_structp, png_const_charp) {}

} // namespace

bool write_screen_png(FILE* stream, const ScreenImage* screen, int width, int height, std::string* error) {
    // Built before setjmp, so that nothing with a destructor lives across
    // the jump.
    std::vector<png_byte> row(static_cast<size_t>(width));
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, error, png_failed, png_warned);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        *error = "out of memory";
        return false;
    }
    // Zero on the first pass; a libpng error further down comes back here with 1, its message
    // already in *error.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, stream);
    // Eight bits a pixel matches row, which holds one palette index per byte.
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color palette[16];
    for (int i = 0; i < 16; ++i) {
        palette[i].red = static_cast<png_byte>(CGA_PALETTE_RGB[i] >> 16);
        palette[i].green = static_cast<png_byte>(CGA_PALETTE_RGB[i] >> 8);
        palette[i].blue = static_cast<png_byte>(CGA_PALETTE_RGB[i]);
    }
    png_set_PLTE(png, info, palette, 16);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) {
        screen_scaled_row(screen, y, width, height, row.data());
        png_write_row(png, row.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}
