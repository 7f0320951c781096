// A second, deliberately plain drawing of a compiled scene file, written
// apart from the viewer so that the tests can compare the viewer's video
// memory with it byte for byte.
//
// Everything lives in namespace mosref so that nothing clashes with the
// viewer's own routines, which the same test program links.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/extended.h"

namespace mosref {

inline constexpr size_t REF_HEADER_SIZE = 26;
inline constexpr size_t REF_FILE_BUFFER_SIZE = 4096;
inline constexpr size_t REF_VIDEO_BYTES = 16000;
inline constexpr int REF_COLUMNS = 80;
inline constexpr int REF_ROWS = 100;

// Opcode values: the byte offset of the handler in a table of 16-bit entries.
enum RefOpcode : uint16_t {
    REF_OP_END = 0,
    REF_OP_SPHERE = 2,
    REF_OP_PUSH = 4,
    REF_OP_MODULUS = 6,
    REF_OP_MODULUS_END = 8,
    REF_OP_UNION = 10,
    REF_OP_CUBE = 12,
    REF_OP_MATERIAL = 14,
    REF_OP_MATERIAL_END = 16,
    REF_OP_INTERSECTION = 18,
};

struct RefVec3 {  // stored vector: three 32-bit floats
    float x, y, z;
};

struct RefXVec3 {  // vector in extended precision
    Extended x, y, z;
};

struct RefEntry {
    uint8_t material;
    float distance;
};

// The whole state of one run of the reference viewer.
struct RefViewer {
    uint8_t file_buffer[REF_FILE_BUFFER_SIZE];
    RefVec3 camera_position;
    RefVec3 camera_direction;
    uint8_t background_colour;

    float pixel_x, pixel_y;
    RefVec3 cam_right, cam_up, ray_dir;

    RefVec3 point_stack[5];  // entry 0 is the ray point
    int point_top;
    RefEntry value_stack[5];
    int value_count;
    Extended pending_distance;
    uint8_t material_stack[5];
    size_t program_position;
    bool finished;
    RefEntry result;

    float march_total;
    uint16_t steps_left;

    uint8_t video[REF_VIDEO_BYTES];
};

// Vector and distance routines (extended precision in and out).
RefXVec3 ref_widen(RefVec3 v);
RefVec3 ref_store(RefXVec3 v);
RefXVec3 ref_vec_add(RefXVec3 a, RefXVec3 b);
RefXVec3 ref_vec_scale(RefXVec3 v, Extended s);
Extended ref_vec_length(RefXVec3 v);
RefXVec3 ref_vec_normalize(RefXVec3 v);
RefXVec3 ref_vec_cross(RefVec3 a, RefVec3 b);
RefXVec3 ref_vec_abs(RefXVec3 v);
Extended ref_scalar_max(Extended a, Extended b);
Extended ref_scalar_min(Extended a, Extended b);
Extended ref_sphere_distance(RefVec3 p, RefVec3 centre, float radius);
Extended ref_box_distance(RefXVec3 d, RefVec3 half_size);
RefXVec3 ref_repeat_point(RefVec3 p);

// The viewer's life: load, then the pieces of one frame.
void ref_load(RefViewer& v, const std::vector<uint8_t>& file);
void ref_camera_ray(RefViewer& v);
RefEntry ref_evaluate_scene(RefViewer& v);
uint8_t ref_march_ray(RefViewer& v);
void ref_render_frame(RefViewer& v);

// Load a file and draw one frame; the 16000 bytes of video memory.
std::vector<uint8_t> ref_draw(const std::vector<uint8_t>& file);

}  // namespace mosref
