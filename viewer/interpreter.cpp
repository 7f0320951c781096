#include "viewer/interpreter.h"

#include <cstring>

#include "format/instruction.h"
#include "viewer/vector_math.h"

namespace {

// The dispatch table's entries: first one per opcode, in the order of the
// opcode list, which puts each at its value / 2 (scene_format.h checks the
// list for that), then the fused steps that
// decode_program makes of a solid and what always goes with it.
enum Handler : uint8_t {
#define MOS_HANDLER_INDEX(name, ...) H_##name,
    MOS_OPCODES(MOS_HANDLER_INDEX)
#undef MOS_HANDLER_INDEX
    // solid, OP_PUSH [, OP_UNION or OP_INTERSECTION]
    H_SPHERE_PUSH, H_SPHERE_UNION, H_SPHERE_INTERSECTION,
    H_CUBE_PUSH, H_CUBE_UNION, H_CUBE_INTERSECTION,
    // OP_MATERIAL, solid, OP_PUSH, OP_MATERIAL_END [, OP_UNION or OP_INTERSECTION]
    H_WRAPPED_SPHERE_PUSH, H_WRAPPED_SPHERE_UNION, H_WRAPPED_SPHERE_INTERSECTION,
    H_WRAPPED_CUBE_PUSH, H_WRAPPED_CUBE_UNION, H_WRAPPED_CUBE_INTERSECTION,
    HANDLER_COUNT
};

// What a fused step does with the solid's entry after its OP_PUSH.
enum Combine : uint8_t { COMBINE_PUSH, COMBINE_UNION, COMBINE_INTERSECTION };

// The fused step by [wrapped in its material][solid: sphere, cube][combine].
constexpr Handler FUSED_HANDLER[2][2][3] = {
    {{H_SPHERE_PUSH, H_SPHERE_UNION, H_SPHERE_INTERSECTION}, {H_CUBE_PUSH, H_CUBE_UNION, H_CUBE_INTERSECTION}},
    {{H_WRAPPED_SPHERE_PUSH, H_WRAPPED_SPHERE_UNION, H_WRAPPED_SPHERE_INTERSECTION},
     {H_WRAPPED_CUBE_PUSH, H_WRAPPED_CUBE_UNION, H_WRAPPED_CUBE_INTERSECTION}},
};

// The instruction at `at` of the loaded buffer.
Instruction instruction_at(const uint8_t* file, size_t at) { return decode_instruction(file, FILE_BUFFER_SIZE, at); }

bool is_solid(const Instruction& in) { return is_opcode(in, OP_SPHERE) || is_opcode(in, OP_CUBE); }

// Whether an OP_PUSH from `in` on still takes the pending distance of the
// solid before it: one comes before the next solid or OP_END.
bool pending_used_from(const uint8_t* file, Instruction in) {
    for (; is_whole(in); in = instruction_at(file, in.next)) {
        if (in.word == OP_PUSH) return true;
        if (in.word == OP_END || is_solid(in)) return false;
    }
    return false;
}

// A solid pushed at once never needs its pending distance kept; a solid
// inside OP_MATERIAL ... OP_MATERIAL_END pushes the wrapped colour and
// leaves the slots as the pair would: slot 4 takes slot 3, the rest are
// back. An OP_UNION or OP_INTERSECTION right after takes the pushed entry
// at once. Each fused step thus ends in the very state of its instructions.
// Gives the offset after the instructions it takes, or 0 when it takes none.
size_t decode_fused(const uint8_t* file, const Instruction& first, Step* step) {
    const bool wrapped = is_opcode(first, OP_MATERIAL);
    const Instruction solid = wrapped ? instruction_at(file, first.next) : first;
    if (!is_solid(solid)) return 0;
    Instruction after = instruction_at(file, solid.next);
    if (!is_opcode(after, OP_PUSH)) return 0;
    after = instruction_at(file, after.next);
    if (wrapped) {
        if (!is_opcode(after, OP_MATERIAL_END)) return 0;
        after = instruction_at(file, after.next);
    }
    if (pending_used_from(file, after)) return 0;
    const Combine combine = is_opcode(after, OP_UNION)          ? COMBINE_UNION
                            : is_opcode(after, OP_INTERSECTION) ? COMBINE_INTERSECTION
                                                                : COMBINE_PUSH;
    step->handler = FUSED_HANDLER[wrapped][solid.word == OP_CUBE][combine];
    step->colour = wrapped ? file[first.offset + MATERIAL_COLOUR_AT] : 0;
    step->at = static_cast<uint16_t>(solid.offset);
    return combine == COMBINE_PUSH ? after.offset : after.next;
}

// The program as steps, up to its OP_END. A file that check_program
// refuses is never run; were one decoded, it would still end at the first
// word that is no whole instruction.
void decode_program(const uint8_t* file, Step* code) {
    Instruction in = instruction_at(file, HEADER_SIZE);
    int n = 0;
    // Every step takes 2 bytes or more, so the end always has its place.
    for (; n < MAX_STEPS; ++n) {
        Step* step = &code[n];
        if (size_t after = decode_fused(file, in, step)) {
            in = instruction_at(file, after);
            continue;
        }
        if (!is_whole(in) || in.word == OP_END) break;
        step->handler = static_cast<uint8_t>(in.word / 2);
        step->colour = in.word == OP_MATERIAL ? file[in.offset + MATERIAL_COLOUR_AT] : 0;
        step->at = static_cast<uint16_t>(in.offset);
        in = instruction_at(file, in.next);
    }
    code[n] = Step{H_OP_END, 0, static_cast<uint16_t>(in.offset)};
}

// The five material slots as the bytes of one register, slot 0 lowest.
constexpr uint64_t SLOTS_MASK = 0xFF'FFFF'FFFFull;
constexpr uint64_t SLOT_4 = 0xFF'0000'0000ull;

uint64_t load_slots(const uint8_t* material) {
    uint64_t slots = 0;
    std::memcpy(&slots, material, MATERIAL_SLOTS);
    return slots;
}

// OP_MATERIAL: every slot one deeper, slot 4's colour lost.
inline uint64_t slots_enter(uint64_t slots, uint8_t colour) { return ((slots << 8) | colour) & SLOTS_MASK; }
// OP_MATERIAL_END: every slot one up, slot 4 kept.
inline uint64_t slots_leave(uint64_t slots) { return (slots >> 8) | (slots & SLOT_4); }
// The pair around one solid: slot 4 takes slot 3.
inline uint64_t slots_enter_leave(uint64_t slots) { return (slots & ~SLOT_4) | ((slots << 8) & SLOT_4); }

inline Extended sphere_at(const uint8_t* op, const Vec3* point) {
    return sphere_distance(widen(*point), read_vec3(op + SPHERE_CENTRE_AT), read_f32(op + SPHERE_RADIUS_AT));
}

inline Extended cube_at(const uint8_t* op, const Vec3* point) {
    const Vec3 centre = read_vec3(op + CUBE_CENTRE_AT);
    const XVec3 p = widen(*point);
    return box_distance(XVec3{p.x - centre.x, p.y - centre.y, p.z - centre.z}, read_vec3(op + CUBE_HALF_SIZE_AT));
}

} // namespace

void eval_state_init(EvalState* state, const uint8_t* file_buffer) {
    std::memset(state, 0, sizeof *state);
    state->file = file_buffer;
    decode_program(file_buffer, state->code);
}

// The stacks live in the state; their tops, the material slots and the
// pending distance live in registers while the program runs. Each handler
// ends by jumping through the table to the next step's: one indirect jump
// per step, from as many places as there are handlers.
DistanceEntry evaluate_scene(EvalState* s) {
    static const void* const DISPATCH[] = {
#define MOS_DISPATCH_ENTRY(name, ...) &&handler_##name,
        MOS_OPCODES(MOS_DISPATCH_ENTRY)
#undef MOS_DISPATCH_ENTRY
        &&sphere_push, &&sphere_union, &&sphere_intersection,
        &&cube_push, &&cube_union, &&cube_intersection,
        &&wrapped_sphere_push, &&wrapped_sphere_union, &&wrapped_sphere_intersection,
        &&wrapped_cube_push, &&wrapped_cube_union, &&wrapped_cube_intersection,
    };
    static_assert(sizeof DISPATCH / sizeof DISPATCH[0] == HANDLER_COUNT, "one entry a handler");
    const uint8_t* const file = s->file;
    const Step* step = s->code;
    Vec3* point = s->point_stack;
    DistanceEntry* next = s->value_stack;  // one past the top entry
    uint64_t slots = load_slots(s->material);
    Extended pending = EXT_ZERO;  // every OP_PUSH follows a solid (check_program)

#define MOS_NEXT() goto* DISPATCH[(++step)->handler]
// A solid's step: the entry it pushes, then what it does with it.
#define MOS_SOLID(label, distance_of, wrapped, combine)                                                   \
    label : {                                                                                              \
        const DistanceEntry entry{(wrapped) ? step->colour : static_cast<uint8_t>(slots),                 \
                                  static_cast<float>(distance_of(file + step->at, point))};                \
        if (wrapped) slots = slots_enter_leave(slots);                                                     \
        combine;                                                                                           \
        MOS_NEXT();                                                                                        \
    }
#define MOS_PUSH *next++ = entry
// Ties and NaNs keep the entry pushed first.
#define MOS_UNION                                                                                          \
    if (next[-1].distance > entry.distance) next[-1] = entry
// Ties and NaNs give the entry pushed second.
#define MOS_INTERSECTION                                                                                   \
    if (!(next[-1].distance > entry.distance)) next[-1] = entry

    goto* DISPATCH[step->handler];

handler_OP_SPHERE:
    pending = sphere_at(file + step->at, point);
    MOS_NEXT();
handler_OP_CUBE:
    pending = cube_at(file + step->at, point);
    MOS_NEXT();
handler_OP_PUSH:
    *next++ = DistanceEntry{static_cast<uint8_t>(slots), static_cast<float>(pending)};
    MOS_NEXT();
handler_OP_MODULUS:
    point[1] = store(repeat_point(widen(point[0])));
    ++point;
    MOS_NEXT();
handler_OP_MODULUS_END:
    --point;
    MOS_NEXT();
handler_OP_UNION : {
    const DistanceEntry entry = *--next;
    MOS_UNION;
    MOS_NEXT();
}
handler_OP_INTERSECTION : {
    const DistanceEntry entry = *--next;
    MOS_INTERSECTION;
    MOS_NEXT();
}
handler_OP_MATERIAL:
    slots = slots_enter(slots, step->colour);
    MOS_NEXT();
handler_OP_MATERIAL_END:
    slots = slots_leave(slots);
    MOS_NEXT();

    MOS_SOLID(sphere_push, sphere_at, false, MOS_PUSH)
    MOS_SOLID(sphere_union, sphere_at, false, MOS_UNION)
    MOS_SOLID(sphere_intersection, sphere_at, false, MOS_INTERSECTION)
    MOS_SOLID(cube_push, cube_at, false, MOS_PUSH)
    MOS_SOLID(cube_union, cube_at, false, MOS_UNION)
    MOS_SOLID(cube_intersection, cube_at, false, MOS_INTERSECTION)
    MOS_SOLID(wrapped_sphere_push, sphere_at, true, MOS_PUSH)
    MOS_SOLID(wrapped_sphere_union, sphere_at, true, MOS_UNION)
    MOS_SOLID(wrapped_sphere_intersection, sphere_at, true, MOS_INTERSECTION)
    MOS_SOLID(wrapped_cube_push, cube_at, true, MOS_PUSH)
    MOS_SOLID(wrapped_cube_union, cube_at, true, MOS_UNION)
    MOS_SOLID(wrapped_cube_intersection, cube_at, true, MOS_INTERSECTION)

#undef MOS_NEXT
#undef MOS_SOLID
#undef MOS_PUSH
#undef MOS_UNION
#undef MOS_INTERSECTION

handler_OP_END:
    // The tops of both stacks lived in registers: a program that ends with
    // OP_MODULUS still open leaves nothing behind, and the next evaluation
    // starts at the ray point again.
    s->value_count = static_cast<int>(next - s->value_stack);
    std::memcpy(s->material, &slots, MATERIAL_SLOTS);
    if (next == s->value_stack) return DistanceEntry{static_cast<uint8_t>(slots), 0.0f};
    return next[-1];
}
