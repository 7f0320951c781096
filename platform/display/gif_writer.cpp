/*
 * Encodes one or more palette screens as a GIF through giflib, scaling row by row into a stream
 * the caller has opened. write_screen_gif sends the parts in the order the format demands: the
 * screen descriptor with the shared palette, the loop extension, then each frame's delay and
 * pixels. The first refusal clears ok, which skips the later steps but not the cleanup.
 */
#include "platform/display/gif_writer.h"

#include <gif_lib.h>
#include <vector>

namespace {

// giflib takes a count below the one it asked for as a failed write, so a full disk surfaces as an
// error in the calls that write.
int write_to_stream(GifFileType* gif, const GifByteType* bytes, int count) {
    size_t written = std::fwrite(bytes, 1, static_cast<size_t>(count), static_cast<FILE*>(gif->UserData));
    return static_cast<int>(written);
}

// The application extension that makes viewers loop the frames forever.
bool put_loop_forever(GifFileType* gif) {
    static const char application[] = "NETSCAPE2.0";
    static const GifByteType forever[] = {1, 0, 0};  // sub-block 1: loop count 0
    return EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
           EGifPutExtensionBlock(gif, 11, application) == GIF_OK &&
           EGifPutExtensionBlock(gif, sizeof forever, forever) == GIF_OK && EGifPutExtensionTrailer(gif) == GIF_OK;
}

bool put_delay(GifFileType* gif, int hundredths) {
    GraphicsControlBlock control{};
    // Each frame covers the whole picture, so the one before can stay beneath it.
    control.DisposalMode = DISPOSE_DO_NOT;
    control.DelayTime = hundredths;
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType extension[4];
    size_t length = EGifGCBToExtension(&control, extension);
    return EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension) == GIF_OK;
}

bool put_frame(GifFileType* gif, const ScreenImage* screen, int width, int height) {
    // The null colour map makes the frame use the palette of the screen descriptor.
    if (EGifPutImageDesc(gif, 0, 0, width, height, false, nullptr) != GIF_OK) return false;
    std::vector<GifPixelType> row(static_cast<size_t>(width));
    for (int y = 0; y < height; ++y) {
        screen_scaled_row(screen, y, width, height, row.data());
        if (EGifPutLine(gif, row.data(), width) != GIF_OK) return false;
    }
    return true;
}

} // namespace

bool write_screen_gif(FILE* stream, const ScreenImage* frames, int frame_count, int width, int height,
                      std::string* error) {
    int code = 0;
    GifFileType* gif = EGifOpen(stream, write_to_stream, &code);
    if (!gif) {
        *error = GifErrorString(code);
        return false;
    }
    GifColorType colours[16];
    for (int i = 0; i < 16; ++i) {
        colours[i].Red = static_cast<GifByteType>(CGA_PALETTE_RGB[i] >> 16);
        colours[i].Green = static_cast<GifByteType>(CGA_PALETTE_RGB[i] >> 8);
        colours[i].Blue = static_cast<GifByteType>(CGA_PALETTE_RGB[i]);
    }
    ColorMapObject* palette = GifMakeMapObject(16, colours);
    bool ok = palette != nullptr;
    if (ok) {
        // The loop and delay extensions belong to GIF89a; a single frame has neither and needs
        // only the older version.
        EGifSetGifVersion(gif, frame_count > 1);
        ok = EGifPutScreenDesc(gif, width, height, 8, 0, palette) == GIF_OK;
    }
    if (ok && frame_count > 1) ok = put_loop_forever(gif);
    for (int i = 0; ok && i < frame_count; ++i) {
        if (frame_count > 1) ok = put_delay(gif, GIF_BLINK_DELAY_CS);
        ok = ok && put_frame(gif, &frames[i], width, height);
    }
    // Read before the close below, which frees gif. A palette that could not be made leaves no
    // error in gif, so it gets words of its own.
    if (!ok) *error = palette ? GifErrorString(gif->Error) : "out of memory";
    GifFreeMapObject(palette);
    // Closing writes the trailer and can fail too, but an earlier error keeps its message. The
    // stream itself stays open.
    if (EGifCloseFile(gif, &code) != GIF_OK && ok) {
        *error = GifErrorString(code);
        ok = false;
    }
    return ok;
}
