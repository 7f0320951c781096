// The changes of one didChange applied to a document: each edit's range is
// a place in the text as the edits before it left it. The edited text is
// kept as pieces of the texts it is made of (the document as it was, what
// each edit put in), each with its own line starts, so that an edit finds
// its place and is made without a walk over the whole text; the text is
// made whole again once there are as many pieces as the square root of its
// size (and at least a thousand). A message of thousands of edits, in any
// order, then costs about as much as a few.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "checker/lsp_text.h"

struct LspEdit {
    bool whole;  // the whole text replaced; `start` and `end` unused
    LspPosition start;
    LspPosition end;  // before `start` is taken as the range from `end` to `start`
    std::string_view text;
};

// The text after the edits, one after the other; in *walks, when asked,
// how many walks over the text that took.
std::string lsp_edited(std::string text, const std::vector<LspEdit>& edits, size_t* walks = nullptr);
