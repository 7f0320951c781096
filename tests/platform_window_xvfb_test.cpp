// mosview's window on a real X server: Xvfb runs it, the test takes a
// screenshot from the server and checks every pixel against the palette.
#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>

#include "platform_screen_support.h"

#if MOS_HAVE_SDL && MOS_HAVE_X11
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

namespace {

// A failed request fails the check that made it instead of ending the test
// program.
int note_x_error(Display*, XErrorEvent*) { return 0; }

// A child process with its own environment additions; stdin is /dev/null.
pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& environment, int keep_fd = -1,
            const std::string& log = "/dev/null") {
    pid_t pid = fork();
    if (pid == 0) {
        int in = open("/dev/null", O_RDONLY);
        int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(in, 0);
        dup2(out, 1);
        dup2(out, 2);
        if (keep_fd >= 0) dup2(keep_fd, 3);
        // The signals a test sends act as they do from a terminal, whatever
        // the test program itself was started with (a background job
        // ignores SIGINT).
        for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) signal(signal_number, SIG_DFL);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        for (const std::string& e : environment) putenv(const_cast<char*>(e.c_str()));
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    return pid;
}

// The exit status once the child has ended, or -1 while it runs.
int finished(pid_t pid, int* status) {
    int w = 0;
    if (waitpid(pid, &w, WNOHANG) != pid) return -1;
    *status = WIFEXITED(w) ? WEXITSTATUS(w) : 128 + WTERMSIG(w);
    return *status;
}

class WindowViewer : public ::testing::Test {
protected:
    std::string xvfb = find_on_path("Xvfb");
    ScratchFolder folder{"mos_screen"};
    pid_t server = 0, viewer = 0;
    Display* x = nullptr;
    std::string display_name;

    void SetUp() override {
        if (xvfb.empty()) GTEST_SKIP() << "Xvfb is not installed";
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        // The server picks a free display and says which on the pipe.
        server = spawn({xvfb, "-displayfd", "3", "-screen", "0", "1600x1200x24", "-nolisten", "tcp"}, {}, fds[1]);
        close(fds[1]);
        std::string number;
        char c;
        while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(fds[0]);
        ASSERT_FALSE(number.empty()) << "Xvfb did not start";
        display_name = ":" + number;
        XSetErrorHandler(note_x_error);
        x = XOpenDisplay(display_name.c_str());
        ASSERT_NE(x, nullptr);
    }
    void TearDown() override {
        if (x) XCloseDisplay(x);
        for (pid_t pid : {viewer, server}) {
            int status;
            if (pid > 0 && finished(pid, &status) < 0) {
                kill(pid, SIGTERM);
                waitpid(pid, nullptr, 0);
            }
        }
    }

    void start_viewer(const std::string& scene_path, const std::vector<std::string>& options = {}) {
        // The leak checker of a sanitized build would count the X and GL
        // libraries' own allocations kept until exit.
        std::vector<std::string> argv = {MOSVIEW_PATH, "--display", "window"};
        argv.insert(argv.end(), options.begin(), options.end());
        argv.push_back(scene_path);
        viewer = spawn(argv,
                       {"DISPLAY=" + display_name, "ASAN_OPTIONS=detect_leaks=0"}, -1, folder / "log");
    }

    // The viewer's top-level window once it is mapped.
    Window find_window(XWindowAttributes* attributes) {
        Window found = 0;
        wait_until([&] {
            Window root, parent, *children = nullptr;
            unsigned count = 0;
            if (!XQueryTree(x, DefaultRootWindow(x), &root, &parent, &children, &count)) return false;
            for (unsigned i = 0; i < count && !found; ++i)
                if (XGetWindowAttributes(x, children[i], attributes) && attributes->map_state == IsViewable &&
                    attributes->width >= 320)
                    found = children[i];
            if (children) XFree(children);
            return found != 0;
        });
        return found;
    }

    // The first pixel of the window's area on the screen that differs from
    // the picture drawn in the given rectangle (black outside it), or "".
    std::string compare_screenshot(const XWindowAttributes& at, const ScreenImage& screen, int left, int top,
                                   int width, int height) {
        XImage* shot = XGetImage(x, DefaultRootWindow(x), at.x, at.y, static_cast<unsigned>(at.width),
                                  static_cast<unsigned>(at.height), AllPlanes, ZPixmap);
        if (!shot) return "no screenshot";
        std::string why;
        for (int py = 0; py < at.height && why.empty(); ++py)
            for (int px = 0; px < at.width && why.empty(); ++px) {
                unsigned long rgb = XGetPixel(shot, px, py) & 0xFFFFFF;
                bool inside = px >= left && px < left + width && py >= top && py < top + height;
                uint32_t want = inside ? CGA_PALETTE_RGB[screen.pixel[(py - top) * SCREEN_HEIGHT / height]
                                                                      [(px - left) * SCREEN_WIDTH / width]]
                                       : 0;
                if (rgb != want) {
                    char text[80];
                    std::snprintf(text, sizeof text, "pixel %d,%d is %06lx, not %06x", px, py, rgb, want);
                    why = text;
                }
            }
        XDestroyImage(shot);
        return why;
    }

    void send_close(Window window) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(XInternAtom(x, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(x, window, False, NoEventMask, &event);
        XFlush(x);
    }

    int wait_exit() {
        int status = -1;
        wait_until([&] { return finished(viewer, &status) >= 0; });
        viewer = 0;
        return status;
    }
};

TEST_F(WindowViewer, EveryPixelOfTheWindowIsThePaletteColourOfItsScreenPixel) {
    write_bytes(folder / "scene.mos", sphere_scene());
    ScreenImage screen;
    ASSERT_TRUE(expected_screen(folder / "scene.mos", folder / "dump", 0x0100, 0, &screen));
    start_viewer(folder / "scene.mos");
    XWindowAttributes at;
    Window window = find_window(&at);
    ASSERT_NE(window, 0u) << read_file(folder / "log");
    EXPECT_EQ(at.width, 800);
    EXPECT_EQ(at.height, 600);
    std::string why;
    EXPECT_TRUE(wait_until([&] { return (why = compare_screenshot(at, screen, 0, 0, 800, 600)).empty(); })) << why;

    // Wider than 4:3: the picture keeps its shape between black bars.
    XResizeWindow(x, window, 1000, 600);
    XSync(x, False);
    EXPECT_TRUE(wait_until([&] {
        XGetWindowAttributes(x, window, &at);
        return at.width == 1000 && (why = compare_screenshot(at, screen, 100, 0, 800, 600)).empty();
    })) << why;

    // Closing the window is Esc: the viewer ends normally.
    send_close(window);
    EXPECT_EQ(wait_exit(), 0) << read_file(folder / "log");
}

TEST_F(WindowViewer, BlinkingHalvesAlternateInTheWindow) {
    write_bytes(folder / "scene.mos", blinking_scene());
    ScreenImage phase[2];
    for (int p = 0; p < 2; ++p)
        ASSERT_TRUE(expected_screen(folder / "scene.mos", folder / "dump", FLAG_BLINK | 0x0100, p, &phase[p]));
    start_viewer(folder / "scene.mos");
    XWindowAttributes at;
    Window window = find_window(&at);
    ASSERT_NE(window, 0u) << read_file(folder / "log");
    std::string why;
    for (int round = 0; round < 2; ++round)
        for (int p = 0; p < 2; ++p)
            EXPECT_TRUE(wait_until([&] { return (why = compare_screenshot(at, phase[p], 0, 0, 800, 600)).empty(); }))
                << "phase " << p << ": " << why;
    send_close(window);
    EXPECT_EQ(wait_exit(), 0);
}

// As in the terminal: the signal closes the window and ends the viewer by
// that signal, not as if Esc had been pressed.
TEST_F(WindowViewer, EndingSignalsCloseTheWindowAndEndByTheSignal) {
    write_bytes(folder / "scene.mos", sphere_scene());
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
        start_viewer(folder / "scene.mos");
        XWindowAttributes at;
        ASSERT_NE(find_window(&at), 0u) << read_file(folder / "log");
        kill(viewer, signal_number);
        EXPECT_EQ(wait_exit(), 128 + signal_number) << strsignal(signal_number);
        EXPECT_EQ(read_file(folder / "log"), "");
    }
}

// --watch in a window: each save is drawn without a key; what does not
// compile leaves the window dark with the checker's error in its title.
TEST_F(WindowViewer, WatchDrawsEachSaveInTheWindow) {
    std::string path = folder / "watched";
    write_bytes(path, sphere_scene());
    std::vector<uint8_t> cube_scene =
        SceneBytes(0x0400, {0, 0, 3}, {0, 0, -1}).material(14).cube({0.5f, 0.5f, 0.5f}, {0, 0, 0}).op(OP_MATERIAL_END).end().bytes;
    write_bytes(folder / "other", cube_scene);
    ScreenImage sphere, cube, dark{};
    ASSERT_TRUE(expected_screen(path, folder / "dump", 0x0100, 0, &sphere));
    ASSERT_TRUE(expected_screen(folder / "other", folder / "dump", 0x0400, 0, &cube));
    start_viewer(path, {"--watch"});
    XWindowAttributes at;
    Window window = find_window(&at);
    ASSERT_NE(window, 0u) << read_file(folder / "log");
    std::string why;
    EXPECT_TRUE(wait_until([&] { return (why = compare_screenshot(at, sphere, 0, 0, 800, 600)).empty(); })) << why;

    ASSERT_EQ(rename((folder / "other").c_str(), path.c_str()), 0);
    EXPECT_TRUE(wait_until([&] { return (why = compare_screenshot(at, cube, 0, 0, 800, 600)).empty(); })) << why;

    const std::string broken = "\"Material\" 2 { \"Sphere\" 1 (0, 0, 0)";
    write_bytes(path, std::vector<uint8_t>(broken.begin(), broken.end()));
    std::string title;
    EXPECT_TRUE(wait_until([&] {
        char* name = nullptr;
        title = XFetchName(x, window, &name) && name ? name : "";
        if (name) XFree(name);
        return title.find("watched:1:36: error: expected '}' to close the block of \"Material\" at 1:1") !=
               std::string::npos;
    })) << title;
    // Every finding goes to standard error too, the display not being the terminal.
    EXPECT_TRUE(wait_until([&] { return read_file(folder / "log").find("watched:1:36: error: ") != std::string::npos; }))
        << read_file(folder / "log");
    EXPECT_TRUE(wait_until([&] { return (why = compare_screenshot(at, dark, 0, 0, 800, 600)).empty(); })) << why;

    write_bytes(path, sphere_scene());
    EXPECT_TRUE(wait_until([&] { return (why = compare_screenshot(at, sphere, 0, 0, 800, 600)).empty(); })) << why;
    send_close(window);
    EXPECT_EQ(wait_exit(), 0);
}

} // namespace

#else

TEST(WindowViewer, NeedsTheWindowDisplayAndX11) { GTEST_SKIP() << "built without SDL2 or without X11 for screenshots"; }

#endif
