// The scene checker: what the compiler does with a scene description, said
// with the place in the text where it happens. The description is compiled
// with the compiler's own passes and reader, which note what they read;
// the notes become one finding each.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "checker/finding_kinds.h"
#include "checker/text_position.h"
#include "compiler/compile_memory.h"
#include "compiler/keys.h"

// A repair: the bytes [at, end) of the description replaced by `replacement`.
struct Fix {
    size_t at;
    size_t end;
    std::string replacement;
};

struct Diagnostic {
    FindingKind kind;
    size_t at;   // its place: a byte offset in the description (its size: the end of it)
    size_t end;  // the piece it is about runs from `at` to here (exclusive): a key, a number, a brace
    std::string message;
    std::optional<Fix> fix;  // where there is one sure repair
};

inline Severity severity_of(const Diagnostic& d) { return finding_kind_info(d.kind).severity; }

// A piece of the scene's outline: a setting read at the top level, or an
// object compiled, with the text it takes.
struct OutlineEntry {
    SceneKey key;
    size_t at;       // its key's opening quote
    size_t key_end;  // just past its closing quote
    size_t end;      // just past what it takes: a setting's value, an object's last value or '}'
    int depth;       // 0 for a setting, 1 for the object at the top level, one more each level inside
};

// No limit on the findings kept.
inline constexpr size_t ALL_FINDINGS = SIZE_MAX;
// The findings a file tells unless told otherwise, as compilers stop
// telling after so many errors.
inline constexpr size_t DEFAULT_FINDINGS = 100;

struct SceneCheck {
    // What mossel ends with when it compiles the description: MOSSEL_STATUS_COMPILED,
    // MOSSEL_STATUS_ABNORMAL_END or MOSSEL_STATUS_STACK_OVERFLOW (each with one error), or
    // MOSSEL_STATUS_OUT_OF_MEMORY (then there is nothing to tell).
    int status;
    std::vector<Diagnostic> diagnostics;  // in the order of their offsets
    size_t more = 0;                      // findings past the limit, not kept
    LineIndex lines;                      // of the description, for the diagnostics' places
    std::vector<OutlineEntry> outline;    // in the order of the text
    std::vector<Fix> more_fixes;          // the fixes of the findings past the limit, for --fix
};

// Checks `size` bytes of scene description, keeping the first `limit`
// findings in the order of the text, and its error whatever its place (so
// that memory stays bounded whatever the text holds). Deep nesting recurses
// as deep as the compiler does: call it on the compiler's stack
// (compile_stack.h) when the description may nest deeper than a few
// thousand levels.
//
// With `compiled` and `report`, it hands back what its compile made, as
// compile_in_memory gives them (mossel's very bytes, and how the compile
// ended), so that a caller that draws or writes the scene as well compiles
// it once.
SceneCheck check_scene(const void* text, size_t size, size_t limit = ALL_FINDINGS,
                       std::vector<uint8_t>* compiled = nullptr, CompileReport* report = nullptr);

// For a caller that draws the scene as well as telling its findings (the
// watch, the playground): check_scene with its compile's bytes and report.
// When memory runs out in the check, the compile alone may still fit: it is
// run again without the check, so that what mossel compiles is drawn all the
// same, and *check is left with MOSSEL_STATUS_OUT_OF_MEMORY and no findings.
// Gives mossel's status. The stack as for check_scene.
int check_and_compile(const void* text, size_t size, size_t limit, SceneCheck* check, std::vector<uint8_t>* compiled,
                      CompileReport* report);

// "FILE:LINE:COLUMN: error: message" (or "warning:"), without a line end.
std::string diagnostic_line(const std::string& file, const LineIndex& lines, const Diagnostic& d);

// "FILE: note: N more findings not shown", for the findings past the
// limit, without a line end.
std::string more_findings_line(const std::string& file, size_t more);
