// What the compiler reads and where, for the scene checker. When a trace is
// attached to the input, the reader's routines and the two passes note each
// step on it as they go. Noting reads nothing and writes nothing, so a traced
// compile reads and writes exactly what an untraced one does; mossel itself
// attaches none.
#pragma once

#include <cstddef>
#include <cstdint>

#include "compiler/input.h"
#include "compiler/keys.h"
#include "format/scene_format.h"

// Offsets are byte offsets into the input; a character met at the end of
// the input is at offset `size`.
enum class TraceStep : uint8_t {
    key,          // read_key gave `text`; [at, end) runs from its opening quote past its closing one
    key_cut,      // read_key met the end of the input inside the key that opens at `at`
    number,       // read_number read [at, end) as `number`
    value,        // read_value read [at, end) as `value`: a list of `numbers` numbers, 0 for a
                  // number without parentheses; `cut` when a comma after the third ended the list
    skipped,      // skip_value dropped [at, end); `byte` is the character at `at` (-1: the end)
    fatal,        // the compiler ends abnormally at `byte` (-1: the end), found at `at` where
                  // `expected` (a brace, or ',' for a list separator) should have stood
    object_pass,  // the settings pass is over; the object pass reads the input again from its start
    object,       // compile_object at `depth` takes the key it just read as a `key` object,
                  // whose bytes start at output offset `out_at`
    object_end,   // that object is compiled; the input stands at `at`, its bytes end at `out_at`
    overflow,     // compile_object at `depth` is past the nesting limit; `at` is the brace just read
};

struct TraceEntry {
    TraceStep step;
    size_t at = 0;
    size_t end = 0;
    int byte = 0;
    int expected = 0;
    int depth = 0;
    int numbers = 0;
    bool cut = false;
    SceneKey key = SceneKey::none;
    size_t out_at = 0;
    float number = 0;
    Vec3 value{0, 0, 0};
    const char* text = nullptr;  // the key, valid while the note is taken
};

struct ReadTrace {
    void (*note)(void* context, const TraceEntry& entry);
    void* context;
};

inline void trace_note(const InputStream& in, const TraceEntry& entry) {
    if (in.trace) in.trace->note(in.trace->context, entry);
}
