// What each key of the scene language takes and does, in the words of the
// guide's table of keys (a test holds the guide to this table): for the
// language server's hover and completion, and for the playground's editor.
#pragma once

#include "compiler/keys.h"

struct KeyHelp {
    SceneKey key;
    const char* takes;    // what follows the key
    const char* start;    // the value in force when the key is not given ("" for none)
    const char* meaning;  // may hold Markdown: `code` and [words](#anchor)
};

// In the order of the guide's table.
inline constexpr KeyHelp KEY_HELP[] = {
    {SceneKey::camera_position, "a value", "(0, 0, 0)", "where the eye is"},
    {SceneKey::camera_direction, "a value", "(0, 0, \xE2\x88\x92" "1)",
     "the direction it looks in; any length, made unit length by `mossel`"},
    {SceneKey::camera_target, "a value", "", "a point to look at: the direction becomes target \xE2\x88\x92 position"},
    {SceneKey::background, "a number", "0", "the colour of rays that meet nothing within 12 units"},
    {SceneKey::cga_blink, "a number", "0", "not 0: blinking on (see [Blink](#blink))"},
    {SceneKey::sphere, "radius (a number), centre (a value)", "", "a sphere"},
    {SceneKey::cube, "half-size (a value), centre (a value)", "", "a box spanning centre \xC2\xB1 half-size along each axis"},
    {SceneKey::union_, "`{` two objects `}`", "", "both objects: the nearer surface"},
    {SceneKey::intersection, "`{` two objects `}`", "", "the part inside both: the farther surface"},
    {SceneKey::modulus, "`{` one object `}`", "", "the object repeated through space with period 1"},
    {SceneKey::material, "colour (a number), `{` one object `}`", "4 (red)", "the colour of the object inside"},
};

const KeyHelp& key_help(SceneKey key);
