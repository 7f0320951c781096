// The checker's fixes applied to a description, as moscheck --fix applies
// them: every fix of a check that overlaps no other, then the text checked
// again, since a fix can bring to light what the text hid (a misspelled key
// inside a block that was skipped because its own key was misspelled), up
// to MAX_FIX_PASSES times. A description that compiled before still
// compiles after: where the fixes of a pass break that and no later pass
// mends it, the fixes are tried one at a time from the last text that
// compiled, and only those kept after which it still does.
#pragma once

#include <string>
#include <vector>

#include "checker/check_scene.h"

inline constexpr int MAX_FIX_PASSES = 10;

struct FixedScene {
    std::string text;
    SceneCheck check;  // of the fixed text: what is left
    // Every fix applied, in the order applied, each on the text as it was
    // then; applied one after the other to the description, they give `text`.
    std::vector<Fix> applied;
};

// Deep nesting recurses as check_scene does: call it on the compiler's stack.
FixedScene fix_scene(const std::string& text, size_t limit = ALL_FINDINGS);

// The text with the fixes applied, each on the text the one before left.
std::string apply_fixes(std::string text, const std::vector<Fix>& fixes);
