// mosview in a real terminal: tmux runs it in a pane, types keys into it
// and reads back the pane's cells with their colours, as a person would
// see them.
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>

#include "platform_screen_support.h"

namespace {

// One cell of the pane: its glyph and the SGR colour tokens in force.
struct PaneCell {
    std::string glyph;
    std::string fg, bg;  // "2;R;G;B", "5;N", "a;N" (30-37, 90-97) or "" for the default
};
using Pane = std::vector<std::vector<PaneCell>>;

void apply_sgr(const std::string& parameters, std::string* fg, std::string* bg) {
    std::vector<int> p;
    std::stringstream in(parameters);
    for (std::string item; std::getline(in, item, ';');) p.push_back(item.empty() ? 0 : std::stoi(item));
    if (p.empty()) p.push_back(0);
    for (size_t i = 0; i < p.size(); ++i) {
        int v = p[i];
        if (v == 0) *fg = *bg = "";
        else if (v == 39) *fg = "";
        else if (v == 49) *bg = "";
        else if ((v >= 30 && v <= 37) || (v >= 90 && v <= 97)) *fg = "a;" + std::to_string(v);
        else if ((v >= 40 && v <= 47) || (v >= 100 && v <= 107)) *bg = "a;" + std::to_string(v - 10);
        else if ((v == 38 || v == 48) && i + 1 < p.size()) {
            std::string* target = v == 38 ? fg : bg;
            if (p[i + 1] == 5 && i + 2 < p.size()) {
                *target = "5;" + std::to_string(p[i + 2]);
                i += 2;
            } else if (p[i + 1] == 2 && i + 4 < p.size()) {
                *target = "2;" + std::to_string(p[i + 2]) + ";" + std::to_string(p[i + 3]) + ";" +
                          std::to_string(p[i + 4]);
                i += 4;
            }
        }
    }
}

// capture-pane -e gives each line's characters with the SGR changes
// between them; colours carry on from line to line.
Pane parse_capture(const std::string& text) {
    Pane pane(1);
    std::string fg, bg;
    for (size_t i = 0; i < text.size();) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\n') {
            pane.emplace_back();
            ++i;
        } else if (c == 0x1b && i + 1 < text.size() && text[i + 1] == '[') {
            size_t end = text.find_first_of("@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~", i + 2);
            if (end == std::string::npos) break;
            if (text[end] == 'm') apply_sgr(text.substr(i + 2, end - i - 2), &fg, &bg);
            i = end + 1;
        } else {
            size_t length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
            pane.back().push_back({text.substr(i, length), fg, bg});
            i += length;
        }
    }
    return pane;
}

enum class Depth { TRUE_24, CUBE_256, ANSI_16 };

// What the terminal should hold for each palette index, written out here
// rather than taken from the display's own tables.
std::string token(Depth depth, int index, bool background) {
    static const char* rgb[16] = {"0;0;0",     "0;0;170",    "0;170;0",    "0;170;170",  "170;0;0",  "170;0;170",
                                  "170;85;0",  "170;170;170", "85;85;85",  "85;85;255",  "85;255;85", "85;255;255",
                                  "255;85;85", "255;85;255", "255;255;85", "255;255;255"};
    static const int cube[16] = {16, 19, 34, 37, 124, 127, 130, 248, 240, 63, 83, 87, 203, 207, 227, 231};
    static const int ansi[16] = {30, 34, 32, 36, 31, 35, 33, 37, 90, 94, 92, 96, 91, 95, 93, 97};
    (void)background;
    switch (depth) {
    case Depth::TRUE_24: return std::string("2;") + rgb[index];
    case Depth::CUBE_256: return "5;" + std::to_string(cube[index]);
    case Depth::ANSI_16: return "a;" + std::to_string(ansi[index]);
    }
    return "";
}

// The colours of a cell's two pixels as the terminal shows them.
bool cell_pixels(const PaneCell& cell, std::string* upper, std::string* lower) {
    if (cell.glyph == "\xE2\x96\x80") {
        *upper = cell.fg;
        *lower = cell.bg;
        return true;
    }
    if (cell.glyph == " ") {
        *upper = *lower = cell.bg;
        return true;
    }
    return false;
}

// The first difference between the pane and the screen, or "" when the
// picture is there pixel for pixel at the given cell origin.
std::string compare_picture(const Pane& pane, const ScreenImage& screen, Depth depth, int left = 0, int top = 0) {
    for (int r = 0; r < 50; ++r) {
        if (static_cast<int>(pane.size()) <= top + r) return "row " + std::to_string(r) + " missing";
        const auto& line = pane[static_cast<size_t>(top + r)];
        for (int c = 0; c < 160; ++c) {
            std::string where = "cell " + std::to_string(c) + "," + std::to_string(r);
            if (static_cast<int>(line.size()) <= left + c) return where + " missing";
            std::string upper, lower;
            const auto& cell = line[static_cast<size_t>(left + c)];
            if (!cell_pixels(cell, &upper, &lower)) return where + " glyph " + cell.glyph;
            if (upper != token(depth, screen.pixel[2 * r][c], false)) return where + " upper " + upper;
            if (lower != token(depth, screen.pixel[2 * r + 1][c], true)) return where + " lower " + lower;
        }
    }
    return "";
}

int count_of(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

constexpr const char* CLEAR = "\x1b[2J";

// A tmux server of its own with one pane that runs mosview once, between
// two readings of the terminal's settings.
class TerminalViewer : public ::testing::Test {
protected:
    std::string tmux = find_on_path("tmux");
    ScratchFolder folder{"mos_screen"};
    std::string socket_base = "mos-" + std::to_string(getpid()) + "-" +
                              ::testing::UnitTest::GetInstance()->current_test_info()->name();
    int runs = 0;
    std::string socket = socket_base;

    void SetUp() override {
        if (tmux.empty()) GTEST_SKIP() << "tmux is not installed";
        ASSERT_FALSE(folder.path.empty());
        std::ofstream(folder / "tmux.conf") << "set -g status off\n";
    }
    void TearDown() override {
        if (!tmux.empty()) run_program(tmux, {"-L", socket, "kill-server"});
    }

    // Ends this pane's server and clears the pane's files for another run,
    // on a server of its own so none is caught shutting down.
    void next_run() {
        TearDown();
        for (const char* name : {"status", "after", "pid", "go", "output"}) std::remove((folder / name).c_str());
        socket = socket_base + "-" + std::to_string(++runs);
    }

    ProgramRun tmux_command(std::vector<std::string> args) {
        args.insert(args.begin(), {"-L", socket, "-f", folder / "tmux.conf"});
        return run_program(tmux, args);
    }

    // Starts the pane; mosview runs once the pane's output is being recorded.
    void start(const std::string& environment, const std::string& arguments, int columns = 160, int rows = 50) {
        std::string script = "cd '" + folder.path.string() + "' && stty -g > before && echo 'shell before the viewer' && " +
                             "while [ ! -e go ]; do sleep 0.02; done; sh -c 'echo $$ > pid; exec env " +
                             environment + " " + MOSVIEW_PATH + " " + arguments + "'; echo $? > status; " +
                             "stty -g > after; echo 'viewer ended'; exec sleep 600";
        ProgramRun started = tmux_command(
            {"new-session", "-d", "-s", "v", "-x", std::to_string(columns), "-y", std::to_string(rows), script});
        ASSERT_EQ(started.status, 0) << started.err;
        ASSERT_EQ(tmux_command({"pipe-pane", "-t", "v", "-o", "cat >> '" + (folder / "output") + "'"}).status, 0);
        std::ofstream(folder / "go").put('\n');
        ASSERT_TRUE(wait_until([&] { return !read_file(folder / "pid").empty(); }));
        viewer_pid = std::stoi(read_file(folder / "pid"));
    }

    std::string pane_format(const std::string& format) {
        std::string out = tmux_command({"display-message", "-p", "-t", "v", format}).out;
        while (!out.empty() && out.back() == '\n') out.pop_back();
        return out;
    }
    Pane capture() { return parse_capture(tmux_command({"capture-pane", "-e", "-p", "-N", "-t", "v"}).out); }
    std::string plain_capture() { return tmux_command({"capture-pane", "-p", "-t", "v"}).out; }
    std::string output() { return read_file(folder / "output"); }
    void keys(const std::string& key) { ASSERT_EQ(tmux_command({"send-keys", "-t", "v", key}).status, 0); }

    bool shows(const ScreenImage& screen, Depth depth, std::string* why) {
        bool ok = wait_until([&] { return (*why = compare_picture(capture(), screen, depth)).empty(); });
        return ok;
    }

    // Waits for the pane's program to end; its status, or -1.
    int ended_status() {
        if (!wait_until([&] { return !read_file(folder / "status").empty(); })) return -1;
        return std::stoi(read_file(folder / "status"));
    }

    // The terminal is as it was: the settings read before and after agree,
    // the normal screen with its text is back and the cursor shows.
    void expect_restored() {
        ASSERT_TRUE(wait_until([&] { return !read_file(folder / "after").empty(); }));
        EXPECT_EQ(read_file(folder / "after"), read_file(folder / "before"));
        EXPECT_EQ(pane_format("#{alternate_on}"), "0");
        EXPECT_EQ(pane_format("#{cursor_flag}"), "1");
        std::string text = plain_capture();
        EXPECT_NE(text.find("shell before the viewer"), std::string::npos) << text;
        EXPECT_NE(text.find("viewer ended"), std::string::npos) << text;
    }

    std::string scene(const std::vector<uint8_t>& bytes, const char* name = "scene.mos") {
        write_bytes(folder / name, bytes);
        return folder / name;
    }

    // Starts the viewer on the sphere scene and waits for its picture.
    void start_on_sphere(const std::string& environment, Depth depth, ScreenImage* screen) {
        std::string path = scene(sphere_scene());
        ASSERT_TRUE(expected_screen(path, folder / "dump", 0x0100, 0, screen));
        start(environment, "'" + path + "'");
        std::string why;
        ASSERT_TRUE(shows(*screen, depth, &why)) << why;
    }

    int viewer_pid = 0;
};

TEST_F(TerminalViewer, ShowsEveryPixelInEachColourDepth) {
    std::string path = scene(sphere_scene());
    ScreenImage screen;
    ASSERT_TRUE(expected_screen(path, folder / "dump", 0x0100, 0, &screen));
    // Known pixels of the sphere scene, before trusting the whole screen.
    ASSERT_EQ(screen.pixel[50][80], 2);
    ASSERT_EQ(screen.pixel[0][0], 1);

    struct Case {
        const char* environment;
        Depth depth;
    } cases[] = {
        {"TERM=xterm-256color COLORTERM=truecolor", Depth::TRUE_24},
        {"TERM=xterm-256color COLORTERM=", Depth::CUBE_256},
        {"TERM=xterm COLORTERM=", Depth::ANSI_16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.environment);
        start(c.environment, "'" + path + "'");
        std::string why;
        EXPECT_TRUE(shows(screen, c.depth, &why)) << why;
        Pane pane = capture();
        std::string upper, lower;
        ASSERT_TRUE(cell_pixels(pane[25][80], &upper, &lower));
        EXPECT_EQ(upper, token(c.depth, 2, false)) << "the sphere's middle";
        ASSERT_TRUE(cell_pixels(pane[0][0], &upper, &lower));
        EXPECT_EQ(upper, token(c.depth, 1, false)) << "the background in the corner";
        EXPECT_EQ(count_of(output(), CLEAR), 1) << "one whole screen";
        keys("Escape");
        EXPECT_EQ(ended_status(), 0);
        expect_restored();
        next_run();
    }
}

TEST_F(TerminalViewer, AnyKeyButEscRedrawsAndEscEndsWithTheTerminalRestored) {
    ScreenImage screen;
    ASSERT_NO_FATAL_FAILURE(start_on_sphere("TERM=xterm-256color COLORTERM=truecolor", Depth::TRUE_24, &screen));
    std::string why;
    ASSERT_EQ(count_of(output(), CLEAR), 1);

    // An arrow is an escape sequence: one key with code 0, not an Esc. Each
    // key draws the picture again, whole.
    const char* keys_in_turn[] = {"Right", "x", "F5", "Enter"};
    int frames = 1;
    for (const char* key : keys_in_turn) {
        SCOPED_TRACE(key);
        keys(key);
        ++frames;
        EXPECT_TRUE(wait_until([&] { return count_of(output(), CLEAR) == frames; })) << count_of(output(), CLEAR);
        EXPECT_TRUE(shows(screen, Depth::TRUE_24, &why)) << why;
        EXPECT_TRUE(read_file(folder / "status").empty()) << "still running";
    }
    keys("Escape");
    EXPECT_EQ(ended_status(), 0);
    expect_restored();
}

TEST_F(TerminalViewer, EndingSignalsRestoreTheTerminal) {
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal_number));
        ScreenImage screen;
        ASSERT_NO_FATAL_FAILURE(start_on_sphere("TERM=xterm-256color", Depth::CUBE_256, &screen));
        ASSERT_EQ(kill(viewer_pid, signal_number), 0);
        EXPECT_EQ(ended_status(), 128 + signal_number) << "ended by the signal itself";
        expect_restored();
        next_run();
    }
}

// The pid of the pane shell's child of the given name, or 0.
int child_named(int parent, const std::string& name) {
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::string digits = entry.path().filename();
        if (digits.find_first_not_of("0123456789") != std::string::npos) continue;
        int pid = std::stoi(digits);
        std::string stat = read_file("/proc/" + digits + "/stat");
        if (stat.empty()) continue;
        size_t open = stat.find('('), close = stat.rfind(')');
        if (open == std::string::npos || close == std::string::npos) continue;
        std::stringstream rest(stat.substr(close + 2));
        std::string state;
        int ppid = 0;
        rest >> state >> ppid;
        if (ppid == parent && stat.substr(open + 1, close - open - 1) == name) return pid;
    }
    return 0;
}

std::string process_state(int pid) {
    std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
    size_t close = stat.rfind(')');
    return close == std::string::npos || close + 2 >= stat.size() ? "" : stat.substr(close + 2, 1);
}

// Suspending needs a shell with job control, as a person has: Ctrl-Z is
// typed, the shell comes back, and fg resumes the viewer.
TEST_F(TerminalViewer, SuspendGivesTheTerminalBackAndResumeDrawsAgain) {
    std::string path = scene(sphere_scene());
    ScreenImage screen;
    ASSERT_TRUE(expected_screen(path, folder / "dump", 0x0100, 0, &screen));
    ProgramRun started = tmux_command({"new-session", "-d", "-s", "v", "-x", "160", "-y", "50",
                                       "env ENV=/dev/null PS1='$ ' sh -i"});
    ASSERT_EQ(started.status, 0) << started.err;
    int shell = std::stoi(pane_format("#{pane_pid}"));
    std::string pane_tty = pane_format("#{pane_tty}");
    std::string stty = find_on_path("stty");
    auto type_line = [&](const std::string& line) {
        ASSERT_EQ(tmux_command({"send-keys", "-t", "v", "-l", line}).status, 0);
        keys("Enter");
    };
    type_line("cd '" + folder.path.string() + "' && stty -g > before");
    ASSERT_TRUE(wait_until([&] { return !read_file(folder / "before").empty(); }));
    ASSERT_EQ(tmux_command({"pipe-pane", "-t", "v", "-o", "cat >> '" + (folder / "output") + "'"}).status, 0);
    type_line("TERM=xterm COLORTERM= " + MOSVIEW_PATH + " scene.mos");
    std::string why;
    ASSERT_TRUE(shows(screen, Depth::ANSI_16, &why)) << why;
    int viewer = child_named(shell, "mosview");
    ASSERT_NE(viewer, 0);

    keys("C-z");
    ASSERT_TRUE(wait_until([&] { return process_state(viewer) == "T"; }));
    EXPECT_TRUE(wait_until([&] { return pane_format("#{alternate_on}") == "0"; }));
    EXPECT_EQ(pane_format("#{cursor_flag}"), "1");
    EXPECT_EQ(run_program(stty, {"-g"}, pane_tty).out, read_file(folder / "before"));

    type_line("fg");
    EXPECT_TRUE(wait_until([&] { return pane_format("#{alternate_on}") == "1"; }));
    EXPECT_TRUE(shows(screen, Depth::ANSI_16, &why)) << why;
    EXPECT_EQ(pane_format("#{cursor_flag}"), "0");
    EXPECT_EQ(count_of(output(), CLEAR), 2) << "drawn again whole";

    keys("Escape");
    ASSERT_TRUE(wait_until([&] { return process_state(viewer).empty(); }));
    type_line("echo $? > status; stty -g > after");
    EXPECT_TRUE(wait_until([&] { return !read_file(folder / "after").empty(); }));
    EXPECT_EQ(read_file(folder / "status"), "0\n");
    EXPECT_EQ(read_file(folder / "after"), read_file(folder / "before"));
    EXPECT_EQ(pane_format("#{alternate_on}"), "0");
    EXPECT_EQ(pane_format("#{cursor_flag}"), "1");
}

TEST_F(TerminalViewer, ASmallTerminalGetsTheWholePictureScaledWithANote) {
    ScreenImage screen;
    ASSERT_NO_FATAL_FAILURE(start_on_sphere("TERM=xterm-256color COLORTERM=truecolor", Depth::TRUE_24, &screen));
    std::string why;

    ASSERT_EQ(tmux_command({"resize-window", "-t", "v", "-x", "100", "-y", "30"}).status, 0);
    ASSERT_TRUE(wait_until([&] {
        std::string text = plain_capture();
        return text.find("Scaled down to fit 100 x 30") != std::string::npos;
    })) << plain_capture();
    Pane pane = capture();
    ASSERT_EQ(pane.size(), 30u + 1);  // the capture ends with a newline
    // 100 x 29 cells keep 160:100: 92 columns by 29 rows, centred.
    std::string upper, lower;
    ASSERT_TRUE(cell_pixels(pane[14][50], &upper, &lower));
    EXPECT_EQ(upper, token(Depth::TRUE_24, 2, false)) << "the sphere's middle";
    ASSERT_TRUE(cell_pixels(pane[0][4], &upper, &lower));
    EXPECT_EQ(upper, token(Depth::TRUE_24, 1, false)) << "the picture's corner";
    ASSERT_TRUE(cell_pixels(pane[0][1], &upper, &lower));
    EXPECT_EQ(upper, "") << "outside the picture";

    ASSERT_EQ(tmux_command({"resize-window", "-t", "v", "-x", "160", "-y", "50"}).status, 0);
    EXPECT_TRUE(shows(screen, Depth::TRUE_24, &why)) << why;
    EXPECT_EQ(plain_capture().find("Scaled"), std::string::npos);
    keys("Escape");
    EXPECT_EQ(ended_status(), 0);
    expect_restored();
}

TEST_F(TerminalViewer, BlinkingHalvesAlternateAndNothingElseIsRedrawn) {
    std::string path = scene(blinking_scene());
    ScreenImage phase[2];
    ASSERT_TRUE(expected_screen(path, folder / "dump", FLAG_BLINK | 0x0100, 0, &phase[0]));
    ASSERT_TRUE(expected_screen(path, folder / "dump", FLAG_BLINK | 0x0100, 1, &phase[1]));
    ASSERT_EQ(phase[0].pixel[50][81], 12);
    ASSERT_EQ(phase[1].pixel[50][81], 4);
    ASSERT_EQ(phase[1].pixel[50][80], 4);

    start("TERM=xterm-256color COLORTERM=truecolor", "'" + path + "'");
    std::string why[2];
    for (int round = 0; round < 2; ++round)
        for (int p = 0; p < 2; ++p) EXPECT_TRUE(shows(phase[p], Depth::TRUE_24, &why[p])) << p << ": " << why[p];
    std::string written = output();
    EXPECT_EQ(count_of(written, CLEAR), 1) << "blink redraws no whole screen";
    keys("Escape");
    EXPECT_EQ(ended_status(), 0);
    expect_restored();
}

TEST_F(TerminalViewer, ASlowFrameBuildsUpFromTheTop) {
    std::string path = scene(slow_scene());
    start("TERM=xterm-256color COLORTERM=truecolor", "--threads 1 '" + path + "'");
    // The ground at the top appears while the sky at the bottom is still
    // the blank screen's black.
    std::string top, bottom, ignored;
    bool building = wait_until([&] {
        Pane pane = capture();
        if (pane.size() < 50 || pane[0].size() < 160 || pane[49].size() < 160) return false;
        return cell_pixels(pane[0][80], &top, &ignored) && top == token(Depth::TRUE_24, 2, false) &&
               cell_pixels(pane[49][80], &bottom, &ignored) && bottom == token(Depth::TRUE_24, 0, false);
    });
    EXPECT_TRUE(building) << "top " << top << " bottom " << bottom;
    ASSERT_EQ(kill(viewer_pid, SIGTERM), 0);
    EXPECT_EQ(ended_status(), 128 + SIGTERM);
    expect_restored();
}

// An author edits beside the viewer: each save is drawn without a key, as
// editors save (a rename over the file) or in place; a description that
// does not compile shows the checker's error at its place instead of a
// picture, and one that compiles with warnings the first of them.
TEST_F(TerminalViewer, WatchDrawsEachSaveOfTheFile) {
    std::string path = scene(sphere_scene(), "watched");
    std::string other = scene(SceneBytes(0x0400, {0, 0, 3}, {0, 0, -1}).material(14).cube({0.5f, 0.5f, 0.5f}, {0, 0, 0})
                                  .op(OP_MATERIAL_END).end().bytes,
                              "other.mos");
    ScreenImage sphere, cube;
    ASSERT_TRUE(expected_screen(path, folder / "dump", 0x0100, 0, &sphere));
    ASSERT_TRUE(expected_screen(other, folder / "dump", 0x0400, 0, &cube));
    start("TERM=xterm-256color COLORTERM=truecolor", "--watch '" + path + "'");
    std::string why;
    ASSERT_TRUE(shows(sphere, Depth::TRUE_24, &why)) << why;

    std::filesystem::rename(other, path);
    EXPECT_TRUE(shows(cube, Depth::TRUE_24, &why)) << "replaced by a rename: " << why;

    // The checker's error, at its place, rather than the compiler's words.
    const std::string broken = "\"Material\" 2 { \"Sphere\" 1 (0, 0, 0)";
    write_bytes(path, std::vector<uint8_t>(broken.begin(), broken.end()));
    const std::string words = "watched:1:36: error: expected '}' to close the block of \"Material\" at 1:1, found the "
                              "end of the file";
    EXPECT_TRUE(wait_until([&] { return plain_capture().find(words) != std::string::npos; })) << plain_capture();

    // A typo that compiles: the picture, and the first warning below it.
    const std::string typo = "\"Camera Position\" (0, 0, 3)\n\"Backgrund\" 1\n\"Backgrund\" 2\n"
                             "\"Material\" 2 { \"Sphere\" 1 (0, 0, 0) }\n";
    write_bytes(path, std::vector<uint8_t>(typo.begin(), typo.end()));
    const std::string warned = "[1 of 2] " + path + ":2:1: warning: unknown key \"Backgrund\": it is skipped with "
                               "the values that follow it;";
    EXPECT_TRUE(wait_until([&] { return plain_capture().find(warned) != std::string::npos; })) << plain_capture();
    // Its only object misspelled: the key, rather than the nothing to draw it gives.
    const std::string red = "\"Camera Position\" (0, 0, 3)\n\"Sphear\" 1 (0, 0, 0)\n";
    write_bytes(path, std::vector<uint8_t>(red.begin(), red.end()));
    const std::string misspelled = "[1 of 2] " + path + ":2:1: warning: unknown key \"Sphear\": it is skipped with "
                                   "the values that follow it;";
    EXPECT_TRUE(wait_until([&] { return plain_capture().find(misspelled) != std::string::npos; })) << plain_capture();

    // The sphere scene's description compiles to the sphere scene.
    const std::string described = "\"Camera Position\" (0, 0, 3)\n\"Background\" 1\n"
                                  "\"Material\" 2 { \"Sphere\" 1 (0, 0, 0) }\n";
    write_bytes(folder / "new", std::vector<uint8_t>(described.begin(), described.end()));
    std::filesystem::rename(folder / "new", path);
    EXPECT_TRUE(shows(sphere, Depth::TRUE_24, &why)) << "compiled in memory: " << why;
    EXPECT_EQ(plain_capture().find("watched:"), std::string::npos) << "the message is gone";

    EXPECT_TRUE(read_file(folder / "status").empty()) << "still running";
    keys("Escape");
    EXPECT_EQ(ended_status(), 0);
    expect_restored();
}

} // namespace
