/*
 * Searches one key table in either direction, text to key or key to text, by linear scan.
 */
#include "compiler/keys.h"

#include <cstring>

SceneKey scene_key(const char* text) {
    for (const SceneKeyName& k : SCENE_KEYS)
        if (std::strcmp(text, k.text) == 0) return k.key;
    return SceneKey::none;
}

const char* scene_key_text(SceneKey key) {
    for (const SceneKeyName& k : SCENE_KEYS)
        if (k.key == key) return k.text;
    return "";
}
