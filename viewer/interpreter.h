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

// One step of the program as the interpreter runs it: its entry in the
// dispatch table and where its operands lie in the loaded file. A step is
// one instruction, or a solid with the instructions that always go with it
// (its OP_PUSH, the material around it, the union or intersection after).
struct Step {
    uint8_t handler;
    uint8_t colour;  // the material of a step that wraps one
    uint16_t at;     // file offset of the opcode word
};

// Every instruction takes at least 2 bytes.
inline constexpr int MAX_STEPS = static_cast<int>(MAX_PROGRAM_SIZE / 2);

// One evaluation state per thread that draws. The program must have passed
// check_program: the loop itself tests nothing.
struct EvalState {
    const uint8_t* file;  // the loaded file_buffer, FILE_BUFFER_SIZE bytes
    Vec3 point_stack[POINT_STACK_CAPACITY];  // point_stack[0] is the ray point
    DistanceEntry value_stack[VALUE_STACK_CAPACITY];
    // Slot 0 is the current material; slots 1-4 a shift register of saved
    // ones that carries over between evaluations, rays and frames.
    uint8_t material[MATERIAL_SLOTS];
    // The program, decoded once from the file.
    Step code[MAX_STEPS + 1];
};

// A fresh state for the loaded file: every slot 0, point at the origin, the
// program decoded.
void eval_state_init(EvalState* state, const uint8_t* file_buffer);

inline Vec3& ray_point(EvalState* state) { return state->point_stack[0]; }

DistanceEntry evaluate_scene(EvalState* state);
