// moscheck [OPTION]... FILE...: what mossel would do with each scene
// description, each finding "FILE:LINE:COLUMN: error: ..." or "...
// warning: ..." with the line it is on; or the fixes applied. moscheck
// --lsp: the same checker as a language server for editors.
#include <getopt.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "checker/check_scene.h"
#include "checker/findings_json.h"
#include "checker/fix_scene.h"
#if MOS_HAVE_LSP
#include "checker/lsp_loop.h"
#endif
#include "checker/source_excerpt.h"
#include "compiler/compile_stack.h"
#include "compiler/driver.h"
#include "compiler/input.h"
#include "mos_version.h"
#include "platform/display/atomic_file.h"
#include "platform/escaped_text.h"
#include "platform/same_file.h"
#include "platform/standard_output.h"

namespace {

// The statuses grow with how bad the outcome is; main relies on that order when it keeps the
// greatest one over the files.
constexpr int MOSCHECK_STATUS_CLEAN = 0;
constexpr int MOSCHECK_STATUS_ERRORS = 1;
constexpr int MOSCHECK_STATUS_UNREADABLE = 2;

const char USAGE[] = "Usage: moscheck [OPTION]... FILE...\n       moscheck --lsp\n";

const char HELP[] =
    "Checks scene descriptions as mossel reads them and tells each finding:\n"
    "FILE:LINE:COLUMN: error: ... where mossel would fail, ... warning: ... where it\n"
    "would do something other than what the text seems to ask, then the line with a\n"
    "caret under the piece it is about.\n"
    "\n"
    "Options:\n"
    "  --format=FORMAT    text (the default: each finding and its line), gcc (the\n"
    "                     first lines alone) or json (one document of all files)\n"
    "  --fix              apply the sure fixes (a misspelled key, a missing ',' or\n"
    "                     '}') to each FILE, written back in place, and tell what is left\n"
    "  --max-findings=N   tell at most N findings a file, and how many more there are\n"
    "                     (default 100; 0: all)\n"
    "  --lsp              be a language server for an editor: the Language Server\n"
    "                     Protocol on standard input and output\n"
    "  -h, --help         show this help\n"
    "  -V, --version      show the version\n"
    "\n"
    "Exit status: 0 no errors; 1 errors; 2 bad command line, or a file could not be\n"
    "read or written back.\n";

enum class Format { text, gcc, json };

struct Options {
    Format format = Format::text;
    bool fix = false;
    // A 0 from the command line is stored as it is and becomes ALL_FINDINGS in check_file.
    size_t max_findings = DEFAULT_FINDINGS;
};

// What one file gives: its findings told, or why it could not be checked.
struct FileReport {
    int status = MOSCHECK_STATUS_CLEAN;
    std::string json;  // its entry of the JSON document
};

// Gives back the exit status, so that a caller can end with "return usage_error(...)". The detail
// comes from the command line and is escaped; the message is printed as it stands, so it must be
// fixed text.
int usage_error(const char* message, const char* detail) {
    std::fprintf(stderr, "moscheck: %s%s\n", message, escaped_text(detail).c_str());
    std::fputs(USAGE, stderr);
    std::fputs("Try 'moscheck --help' for more.\n", stderr);
    return MOSCHECK_STATUS_UNREADABLE;
}

// The errno of what failed; EFBIG is an input past mossel's limit.
std::string reason(int error) { return error == EFBIG ? INPUT_TOO_LONG_TEXT : std::strerror(error); }

// For JSON the failure goes into the document as the file's entry instead of to standard error, so
// a reader of the document still learns about each file that failed.
FileReport unreadable(const Options& options, const char* name, const std::string& why) {
    if (options.format != Format::json) std::fprintf(stderr, "moscheck: %s: %s\n", escaped_text(name).c_str(), why.c_str());
    return FileReport{MOSCHECK_STATUS_UNREADABLE, json_file_error(name, why)};
}

// The findings of one file, told in the form asked for.
FileReport tell(const Options& options, const char* name, const std::string& text, const SceneCheck& check) {
    FileReport report;
    // Only errors raise the status: a file with nothing but warnings still exits 0. This comes
    // before the split by format, so JSON output gives the same status as text.
    for (const Diagnostic& d : check.diagnostics)
        if (severity_of(d) == Severity::error) report.status = MOSCHECK_STATUS_ERRORS;
    if (options.format == Format::json) {
        report.json = json_file_findings(name, check);
        return report;
    }
    std::string shown_name = escaped_text(name);
    std::string out;
    for (const Diagnostic& d : check.diagnostics) {
        out += diagnostic_line(shown_name, check.lines, d) + "\n";
        if (options.format == Format::text)
            out += source_excerpt(reinterpret_cast<const uint8_t*>(text.data()), text.size(), check.lines, d);
    }
    // check.more counts the findings held back by the limit; without this line a list cut short
    // would look complete.
    if (check.more > 0)
        out += more_findings_line(shown_name, check.more) + " (--max-findings=0 shows them all)\n";
    std::fwrite(out.data(), 1, out.size(), stdout);
    return report;
}

// Reads the file as mossel does, checks it (and fixes it when asked) on
// the compiler's stack, and tells what is found.
FileReport check_file(const Options& options, const char* name) {
    FILE* file = std::fopen(name, "rb");
    if (!file) return unreadable(options, name, reason(errno));
    // What the file is as it is read: what is written back replaces just that.
    struct stat st;
    bool regular = fstat(fileno(file), &st) == 0 && S_ISREG(st.st_mode);
    InputStream in;
    int error = load_input(in, file);
    std::fclose(file);
    if (error != 0) return unreadable(options, name, reason(error));
    // A pipe or a device is checked, but there is nothing to write back to.
    bool fix = options.fix && regular;

    std::string text(in.bytes.begin(), in.bytes.end());
    in.bytes = {};
    size_t limit = options.max_findings == 0 ? ALL_FINDINGS : options.max_findings;
    FixedScene result{};
    auto check = [&] {
        if (fix) result = fix_scene(text, limit);
        else result.check = check_scene(text.data(), text.size(), limit);
    };
    if (int shortage = run_on_compile_stack(check); shortage != 0) return unreadable(options, name, reason(shortage));
    if (result.check.status == MOSSEL_STATUS_OUT_OF_MEMORY) return unreadable(options, name, reason(ENOMEM));
    if (!result.applied.empty()) {
        // "-" would be standard output to the writer: the file of that name is meant.
        std::string path = std::strcmp(name, "-") == 0 ? "./-" : name;
        auto write = [&](FILE* out, std::string*) {
            return std::fwrite(result.text.data(), 1, result.text.size(), out) == result.text.size();
        };
        OutputFailure failure;
        FileVersion read = version_of(st);
        if (!write_output_file(path.c_str(), write, &failure, &read))
            return unreadable(options, name, "not written back: " + failure.reason);
        text = std::move(result.text);
    }
    FileReport report = tell(options, name, text, result.check);
    if (options.fix && !regular) {
        std::fprintf(stderr, "moscheck: %s: --fix writes back regular files only\n", escaped_text(name).c_str());
        report.status = MOSCHECK_STATUS_UNREADABLE;
    }
    return report;
}

// The server answers on standard output until its client says exit.
int language_server(int files) {
    if (files > 0) return usage_error("--lsp reads no file named: the editor sends the texts", "");
#if MOS_HAVE_LSP
    // A client gone is an end, told by the failed write.
    std::signal(SIGPIPE, SIG_IGN);
    // Overwritten by serve with the server's own exit status once the loop ends.
    int status = 1;
    auto serve = [&] { status = run_language_server(STDIN_FILENO, STDOUT_FILENO); };
    if (int shortage = run_on_compile_stack(serve); shortage != 0) {
        std::fprintf(stderr, "moscheck: %s\n", std::strerror(shortage));
        return MOSCHECK_STATUS_ERRORS;
    }
    return status;
#else
    return usage_error("built without the language server (nlohmann-json was not found)", "");
#endif
}

// Takes a whole decimal number or nothing: "12x" stops at the x and is refused, and so is an empty
// text, where no digit is read. errno is cleared first because strtoull sets it on overflow but
// does not reset it on success. On failure *out keeps its value.
bool parse_count(const char* text, size_t* out) {
    char* end = nullptr;
    errno = 0;
    unsigned long long value = std::strtoull(text, &end, 10);
    if (end == text || *end != '\0' || errno != 0 || text[0] == '-') return false;
    *out = static_cast<size_t>(value);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    enum { OPT_FORMAT = 256, OPT_FIX, OPT_MAX_FINDINGS, OPT_LSP };
    const option long_options[] = {
        {"format", required_argument, nullptr, OPT_FORMAT},
        {"fix", no_argument, nullptr, OPT_FIX},
        {"max-findings", required_argument, nullptr, OPT_MAX_FINDINGS},
        {"lsp", no_argument, nullptr, OPT_LSP},
        {"help", no_argument, nullptr, 'h'},
        {"version", no_argument, nullptr, 'V'},
        {nullptr, 0, nullptr, 0},
    };
    Options options;
    bool lsp = false;
    opterr = 0;
    for (int c; (c = getopt_long(argc, argv, ":hV", long_options, nullptr)) != -1;) {
        switch (c) {
        case OPT_FORMAT:
            if (std::strcmp(optarg, "text") == 0) options.format = Format::text;
            else if (std::strcmp(optarg, "gcc") == 0) options.format = Format::gcc;
            else if (std::strcmp(optarg, "json") == 0) options.format = Format::json;
            else return usage_error("--format takes text, gcc or json, not ", optarg);
            break;
        case OPT_FIX: options.fix = true; break;
        case OPT_LSP: lsp = true; break;
        case OPT_MAX_FINDINGS:
            if (!parse_count(optarg, &options.max_findings)) return usage_error("--max-findings takes a count, not ", optarg);
            break;
        case 'h':
            std::fputs(USAGE, stdout);
            std::fputs(HELP, stdout);
            return standard_output_status("moscheck", MOSCHECK_STATUS_CLEAN, MOSCHECK_STATUS_UNREADABLE);
        case 'V':
            std::printf("moscheck %s\n", MOS_VERSION);
            return standard_output_status("moscheck", MOSCHECK_STATUS_CLEAN, MOSCHECK_STATUS_UNREADABLE);
        case ':': return usage_error("this option needs a value: ", argv[optind - 1]);
        default: return usage_error("unknown option: ", argv[optind - 1]);
        }
    }
    if (lsp) return language_server(argc - optind);
    if (optind >= argc) return usage_error("no file named", "");
    // The findings would be written into the file fixed, after its new text.
    for (int i = optind; options.fix && i < argc; ++i)
        if (output_is_input("-", argv[i], DashName::STANDARD_OUTPUT)) {
            std::fprintf(stderr, "moscheck: standard output is %s itself: --fix would write the findings into it\n",
                         escaped_text(argv[i]).c_str());
            return MOSCHECK_STATUS_UNREADABLE;
        }
    int status = MOSCHECK_STATUS_CLEAN;
    std::vector<std::string> entries;
    for (int i = optind; i < argc; ++i) {
        FileReport report = check_file(options, argv[i]);
        if (report.status > status) status = report.status;
        if (options.format == Format::json) entries.push_back(std::move(report.json));
        // A report that cannot be written ends the run: there is no one to tell.
        if (standard_output_status("moscheck", 0, MOSCHECK_STATUS_UNREADABLE) != 0) return MOSCHECK_STATUS_UNREADABLE;
    }
    if (options.format == Format::json) std::fputs(json_document(entries).c_str(), stdout);
    return standard_output_status("moscheck", status, MOSCHECK_STATUS_UNREADABLE);
}
