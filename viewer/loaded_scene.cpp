/*
 * Copies a file's bytes into the scene's fixed buffer, then derives the header and background
 * colour from that buffer; a separate helper words the notice for a file that stops too early.
 */
#include "viewer/loaded_scene.h"

#include <cstdio>
#include <cstring>

void load_scene_bytes(LoadedScene* scene, const uint8_t* bytes, size_t size) {
    if (size > FILE_BUFFER_SIZE) size = FILE_BUFFER_SIZE;
    // Clearing first drops what an earlier, longer load left.
    std::memset(scene->file_buffer, 0, sizeof scene->file_buffer);
    if (size) std::memcpy(scene->file_buffer, bytes, size);
    scene->loaded_size = size;
    take_header(scene);
}

void take_header(LoadedScene* scene) {
    scene->header = read_header(scene->file_buffer);
    scene->background_colour = background_of(scene->header.flags);
}

std::string short_file_note(size_t loaded_size, size_t end_offset) {
    // OP_END takes two bytes: at offset 100 it needs 102, so 101 reads "inside" and 100 "before".
    if (loaded_size >= end_offset + 2) return {};
    char text[160];
    if (loaded_size < HEADER_SIZE)
        std::snprintf(text, sizeof text, "the file ends after %zu bytes, inside its %zu-byte header", loaded_size,
                      HEADER_SIZE);
    else
        std::snprintf(text, sizeof text, "the file ends after %zu bytes, %s its OP_END at offset %zu", loaded_size,
                      loaded_size > end_offset ? "inside" : "before", end_offset);
    return std::string(text) + "; the rest was read as zero bytes";
}
