// A compiled scene file turned back into a scene description: the one that
// mossel compiles to the very same bytes, where there is one, and the
// nearest one otherwise, with a note on each difference.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "decompiler/notes.h"

struct Decompiled {
    std::string description;
    DecompileNotes notes;  // in the order of their offsets
};

// Whether mossel compiles the description to the very bytes of the file:
// it does when no note tells a difference.
inline bool decompiled_exactly(const Decompiled& d) { return d.notes.empty(); }

// Decompiles the `size` bytes of a compiled scene file, whatever they hold:
// bytes past the end count as zero, as the viewer reads them. To tell
// whether it is exact it compiles the description in memory, so the
// caller's stack must hold MAX_NESTING_DEPTH levels of the object compiler
// (compiler/compile_stack.h) when the file may nest that deep.
Decompiled decompile_scene(const uint8_t* file, size_t size);

// decompile_scene on a thread of its own whose stack holds the deepest
// nesting the compiler allows, for files of any size. Gives 0, or the
// errno of what ran out (ENOMEM when memory did).
int decompile_on_big_stack(const uint8_t* file, size_t size, Decompiled* out);

// Whether mossel compiles `description` to exactly the `size` bytes of
// `file`: no byte more or fewer. Where it does not, the offset of the
// first byte that differs (or of the first byte one of the two lacks) and
// the compile's status.
bool compiles_to_the_bytes(const std::string& description, const uint8_t* file, size_t size, size_t* differs_at,
                           int* status);

// What the decompile says of the file, in a few words: "mosdec gives a
// description that compiles to these very bytes", or that none does and
// how many differences the nearest has, and where the first lies.
std::string decompile_verdict(const Decompiled& d);
