#include "checker/fix_scene.h"

#include <algorithm>

#include "compiler/compile_memory.h"
#include "compiler/driver.h"

namespace {

// Fixes tried one at a time, at most: each try is a whole check.
constexpr int MAX_SINGLE_TRIES = 100;

SceneCheck check_of(const std::string& text, size_t limit) { return check_scene(text.data(), text.size(), limit); }

bool compiles(const SceneCheck& check) { return check.status == MOSSEL_STATUS_COMPILED; }

bool has_fixes(const SceneCheck& check) {
    return !check.more_fixes.empty() ||
           std::any_of(check.diagnostics.begin(), check.diagnostics.end(), [](const Diagnostic& d) { return d.fix; });
}

// The fixes of a check that overlap no other, from the end of the text
// back, so that each applies to the text as the check saw it; those of
// the findings past the limit too, which are not told but fixed all the
// same. The check is taken by value: a caller done with it moves it in.
std::vector<Fix> fixes_of(SceneCheck check) {
    std::vector<Fix> fixes = std::move(check.more_fixes);
    for (Diagnostic& d : check.diagnostics)
        if (d.fix) fixes.push_back(std::move(*d.fix));
    std::stable_sort(fixes.begin(), fixes.end(), [](const Fix& a, const Fix& b) { return a.at < b.at; });
    size_t kept = 0;
    for (Fix& f : fixes) {
        // Two edits at one place, or one inside another's range, are no
        // longer sure of each other.
        if (kept > 0 && (f.at < fixes[kept - 1].end || f.at == fixes[kept - 1].at)) continue;
        if (&f != &fixes[kept]) fixes[kept] = std::move(f);
        ++kept;
    }
    fixes.resize(kept);
    std::reverse(fixes.begin(), fixes.end());
    return fixes;
}

// The fixes one at a time, from the text of `state`, each kept when the
// text still compiles after it. A try needs only the compile; the text it
// keeps is checked whole.
FixedScene fix_one_at_a_time(FixedScene state, size_t limit) {
    int tries = 0;
    std::vector<uint8_t> compiled;
    for (int pass = 0; pass < MAX_FIX_PASSES && tries < MAX_SINGLE_TRIES; ++pass) {
        bool kept = false;
        for (const Fix& f : fixes_of(state.check)) {
            if (++tries > MAX_SINGLE_TRIES) break;
            std::string text = apply_fixes(state.text, {f});
            compiled.clear();
            if (compile_in_memory(text.data(), text.size(), &compiled) != MOSSEL_STATUS_COMPILED) continue;
            state.applied.push_back(f);
            state.text = std::move(text);
            state.check = check_of(state.text, limit);
            kept = true;
            break;  // the other fixes were found in the text before this one
        }
        if (!kept) break;
    }
    return state;
}

// The fixes of one pass, as fixes_of gives them, applied together in one
// walk over the text they were found in: from the last of them, which is
// the first in the text, on.
std::string apply_apart(const std::string& text, const std::vector<Fix>& fixes) {
    size_t size = text.size();
    for (const Fix& f : fixes) size += f.replacement.size() - (f.end - f.at);
    std::string fixed;
    fixed.reserve(size);
    size_t from = 0;
    for (auto f = fixes.rbegin(); f != fixes.rend(); ++f) {
        fixed.append(text, from, f->at - from);
        fixed += f->replacement;
        from = f->end;
    }
    fixed.append(text, from);
    return fixed;
}

}  // namespace

std::string apply_fixes(std::string text, const std::vector<Fix>& fixes) {
    for (const Fix& f : fixes) text.replace(f.at, f.end - f.at, f.replacement);
    return text;
}

FixedScene fix_scene(const std::string& text, size_t limit) {
    FixedScene state{text, check_of(text, limit), {}};
    bool compiled = compiles(state.check);
    // The last text that compiled and how many of the fixes gave it, kept
    // for the fixes one at a time should the passes end where it does not.
    std::string good_text;
    size_t good_fixes = 0;
    for (int pass = 0; pass < MAX_FIX_PASSES && has_fixes(state.check); ++pass) {
        bool good = compiled && compiles(state.check);
        // What is left of the check is of no more use once its fixes are
        // out of it: it is freed before the next is made, since a check of
        // many findings is large.
        std::vector<Fix> fixes = fixes_of(std::move(state.check));
        state.check = {};
        std::string fixed = apply_apart(state.text, fixes);
        if (good) {
            good_text = std::move(state.text);
            good_fixes = state.applied.size();
        }
        state.text = std::move(fixed);
        state.applied.insert(state.applied.end(), std::make_move_iterator(fixes.begin()),
                             std::make_move_iterator(fixes.end()));
        state.check = check_of(state.text, limit);
    }
    if (compiled && !compiles(state.check)) {
        state.applied.resize(good_fixes);
        state.check = {};
        state.check = check_of(good_text, limit);
        state.text = std::move(good_text);
        state = fix_one_at_a_time(std::move(state), limit);
    }
    return state;
}
