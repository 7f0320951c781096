// Bytes from outside (a file's name, a description's text) made safe to
// show on a terminal: nothing in them can move the cursor, set a title or
// end a line.
#pragma once

#include <string>
#include <string_view>

// Printable ASCII and well-formed UTF-8 stay as they are; ESC shows as \e,
// every other control character (C0, DEL, and C1 in UTF-8), every byte that
// is not part of well-formed UTF-8, and the backslash itself as \xNN.
std::string escaped_text(std::string_view bytes);
