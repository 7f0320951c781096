// What a decompiled description cannot say of the file it came from.
#pragma once

#include <cstddef>
#include <cstdio>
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

// A note's words, printf's `format` filled in, however long the numbers in
// them are written.
std::string printed(const char* format, auto... values) {
    std::string text(static_cast<size_t>(std::snprintf(nullptr, 0, format, values...)), '\0');
    std::snprintf(text.data(), text.size() + 1, format, values...);
    return text;
}
