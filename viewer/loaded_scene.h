// The loaded compiled scene file and what start-up takes from its header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "format/scene_format.h"

struct LoadedScene {
    uint8_t file_buffer[FILE_BUFFER_SIZE];  // zero beyond the bytes read
    size_t loaded_size;                     // the bytes read
    SceneHeader header;                     // as the buffer holds it
    uint8_t background_colour;              // from the header's flags
};

// Reads the header from the loaded buffer.
void take_header(LoadedScene* scene);

// Fills the scene from the first bytes of a file (at most FILE_BUFFER_SIZE
// are used); a short file leaves the rest zero.
void load_scene_bytes(LoadedScene* scene, const uint8_t* bytes, size_t size);

// A file that ends before its own program does (shorter than the header and
// OP_END, a program cut short, what an abnormal end of the compiler left)
// is drawn from the zero bytes the buffer holds past its end, which read as
// OP_END. Given the file's size and the offset of the OP_END the program
// ends with, gives the words that say where the file ends, or an empty text
// when the file holds its program whole.
std::string short_file_note(size_t loaded_size, size_t end_offset);
