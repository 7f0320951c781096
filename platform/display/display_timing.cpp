/*
 * Works out, from millisecond readings, when to draw a building frame, which blink phase holds and
 * when a wait for a key is over. The caller owns the state: a ProgressPace started anew for each
 * frame, and the deadline that wake_first_check_ms gives and wake_ends_wait moves on.
 */
#include "platform/display/display_timing.h"

#include <algorithm>
#include <chrono>
#include <cstring>

int64_t steady_now_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void pace_frame_start(ProgressPace* pace, int64_t now_ms) { *pace = ProgressPace{now_ms, now_ms, false}; }

bool pace_progress_due(ProgressPace* pace, int64_t now_ms) {
    if (now_ms - pace->frame_start_ms < PROGRESS_DELAY_MS) return false;
    // The first showing needs only the delay: a frame started at 1000 is due from 1200, and if
    // shown at 1230, again from 1330.
    if (pace->shown && now_ms - pace->last_shown_ms < PROGRESS_INTERVAL_MS) return false;
    pace->shown = true;
    pace->last_shown_ms = now_ms;
    return true;
}

int blink_phase_at(int64_t now_ms) { return static_cast<int>((now_ms / BLINK_PERIOD_MS) % 2); }

// At 600 ms, 600 / 266 = 2 gives phase 0, and the change is 266 - 68 = 198 ms away.
int64_t ms_until_blink_change(int64_t now_ms) { return BLINK_PERIOD_MS - now_ms % BLINK_PERIOD_MS; }

void copy_finished_rows(const CgaAdapter* adapter, int rows_done, CgaAdapter* out) {
    rows_done = std::clamp(rows_done, 0, CELL_ROWS);
    // The rest as the blank that the raster starts from.
    cga_blank_picture(out);
    // Must follow the blanking, which fills every cell; 25 rows copy 4000 bytes.
    std::memcpy(out->video_memory, adapter->video_memory, static_cast<size_t>(rows_done) * 2 * CELL_COLUMNS);
    out->mode_control = adapter->mode_control;
    out->crtc_index = adapter->crtc_index;
    std::memcpy(out->crtc, adapter->crtc, sizeof out->crtc);
}

int64_t wake_first_check_ms(const DisplayWake* wake, int64_t now_ms) {
    return wake && wake->interval_ms >= 0 ? now_ms + wake->interval_ms : 0;
}

bool wake_ends_wait(const DisplayWake* wake, bool readable, int64_t* check_ms) {
    if (!wake) return false;
    bool due = wake->interval_ms >= 0 && steady_now_ms() >= *check_ms;
    if (!due && !readable) return false;
    if (wake->changed(wake->context)) return true;
    // A readable descriptor alone leaves the deadline where it was.
    if (due) *check_ms = steady_now_ms() + wake->interval_ms;
    return false;
}
