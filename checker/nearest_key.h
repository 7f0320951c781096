// The known key a mistyped one was most likely meant to be.
#pragma once

// The known key closest to `text` in edits (a letter added, dropped or
// changed, case ignored), when it is close: at most one edit for every
// three letters of the known key. Null when none is that close.
const char* nearest_key(const char* text);
