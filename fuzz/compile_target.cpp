// The compiler on any scene text. It must end with one of its statuses;
// a compiled file must be a header and one object in postfix form that the
// viewer's load-time check accepts, unless the object needs more than the
// viewer's stacks hold or the file is larger than the viewer loads (the
// compiler checks neither). The scene checker must give its verdict: one
// error exactly when the compile ends early, at the character it stopped at.
// The decompiler must give a compiled file back exactly: a description that
// compiles to the very same bytes.
#include <cmath>
#include <cstdint>
#include <vector>

#include "checker/check_scene.h"
#include "compiler/compile_memory.h"
#include "compiler/console.h"
#include "compiler/driver.h"
#include "decompiler/decompile.h"
#include "format/disassemble.h"
#include "format/scene_format.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/program_shape.h"
#include "viewer/loaded_scene.h"
#include "viewer/program_check.h"

namespace {

LoadedScene scene;

void check_header(const std::vector<uint8_t>& file) {
    SceneHeader header = read_header(file.data());
    FUZZ_CHECK((header.flags & ~(FLAG_BLINK | BACKGROUND_MASK)) == 0, "flags 0x%04X", header.flags);
    // Each component is divided by a length that is at least its own size.
    for (float c : {header.camera_direction.x, header.camera_direction.y, header.camera_direction.z})
        FUZZ_CHECK(std::isnan(c) || std::fabs(c) <= 1.0f, "direction component %g", double(c));
}

void check_compiled(const std::vector<uint8_t>& file) {
    FUZZ_CHECK(file.size() >= HEADER_SIZE + 2, "%zu bytes", file.size());
    check_header(file);
    ProgramShape shape = read_program_shape(file.data(), file.size());
    // A finding shows the compiled program in words.
    auto listing = [&] { return list_program(file.data(), file.size()); };
    FUZZ_CHECK(shape.well_formed, "%s\n%s", shape.problem.c_str(), listing().c_str());

    load_scene_bytes(&scene, file.data(), file.size());
    ProgramCheck check = check_program(scene.file_buffer);
    bool fits = file.size() <= FILE_BUFFER_SIZE && shape.value_need <= VALUE_STACK_CAPACITY &&
                shape.moduli_need <= POINT_STACK_CAPACITY - 1;
    FUZZ_CHECK(check.ok == fits, "check %d (%s at %zu), %zu bytes, value need %d, moduli %d\n%s", check.ok,
               check.problem.c_str(), check.offset, file.size(), shape.value_need, shape.moduli_need,
               listing().c_str());
    if (check.ok) {
        FUZZ_CHECK(check.end_offset == file.size() - 2, "OP_END at %zu\n%s", check.end_offset, listing().c_str());
        FUZZ_CHECK(!check.order_dependent, "balanced materials taken as order dependent\n%s", listing().c_str());
    }

    Decompiled d = decompile_scene(file.data(), file.size());
    std::vector<uint8_t> again;
    int status = compile_in_memory(d.description.data(), d.description.size(), &again);
    FUZZ_CHECK(decompiled_exactly(d), "not exact: %s at %zu\n%s", d.notes.empty() ? "" : d.notes[0].text.c_str(),
               d.notes.empty() ? size_t(0) : d.notes[0].offset, d.description.c_str());
    FUZZ_CHECK(status == MOSSEL_STATUS_COMPILED && again == file, "the description compiles otherwise (%d):\n%s",
               status, d.description.c_str());
}

void check_checker(const uint8_t* data, size_t size, int status, const CompileReport& report) {
    SceneCheck check = check_scene(data, size);
    FUZZ_CHECK(check.status == status, "checker's compile %d, mossel's %d", check.status, status);
    size_t errors = 0, error_at = 0;
    for (const Diagnostic& d : check.diagnostics) {
        FUZZ_CHECK(d.at <= size, "%s at %zu of %zu", d.message.c_str(), d.at, size);
        if (severity_of(d) == Severity::error) {
            ++errors;
            error_at = d.at;
        }
    }
    bool ends_early = status == MOSSEL_STATUS_ABNORMAL_END || status == MOSSEL_STATUS_STACK_OVERFLOW;
    FUZZ_CHECK(errors == (ends_early ? 1u : 0u), "%zu errors for status %d", errors, status);
    if (ends_early) FUZZ_CHECK(error_at == report.stopped_at, "error at %zu, stopped at %zu", error_at, report.stopped_at);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> file;
    CompileReport report;
    int status = compile_in_memory(data, size, &file, nullptr, &report);
    std::string problem;
    switch (status) {
    case MOSSEL_STATUS_COMPILED: check_compiled(file); break;
    case MOSSEL_STATUS_ABNORMAL_END:
    case MOSSEL_STATUS_STACK_OVERFLOW:
        FUZZ_CHECK(is_unfinished_program(file.data(), file.size(), &problem), "%s", problem.c_str());
        break;
    default: FUZZ_CHECK(false, "status %d", status);
    }
    check_checker(data, size, status, report);
    return 0;
}
