// The camera setting of a description that gives a header's direction. The
// compiler never stores the direction it reads: it stores that vector (or
// the vector from the position to a target) divided by its length, each
// step rounded to a float, so the setting must be found, not read off.
#pragma once

#include <string>

#include "format/scene_format.h"

struct CameraAim {
    enum Kind { none, direction, target } kind = none;  // none: the default direction, no key
    Vec3 value{0, 0, 0};  // the "Camera Direction" or "Camera Target" value
    bool exact = true;    // the setting gives the direction's very bits
    std::string why_not;  // when not exact: why no setting can, as a clause ("it has ...")
};

// A setting that gives `direction` from a camera at `position`: none for
// the default; else, where one is found, the "Camera Target" or "Camera
// Direction" with the fewest digits (a target on a tie, as people aim at a
// point); else a vector found by searching the ways the division rounds,
// which when it fails has tried every way there is. When no setting can
// give the bits, the "Camera Direction" nearest them, with the reason.
CameraAim find_camera_aim(Vec3 position, Vec3 direction);
