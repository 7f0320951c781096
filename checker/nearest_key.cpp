#include "checker/nearest_key.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "compiler/keys.h"

namespace {

char folded(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Edits between a and b, stopping early once every way is past `limit`.
// Two letters swapped count as one edit, as they are one slip of the
// fingers ("Unoin").
size_t edit_distance(const char* a, size_t a_size, const char* b, size_t b_size, size_t limit) {
    std::vector<size_t> earlier(b_size + 1), row(b_size + 1), next(b_size + 1);
    for (size_t j = 0; j <= b_size; ++j) row[j] = j;
    for (size_t i = 1; i <= a_size; ++i) {
        next[0] = i;
        size_t best = next[0];
        for (size_t j = 1; j <= b_size; ++j) {
            size_t change = row[j - 1] + (folded(a[i - 1]) == folded(b[j - 1]) ? 0 : 1);
            next[j] = std::min({change, row[j] + 1, next[j - 1] + 1});
            if (i > 1 && j > 1 && folded(a[i - 1]) == folded(b[j - 2]) && folded(a[i - 2]) == folded(b[j - 1]))
                next[j] = std::min(next[j], earlier[j - 2] + 1);
            best = std::min(best, next[j]);
        }
        // A later row is never below this one's least (a swap costs no
        // less than the change on the diagonal before it).
        if (best > limit) return limit + 1;
        earlier.swap(row);
        row.swap(next);
    }
    return row[b_size];
}

}  // namespace

NearestKey nearest_key(const char* text) {
    size_t size = std::strlen(text);
    NearestKey nearest{nullptr, false};
    size_t nearest_edits = 0;
    for (const SceneKeyName& k : SCENE_KEYS) {
        size_t known = std::strlen(k.text);
        size_t limit = known / 3;
        // Lengths alone already tell when a key is too far.
        if (size > known + limit || known > size + limit) continue;
        size_t edits = edit_distance(text, size, k.text, known, limit);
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
