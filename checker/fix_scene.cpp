#include "checker/fix_scene.h"

#include <algorithm>

#include "compiler/driver.h"

namespace {

// Fixes tried one at a time, at most: each try is a whole check.
constexpr int MAX_SINGLE_TRIES = 100;

SceneCheck check_of(const std::string& text, size_t limit) { return check_scene(text.data(), text.size(), limit); }

bool compiles(const SceneCheck& check) { return check.status == MOSSEL_STATUS_COMPILED; }

// The fixes of a check that overlap no other, from the end of the text
// back, so that each applies to the text as the check saw it; those of
// the findings past the limit too, which are not told but fixed all the same.
std::vector<Fix> fixes_of(const SceneCheck& check) {
    std::vector<Fix> fixes = check.more_fixes;
    for (const Diagnostic& d : check.diagnostics)
        if (d.fix) fixes.push_back(*d.fix);
    std::stable_sort(fixes.begin(), fixes.end(), [](const Fix& a, const Fix& b) { return a.at < b.at; });
    std::vector<Fix> apart;
    for (const Fix& f : fixes) {
        // Two edits at one place, or one inside another's range, are no
        // longer sure of each other.
        if (!apart.empty() && (f.at < apart.back().end || f.at == apart.back().at)) continue;
        apart.push_back(f);
    }
    std::reverse(apart.begin(), apart.end());
    return apart;
}

// The fixes one at a time, from the text of `state`, each kept when the
// text still compiles after it.
FixedScene fix_one_at_a_time(FixedScene state, size_t limit) {
    int tries = 0;
    for (int pass = 0; pass < MAX_FIX_PASSES && tries < MAX_SINGLE_TRIES; ++pass) {
        bool kept = false;
        for (const Fix& f : fixes_of(state.check)) {
            if (++tries > MAX_SINGLE_TRIES) break;
            std::string text = apply_fixes(state.text, {f});
            SceneCheck check = check_of(text, limit);
            if (!compiles(check)) continue;
            state.applied.push_back(f);
            state.text = std::move(text);
            state.check = std::move(check);
            kept = true;
            break;  // the other fixes were found in the text before this one
        }
        if (!kept) break;
    }
    return state;
}

}  // namespace

std::string apply_fixes(std::string text, const std::vector<Fix>& fixes) {
    for (const Fix& f : fixes) text.replace(f.at, f.end - f.at, f.replacement);
    return text;
}

FixedScene fix_scene(const std::string& text, size_t limit) {
    FixedScene state{text, check_of(text, limit), {}};
    bool compiled = compiles(state.check);
    FixedScene last_good = state;
    for (int pass = 0; pass < MAX_FIX_PASSES; ++pass) {
        std::vector<Fix> fixes = fixes_of(state.check);
        if (fixes.empty()) break;
        state.text = apply_fixes(std::move(state.text), fixes);
        state.applied.insert(state.applied.end(), fixes.begin(), fixes.end());
        state.check = check_of(state.text, limit);
        if (compiled && compiles(state.check)) last_good = state;
    }
    if (compiled && !compiles(state.check)) state = fix_one_at_a_time(std::move(last_good), limit);
    return state;
}
