#include "platform/display/window_display.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include "platform/display/sdl_library.h"
#include "platform/display/window_keys.h"
#include "platform/keyboard.h"

namespace {

const SdlLibrary* sdl = nullptr;

std::string title_of(const WindowDisplay* d) {
    return d->message.empty() ? std::string(d->title) : std::string(d->title) + ": " + d->message;
}

// Ctrl-C, SIGTERM and SIGHUP end the viewer by the signal, as they do in
// the terminal, but only once the window is closed: SDL may not be called
// from a handler, so the handler only notes the signal, and the waits look
// at least every WAKE_MS.
constexpr int ENDING_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int SIGNAL_COUNT = sizeof ENDING_SIGNALS / sizeof ENDING_SIGNALS[0];
constexpr int WAKE_MS = 50;
volatile sig_atomic_t signal_noted = 0;
struct sigaction previous_actions[SIGNAL_COUNT];
bool handlers_installed = false;

void note_signal(int signal_number) { signal_noted = signal_number; }

// A signal ignored when the viewer started (SIGHUP under nohup, SIGINT in
// a background job) stays ignored.
void install_signal_handlers() {
    struct sigaction action{};
    action.sa_handler = note_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int i = 0; i < SIGNAL_COUNT; ++i) {
        sigaction(ENDING_SIGNALS[i], nullptr, &previous_actions[i]);
        if (previous_actions[i].sa_handler != SIG_IGN) sigaction(ENDING_SIGNALS[i], &action, nullptr);
    }
    handlers_installed = true;
}

void remove_signal_handlers() {
    if (!handlers_installed) return;
    for (int i = 0; i < SIGNAL_COUNT; ++i) sigaction(ENDING_SIGNALS[i], &previous_actions[i], nullptr);
    handlers_installed = false;
}

// A noted signal closes the window and ends the process by that signal.
void end_if_signalled(WindowDisplay* d) {
    int signal_number = signal_noted;
    if (signal_number == 0) return;
    window_display_close(d);
    signal(signal_number, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal_number);
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    raise(signal_number);
}

// While SDL and the libraries under it look for a window system they may
// print their own words on standard error; the viewer says one line of its
// own instead.
int silence_stderr() {
    std::fflush(stderr);
    int saved = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
    int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved >= 0 && null >= 0) dup2(null, STDERR_FILENO);
    if (null >= 0) close(null);
    return saved;
}

void restore_stderr(int saved) {
    if (saved < 0) return;
    dup2(saved, STDERR_FILENO);
    close(saved);
}

// The window systems the environment names, in the order SDL tries them:
// only a window someone can see. Without a list SDL falls back to its
// offscreen driver when no window system answers, and the viewer would
// wait for keys from an invisible window. SDL_VIDEODRIVER still wins.
std::string named_window_systems(std::string* where) {
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    std::string drivers;
    if (x && *x) {
        drivers = "x11";
        *where = std::string("DISPLAY=") + x;
    }
    if (wayland && *wayland) {
        drivers += drivers.empty() ? "wayland" : ",wayland";
        *where += (where->empty() ? "WAYLAND_DISPLAY=" : " or WAYLAND_DISPLAY=") + std::string(wayland);
    }
    return drivers.empty() ? "x11,wayland" : drivers;
}

bool open_window(WindowDisplay* d) {
    std::string where;
    std::string drivers = named_window_systems(&where);
    sdl->SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    sdl->SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
    sdl->SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (sdl->SDL_Init(SDL_INIT_VIDEO) != 0) {
        d->error = "cannot open a window: no window system answers" + (where.empty() ? "" : " at " + where) +
                   "; use --display terminal or --png FILE";
        return false;
    }
    d->started = true;
    // Hidden until its renderer is made: making one can replace the
    // window by another, and a shown window would flash up first.
    d->window = sdl->SDL_CreateWindow(title_of(d).c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, WINDOW_WIDTH,
                                      WINDOW_HEIGHT, SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN);
    if (d->window) d->renderer = sdl->SDL_CreateRenderer(d->window, -1, 0);
    if (d->renderer) {
        // The renderer keeps the 4:3 shape, with black bars where the
        // window's shape differs.
        sdl->SDL_RenderSetLogicalSize(d->renderer, WINDOW_WIDTH, WINDOW_HEIGHT);
        d->texture = sdl->SDL_CreateTexture(d->renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                            SCREEN_WIDTH, SCREEN_HEIGHT);
    }
    if (!d->texture) {
        d->error = std::string("cannot open a window: the window system refused one (") + sdl->SDL_GetError() + ")";
        window_display_close(d);
        return false;
    }
    sdl->SDL_ShowWindow(d->window);
    return true;
}

bool ensure_open(WindowDisplay* d) {
    if (d->failed) return false;
    if (d->window) return true;
    std::string why;
    sdl = sdl_library(&why);
    if (!sdl) {
        d->failed = d->could_not_open = true;
        d->error = "cannot open a window: SDL2 cannot be loaded (" + why + "); use --display terminal or --png FILE";
        return false;
    }
    // In place before the window is, so that no window is shown without them.
    install_signal_handlers();
    int saved = silence_stderr();
    bool opened = open_window(d);
    restore_stderr(saved);
    if (!opened) {
        d->failed = d->could_not_open = true;
        end_if_signalled(d);
        remove_signal_handlers();
        return false;
    }
    return true;
}

void present(WindowDisplay* d, const CgaAdapter* adapter) {
    cga_screen(adapter, blink_phase_at(steady_now_ms()), &d->screen);
    void* pixels = nullptr;
    int pitch = 0;
    if (sdl->SDL_LockTexture(d->texture, nullptr, &pixels, &pitch) != 0) return;
    for (int y = 0; y < SCREEN_HEIGHT; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) + y * pitch);
        for (int x = 0; x < SCREEN_WIDTH; ++x) row[x] = CGA_PALETTE_RGB[d->screen.pixel[y][x] & 0x0F];
    }
    sdl->SDL_UnlockTexture(d->texture);
    sdl->SDL_SetRenderDrawColor(d->renderer, 0, 0, 0, 255);
    sdl->SDL_RenderClear(d->renderer);
    sdl->SDL_RenderCopy(d->renderer, d->texture, nullptr, nullptr);
    sdl->SDL_RenderPresent(d->renderer);
}

// What one event means: a key's code, Esc for a close, a redraw for a
// change to the window, or nothing.
enum class EventMeaning { NOTHING, KEY, REDRAW };

EventMeaning take_event(const SDL_Event& event, int* code) {
    switch (event.type) {
    case SDL_QUIT: *code = KEY_ESC; return EventMeaning::KEY;
    case SDL_KEYDOWN:
        *code = window_key_code(event.key.keysym.sym);
        return *code == WINDOW_NOT_A_KEY ? EventMeaning::NOTHING : EventMeaning::KEY;
    case SDL_WINDOWEVENT: return EventMeaning::REDRAW;
    default: return EventMeaning::NOTHING;
    }
}

// While a frame draws, keys wait their turn as in the keyboard's buffer.
void keep_events(WindowDisplay* d) {
    SDL_Event event;
    while (sdl->SDL_PollEvent(&event)) {
        int code = 0;
        if (take_event(event, &code) != EventMeaning::KEY) continue;
        if (code == KEY_ESC && event.type == SDL_QUIT) d->closed = true;
        if (d->pending_count < static_cast<int>(sizeof d->pending_keys / sizeof d->pending_keys[0]))
            d->pending_keys[d->pending_count++] = code;
    }
}

void show_progress(void* context, const CgaAdapter* adapter, int rows_done) {
    auto* d = static_cast<WindowDisplay*>(context);
    if (rows_done >= SCREEN_HEIGHT || !ensure_open(d)) return;
    end_if_signalled(d);
    keep_events(d);
    if (!pace_progress_due(&d->pace, steady_now_ms())) return;
    copy_finished_rows(adapter, rows_done, &d->building);
    present(d, &d->building);
}

// Whether the wake ends the wait now. SDL cannot wait on a descriptor of
// ours, so it is looked at after each of SDL's waits, which end every
// WAKE_MS.
bool woken(const DisplayWake* wake, int64_t* check_ms) {
    pollfd ready{wake ? wake->fd : -1, POLLIN, 0};
    return wake_ends_wait(wake, ready.fd >= 0 && poll(&ready, 1, 0) > 0, check_ms);
}

int next_key(WindowDisplay* d, const CgaAdapter* adapter, const DisplayWake* wake) {
    if (d->closed) return KEY_ESC;
    if (d->pending_count > 0) {
        int code = d->pending_keys[0];
        --d->pending_count;
        for (int i = 0; i < d->pending_count; ++i) d->pending_keys[i] = d->pending_keys[i + 1];
        return code;
    }
    bool blinking = cga_has_blinking_cells(adapter);
    int64_t wake_check_ms = wake_first_check_ms(wake, steady_now_ms());
    for (;;) {
        end_if_signalled(d);
        int wait_ms = WAKE_MS;
        if (blinking) wait_ms = std::min(wait_ms, static_cast<int>(ms_until_blink_change(steady_now_ms())));
        SDL_Event event;
        int code = 0;
        EventMeaning meaning = EventMeaning::NOTHING;
        if (sdl->SDL_WaitEventTimeout(&event, wait_ms)) meaning = take_event(event, &code);
        else if (blinking) meaning = EventMeaning::REDRAW;
        if (meaning == EventMeaning::KEY) return code;
        if (woken(wake, &wake_check_ms)) return DISPLAY_WOKEN;
        if (meaning == EventMeaning::REDRAW) present(d, adapter);
    }
}

int wait_key(void* context, const CgaAdapter* adapter, const DisplayWake* wake) {
    auto* d = static_cast<WindowDisplay*>(context);
    if (!ensure_open(d)) return KEY_ESC;
    present(d, adapter);
    int key = next_key(d, adapter, wake);
    if (key == KEY_ESC) window_display_close(d);
    pace_frame_start(&d->pace, steady_now_ms());
    return key;
}

void show_message(void* context, const char* line) {
    auto* d = static_cast<WindowDisplay*>(context);
    std::string text = line ? line : "";
    if (text == d->message) return;
    d->message = text;
    if (d->window) sdl->SDL_SetWindowTitle(d->window, title_of(d).c_str());
}

} // namespace

Display window_display(WindowDisplay* display) {
    pace_frame_start(&display->pace, steady_now_ms());
    return Display{display, show_progress, wait_key, show_message};
}

void window_display_close(WindowDisplay* d) {
    remove_signal_handlers();
    if (!sdl) return;
    if (d->texture) sdl->SDL_DestroyTexture(d->texture);
    if (d->renderer) sdl->SDL_DestroyRenderer(d->renderer);
    if (d->window) sdl->SDL_DestroyWindow(d->window);
    if (d->started) sdl->SDL_Quit();
    d->started = false;
    d->texture = nullptr;
    d->renderer = nullptr;
    d->window = nullptr;
}
