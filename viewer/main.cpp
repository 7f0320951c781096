// mosview: draws a compiled scene file.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <getopt.h>
#include <thread>

#include "platform/display/file_displays.h"
#include "viewer/startup.h"

namespace {

constexpr const char* USAGE = "Usage: mosview [options] SCENE\n";

constexpr const char* HELP =
    "Draws a compiled scene file as a 160 x 100, 16-colour picture.\n"
    "\n"
    "Options:\n"
    "  --png FILE         draw one frame and write it as PNG\n"
    "  --dump-cells FILE  draw one frame and write the 16000 bytes of video memory\n"
    "  --scale N          PNG: each pixel N x N (default 4: 640 x 400)\n"
    "  --aspect           PNG: the 4:3 shape of the monitor (200N x 150N)\n"
    "  --threads N        draw on N threads (default: every core)\n"
    "  -h, --help         show this help\n"
    "  -V, --version      show the version\n"
    "\n"
    "Exit status: 0 done; 1 bad command line; 2 file not found; 3 path not found;\n"
    "4 no file handle left; 5 access denied; 11 the scene program is malformed;\n"
    "29 an output file could not be written.\n";

int usage_error(const char* message, const char* detail) {
    if (message) std::fprintf(stderr, "mosview: %s%s\n", message, detail ? detail : "");
    std::fputs(USAGE, stderr);
    std::fputs("Try 'mosview --help' for more.\n", stderr);
    return EXIT_USAGE;
}

bool parse_count(const char* text, int low, int high, int* out) {
    char* end = nullptr;
    long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || value < low || value > high) return false;
    *out = static_cast<int>(value);
    return true;
}

int default_threads() {
    unsigned n = std::thread::hardware_concurrency();
    return n == 0 ? 1 : static_cast<int>(n);
}

// The records of a run are large and live for the whole run.
Viewer viewer;

} // namespace

int main(int argc, char** argv) {
    enum { OPT_PNG = 256, OPT_DUMP, OPT_SCALE, OPT_ASPECT, OPT_THREADS };
    static const option options[] = {
        {"png", required_argument, nullptr, OPT_PNG},
        {"dump-cells", required_argument, nullptr, OPT_DUMP},
        {"scale", required_argument, nullptr, OPT_SCALE},
        {"aspect", no_argument, nullptr, OPT_ASPECT},
        {"threads", required_argument, nullptr, OPT_THREADS},
        {"help", no_argument, nullptr, 'h'},
        {"version", no_argument, nullptr, 'V'},
        {nullptr, 0, nullptr, 0},
    };
    FileDisplay files;
    int threads = default_threads();
    opterr = 0;
    for (int opt; (opt = getopt_long(argc, argv, ":hV", options, nullptr)) != -1;) {
        switch (opt) {
        case OPT_PNG: files.png_path = optarg; break;
        case OPT_DUMP: files.dump_path = optarg; break;
        case OPT_SCALE:
            if (!parse_count(optarg, 1, 64, &files.scale)) return usage_error("--scale takes 1 to 64, not ", optarg);
            break;
        case OPT_ASPECT: files.aspect = true; break;
        case OPT_THREADS:
            if (!parse_count(optarg, 1, 1024, &threads)) return usage_error("--threads takes 1 to 1024, not ", optarg);
            break;
        case 'h': std::fputs(USAGE, stdout); std::fputs(HELP, stdout); return 0;
        case 'V': std::puts("mosview 1.0.0"); return 0;
        case ':': return usage_error("this option needs a value: ", argv[optind - 1]);
        default: return usage_error("unknown option: ", argv[optind - 1]);
        }
    }
    if (argc - optind > 1) return usage_error("one scene file at a time, not ", argv[optind + 1]);
    // No name at all is an empty name, which the open refuses as not found.
    const char* path = optind < argc ? argv[optind] : "";

    if (!files.png_path && !files.dump_path) {
        std::fprintf(stderr, "mosview: no interactive display is built yet; use --png FILE or --dump-cells FILE\n");
        return EXIT_USAGE;
    }
    Display display = file_display(&files);
    int status = run_viewer(&viewer, path, threads, &display);
    if (status == 0 && files.failed) {
        std::fprintf(stderr, "mosview: cannot write %s\n", files.error.c_str());
        return EXIT_WRITE_FAULT;
    }
    return status;
}
