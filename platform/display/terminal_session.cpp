/*
 * Puts the terminal into raw mode on the alternate screen and gives it back on a normal leave, an
 * ending signal or a stop. Entering saves the settings before the handlers go in, because the
 * handlers restore from that shared session state. A resize or a resume sets a flag and writes to
 * a pipe, so a caller waiting on the pipe wakes and then takes the flag to learn that it must
 * redraw.
 */
#include "platform/display/terminal_session.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "platform/descriptor_io.h"

namespace {

// Signals after which the process ends: the terminal is given back first.
constexpr int ENDING_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

struct Session {
    int input_fd = -1, output_fd = -1;
    termios saved{};
    termios raw{};
    int wake_pipe[2] = {-1, -1};
    // previous[i] belongs to ENDING_SIGNALS[i]; entering and leaving both rely on that pairing.
    struct sigaction previous[sizeof ENDING_SIGNALS / sizeof ENDING_SIGNALS[0]];
    struct sigaction previous_stop, previous_continue, previous_resize;
};

Session session;
volatile sig_atomic_t entered = 0;
volatile sig_atomic_t redraw_pending = 0;

// Only async-signal-safe calls from here to the handlers' end.
void give_back() {
    write_all(session.output_fd, TERMINAL_LEAVE, sizeof TERMINAL_LEAVE - 1);
    tcsetattr(session.input_fd, TCSANOW, &session.saved);
}

void take_over() {
    tcsetattr(session.input_fd, TCSANOW, &session.raw);
    write_all(session.output_fd, TERMINAL_ENTER, sizeof TERMINAL_ENTER - 1);
}

void wake() {
    // Set before the byte is written, so a reader woken by the byte finds the flag set.
    redraw_pending = 1;
    char byte = 1;
    // A full pipe already wakes the reader.
    ssize_t ignored = write(session.wake_pipe[1], &byte, 1);
    (void)ignored;
}

// Installed with SA_RESETHAND: the raise finds the default action, which
// ends the process (or, for SIGTSTP, stops it) once the handler returns.
void on_ending_signal(int signal_number) {
    // The handler may interrupt code that is about to look at errno, so its value is put back at
    // the end.
    int saved_errno = errno;
    if (entered) give_back();
    raise(signal_number);
    errno = saved_errno;
}

void install(int signal_number, void (*handler)(int), unsigned flags, struct sigaction* previous) {
    struct sigaction action{};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = static_cast<int>(flags);
    sigaction(signal_number, &action, previous);
}

void on_continue(int) {
    int saved_errno = errno;
    if (entered) {
        // SA_RESETHAND dropped this handler at the stop, so the next Ctrl-Z needs it again. The
        // nullptr keeps previous_stop holding the action from before entry.
        install(SIGTSTP, on_ending_signal, SA_RESETHAND, nullptr);
        take_over();
        wake();
    }
    errno = saved_errno;
}

void on_resize(int) {
    int saved_errno = errno;
    wake();
    errno = saved_errno;
}

bool open_wake_pipe(std::string* error) {
    // The pipe stays open after terminal_leave, so a second entry reuses it.
    if (session.wake_pipe[0] >= 0) return true;
    // Non-blocking at both ends: a handler cannot hang on a full pipe, and the drain loop ends on
    // an empty one.
    if (pipe2(session.wake_pipe, O_CLOEXEC | O_NONBLOCK) == 0) return true;
    *error = std::string("cannot make a pipe: ") + std::strerror(errno);
    return false;
}

} // namespace

bool terminal_enter(int input_fd, int output_fd, std::string* error) {
    if (entered) return true;
    if (tcgetattr(input_fd, &session.saved) != 0) {
        *error = std::string("standard input is not a terminal: ") + std::strerror(errno);
        return false;
    }
    if (!open_wake_pipe(error)) return false;
    session.input_fd = input_fd;
    session.output_fd = output_fd;
    session.raw = session.saved;
    cfmakeraw(&session.raw);
    // Ctrl-C and Ctrl-Z keep their usual meaning; the handlers tidy up.
    session.raw.c_lflag |= ISIG;
    // A read waits for one byte, with no timeout.
    session.raw.c_cc[VMIN] = 1;
    session.raw.c_cc[VTIME] = 0;

    for (size_t i = 0; i < sizeof ENDING_SIGNALS / sizeof ENDING_SIGNALS[0]; ++i)
        install(ENDING_SIGNALS[i], on_ending_signal, SA_RESETHAND, &session.previous[i]);
    install(SIGTSTP, on_ending_signal, SA_RESETHAND, &session.previous_stop);
    install(SIGCONT, on_continue, SA_RESTART, &session.previous_continue);
    install(SIGWINCH, on_resize, SA_RESTART, &session.previous_resize);
    // Set before the take-over, so that an ending signal arriving part-way through it still gives
    // the terminal back.
    entered = 1;
    take_over();
    redraw_pending = 0;
    return true;
}

void terminal_leave() {
    if (!entered) return;
    // No handler may take the terminal over again half-way through.
    sigset_t all, before;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &before);
    give_back();
    for (size_t i = 0; i < sizeof ENDING_SIGNALS / sizeof ENDING_SIGNALS[0]; ++i)
        sigaction(ENDING_SIGNALS[i], &session.previous[i], nullptr);
    sigaction(SIGTSTP, &session.previous_stop, nullptr);
    sigaction(SIGCONT, &session.previous_continue, nullptr);
    sigaction(SIGWINCH, &session.previous_resize, nullptr);
    entered = 0;
    // Signals held back meanwhile are delivered now and meet the restored actions.
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

bool terminal_entered() { return entered; }

int terminal_wake_fd() { return session.wake_pipe[0]; }

bool terminal_take_redraw() {
    char drain[64];
    while (read(session.wake_pipe[0], drain, sizeof drain) > 0) {
    }
    bool pending = redraw_pending;
    redraw_pending = 0;
    return pending;
}

bool terminal_size(int* columns, int* rows) {
    winsize size{};
    // A terminal may report a size of 0, which counts as unknown; the outputs then stay untouched.
    if (ioctl(session.output_fd, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) return false;
    *columns = size.ws_col;
    *rows = size.ws_row;
    return true;
}
