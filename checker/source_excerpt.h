// The line of the description a finding is on, as compilers show it under
// their message: the line with its number, a caret line with '^' at the
// finding's column and '~' under the rest of its piece, and the fix's text
// where it goes:
//     2 | "Backgrund" 1
//       | ^~~~~~~~~~~
//       |  Background
// A TAB shows as the blanks to the next multiple of 8 and every byte that
// is not printable ASCII as <xx>, so that the caret stands under the
// character it means and nothing in the text reaches the terminal as it is.
// A long line shows only the part around the finding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "checker/check_scene.h"

// The lines, each with its line end.
std::string source_excerpt(const uint8_t* text, size_t size, const LineIndex& lines, const Diagnostic& d);
