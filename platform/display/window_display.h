// The adapter's screen in a window of its own: the 160 x 100 picture
// enlarged pixel for pixel to fill the window, kept at the monitor's 4:3
// shape. Closing the window is Esc. A message goes into the window's title.
#pragma once

#include <string>

#include "platform/display/display.h"
#include "platform/display/display_timing.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

inline constexpr int WINDOW_WIDTH = 800;   // 5 x 160: a pixel 5 wide to 6 high,
inline constexpr int WINDOW_HEIGHT = 600;  // 6 x 100: as on the monitor

struct WindowDisplay {
    const char* title = "mosview";
    bool failed = false;
    bool could_not_open = false;  // failed before any window was shown
    std::string error;            // why, when failed

    bool started = false;  // SDL's video is up
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    bool closed = false;  // the window was closed while a frame was drawing
    int pending_keys[16] = {};
    int pending_count = 0;
    ProgressPace pace;
    CgaAdapter building;
    ScreenImage screen;
    std::string message;  // in the title, when not empty: a window has no words of its own
};

// The window opens at the first drawing, so that a scene file that cannot
// be read opens none; Esc closes it. While it is open, SIGINT, SIGTERM and
// SIGHUP close it and then end the process by the signal.
Display window_display(WindowDisplay* display);

void window_display_close(WindowDisplay* display);
