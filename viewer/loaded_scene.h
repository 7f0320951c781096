// The loaded compiled scene file and what start-up takes from its header.
#pragma once

#include <cstdint>

#include "format/scene_format.h"

struct LoadedScene {
    uint8_t file_buffer[FILE_BUFFER_SIZE];  // zero beyond the bytes read
    size_t loaded_size;
    uint16_t flags;
    Vec3 camera_position;
    Vec3 camera_direction;  // as stored: not normalised again
    uint8_t background_colour;
};

// Takes flags, camera and background colour from the loaded buffer.
void take_header(LoadedScene* scene);

// Fills the scene from the first bytes of a file (at most FILE_BUFFER_SIZE
// are used); a short file leaves the rest zero.
void load_scene_bytes(LoadedScene* scene, const uint8_t* bytes, size_t size);
