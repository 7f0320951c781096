// What the camera of a compiled scene sees before any ray leaves it, worked
// out by the viewer's own start-up, camera and scene evaluation: a camera
// with no sideways direction, and a camera inside a solid, each of which
// makes every pixel one colour.
#pragma once

#include <cstdint>
#include <vector>

#include "format/scene_format.h"

struct CameraView {
    Vec3 position;
    uint8_t background;
    bool no_sideways;   // the direction lies along the y axis or has no length: NaN rays
    bool in_solid;      // the scene's distance at the camera is a hit
    uint8_t material;   // then the material there
    float distance;     // and the distance
};

// For a compiled file the viewer accepts; in_solid is false for one it refuses.
CameraView camera_view(const std::vector<uint8_t>& compiled);
