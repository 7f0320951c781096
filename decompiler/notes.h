// What a decompiled description cannot say of the file it came from.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// One difference between the file and what the description compiles to:
// the file offset where it lies, and what the file holds there that no
// description can give, with what the description gives instead.
struct DecompileNote {
    size_t offset;
    std::string text;
};

using DecompileNotes = std::vector<DecompileNote>;
