#include "viewer/scene_source.h"

#include <cstdio>
#include <cstdint>
#include <new>
#include <sys/stat.h>

#include "compiler/compile_memory.h"
#include "compiler/compile_stack.h"
#include "compiler/driver.h"
#include "format/scene_format.h"
#include "platform/dos_file.h"

namespace {

// The compile recurses once a nesting level: it runs on a stack as large as
// mossel gives it. Gives mossel's status.
int compile_on_its_stack(const std::vector<uint8_t>& text, std::vector<uint8_t>* out, CompileReport* report) {
    int status = MOSSEL_STATUS_OUT_OF_MEMORY;
    auto compile = [&] { status = compile_in_memory(text.data(), text.size(), out, nullptr, report); };
    if (run_on_compile_stack(compile) != 0) return MOSSEL_STATUS_OUT_OF_MEMORY;
    return status;
}

std::string without_line_end(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

// What the compiler says when it ends: its messages, then its console line
// (none when memory ran out).
std::string compile_failure(const CompileReport& report) {
    std::string said = without_line_end(report.message), end = without_line_end(report.console_line);
    if (end.empty()) end = "out of memory";
    return said.empty() ? end : said + "; " + end;
}

} // namespace

std::string readable_line(const std::string& text) {
    std::string line;
    for (char ch : text) {
        auto c = static_cast<unsigned char>(ch);
        if (c == '\n' || c == '\r') {
            line += ' ';
        } else if (c >= 0x20 && c < 0x7F) {
            line += static_cast<char>(c);
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
            line += escaped;
        }
    }
    return line;
}

SceneSource load_scene_source(const char* path) {
    SceneSource source;
    DosFile file;
    if ((source.open_code = dos_open_read(path, &file)) != 0) {
        source.message = std::string(path) + ": " + dos_open_error_text(path, source.open_code);
        return source;
    }
    // As mossel reads: a pipe or a device no further than its limit.
    struct stat file_status;
    bool regular = fstat(file.fd, &file_status) == 0 && S_ISREG(file_status.st_mode);
    const size_t limit = regular ? SIZE_MAX : MAX_STREAMED_INPUT;
    std::vector<uint8_t> bytes;
    try {
        // A compiled file is read no further than the viewer reads it.
        constexpr size_t PIECE = 1 << 16;
        for (size_t got = PIECE; got == PIECE;) {
            size_t at = bytes.size();
            bytes.resize(at + PIECE);
            got = dos_read(file, bytes.data() + at, PIECE);
            bytes.resize(at + got);
            if (starts_as_compiled_file(bytes.data(), bytes.size())) break;
            if (bytes.size() > limit) {
                dos_close(file);
                source.message = std::string(path) + ": the scene description " + INPUT_TOO_LONG_TEXT;
                return source;
            }
        }
    } catch (const std::bad_alloc&) {
        dos_close(file);
        source.message = std::string(path) + ": out of memory";
        return source;
    }
    dos_close(file);
    source.described = !starts_as_compiled_file(bytes.data(), bytes.size());
    if (!source.described) {
        if (bytes.size() > FILE_BUFFER_SIZE) bytes.resize(FILE_BUFFER_SIZE);
        source.compiled = std::move(bytes);
        return source;
    }
    CompileReport report;
    int status = compile_on_its_stack(bytes, &source.compiled, &report);
    if (status != MOSSEL_STATUS_COMPILED) {
        source.compiled.clear();
        source.message = std::string(path) + ": " + compile_failure(report);
    }
    return source;
}
