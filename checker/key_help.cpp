/*
 * Searches KEY_HELP row by row, so its order is free to follow the guide, while a compile-time
 * count demands one row per key.
 */
#include "checker/key_help.h"

#include <iterator>

namespace {

constexpr bool each_key_once() {
    if (std::size(KEY_HELP) != std::size(SCENE_KEYS)) return false;
    for (const SceneKeyName& k : SCENE_KEYS) {
        int found = 0;
        for (const KeyHelp& h : KEY_HELP) found += h.key == k.key;
        if (found != 1) return false;
    }
    return true;
}
static_assert(each_key_once(), "KEY_HELP tells of every key once");

}  // namespace

const KeyHelp& key_help(SceneKey key) {
    for (const KeyHelp& h : KEY_HELP)
        if (h.key == key) return h;
    // Not reached for a key in SCENE_KEYS.
    return KEY_HELP[0];
}
