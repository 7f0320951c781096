#include "viewer/scene_source.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <sys/stat.h>

#include "compiler/compile_memory.h"
#include "compiler/compile_stack.h"
#include "compiler/driver.h"
#include "format/scene_format.h"
#include "platform/descriptor_io.h"
#include "platform/dos_file.h"

namespace {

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

// The most of a description the watch reads, whatever the file is: one that
// keeps growing must not take all memory, nor all the time.
constexpr size_t MAX_WATCHED_INPUT = MAX_STREAMED_INPUT;
constexpr const char* WATCHED_TOO_LONG_TEXT = "the scene description goes on past 64 MiB, the most --watch reads";
static_assert(MAX_WATCHED_INPUT == 64ul << 20, "WATCHED_TOO_LONG_TEXT names the limit");

// Why a file that opened could not be read whole.
std::string read_failure(int error) {
    if (error == EFBIG) return WATCHED_TOO_LONG_TEXT;
    if (error == ENOMEM) return "out of memory";
    return std::string("cannot read: ") + std::strerror(error);
}

} // namespace

SceneSource load_scene_source(const char* path) {
    SceneSource source;
    // Opening a FIFO waits for a writer, and the watch would stop with it:
    // what the name is is looked at first.
    struct stat named;
    if (stat(path, &named) == 0 && S_ISFIFO(named.st_mode)) {
        source.message = std::string(path) + ": is a FIFO";
        return source;
    }
    DosFile file;
    if ((source.open_code = dos_open_read(path, &file)) != 0) {
        source.message = std::string(path) + ": " + dos_open_error_text(path, source.open_code);
        return source;
    }
    // A compiled file is read no further than the viewer reads it.
    std::vector<uint8_t> bytes;
    int error = read_limited(file.fd, FILE_BUFFER_SIZE, &bytes);
    if (error == EFBIG && !starts_as_compiled_file(bytes.data(), bytes.size()))
        error = read_limited(file.fd, MAX_WATCHED_INPUT, &bytes);
    dos_close(file);
    source.described = !starts_as_compiled_file(bytes.data(), bytes.size());
    // A compiled file that goes on past the buffer was read as far as the
    // viewer reads it.
    if (error == EFBIG && !source.described) error = 0;
    if (error != 0) {
        source.message = std::string(path) + ": " + read_failure(error);
        return source;
    }
    if (!source.described) {
        if (bytes.size() > FILE_BUFFER_SIZE) bytes.resize(FILE_BUFFER_SIZE);
        source.compiled = std::move(bytes);
        return source;
    }
    // The check's compile gives the bytes to draw and the compiler's words.
    // It recurses once a nesting level: it runs on a stack as large as
    // mossel gives it.
    CompileReport report;
    int status = MOSSEL_STATUS_OUT_OF_MEMORY;
    auto check = [&] {
        status = check_and_compile(bytes.data(), bytes.size(), DEFAULT_FINDINGS, &source.check, &source.compiled,
                                   &report);
    };
    if (run_on_compile_stack(check) != 0) status = MOSSEL_STATUS_OUT_OF_MEMORY;
    if (status != MOSSEL_STATUS_COMPILED) {
        source.compiled.clear();
        source.message = std::string(path) + ": " + compile_failure(report);
    }
    return source;
}
