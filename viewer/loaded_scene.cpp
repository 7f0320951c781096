#include "viewer/loaded_scene.h"

#include <cstring>

void load_scene_bytes(LoadedScene* scene, const uint8_t* bytes, size_t size) {
    if (size > FILE_BUFFER_SIZE) size = FILE_BUFFER_SIZE;
    std::memset(scene->file_buffer, 0, sizeof scene->file_buffer);
    if (size) std::memcpy(scene->file_buffer, bytes, size);
    scene->loaded_size = size;
    take_header(scene);
}

void take_header(LoadedScene* scene) {
    SceneHeader header = read_header(scene->file_buffer);
    scene->flags = header.flags;
    scene->camera_position = header.camera_position;
    scene->camera_direction = header.camera_direction;
    scene->background_colour = scene->file_buffer[1] & 0x0F;
}
