// The compiled scene file as it is written: little-endian words, floats and
// vectors appended one after the other to a stream.
#pragma once

#include <cstdint>
#include <cstdio>

#include "format/scene_format.h"

struct OutputStream {
    FILE* file = nullptr;
    // errno of the first write that failed, 0 while all went well.
    int error = 0;
};

void write_word(OutputStream& out, uint16_t word);
void write_float(OutputStream& out, float value);
void write_vector(OutputStream& out, const Vec3& v);
void write_scene_header(OutputStream& out, const SceneHeader& header);

// Closes the stream. Gives 0, or the errno of the first write or of the
// close that failed; ENOENT when the file was a regular file that has lost
// its last name (removed, or its folder deleted) while it was written.
int output_close(OutputStream& out);
