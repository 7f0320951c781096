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

// Exact pruning of union runs (interpreter.cpp): a block of a run's members
// is skipped where its members' last distances on this ray, less the path
// the point has moved since, cannot beat the entry they join. A member
// takes 22 bytes or more, a block 4 members or more.
inline constexpr int MAX_PRUNE_BLOCKS = static_cast<int>(MAX_PROGRAM_SIZE / (4 * 22)) + 1;
// Repetitions whose cells are followed, in program order; a program with
// more is not pruned.
inline constexpr int MAX_PRUNE_CELLS = 16;

// The rounding margins a skipped block's bound is taken in by
// (interpreter.cpp derives them): a relative one for the floats' roundings,
// one in proportion to the operands', the point's and the path's size for
// the extended and double arithmetic. The viewer uses PRUNE_MARGINS; the
// tests weaken them and show that a pruned evaluation then differs.
struct PruneMargins {
    double relative;
    double size;
};
inline constexpr PruneMargins PRUNE_MARGINS{0x1p-21, 0x1p-40};

struct PruneBlock {
    double key;       // the block's least distance less its margins, plus the path at that evaluation
    uint32_t ray;     // the ray and the cells the key belongs to
    uint32_t cells;
    double magnitude;  // the largest of the members' operands, for the margins
};

struct PruneState {
    bool on;           // the program has a block
    uint32_t ray;      // bumped for every ray
    uint32_t cells;    // bumped whenever a repetition changes cell
    double path;       // how far the ray point has moved on this ray, rounded up
    Vec3 last_point;   // where it was at the last evaluation
    Vec3 shift[MAX_PRUNE_CELLS];  // each repetition's point less the point it folded
    uint64_t skipped;  // blocks passed over, for the tests and the benchmark
    PruneMargins margins;
    PruneBlock blocks[MAX_PRUNE_BLOCKS];
};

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
    PruneState prune;
};

// A fresh state for the loaded file: every slot 0, point at the origin, the
// program decoded, and planned for pruning unless told not to (the tests
// set the two side by side).
void eval_state_init(EvalState* state, const uint8_t* file_buffer, bool prune = true);

inline Vec3& ray_point(EvalState* state) { return state->point_stack[0]; }

// A new ray from the ray point: the current material is DEFAULT_MATERIAL
// again, and what pruning knew of the last ray is forgotten.
inline void begin_ray(EvalState* state) {
    state->material[0] = DEFAULT_MATERIAL;
    if (state->prune.on) {
        ++state->prune.ray;
        state->prune.path = 0;
        state->prune.last_point = ray_point(state);
    }
}

DistanceEntry evaluate_scene(EvalState* state);
