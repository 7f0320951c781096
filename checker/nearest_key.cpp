#include "checker/nearest_key.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "compiler/keys.h"

namespace {

char folded(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Longer than any known key: the rows of the edits live on the stack.
constexpr size_t LONGEST_KEY = 31;
static_assert(std::all_of(std::begin(SCENE_KEYS), std::end(SCENE_KEYS),
                          [](const SceneKeyName& k) { return std::string_view(k.text).size() <= LONGEST_KEY; }));

// The text in lower case, as long as a key can be and a known key's
// edits allow.
struct FoldedText {
    std::array<char, 2 * LONGEST_KEY> letters;
    size_t size;
};

FoldedText fold(const char* text, size_t size) {
    FoldedText f{{}, std::min(size, 2 * LONGEST_KEY)};
    for (size_t i = 0; i < f.size; ++i) f.letters[i] = folded(text[i]);
    return f;
}

// Edits between a and b (both folded), stopping early once every way is
// past `limit`. Two letters swapped count as one edit, as they are one
// slip of the fingers ("Unoin"). Every count past the limit is kept as
// limit + 1, which changes none at or under it: so only the cells within
// `limit` of the diagonal are worked out.
size_t edit_distance(const FoldedText& a, const FoldedText& b, size_t limit) {
    const char* x = a.letters.data();
    const char* y = b.letters.data();
    const uint8_t past = static_cast<uint8_t>(limit + 1);
    // Three rows, taken in turn: the one before last, the last, the next.
    uint8_t rows[3][2 * LONGEST_KEY + 1];
    const size_t width = b.size + 2;
    for (auto& r : rows) std::memset(r, past, width);
    uint8_t* earlier = rows[0];
    uint8_t* row = rows[1];
    uint8_t* next = rows[2];
    for (size_t j = 0; j <= std::min(b.size, limit); ++j) row[j] = static_cast<uint8_t>(j);
    for (size_t i = 1; i <= a.size; ++i) {
        size_t from = i > limit ? i - limit : 1;
        size_t to = std::min(b.size, i + limit);
        next[from - 1] = i <= limit ? static_cast<uint8_t>(i) : past;
        uint8_t best = next[from - 1];
        for (size_t j = from; j <= to; ++j) {
            int change = row[j - 1] + (x[i - 1] == y[j - 1] ? 0 : 1);
            int cell = std::min({change, row[j] + 1, next[j - 1] + 1});
            if (i > 1 && j > 1 && x[i - 1] == y[j - 2] && x[i - 2] == y[j - 1]) cell = std::min(cell, earlier[j - 2] + 1);
            next[j] = static_cast<uint8_t>(std::min<int>(cell, past));
            best = std::min(best, next[j]);
        }
        if (to + 1 <= b.size) next[to + 1] = past;
        // A later row is never below this one's least (a swap costs no
        // less than the change on the diagonal before it).
        if (best > limit) return past;
        uint8_t* oldest = earlier;
        earlier = row;
        row = next;
        next = oldest;
    }
    return row[b.size];
}


NearestKey search_nearest(const char* text, size_t size) {
    FoldedText typed = fold(text, size);
    NearestKey nearest{nullptr, false};
    size_t nearest_edits = 0;
    for (const SceneKeyName& k : SCENE_KEYS) {
        size_t known = std::strlen(k.text);
        size_t limit = known / 3;
        // Lengths alone already tell when a key is too far.
        if (size > known + limit || known > size + limit) continue;
        size_t edits = edit_distance(typed, fold(k.text, known), limit);
        if (edits > limit) continue;
        if (!nearest.text || edits < nearest_edits) {
            nearest = {k.text, true};
            nearest_edits = edits;
        } else if (edits == nearest_edits) {
            nearest.only = false;
        }
    }
    return nearest;
}

// The keys looked up last, by the typed key: a description that misspells
// one key misspells it over and over, and a check reads it again at each
// pass of the fixes. Each thread keeps its own.
struct RememberedKey {
    std::array<char, 2 * LONGEST_KEY> typed;
    size_t size = SIZE_MAX;  // none yet
    NearestKey nearest;
};
constexpr size_t REMEMBERED = 64;

size_t slot_of(const char* text, size_t size) {
    uint32_t hash = 2166136261u;  // FNV-1a
    for (size_t i = 0; i < size; ++i) hash = (hash ^ static_cast<uint8_t>(text[i])) * 16777619u;
    return hash % REMEMBERED;
}

}  // namespace

NearestKey nearest_key(const char* text) {
    size_t size = std::strlen(text);
    // A key longer than any known one by more than its edits is near none,
    // and told so at once.
    if (size >= 2 * LONGEST_KEY) return search_nearest(text, size);
    thread_local RememberedKey remembered[REMEMBERED];
    RememberedKey& slot = remembered[slot_of(text, size)];
    if (slot.size == size && std::memcmp(slot.typed.data(), text, size) == 0) return slot.nearest;
    slot.nearest = search_nearest(text, size);
    slot.size = size;
    std::memcpy(slot.typed.data(), text, size);
    return slot.nearest;
}
