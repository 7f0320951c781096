/*
 * Shows the adapter's screen in a terminal and waits there for keys. Both show_progress, during a
 * slow frame, and wait_key, once it is finished, take the terminal over if need be and draw
 * through show, which samples the screen into wanted, appends what differs from shown to out and
 * sends it with flush. next_key sleeps in poll until a key, a wake, a blink change or a resize,
 * and redraws before it sleeps again. A failure sticks in failed and reaches the caller as Esc.
 */
#include "platform/display/terminal_display.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cstdlib>
#include <poll.h>
#include <unistd.h>

#include "platform/descriptor_io.h"
#include "platform/display/terminal_session.h"

namespace {

bool ensure_entered(TerminalDisplay* display) {
    if (display->failed) return false;
    if (terminal_entered()) return true;
    if (!terminal_enter(display->input_fd, display->output_fd, &display->error)) {
        display->failed = display->could_not_open = true;
        return false;
    }
    // What was drawn earlier says nothing about a terminal that has just been taken over.
    forget_cells(&display->shown);
    display->layout = PictureLayout{};
    return true;
}

void flush(TerminalDisplay* display) {
    int error = display->out.empty() ? 0 : write_all(display->output_fd, display->out.data(), display->out.size());
    // The first failure keeps its message.
    if (error != 0 && !display->failed) {
        display->failed = true;
        display->error = std::string("cannot write to the terminal: ") + std::strerror(error);
    }
    // Cleared after a failure too, so that unsent bytes do not pile up.
    display->out.clear();
}

// Draws the adapter's screen in the blink phase of the moment: the whole
// screen after a resize or when asked, otherwise only the cells that change.
void show(TerminalDisplay* display, const CgaAdapter* adapter, bool whole) {
    int columns = FULL_COLUMNS, rows = FULL_ROWS;
    if (!terminal_size(&columns, &rows)) {
        columns = FULL_COLUMNS;
        rows = FULL_ROWS;
    }
    if (terminal_take_redraw()) whole = true;
    if (display->message_changed) whole = true;
    display->message_changed = false;
    if (columns != display->layout.terminal_columns || rows != display->layout.terminal_rows) {
        display->layout = layout_picture(columns, rows);
        whole = true;
    }
    cga_screen(adapter, blink_phase_at(steady_now_ms()), &display->screen);
    sample_cells(&display->screen, &display->layout, &display->wanted);
    if (whole) {
        append_full_screen(&display->out, &display->layout, display->depth, &display->wanted, &display->shown);
        if (!display->message.empty()) append_bottom_line(&display->out, &display->layout, display->message);
    } else
        append_cell_changes(&display->out, &display->layout, display->depth, &display->wanted, &display->shown);
    flush(display);
}

void show_progress(void* context, const CgaAdapter* adapter, int rows_done) {
    auto* display = static_cast<TerminalDisplay*>(context);
    // A complete frame is left for wait_key to draw; testing that first keeps this call from
    // taking the terminal over for it.
    if (rows_done >= SCREEN_HEIGHT || !ensure_entered(display)) return;
    bool first = !display->pace.shown;
    if (!pace_progress_due(&display->pace, steady_now_ms())) return;
    copy_finished_rows(adapter, rows_done, &display->building);
    // The first showing of a frame blanks what the last one left.
    show(display, &display->building, first);
}

// Reads what the terminal has; false when it is gone.
bool read_input(TerminalDisplay* display) {
    uint8_t bytes[sizeof display->keys.bytes];
    ssize_t n = read(display->input_fd, bytes, sizeof bytes);
    // An interrupted read, or one with nothing to give yet, is not the end of the input.
    if (n < 0) return errno == EINTR || errno == EAGAIN;
    if (n == 0) return false;
    key_buffer_add(&display->keys, bytes, static_cast<size_t>(n));
    // Each read starts the wait anew: an ESC that arrives at 1000 ms stands alone from 1050 ms on,
    // unless more bytes come.
    display->escape_deadline_ms = steady_now_ms() + ESCAPE_WAIT_MS;
    return true;
}

// A negative timeout is poll's endless wait, so a deadline replaces it, and a deadline already
// past gives 0: soonest(-1, 30) is 30, soonest(200, -5) is 0.
int soonest(int timeout, int64_t left) {
    int ms = static_cast<int>(std::max<int64_t>(left, 0));
    return timeout < 0 ? ms : std::min(timeout, ms);
}

int next_key(TerminalDisplay* display, const CgaAdapter* adapter, const DisplayWake* wake) {
    bool blinking = cga_has_blinking_cells(adapter);
    int64_t wake_check_ms = wake_first_check_ms(wake, steady_now_ms());
    for (int code;;) {
        int64_t now = steady_now_ms();
        bool waited_out = display->keys.count > 0 && now >= display->escape_deadline_ms;
        // Keys left from an earlier read are served before any waiting. Once the deadline has
        // passed, the start of a sequence is taken as it is.
        if (key_buffer_take(&display->keys, !waited_out, &code)) return code;

        int timeout = -1;
        if (blinking) timeout = static_cast<int>(ms_until_blink_change(now));
        if (display->keys.count > 0) timeout = soonest(timeout, display->escape_deadline_ms - now);
        if (wake && wake->interval_ms >= 0) timeout = soonest(timeout, wake_check_ms - now);
        // poll skips an entry whose descriptor is -1, which is the third one without a wake. The
        // second entry's events are not looked at: ending the sleep is enough, since show asks for
        // a pending redraw itself.
        pollfd ready[3] = {{display->input_fd, POLLIN, 0}, {terminal_wake_fd(), POLLIN, 0}, {-1, POLLIN, 0}};
        if (wake) ready[2].fd = wake->fd;
        int n = poll(ready, 3, timeout);
        if (n < 0 && errno != EINTR) return KEY_ESC;
        // A terminal that hangs up can give no more keys: the viewer ends.
        if (n > 0 && (ready[0].revents & (POLLIN | POLLHUP | POLLERR)) && !read_input(display)) return KEY_ESC;
        // Tested after the input is read, so key bytes that came together with the wake stay in
        // keys for the next call.
        if (wake_ends_wait(wake, n > 0 && ready[2].revents, &wake_check_ms)) return DISPLAY_WOKEN;
        // A resize or a resume redraws everything, a blink change only the
        // blinking cells; otherwise nothing is written.
        show(display, adapter, false);
        if (display->failed) return KEY_ESC;
    }
}

int wait_key(void* context, const CgaAdapter* adapter, const DisplayWake* wake) {
    auto* display = static_cast<TerminalDisplay*>(context);
    if (!ensure_entered(display)) return KEY_ESC;
    // If rows of this frame were already shown, only the changes go out; otherwise it is drawn
    // whole.
    show(display, adapter, !display->pace.shown);
    int key = display->failed ? KEY_ESC : next_key(display, adapter, wake);
    // Other keys and a wake keep the terminal for the next frame.
    if (key == KEY_ESC) terminal_leave();
    pace_frame_start(&display->pace, steady_now_ms());
    return key;
}

// Only notes the text, and the next show draws the screen whole for it. That also wipes the old
// line when the new one is empty or null, while the same text again causes no redraw.
void show_message(void* context, const char* line) {
    auto* display = static_cast<TerminalDisplay*>(context);
    std::string text = line ? line : "";
    if (text == display->message) return;
    display->message = text;
    display->message_changed = true;
}

} // namespace

void terminal_display_init(TerminalDisplay* display, int input_fd, int output_fd) {
    display->input_fd = input_fd;
    display->output_fd = output_fd;
    display->depth = choose_colour_depth(std::getenv("COLORTERM"), std::getenv("TERM"));
    pace_frame_start(&display->pace, steady_now_ms());
    forget_cells(&display->shown);
}

// The returned Display holds this pointer, so the TerminalDisplay must outlive it.
Display terminal_display(TerminalDisplay* display) { return Display{display, show_progress, wait_key, show_message}; }

void terminal_display_close(TerminalDisplay*) { terminal_leave(); }
