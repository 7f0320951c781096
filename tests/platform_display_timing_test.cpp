// When a building frame is shown, which blink phase is on, and the copy of
// a half-drawn adapter that a display may read.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "platform/display/display_timing.h"

namespace {

// Times are in milliseconds. A true answer counts as a showing and starts the next wait, so the
// steps depend on their order: 1299 is 99 after the showing at 1200, and 1300 is due. The late
// showing at 1450 is not made up for by another at 1451.
TEST(ProgressPace, AQuickFrameIsNeverShownAndASlowOneAtASteadyRate) {
    ProgressPace pace;
    pace_frame_start(&pace, 1000);
    struct Step {
        int64_t at;
        bool due;
    } steps[] = {
        {1000, false}, {1150, false}, {1199, false},  // within the first fifth of a second
        {1200, true},  {1250, false}, {1299, false},  // then at most every tenth
        {1300, true},  {1450, true},  {1451, false},
    };
    for (const Step& s : steps) EXPECT_EQ(pace_progress_due(&pace, s.at), s.due) << s.at;
    EXPECT_TRUE(pace.shown);
    pace_frame_start(&pace, 2000);
    EXPECT_FALSE(pace.shown);
    // Only 100 after the new start: the first wait of 200 applies again to each frame.
    EXPECT_FALSE(pace_progress_due(&pace, 2100));
}

TEST(BlinkClock, PhasesLastSixteenRetraces) {
    EXPECT_EQ(BLINK_PERIOD_MS, 266);
    struct Case {
        int64_t at;
        int phase;
        // On a change the whole period is left, not 0. At 531, one period and 265 ms have passed,
        // so the phase is 1 with 1 ms to go.
        int64_t left;
    } cases[] = {{0, 0, 266}, {265, 0, 1}, {266, 1, 266}, {531, 1, 1}, {532, 0, 266}, {2660, 0, 266}};
    for (const Case& c : cases) {
        EXPECT_EQ(blink_phase_at(c.at), c.phase) << c.at;
        EXPECT_EQ(ms_until_blink_change(c.at), c.left) << c.at;
    }
}

TEST(FinishedRows, CopiesTheDoneRowsAndBlanksTheRest) {
    CgaAdapter adapter{};
    // A step of 7 makes neighbouring bytes and neighbouring rows differ, so a copy from the wrong
    // offset is caught.
    for (size_t i = 0; i < PICTURE_BYTES; ++i) adapter.video_memory[i] = static_cast<uint8_t>(i * 7 + 1);
    adapter.mode_control = 0x29;
    adapter.crtc[6] = 100;
    // Counts outside the picture are held to its ends: -3 copies no row, 140 copies all 100.
    for (int rows : {-3, 0, 1, 57, 100, 140}) {
        CgaAdapter copy{};
        copy_finished_rows(&adapter, rows, &copy);
        size_t done = static_cast<size_t>(std::clamp(rows, 0, 100)) * 160;
        EXPECT_EQ(std::memcmp(copy.video_memory, adapter.video_memory, done), 0) << rows;
        for (size_t i = done; i < PICTURE_BYTES; i += 2) {
            ASSERT_EQ(copy.video_memory[i], HALF_BLOCK_CHAR) << rows;
            ASSERT_EQ(copy.video_memory[i + 1], 0) << rows;
        }
        // The registers are copied even when no row is done.
        EXPECT_EQ(copy.mode_control, 0x29);
        EXPECT_EQ(copy.crtc[6], 100);
    }
}

} // namespace
