#include "viewer/interpreter.h"

#include <cstring>

#include "format/instruction.h"
#include "viewer/filtered_math.h"

namespace {

// The fused steps that decode_program makes of a solid and what always goes
// with it. Columns: name, the solid's opcode, whether OP_MATERIAL ...
// OP_MATERIAL_END wrap it, and what its entry does after its OP_PUSH: PUSH
// stays on the value stack, UNION or INTERSECTION combines at once with the
// entry below. A row is all a fused step needs: its handler index, its
// place in decoding, its dispatch entry and its body all come from it.
#define MOS_FUSED(X)                                              \
    X(SPHERE_PUSH, OP_SPHERE, false, PUSH)                        \
    X(SPHERE_UNION, OP_SPHERE, false, UNION)                      \
    X(SPHERE_INTERSECTION, OP_SPHERE, false, INTERSECTION)        \
    X(CUBE_PUSH, OP_CUBE, false, PUSH)                            \
    X(CUBE_UNION, OP_CUBE, false, UNION)                          \
    X(CUBE_INTERSECTION, OP_CUBE, false, INTERSECTION)            \
    X(WRAPPED_SPHERE_PUSH, OP_SPHERE, true, PUSH)                 \
    X(WRAPPED_SPHERE_UNION, OP_SPHERE, true, UNION)               \
    X(WRAPPED_SPHERE_INTERSECTION, OP_SPHERE, true, INTERSECTION) \
    X(WRAPPED_CUBE_PUSH, OP_CUBE, true, PUSH)                     \
    X(WRAPPED_CUBE_UNION, OP_CUBE, true, UNION)                   \
    X(WRAPPED_CUBE_INTERSECTION, OP_CUBE, true, INTERSECTION)

// The dispatch table's entries: first one per opcode, in the order of the
// opcode list, which puts each at its value / 2 (scene_format.h checks the
// list for that), then the fused steps.
enum Handler : uint8_t {
#define MOS_HANDLER_INDEX(name, ...) H_##name,
    MOS_OPCODES(MOS_HANDLER_INDEX)
    MOS_FUSED(MOS_HANDLER_INDEX)
#undef MOS_HANDLER_INDEX
    HANDLER_COUNT
};

// What a fused step does with the solid's entry after its OP_PUSH.
enum Combine : uint8_t { COMBINE_PUSH, COMBINE_UNION, COMBINE_INTERSECTION };

struct FusedStep {
    Handler handler;
    uint16_t solid;
    bool wrapped;
    Combine combine;
};

constexpr FusedStep FUSED_STEPS[] = {
#define MOS_FUSED_STEP(name, solid, wrapped, combine) {H_##name, solid, wrapped, COMBINE_##combine},
    MOS_FUSED(MOS_FUSED_STEP)
#undef MOS_FUSED_STEP
};

// The fused step of the list for a solid as it is wrapped and combined, or
// null when the list has none: its instructions then run one by one.
const FusedStep* fused_step(uint16_t solid, bool wrapped, Combine combine) {
    for (const FusedStep& f : FUSED_STEPS)
        if (f.solid == solid && f.wrapped == wrapped && f.combine == combine) return &f;
    return nullptr;
}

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
    const FusedStep* fused = fused_step(solid.word, wrapped, combine);
    if (!fused) return 0;
    step->handler = fused->handler;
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

// The five material slots as the bytes of one register, slot 0 lowest on
// every host: the slots are the register's first five bytes in
// little-endian order.
constexpr uint64_t SLOTS_MASK = 0xFF'FFFF'FFFFull;
constexpr uint64_t SLOT_4 = 0xFF'0000'0000ull;

uint64_t load_slots(const uint8_t* material) {
    uint64_t slots = 0;
    std::memcpy(&slots, material, MATERIAL_SLOTS);
    return little_endian(slots);
}

// OP_MATERIAL: every slot one deeper, slot 4's colour lost.
inline uint64_t slots_enter(uint64_t slots, uint8_t colour) { return ((slots << 8) | colour) & SLOTS_MASK; }
// OP_MATERIAL_END: every slot one up, slot 4 kept.
inline uint64_t slots_leave(uint64_t slots) { return (slots >> 8) | (slots & SLOT_4); }
// The pair around one solid: slot 4 takes slot 3.
inline uint64_t slots_enter_leave(uint64_t slots) { return (slots & ~SLOT_4) | ((slots << 8) & SLOT_4); }

// A solid's stored distance. Where the filters are on, the rare distance
// they refuse is the extended computation's, out of line and from the
// operands where they lie, so that the common case keeps nothing for it.
[[gnu::noinline, gnu::cold]] float sphere_slowly(const uint8_t* op, const Vec3* point) {
    return plain_sphere_distance(*point, read_vec3(op + SPHERE_CENTRE_AT), read_f32(op + SPHERE_RADIUS_AT));
}

[[gnu::noinline, gnu::cold]] float cube_slowly(const uint8_t* op, const Vec3* point) {
    return plain_box_distance(*point, read_vec3(op + CUBE_CENTRE_AT), read_vec3(op + CUBE_HALF_SIZE_AT));
}

inline float sphere_at(const uint8_t* op, const Vec3* point) {
    if constexpr (!MOS_FILTERED) {
        return plain_sphere_distance(*point, read_vec3(op + SPHERE_CENTRE_AT), read_f32(op + SPHERE_RADIUS_AT));
    }
    float distance;
    if (filter_sphere_distance(*point, read_vec3(op + SPHERE_CENTRE_AT), read_f32(op + SPHERE_RADIUS_AT), &distance))
        [[likely]] return distance;
    return sphere_slowly(op, point);
}

inline float cube_at(const uint8_t* op, const Vec3* point) {
    if constexpr (!MOS_FILTERED) {
        return plain_box_distance(*point, read_vec3(op + CUBE_CENTRE_AT), read_vec3(op + CUBE_HALF_SIZE_AT));
    }
    float distance;
    if (filter_box_distance(*point, read_vec3(op + CUBE_CENTRE_AT), read_vec3(op + CUBE_HALF_SIZE_AT), &distance))
        [[likely]] return distance;
    return cube_slowly(op, point);
}

// The stored distance of either solid, by its opcode.
template <uint16_t SOLID>
inline float solid_at(const uint8_t* op, const Vec3* point) {
    static_assert(SOLID == OP_SPHERE || SOLID == OP_CUBE, "a solid");
    if constexpr (SOLID == OP_SPHERE) return sphere_at(op, point);
    else return cube_at(op, point);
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
#define MOS_FUSED_ENTRY(name, ...) &&fused_##name,
        MOS_FUSED(MOS_FUSED_ENTRY)
#undef MOS_FUSED_ENTRY
    };
    static_assert(sizeof DISPATCH / sizeof DISPATCH[0] == HANDLER_COUNT, "one entry a handler");
    const uint8_t* const file = s->file;
    const Step* step = s->code;
    Vec3* point = s->point_stack;
    DistanceEntry* next = s->value_stack;  // one past the top entry
    uint64_t slots = load_slots(s->material);
    // A solid's distance as OP_PUSH stores it, rounded once: every OP_PUSH
    // follows a solid (check_program), and each pushes the same float.
    float pending = 0.0f;

#define MOS_NEXT() goto* DISPATCH[(++step)->handler]
// A fused step: the solid's entry, then what it does with it.
#define MOS_FUSED_BODY(name, solid, wrapped, combine)                                                      \
    fused_##name : {                                                                                       \
        const DistanceEntry entry{(wrapped) ? step->colour : static_cast<uint8_t>(slots),                 \
                                  solid_at<solid>(file + step->at, point)};                                \
        if (wrapped) slots = slots_enter_leave(slots);                                                     \
        MOS_COMBINE_##combine;                                                                             \
        MOS_NEXT();                                                                                        \
    }
#define MOS_COMBINE_PUSH *next++ = entry
// Ties and NaNs keep the entry pushed first.
#define MOS_COMBINE_UNION                                                                                  \
    if (next[-1].distance > entry.distance) next[-1] = entry
// Ties and NaNs give the entry pushed second.
#define MOS_COMBINE_INTERSECTION                                                                           \
    if (!(next[-1].distance > entry.distance)) next[-1] = entry

    goto* DISPATCH[step->handler];

handler_OP_SPHERE:
    pending = sphere_at(file + step->at, point);
    MOS_NEXT();
handler_OP_CUBE:
    pending = cube_at(file + step->at, point);
    MOS_NEXT();
handler_OP_PUSH:
    *next++ = DistanceEntry{static_cast<uint8_t>(slots), pending};
    MOS_NEXT();
handler_OP_MODULUS:
    point[1] = stored_repeat_point(point[0]);
    ++point;
    MOS_NEXT();
handler_OP_MODULUS_END:
    --point;
    MOS_NEXT();
handler_OP_UNION : {
    const DistanceEntry entry = *--next;
    MOS_COMBINE_UNION;
    MOS_NEXT();
}
handler_OP_INTERSECTION : {
    const DistanceEntry entry = *--next;
    MOS_COMBINE_INTERSECTION;
    MOS_NEXT();
}
handler_OP_MATERIAL:
    slots = slots_enter(slots, step->colour);
    MOS_NEXT();
handler_OP_MATERIAL_END:
    slots = slots_leave(slots);
    MOS_NEXT();

    MOS_FUSED(MOS_FUSED_BODY)

#undef MOS_NEXT
#undef MOS_FUSED_BODY
#undef MOS_COMBINE_PUSH
#undef MOS_COMBINE_UNION
#undef MOS_COMBINE_INTERSECTION

handler_OP_END:
    // The tops of both stacks lived in registers: a program that ends with
    // OP_MODULUS still open leaves nothing behind, and the next evaluation
    // starts at the ray point again. The slots go back in the order
    // load_slots took them in, spelt out here: a call, even one inlined,
    // moves the registers of the whole routine around.
    if constexpr (std::endian::native == std::endian::big) slots = __builtin_bswap64(slots);
    std::memcpy(s->material, &slots, MATERIAL_SLOTS);
    if (next == s->value_stack) return DistanceEntry{s->material[0], 0.0f};
    return next[-1];
}
