// The keys of the scene description: five settings and six objects, matched
// byte for byte, case-sensitively and as whole (NUL-terminated) strings.
#pragma once

#include <cstdint>

enum class SceneKey : uint8_t {
    none,  // not a key the compiler knows
    camera_position,
    camera_direction,
    camera_target,
    cga_blink,
    background,
    sphere,
    cube,
    union_,
    intersection,
    modulus,
    material,
};

struct SceneKeyName {
    const char* text;
    SceneKey key;
};

inline constexpr SceneKeyName SCENE_KEYS[] = {
    {"Camera Position", SceneKey::camera_position},
    {"Camera Direction", SceneKey::camera_direction},
    {"Camera Target", SceneKey::camera_target},
    {"CGA Blink", SceneKey::cga_blink},
    {"Background", SceneKey::background},
    {"Sphere", SceneKey::sphere},
    {"Cube", SceneKey::cube},
    {"Union", SceneKey::union_},
    {"Intersection", SceneKey::intersection},
    {"Modulus", SceneKey::modulus},
    {"Material", SceneKey::material},
};

// The key that `text` names, or SceneKey::none.
SceneKey scene_key(const char* text);

// The text of a known key ("" for SceneKey::none).
const char* scene_key_text(SceneKey key);

inline constexpr bool is_setting_key(SceneKey key) {
    return key >= SceneKey::camera_position && key <= SceneKey::background;
}
inline constexpr bool is_object_key(SceneKey key) { return key >= SceneKey::sphere; }
