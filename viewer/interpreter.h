// The scene program interpreter: evaluates the signed distance field at the
// current ray point by running the loaded program from its first
// instruction to OP_END.
#pragma once

#include <cstdint>

#include "format/scene_format.h"

inline constexpr uint8_t DEFAULT_MATERIAL = 4;

struct DistanceEntry {
    uint8_t material;
    float distance;
};

// One evaluation state per thread that draws. The program must have passed
// check_program: the loop itself tests nothing.
struct EvalState {
    const uint8_t* file;  // the loaded file_buffer, FILE_BUFFER_SIZE bytes
    size_t position;
    int point_top;  // point_stack[0] is the ray point
    Vec3 point_stack[POINT_STACK_CAPACITY];
    int value_count;
    DistanceEntry value_stack[VALUE_STACK_CAPACITY];
    long double pending;
    // Slot 0 is the current material; slots 1-4 a shift register of saved
    // ones that carries over between evaluations, rays and frames.
    uint8_t material[MATERIAL_SLOTS];
};

// A fresh state for the loaded file: every slot 0, point at the origin.
void eval_state_init(EvalState* state, const uint8_t* file_buffer);

inline Vec3& ray_point(EvalState* state) { return state->point_stack[0]; }

DistanceEntry evaluate_scene(EvalState* state);
