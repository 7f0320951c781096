// mosview: draws a compiled scene file.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <getopt.h>
#include <thread>
#include <unistd.h>

#include "platform/display/choose_display.h"
#include "platform/dos_file.h"
#include "platform/display/file_displays.h"
#include "platform/display/terminal_display.h"
#if MOS_HAVE_SDL
#include "platform/display/window_display.h"
#endif
#include "platform/escaped_text.h"
#include "platform/extended.h"
#include "platform/standard_output.h"
#include "mos_version.h"
#include "viewer/output_files.h"
#include "viewer/scene_info.h"
#include "viewer/startup.h"
#include "viewer/watch.h"

namespace {

// The short form: usage_error prints it to standard error before the pointer to --help, and --help
// prints it to standard output ahead of HELP, so the two texts join without repeating this line.
constexpr const char* USAGE = "Usage: mosview [options] SCENE\n";

// The ranges, defaults and exit statuses here are plain text that nothing ties to the code: a
// change to the parse_count limits, to an option or to a status in main has to be made here too.
constexpr const char* HELP =
    "Draws a compiled scene file as a 160 x 100, 16-colour picture.\n"
    "\n"
    "Options:\n"
    "  --display NAME     show the picture in the terminal or in a window (default:\n"
    "                     the terminal when run in one, else a window)\n"
    "  --png FILE         draw one frame and write it as PNG (FILE - : standard output)\n"
    "  --gif FILE         draw one frame and write it as GIF: both blink phases, looping,\n"
    "                     when something blinks (FILE - : standard output)\n"
    "  --dump-cells FILE  draw one frame and write the 16000 bytes of video memory\n"
    "  --scale N          PNG, GIF: each pixel N x N (default 4: 640 x 400)\n"
    "  --aspect           PNG, GIF: the 4:3 shape of the monitor (200N x 150N)\n"
    "  --threads N        draw on N threads (default: every core)\n"
    "  --watch            draw the picture again whenever the file changes; a scene\n"
    "                     description is compiled as mossel compiles it\n"
    "  --info             print the file's header and program, one instruction a line,\n"
    "                     whether the viewer draws it (status 0) or refuses it (11), and\n"
    "                     whether a description gives it exactly (mosdec)\n"
    "  -h, --help         show this help\n"
    "  -V, --version      show the version\n"
    "\n"
    "Keys: Esc ends; any other key draws the picture again.\n"
    "\n"
    "Exit status: 0 done; 1 bad command line or no display; 2 no scene named, or file not found;\n"
    "3 path not found; 4 no file handle left; 5 access denied or a folder; 11 the scene program\n"
    "is malformed; 29 an output file or the display could not be written. SIGINT, SIGTERM and\n"
    "SIGHUP end it by the signal, after giving the terminal back or closing the window.\n";

// Every name and argument in a message is shown escaped: none can reach
// the terminal as a control.
void say(const std::string& line) { std::fprintf(stderr, "mosview: %s\n", escaped_text(line).c_str()); }

// Returns the status it is given, so a caller can report and leave in one return statement. The
// message and detail are joined before say escapes them, which covers text taken from argv. An
// empty message prints the usage alone and ignores detail; a null detail adds nothing.
int usage_error(const std::string& message, const char* detail, int status = MOSVIEW_STATUS_USAGE) {
    if (!message.empty()) say(message + (detail ? detail : ""));
    std::fputs(USAGE, stderr);
    std::fputs("Try 'mosview --help' for more.\n", stderr);
    return status;
}

// A second file for one output: only the last would be written.
int repeated_output(const char* option, const char* first, const char* second) {
    return usage_error(std::string(option) + " " + first + " and " + option + " " + second +
                           ": give each output once",
                       nullptr);
}

// Takes a whole decimal number from low to high, both included, and leaves *out untouched on
// refusal, so a default survives. With 1 to 64, "64" passes, while "65", "4x" and "" are refused.
bool parse_count(const char* text, int low, int high, int* out) {
    char* end = nullptr;
    long value = std::strtol(text, &end, 10);
    // end == text means no digits were read, and a character left at end means something followed
    // them. A number too large for long comes back as the largest long, which the range test
    // refuses, so errno need not be looked at and the cast to int loses nothing.
    if (end == text || *end != '\0' || value < low || value > high) return false;
    *out = static_cast<int>(value);
    return true;
}

// hardware_concurrency may return 0 when the count is unknown; one thread is then used, since the
// drawing needs at least one.
int default_threads() {
    unsigned n = std::thread::hardware_concurrency();
    return n == 0 ? 1 : static_cast<int>(n);
}

// The records of a run are large and live for the whole run.
Viewer viewer;
// Static storage gives it a defined state even when the window is chosen and terminal_display_init
// is not called; run_interactive closes it and reads its flags either way.
TerminalDisplay terminal;
#if MOS_HAVE_SDL
WindowDisplay window;
// window.title points into this string, so it must outlive the window and stay unchanged while the
// window is in use.
std::string window_title;
#endif

// Only gathers the facts; choose_display decides from them. A null asked means --display was not
// given, and a null from getenv means the variable is not set.
DisplayChoice pick_display(const char* asked) {
    DisplaySetting setting;
    setting.asked = asked;
    setting.input_is_terminal = isatty(STDIN_FILENO);
    setting.output_is_terminal = isatty(STDOUT_FILENO);
    setting.x_display = std::getenv("DISPLAY");
    setting.wayland_display = std::getenv("WAYLAND_DISPLAY");
    setting.window_built = MOS_HAVE_SDL;
    return choose_display(&setting);
}

// Draws on the terminal or in a window until Esc; a display that fails
// ends the run as a write fault, after the terminal is given back.
int run_interactive(DisplayChoice choice, const char* path, int threads, bool watch) {
    // Filled by one of the branches below. main has already turned away any choice that
    // display_choice_problem objects to.
    Display display{};
    if (choice == DisplayChoice::TERMINAL) {
        terminal_display_init(&terminal, STDIN_FILENO, STDOUT_FILENO);
        display = terminal_display(&terminal);
    }
#if MOS_HAVE_SDL
    if (choice == DisplayChoice::WINDOW) {
        window_title = escaped_text(path);
        window.title = window_title.c_str();
        display = window_display(&window);
    }
#endif
    // Findings go to standard error unless it is the terminal drawn on.
    bool findings_to_stderr = choice != DisplayChoice::TERMINAL || !isatty(STDERR_FILENO);
    int status = watch ? run_watch(&viewer, path, threads, &display, findings_to_stderr)
                       : run_viewer(&viewer, path, threads, &display);
    // Closed before the message below is printed, so that the text reaches a terminal that has
    // been given back. The flags are read after the close, which lets a failure recorded while
    // closing count as well.
    terminal_display_close(&terminal);
    bool failed = terminal.failed;
    bool could_not_open = terminal.could_not_open;
    const std::string* error = &terminal.error;
#if MOS_HAVE_SDL
    // Closed whichever display was chosen, as the terminal is. A window failure replaces what was
    // taken from the terminal.
    window_display_close(&window);
    if (window.failed) {
        failed = true;
        could_not_open = window.could_not_open;
        error = &window.error;
    }
#endif
    // A status the run itself ended with takes precedence: a malformed program still ends with 11
    // even if the display failed too.
    if (status == 0 && failed) {
        say(*error);
        // A display that never opened is no display: as on the command line.
        return could_not_open ? MOSVIEW_STATUS_USAGE : MOSVIEW_STATUS_WRITE_FAULT;
    }
    return status;
}

} // namespace

// Parses the options, then takes one of three ways: --info prints and ends, no output file means
// an interactive display, and otherwise one frame goes to the files. Conflicts between options are
// tested after the loop, so their order on the command line does not matter.
int main(int argc, char** argv) {
    // The codes start at 256, above every character value, so they cannot collide with 'h', 'V' or
    // the ':' and '?' that getopt_long returns.
    enum { OPT_PNG = 256, OPT_DUMP, OPT_SCALE, OPT_ASPECT, OPT_THREADS, OPT_DISPLAY, OPT_INFO, OPT_GIF, OPT_WATCH };
    static const option options[] = {
        {"png", required_argument, nullptr, OPT_PNG},
        {"gif", required_argument, nullptr, OPT_GIF},
        {"dump-cells", required_argument, nullptr, OPT_DUMP},
        {"scale", required_argument, nullptr, OPT_SCALE},
        {"aspect", no_argument, nullptr, OPT_ASPECT},
        {"threads", required_argument, nullptr, OPT_THREADS},
        {"display", required_argument, nullptr, OPT_DISPLAY},
        {"info", no_argument, nullptr, OPT_INFO},
        {"watch", no_argument, nullptr, OPT_WATCH},
        {"help", no_argument, nullptr, 'h'},
        {"version", no_argument, nullptr, 'V'},
        {nullptr, 0, nullptr, 0},
    };
    // A null path means that output was not asked for. The paths set below point into argv, which
    // lasts for the whole run.
    FileDisplay files;
    int threads = default_threads();
    const char* asked_display = nullptr;
    bool info = false;
    bool watch = false;
    // Silences getopt's own messages, so errors go out through usage_error, escaped and under one
    // prefix.
    opterr = 0;
    // The leading ':' makes a missing value come back as ':' instead of '?', which gives it a
    // message of its own.
    for (int opt; (opt = getopt_long(argc, argv, ":hV", options, nullptr)) != -1;) {
        switch (opt) {
        case OPT_PNG:
            if (files.png_path) return repeated_output("--png", files.png_path, optarg);
            files.png_path = optarg;
            break;
        case OPT_DUMP:
            if (files.dump_path) return repeated_output("--dump-cells", files.dump_path, optarg);
            files.dump_path = optarg;
            break;
        case OPT_GIF:
            // The option stays in the table without GIF support, so the user is told why it fails
            // instead of that it is unknown.
            if (!MOS_HAVE_GIF) return usage_error("--gif: this mosview was built without GIF output (giflib)", nullptr);
            if (files.gif_path) return repeated_output("--gif", files.gif_path, optarg);
            files.gif_path = optarg;
            break;
        case OPT_SCALE:
            // Unlike an output file, a repeated --scale is accepted and the last one counts.
            if (!parse_count(optarg, 1, 64, &files.scale)) return usage_error("--scale takes 1 to 64, not ", optarg);
            break;
        case OPT_ASPECT: files.aspect = true; break;
        case OPT_DISPLAY: asked_display = optarg; break;
        case OPT_INFO: info = true; break;
        case OPT_WATCH: watch = true; break;
        case OPT_THREADS:
            if (!parse_count(optarg, 1, 1024, &threads)) return usage_error("--threads takes 1 to 1024, not ", optarg);
            break;
        case 'h':
            // Help and version act as soon as they are met: later options are not read and no
            // scene is needed.
            std::fputs(USAGE, stdout);
            std::fputs(HELP, stdout);
            return standard_output_status("mosview", 0, MOSVIEW_STATUS_WRITE_FAULT);
        case 'V':
            std::printf("mosview %s (%s extended arithmetic)\n", MOS_VERSION, EXTENDED_ARITHMETIC);
            return standard_output_status("mosview", 0, MOSVIEW_STATUS_WRITE_FAULT);
        // A value can be missing only when the option is the last argument. getopt_long has
        // already stepped past it, so it lies at optind - 1.
        case ':': return usage_error("this option needs a value: ", argv[optind - 1]);
        default: return usage_error("unknown option: ", argv[optind - 1]);
        }
    }
    // What is left from optind on are the scene names. For "mosview a b", argc is 3 and optind 1,
    // so 2 remain and the message names b.
    if (argc - optind > 1) return usage_error("one scene file at a time, not ", argv[optind + 1]);
    // No name at all ends with the status of a name not found.
    if (optind >= argc) return usage_error("", nullptr, DOS_FILE_NOT_FOUND);
    const char* path = argv[optind];
    // Handled before any display or output is looked at. --scale, --aspect and --threads are let
    // through and have no effect here.
    if (info) {
        if (files.png_path || files.gif_path || files.dump_path || asked_display || watch)
            return usage_error("--info draws nothing: not with --png, --gif, --dump-cells, --display or --watch", nullptr);
        return print_scene_info(path, stdout);
    }

    // Without an output file the picture is shown interactively; files is not passed on, so
    // --scale and --aspect change nothing.
    if (!files.png_path && !files.gif_path && !files.dump_path) {
        DisplayChoice choice = pick_display(asked_display);
        if (const char* problem = display_choice_problem(choice)) {
            say(problem);
            return MOSVIEW_STATUS_USAGE;
        }
        return run_interactive(choice, path, threads, watch);
    }
    if (asked_display) return usage_error("--display cannot be used with --png, --gif or --dump-cells", nullptr);
    if (watch) return usage_error("--watch shows the picture on a display, not with --png, --gif or --dump-cells", nullptr);
    // Outputs not asked for stay in the list with a null path. The count passed below must match
    // the length of this array.
    const OutputFile outputs[] = {{"--dump-cells", files.dump_path}, {"--png", files.png_path}, {"--gif", files.gif_path}};
    OutputProblem problem = output_problem(outputs, 3, path);
    // Both kinds of problem end the run before anything is drawn: one prints the usage and ends
    // with status 1, the other prints its message alone and carries its own status.
    if (problem.with_usage) return usage_error(problem.message, nullptr);
    if (problem.status != 0) {
        say(problem.message);
        return problem.status;
    }
    // The display works on files itself, so files must outlive the run, and its failed and error
    // are read back afterwards.
    Display display = file_display(&files);
    int status = run_viewer(&viewer, path, threads, &display);
    if (status == 0 && files.failed) {
        say(files.error);
        return MOSVIEW_STATUS_WRITE_FAULT;
    }
    return status;
}
