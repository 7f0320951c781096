// The clocks of an interactive display: when a building frame is worth
// showing, and which blink phase the adapter is in. Times are milliseconds
// of a steady clock, passed in so that the rules can be checked without
// waiting (but for the wake's, which asks its owner between readings).
#pragma once

#include <cstdint>

#include "platform/cga.h"
#include "platform/display/display.h"

// A frame that is done within this time is shown only when finished; a
// longer one shows its finished rows at this rate.
inline constexpr int64_t PROGRESS_DELAY_MS = 200;
inline constexpr int64_t PROGRESS_INTERVAL_MS = 100;

struct ProgressPace {
    int64_t frame_start_ms = 0;
    int64_t last_shown_ms = 0;
    bool shown = false;  // some of this frame is on screen
};

int64_t steady_now_ms();

void pace_frame_start(ProgressPace* pace, int64_t now_ms);

// Whether to show the frame's finished rows now; records the showing.
bool pace_progress_due(ProgressPace* pace, int64_t now_ms);

// The blink phase at a time (0: blinking halves show their own colour) and
// how long until it changes.
int blink_phase_at(int64_t now_ms);
int64_t ms_until_blink_change(int64_t now_ms);

// When a wait for a key next asks the wake (null for none) whether it is
// over, by its period; 0 when it has none.
int64_t wake_first_check_ms(const DisplayWake* wake, int64_t now_ms);

// After a wait: whether the wake ends it, given whether its descriptor was
// seen readable. The wake is asked when its descriptor is readable or its
// period has passed; its next period starts after the asking, which may
// take a while, so this reads the clock itself.
bool wake_ends_wait(const DisplayWake* wake, bool readable, int64_t* check_ms);

// The adapter as it is with its first rows finished and the rest still
// blank, taken without reading the rows that other threads are drawing.
void copy_finished_rows(const CgaAdapter* adapter, int rows_done, CgaAdapter* out);
