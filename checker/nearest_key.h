// The known key a mistyped one was most likely meant to be.
#pragma once

struct NearestKey {
    const char* text;  // null when no known key is that close
    bool only;         // no other known key is as close
};

// The known key closest to `text` in edits (a letter added, dropped or
// changed, or two letters side by side swapped; case ignored), when it is
// close: at most one edit for every three letters of the known key.
NearestKey nearest_key(const char* text);
