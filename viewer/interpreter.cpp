#include "viewer/interpreter.h"

#include <cstring>

#include "viewer/vector_math.h"

namespace {

// Each handler runs one instruction and moves the position past it; the
// result says whether the evaluation goes on.
using Handler = bool (*)(EvalState*);

inline const uint8_t* operands(const EvalState* s) { return s->file + s->position; }
inline XVec3 current_point(const EvalState* s) { return widen(s->point_stack[s->point_top]); }

bool handle_OP_END(EvalState*) { return false; }

bool handle_OP_SPHERE(EvalState* s) {
    const uint8_t* op = operands(s);
    s->pending = sphere_distance(current_point(s), read_vec3(op + SPHERE_CENTRE_AT), read_f32(op + SPHERE_RADIUS_AT));
    s->position += instruction_size(OP_SPHERE);
    return true;
}

bool handle_OP_PUSH(EvalState* s) {
    s->value_stack[s->value_count++] = DistanceEntry{s->material[0], static_cast<float>(s->pending)};
    s->position += instruction_size(OP_PUSH);
    return true;
}

bool handle_OP_MODULUS(EvalState* s) {
    Vec3 repeated = store(repeat_point(current_point(s)));
    s->point_stack[++s->point_top] = repeated;
    s->position += instruction_size(OP_MODULUS);
    return true;
}

bool handle_OP_MODULUS_END(EvalState* s) {
    --s->point_top;
    s->position += instruction_size(OP_MODULUS_END);
    return true;
}

// Ties and NaNs keep the entry pushed first.
bool handle_OP_UNION(EvalState* s) {
    const DistanceEntry b = s->value_stack[--s->value_count];
    DistanceEntry& a = s->value_stack[s->value_count - 1];
    if (a.distance > b.distance) a = b;
    s->position += instruction_size(OP_UNION);
    return true;
}

bool handle_OP_CUBE(EvalState* s) {
    const uint8_t* op = operands(s);
    Vec3 centre = read_vec3(op + CUBE_CENTRE_AT);
    XVec3 p = current_point(s);
    XVec3 d{p.x - centre.x, p.y - centre.y, p.z - centre.z};
    s->pending = box_distance(d, read_vec3(op + CUBE_HALF_SIZE_AT));
    s->position += instruction_size(OP_CUBE);
    return true;
}

// The material slots shift like a register: the deepest saved colour falls
// off on the way in and is repeated on the way out.
bool handle_OP_MATERIAL(EvalState* s) {
    uint8_t* m = s->material;
    m[4] = m[3];
    m[3] = m[2];
    m[2] = m[1];
    m[1] = m[0];
    m[0] = operands(s)[MATERIAL_COLOUR_AT];
    s->position += instruction_size(OP_MATERIAL);
    return true;
}

bool handle_OP_MATERIAL_END(EvalState* s) {
    uint8_t* m = s->material;
    m[0] = m[1];
    m[1] = m[2];
    m[2] = m[3];
    m[3] = m[4];
    s->position += instruction_size(OP_MATERIAL_END);
    return true;
}

// Ties and NaNs give the entry pushed second.
bool handle_OP_INTERSECTION(EvalState* s) {
    const DistanceEntry b = s->value_stack[--s->value_count];
    DistanceEntry& a = s->value_stack[s->value_count - 1];
    if (!(a.distance > b.distance)) a = b;
    s->position += instruction_size(OP_INTERSECTION);
    return true;
}

// Indexed by opcode value / 2, in the order of the opcode list.
constexpr Handler HANDLERS[OPCODE_COUNT] = {
#define MOS_HANDLER(name, value, size, pops, pushes, points) handle_##name,
    MOS_OPCODES(MOS_HANDLER)
#undef MOS_HANDLER
};

} // namespace

void eval_state_init(EvalState* state, const uint8_t* file_buffer) {
    std::memset(state, 0, sizeof *state);
    state->file = file_buffer;
}

DistanceEntry evaluate_scene(EvalState* s) {
    s->position = HEADER_SIZE;
    s->point_top = 0;
    s->value_count = 0;
    while (HANDLERS[read_u16(s->file + s->position) >> 1](s)) {
    }
    if (s->value_count == 0) return DistanceEntry{s->material[0], 0.0f};
    return s->value_stack[s->value_count - 1];
}
