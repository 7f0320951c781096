// mosdec FILE.mos [OUT.scene]: the scene description of a compiled scene
// file, which mossel compiles back to the very same bytes where one can.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <getopt.h>
#include <string>

#include "compiler/driver.h"
#include "compiler/input.h"
#include "decompiler/decompile.h"
#include "decompiler/statuses.h"
#include "mos_version.h"
#include "platform/display/atomic_file.h"
#include "platform/dos_file.h"
#include "platform/escaped_text.h"
#include "platform/same_file.h"
#include "platform/standard_output.h"
#include "viewer/loaded_scene.h"
#include "viewer/program_check.h"

namespace {

constexpr const char* USAGE = "Usage: mosdec [options] FILE.mos [OUT.scene]\n";

constexpr const char* HELP =
    "Writes the scene description of a compiled scene file: the one that mossel\n"
    "compiles to the very same bytes, where there is one. It goes to standard output,\n"
    "or to OUT.scene (- : standard output).\n"
    "\n"
    "A file that no description gives exactly gets the nearest one, and a warning on\n"
    "standard error for each difference, naming its byte offset.\n"
    "\n"
    "Options:\n"
    "  -h, --help     show this help\n"
    "  -V, --version  show the version\n"
    "\n"
    "Exit status: 0 the description gives the file exactly; 1 bad command line;\n"
    "2 no file named, or file not found; 3 path not found; 4 no file handle left;\n"
    "5 access denied or a folder; 8 out of memory, or a pipe past 64 MiB; 11 the viewer\n"
    "refuses the file (a description is written all the same); 13 no description gives\n"
    "the file exactly (the nearest is written); 29 the description could not be written,\n"
    "or the output is the compiled file itself.\n";

int usage_error(const char* message, const char* detail, int status = MOSDEC_STATUS_USAGE) {
    if (message) std::fprintf(stderr, "mosdec: %s%s\n", message, detail ? escaped_text(detail).c_str() : "");
    std::fputs(USAGE, stderr);
    std::fputs("Try 'mosdec --help' for more.\n", stderr);
    return status;
}

// Reads the whole file as mossel reads its input: a regular file whole, a
// pipe or a device up to 64 MiB. Gives 0 or the status to end with.
int read_file(const char* path, InputStream* in) {
    const std::string name = escaped_text(path);
    DosFile file;
    if (int code = dos_open_read(path, &file)) {
        std::fprintf(stderr, "mosdec: %s: %s\n", name.c_str(), dos_open_error_text(path, code));
        return code;
    }
    FILE* stream = fdopen(file.fd, "rb");
    if (!stream) {
        dos_close(file);
        std::fprintf(stderr, "mosdec: %s: %s\n", name.c_str(), std::strerror(errno));
        return MOSDEC_STATUS_OUT_OF_MEMORY;
    }
    int error = load_input(*in, stream);
    std::fclose(stream);
    if (error == 0) return 0;
    std::fprintf(stderr, "mosdec: %s: %s\n", name.c_str(), error == EFBIG ? INPUT_TOO_LONG_TEXT : std::strerror(error));
    return error == EFBIG || error == ENOMEM ? MOSDEC_STATUS_OUT_OF_MEMORY : DOS_ACCESS_DENIED;
}

} // namespace

int main(int argc, char** argv) {
    static const option options[] = {
        {"help", no_argument, nullptr, 'h'},
        {"version", no_argument, nullptr, 'V'},
        {nullptr, 0, nullptr, 0},
    };
    opterr = 0;
    for (int opt; (opt = getopt_long(argc, argv, "hV", options, nullptr)) != -1;) {
        switch (opt) {
        case 'h':
            std::fputs(USAGE, stdout);
            std::fputs(HELP, stdout);
            return standard_output_status("mosdec", MOSDEC_STATUS_EXACT, MOSDEC_STATUS_WRITE_FAULT);
        case 'V':
            std::printf("mosdec %s\n", MOS_VERSION);
            return standard_output_status("mosdec", MOSDEC_STATUS_EXACT, MOSDEC_STATUS_WRITE_FAULT);
        default: return usage_error("unknown option: ", argv[optind - 1]);
        }
    }
    if (argc - optind > 2) return usage_error("one compiled file and one output at most, not ", argv[optind + 2]);
    // No name at all ends with the status of a name not found, as mosview's.
    if (optind >= argc) return usage_error(nullptr, nullptr, DOS_FILE_NOT_FOUND);
    const char* path = argv[optind];
    const char* out_path = argc - optind == 2 ? argv[optind + 1] : nullptr;

    const std::string name = escaped_text(path);
    InputStream in;
    if (int status = read_file(path, &in)) return status;
    // Writing the description there would replace the compiled file, and
    // with it bytes that no description may give back.
    if (output_is_input(out_path ? out_path : "-", path, DashName::STANDARD_OUTPUT)) {
        std::fprintf(stderr, "mosdec: %s would overwrite the compiled file\n",
                     out_path ? escaped_text(out_path).c_str() : "standard output");
        return MOSDEC_STATUS_WRITE_FAULT;
    }
    const std::vector<uint8_t>& bytes = in.bytes;
    // Text holds no zero byte: a compiled file whose flags set reserved bits
    // in their low byte is no description.
    if (!starts_as_compiled_file(bytes.data(), bytes.size()) && std::find(bytes.begin(), bytes.end(), 0) == bytes.end())
        std::fprintf(stderr, "mosdec: %s starts as a scene description does, not as a compiled file\n", name.c_str());

    Decompiled result;
    if (int error = decompile_on_big_stack(bytes.data(), bytes.size(), &result); error != 0) {
        std::fprintf(stderr, "mosdec: %s: %s\n", name.c_str(), std::strerror(error));
        return MOSDEC_STATUS_OUT_OF_MEMORY;
    }

    // The viewer's verdict, in its words, on the bytes it would load.
    static LoadedScene scene;
    load_scene_bytes(&scene, bytes.data(), bytes.size());
    ProgramCheck check = check_program(scene.file_buffer);
    if (!check.ok)
        std::fprintf(stderr, "mosdec: %s: offset %zu: %s\n", name.c_str(), check.offset, check.problem.c_str());
    for (const DecompileNote& note : result.notes)
        std::fprintf(stderr, "mosdec: %s: offset %zu: %s\n", name.c_str(), note.offset, note.text.c_str());

    // A short write leaves the stream's error set, which the commit reports.
    auto write = [&](FILE* f, std::string*) {
        std::fwrite(result.description.data(), 1, result.description.size(), f);
        return true;
    };
    OutputFailure failure;
    if (!write_output_file(out_path ? out_path : "-", write, &failure)) {
        std::fprintf(stderr, "mosdec: %s\n", output_failure_text(out_path ? out_path : "-", failure).c_str());
        return MOSDEC_STATUS_WRITE_FAULT;
    }
    if (!check.ok) return MOSDEC_STATUS_BAD_PROGRAM;
    return decompiled_exactly(result) ? MOSDEC_STATUS_EXACT : MOSDEC_STATUS_NOT_EXACT;
}
