// mosview --gif from the outside: the frames are the screens of the blink
// phases, in the adapter's palette, at the adapter's rate.
#include "platform_screen_support.h"

#if MOS_HAVE_GIF
#include <gif_lib.h>
#endif

namespace {

struct GifTest : ::testing::Test {
    ScratchFolder folder{"mos_screen"};
    // Every call writes the same file, so a second scene replaces the first, and a path returned
    // earlier then leads to the new one.
    std::string scene(const std::vector<uint8_t>& bytes) {
        write_bytes(folder / "scene.mos", bytes);
        return folder / "scene.mos";
    }
};

#if MOS_HAVE_GIF

// Holds a GIF read whole into memory. The pointer is null if the file could not be opened or
// decoded, so a test checks it before use.
struct GifFile {
    GifFileType* gif = nullptr;
    explicit GifFile(const std::string& path) {
        int error = 0;
        gif = DGifOpenFileName(path.c_str(), &error);
        if (gif && DGifSlurp(gif) != GIF_OK) close();
    }
    ~GifFile() { close(); }
    void close() {
        int error = 0;
        if (gif) DGifCloseFile(gif, &error);
        gif = nullptr;
    }
};

// The first pixel where the frame differs from the screen enlarged to the
// GIF's size, or "".
std::string compare_frame(const GifFileType* gif, const SavedImage& frame, const ScreenImage& screen) {
    if (frame.ImageDesc.Left != 0 || frame.ImageDesc.Top != 0 || frame.ImageDesc.Width != gif->SWidth ||
        frame.ImageDesc.Height != gif->SHeight)
        return "a frame that is not the whole picture";
    for (int y = 0; y < gif->SHeight; ++y)
        for (int x = 0; x < gif->SWidth; ++x) {
            // Maps an enlarged pixel back to the screen pixel it came from, rounding down: at 320
            // by 200, x 163 and y 101 come from column 81 of row 50. The values compared are
            // colour numbers, so the palette needs its own check.
            int want = screen.pixel[y * SCREEN_HEIGHT / gif->SHeight][x * SCREEN_WIDTH / gif->SWidth];
            int got = frame.RasterBits[y * gif->SWidth + x];
            if (got != want)
                return "pixel " + std::to_string(x) + "," + std::to_string(y) + ": " + std::to_string(got) +
                       " for " + std::to_string(want);
        }
    return "";
}

// Looks for the NETSCAPE2.0 application block and the data block after it, which is why the loop
// stops one short of the end. The data is a 1, then a repeat count of two bytes, low byte first,
// where 0 means without end.
bool loops_forever(const SavedImage& first) {
    for (int i = 0; i + 1 < first.ExtensionBlockCount; ++i) {
        const ExtensionBlock& block = first.ExtensionBlocks[i];
        const ExtensionBlock& data = first.ExtensionBlocks[i + 1];
        if (block.Function == APPLICATION_EXT_FUNC_CODE && block.ByteCount == 11 &&
            std::memcmp(block.Bytes, "NETSCAPE2.0", 11) == 0)
            return data.ByteCount == 3 && data.Bytes[0] == 1 && data.Bytes[1] == 0 && data.Bytes[2] == 0;
    }
    return false;
}

TEST_F(GifTest, BlinkingSceneGivesBothPhasesLoopingAtTheAdaptersRate) {
    std::string path = scene(blinking_scene());
    ScreenImage phase[2];
    ASSERT_TRUE(expected_screen(path, folder / "dump", FLAG_BLINK, 0, &phase[0]));
    ASSERT_TRUE(expected_screen(path, folder / "dump", FLAG_BLINK, 1, &phase[1]));
    // Column 81 is the right half of cell 40, the half that blinks. If the phases were alike here,
    // the frame comparisons below could not tell a swapped or repeated frame.
    ASSERT_NE(phase[0].pixel[50][81], phase[1].pixel[50][81]) << "the scene blinks";

    ProgramRun run = run_program(MOSVIEW_PATH, {"--gif", folder / "p.gif", "--scale", "2", path});
    ASSERT_EQ(run.status, 0) << run.err;
    GifFile file(folder / "p.gif");
    ASSERT_NE(file.gif, nullptr);
    GifFileType* gif = file.gif;
    // Scale 2 doubles the screen's 160 by 100 pixels.
    EXPECT_EQ(gif->SWidth, 320);
    EXPECT_EQ(gif->SHeight, 200);
    ASSERT_EQ(gif->ImageCount, 2);
    EXPECT_TRUE(loops_forever(gif->SavedImages[0]));
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(compare_frame(gif, gif->SavedImages[i], phase[i]), "");
        GraphicsControlBlock control{};
        ASSERT_EQ(DGifSavedExtensionToGCB(gif, i, &control), GIF_OK);
        // GIF delays are in hundredths of a second: a blink phase of 266 ms rounds to 27.
        EXPECT_EQ(control.DelayTime, 27);
        // A transparent colour would let the other phase show through wherever it is used.
        EXPECT_EQ(control.TransparentColor, NO_TRANSPARENT_COLOR);
    }
    // The exact palette, brown at 6 and the bright colours from 8.
    const ColorMapObject* map = gif->SColorMap;
    ASSERT_NE(map, nullptr);
    ASSERT_EQ(map->ColorCount, 16);
    for (int i = 0; i < 16; ++i) {
        uint32_t rgb = uint32_t(map->Colors[i].Red) << 16 | uint32_t(map->Colors[i].Green) << 8 | map->Colors[i].Blue;
        EXPECT_EQ(rgb, CGA_PALETTE_RGB[i]) << i;
    }
    // Brown is dark yellow with its green halved, 0x55 where the plain bit pattern would give
    // 0xAA.
    EXPECT_EQ(map->Colors[6].Green, 0x55);
}

TEST_F(GifTest, SteadySceneIsOneFrameInTheMonitorsShape) {
    std::string path = scene(sphere_scene());
    ScreenImage screen;
    ASSERT_TRUE(expected_screen(path, folder / "dump", 0x0100, 0, &screen));
    ASSERT_EQ(run_program(MOSVIEW_PATH, {"--gif", folder / "s.gif", "--aspect", "--scale", "1", path}).status, 0);
    GifFile file(folder / "s.gif");
    ASSERT_NE(file.gif, nullptr);
    // 200 by 150 is the monitor's 4:3. The sizes are not whole multiples of the screen's, so some
    // screen pixels cover more output pixels than others; compare_frame's rounding has to agree
    // with the program's.
    EXPECT_EQ(file.gif->SWidth, 200);
    EXPECT_EQ(file.gif->SHeight, 150);
    ASSERT_EQ(file.gif->ImageCount, 1);
    EXPECT_EQ(compare_frame(file.gif, file.gif->SavedImages[0], screen), "");
    // Blink enabled with no cell that blinks is steady too.
    std::vector<uint8_t> enabled = sphere_scene();
    // Only the scene's first byte changes. Blinking is then allowed, but with no blinking cell
    // both phases would be the same picture, and one frame is enough.
    enabled[0] = FLAG_BLINK;
    ASSERT_EQ(run_program(MOSVIEW_PATH, {"--gif", folder / "e.gif", scene(enabled)}).status, 0);
    EXPECT_EQ(GifFile(folder / "e.gif").gif->ImageCount, 1);
}

TEST_F(GifTest, WriteFailureIsReportedAndLeavesNothing) {
    std::string path = scene(sphere_scene());
    // The device opens like any file but refuses every write for lack of space, so the failure
    // comes from the writing. The missing folder below fails earlier, when the file is made, and
    // both end in status 29.
    ProgramRun full = run_program(MOSVIEW_PATH, {"--gif", "/dev/full", path});
    EXPECT_EQ(full.status, 29);
    EXPECT_NE(full.err.find("/dev/full"), std::string::npos) << full.err;
    ProgramRun gone = run_program(MOSVIEW_PATH, {"--gif", folder / "gone/x.gif", path});
    EXPECT_EQ(gone.status, 29);
}

#else

// Without the GIF library the option is still recognised, and the run ends with status 1 and a
// message that names the reason.
TEST_F(GifTest, SaysItIsNotBuilt) {
    ProgramRun run = run_program(MOSVIEW_PATH, {"--gif", folder / "x.gif", scene(sphere_scene())});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("without GIF output"), std::string::npos) << run.err;
}

#endif

} // namespace
