// The whole compilation of one scene description: the settings pass, the
// header, the first object and OP_END.
#pragma once

#include "compiler/input.h"
#include "compiler/output.h"

// The camera vector made unit length in double precision: the length of
// y² + x² + z² (summed in that order) stored as a float, then each component
// divided by that stored length and stored as a float. A zero length gives
// the default NaN in every component.
Vec3 normalized_direction(Vec3 v);

// The header's camera direction from the settings: the camera vector, or
// with `target` the vector from the position to it (each difference taken
// in double precision and stored as a float), made unit length.
Vec3 camera_direction(Vec3 vector, bool target, Vec3 position);

// The background bits of the flags word: the value truncated to a signed
// 32-bit integer (saturating to -2147483648), low four bits, in bits 8-11.
uint16_t background_bits(float value);

// Reads the whole description for its settings, writes the header, rewinds
// the input, compiles the first top-level object and writes OP_END.
void compile_scene(InputStream& in, OutputStream& out);
