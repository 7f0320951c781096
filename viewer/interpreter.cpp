#include "viewer/interpreter.h"

#include <cstring>

#include "format/instruction.h"
#include "viewer/filtered_math.h"

namespace {

// The fused steps that decode_program makes of a solid and what always goes
// with it. Columns: name, the solid's opcode, whether OP_MATERIAL ...
// OP_MATERIAL_END wrap it, and what its entry does after its OP_PUSH: PUSH
// stays on the value stack, UNION or INTERSECTION combines at once with the
// entry below; UNION_IN_BLOCK is a union that a pruning block (below) has
// taken in, which also keeps the block's least distance. A row is all a fused step needs: its handler index, its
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
    X(WRAPPED_CUBE_INTERSECTION, OP_CUBE, true, INTERSECTION)     \
    X(SPHERE_UNION_IN_BLOCK, OP_SPHERE, false, UNION_IN_BLOCK)    \
    X(CUBE_UNION_IN_BLOCK, OP_CUBE, false, UNION_IN_BLOCK)        \
    X(WRAPPED_SPHERE_UNION_IN_BLOCK, OP_SPHERE, true, UNION_IN_BLOCK) \
    X(WRAPPED_CUBE_UNION_IN_BLOCK, OP_CUBE, true, UNION_IN_BLOCK)

// The dispatch table's entries: first one per opcode, in the order of the
// opcode list, which puts each at its value / 2 (scene_format.h checks the
// list for that), then the fused steps.
enum Handler : uint8_t {
#define MOS_HANDLER_INDEX(name, ...) H_##name,
    MOS_OPCODES(MOS_HANDLER_INDEX)
    MOS_FUSED(MOS_HANDLER_INDEX)
#undef MOS_HANDLER_INDEX
    // The steps of pruning (plan_pruning), in pruned programs only.
    H_PATH, H_FOLLOWED_MODULUS, H_BLOCK, H_UNION_IN_BLOCK, H_BLOCK_END,
    HANDLER_COUNT
};

// What a fused step does with the solid's entry after its OP_PUSH.
enum Combine : uint8_t { COMBINE_PUSH, COMBINE_UNION, COMBINE_INTERSECTION, COMBINE_UNION_IN_BLOCK };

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

// Exact pruning. A union keeps the entry below unless the one it joins has
// a smaller distance, and copies the winner whole: a member that provably
// loses changes nothing but what its material wrapping does to the slots,
// which is the same for every wrapped solid (slot 4 takes slot 3) and done
// once for all of a block. A solid's distance moves no faster than the
// point it is measured at (1-Lipschitz), so its last distance on this ray,
// less the path the ray point has moved since, bounds it from below, as
// long as that point moves as the ray point does: within the same cell of
// every repetition, and with the repetition exact (its window, as in
// filtered_repeat_component). Margins cover the floats' rounding (2^-21 of
// each distance, for the two roundings of 2^-24 and the double arithmetic
// of the test), the extended computation's own error (2^-40 of the
// operands' and the point's size, beside its 2^-60 or so) and the path's
// rounding (2^-40 of it). A block refuses to be skipped where a distance is
// NaN or infinite, or an operand is not finite.
//
// A block's members are what joins the run by a union: a solid fused with
// its push and the union, or a solid fused with its push, one or more
// solids fused with an intersection or a union after it, and a plain
// OP_UNION, all with finite operands. What such a member gives is its
// solids' distances chosen by min and max, and so bounded as each of them
// is (the bound is monotonic in the distance). Runs of 4 or more members
// become blocks of up to 8: H_BLOCK (which skips the block, or starts it),
// the members (their last union one that keeps the block's least distance),
// H_BLOCK_END (which keeps the block's key). H_PATH, the first step, adds
// the ray point's move since the last evaluation to the path;
// H_FOLLOWED_MODULUS notes each repetition's cell. A program without such a
// run keeps its steps as they were and pays nothing.
constexpr int BLOCK_LEAST = 4, BLOCK_MOST = 8;
constexpr uint8_t BLOCK_STEPS = 0x7F, BLOCK_WRAPPED = 0x80;
constexpr int COMPOSITE_MOST = 6;  // solids after the first in one member

// The fused step of a handler, or null.
const FusedStep* fused_of(const Step& step) {
    for (const FusedStep& f : FUSED_STEPS)
        if (f.handler == step.handler) return &f;
    return nullptr;
}

// The sum of a solid's operands' magnitudes, or NaN or infinity.
double solid_magnitude(const uint8_t* file, const Step& step) {
    const uint8_t* op = file + step.at;
    const bool sphere = read_u16(op) == OP_SPHERE;
    const Vec3 c = read_vec3(op + (sphere ? SPHERE_CENTRE_AT : CUBE_CENTRE_AT));
    const Vec3 h = sphere ? Vec3{read_f32(op + SPHERE_RADIUS_AT), 0, 0} : read_vec3(op + CUBE_HALF_SIZE_AT);
    return ((__builtin_fabs(c.x) + __builtin_fabs(c.y)) + __builtin_fabs(c.z)) +
           ((__builtin_fabs(h.x) + __builtin_fabs(h.y)) + __builtin_fabs(h.z));
}

// A member that starts at `step`: how many steps it takes (0 when none
// starts there), whether a solid of it is wrapped, its largest magnitude.
struct Member {
    int steps;
    bool wrapped;
    double magnitude;
};

Member member_at(const uint8_t* file, const Step* step) {
    Member m{0, false, 0};
    const FusedStep* first = fused_of(step[0]);
    if (!first || (first->combine != COMBINE_UNION && first->combine != COMBINE_PUSH)) return m;
    int n = 1;
    if (first->combine == COMBINE_PUSH) {
        for (const FusedStep* f; n <= COMPOSITE_MOST && (f = fused_of(step[n])) &&
                                 (f->combine == COMBINE_INTERSECTION || f->combine == COMBINE_UNION);)
            ++n;
        if (n == 1 || step[n].handler != H_OP_UNION) return m;
    }
    for (int k = 0; k < n; ++k) {
        const double magnitude = solid_magnitude(file, step[k]);
        if (!(magnitude < 0x1p100)) return m;
        if (magnitude > m.magnitude) m.magnitude = magnitude;
        m.wrapped = m.wrapped || fused_of(step[k])->wrapped;
    }
    m.steps = first->combine == COMBINE_PUSH ? n + 1 : 1;
    return m;
}

void plan_pruning(EvalState* s) {
    PruneState* prune = &s->prune;
    Step planned[MAX_STEPS + 1];
    int n = 0, blocks = 0, moduli = 0;
    planned[n++] = Step{H_PATH, 0, 0};
    const Step* step = s->code;
    for (;;) {
        // The run from here: how many members.
        int run = 0;
        for (const Step* at = step; member_at(s->file, at).steps != 0; at += member_at(s->file, at).steps) ++run;
        if (run < BLOCK_LEAST) {
            if (step->handler == H_OP_MODULUS) {
                if (moduli == MAX_PRUNE_CELLS) return;  // more than are followed: no pruning
                planned[n++] = Step{H_FOLLOWED_MODULUS, static_cast<uint8_t>(moduli++), step->at};
            } else {
                planned[n++] = *step;
            }
            if (step->handler == H_OP_END) break;
            ++step;
            continue;
        }
        // Blocks of up to BLOCK_MOST members; fewer than BLOCK_LEAST left
        // over stay as they are.
        for (; run >= BLOCK_LEAST; ++blocks) {
            PruneBlock* b = &prune->blocks[blocks];
            *b = PruneBlock{__builtin_nan(""), 0, 0, 0};  // no key yet
            const int open = n++;
            bool wrapped = false;
            int members = 0;
            for (Member m; members < BLOCK_MOST && run > 0 && (m = member_at(s->file, step)).steps != 0 &&
                           n - open + m.steps <= BLOCK_STEPS;
                 ++members, --run) {
                wrapped = wrapped || m.wrapped;
                if (m.magnitude > b->magnitude) b->magnitude = m.magnitude;
                for (int k = 0; k < m.steps; ++k) planned[n++] = step[k];
                // The member's last union keeps the block's least distance.
                Step* last = &planned[n - 1];
                if (last->handler == H_OP_UNION) {
                    last->handler = H_UNION_IN_BLOCK;
                } else {
                    const FusedStep* f = fused_of(*last);
                    last->handler = fused_step(f->solid, f->wrapped, COMBINE_UNION_IN_BLOCK)->handler;
                }
                step += m.steps;
            }
            planned[open] = Step{H_BLOCK, static_cast<uint8_t>((n - open - 1) | (wrapped ? BLOCK_WRAPPED : 0)),
                                 static_cast<uint16_t>(blocks)};
            planned[n++] = Step{H_BLOCK_END, 0, static_cast<uint16_t>(blocks)};
        }
    }
    if (blocks == 0) return;
    prune->on = true;
    std::memcpy(s->code, planned, static_cast<size_t>(n) * sizeof(Step));
}

// The largest magnitude of a point's coordinates, for the margins.
inline double point_size(Vec3 p) {
    const double x = __builtin_fabs(p.x), y = __builtin_fabs(p.y), z = __builtin_fabs(p.z);
    const double xy = x < y ? y : x;
    return xy < z ? z : xy;
}

// Whether a repetition moved its point by other than it did last time, or
// by other than an exact shift: the bounds of every block then end.
inline void follow_cell(PruneState* prune, int ordinal, Vec3 from, Vec3 to) {
    const Vec3 shift{from.x - to.x, from.y - to.y, from.z - to.z};  // exact in the window: c - (c - n)
    Vec3* last = &prune->shift[ordinal];
    if (!filtered::in_repeat_window(from.x) || !filtered::in_repeat_window(from.y) ||
        !filtered::in_repeat_window(from.z) || shift.x != last->x || shift.y != last->y || shift.z != last->z) {
        ++prune->cells;
        *last = shift;
    }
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
// they refuse is decided out of line, from the operands where they lie, so
// that the common case keeps nothing for it: by the box's exact tier, or
// by the extended computation.
[[gnu::noinline, gnu::cold]] float sphere_slowly(const uint8_t* op, const Vec3* point) {
    return plain_sphere_distance(*point, read_vec3(op + SPHERE_CENTRE_AT), read_f32(op + SPHERE_RADIUS_AT));
}

[[gnu::noinline, gnu::cold]] float cube_slowly(const uint8_t* op, const Vec3* point) {
    const Vec3 centre = read_vec3(op + CUBE_CENTRE_AT), half_size = read_vec3(op + CUBE_HALF_SIZE_AT);
    float distance;
    if (MOS_FILTERED && filtered::decide_box_exactly<FULL_STRENGTH>(*point, centre, half_size, &distance)) return distance;
    return plain_box_distance(*point, centre, half_size);
}

MOS_EXT_INLINE float sphere_at(const uint8_t* op, const Vec3* point) {
    if constexpr (!MOS_FILTERED) {
        return plain_sphere_distance(*point, read_vec3(op + SPHERE_CENTRE_AT), read_f32(op + SPHERE_RADIUS_AT));
    }
    float distance;
    if (filter_sphere_distance(*point, read_vec3(op + SPHERE_CENTRE_AT), read_f32(op + SPHERE_RADIUS_AT), &distance))
        [[likely]] return distance;
    return sphere_slowly(op, point);
}

MOS_EXT_INLINE float cube_at(const uint8_t* op, const Vec3* point) {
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
MOS_EXT_INLINE float solid_at(const uint8_t* op, const Vec3* point) {
    static_assert(SOLID == OP_SPHERE || SOLID == OP_CUBE, "a solid");
    if constexpr (SOLID == OP_SPHERE) return sphere_at(op, point);
    else return cube_at(op, point);
}

} // namespace

void eval_state_init(EvalState* state, const uint8_t* file_buffer, bool prune) {
    std::memset(state, 0, sizeof *state);
    state->file = file_buffer;
    decode_program(file_buffer, state->code);
    state->prune.margins = PRUNE_MARGINS;
    if (prune) plan_pruning(state);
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
        &&path, &&followed_modulus, &&block, &&union_in_block, &&block_end,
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
    float block_least = 0.0f;  // the least distance of the block's members so far, or NaN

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
// A NaN stays the least.
#define MOS_COMBINE_UNION_IN_BLOCK                                                                         \
    MOS_COMBINE_UNION;                                                                                     \
    if (block_least == block_least && !(entry.distance >= block_least)) block_least = entry.distance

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

path : {
    PruneState* prune = &s->prune;
    const Vec3 at = *point, from = prune->last_point;
    const double dx = static_cast<double>(at.x) - from.x, dy = static_cast<double>(at.y) - from.y,
                 dz = static_cast<double>(at.z) - from.z;
    prune->path += __builtin_sqrt((dx * dx + dy * dy) + dz * dz) * (1 + prune->margins.size);
    prune->last_point = at;
    MOS_NEXT();
}
followed_modulus:
    point[1] = stored_repeat_point(point[0]);
    follow_cell(&s->prune, step->colour, point[0], point[1]);
    ++point;
    MOS_NEXT();
block : {
    PruneState* prune = &s->prune;
    const PruneBlock* b = &prune->blocks[step->at];
    const double joined = next[-1].distance;
    if (b->ray == prune->ray && b->cells == prune->cells &&
        b->key - prune->path >= joined + prune->margins.relative * __builtin_fabs(joined) +
                                    prune->margins.size * ((prune->path + b->magnitude) + point_size(*point))) {
        if (step->colour & BLOCK_WRAPPED) slots = slots_enter_leave(slots);
        ++s->prune.skipped;
        step += (step->colour & BLOCK_STEPS) + 1;  // onto H_BLOCK_END, passed over by MOS_NEXT
        MOS_NEXT();
    }
    block_least = __builtin_inff();
    MOS_NEXT();
}
union_in_block : {
    const DistanceEntry entry = *--next;
    MOS_COMBINE_UNION_IN_BLOCK;
    MOS_NEXT();
}
block_end : {
    PruneState* prune = &s->prune;
    PruneBlock* b = &prune->blocks[step->at];
    const double least = block_least;
    b->key = __builtin_fabs(least) < 0x1p127
                 ? ((least - prune->margins.relative * __builtin_fabs(least)) -
                    prune->margins.size * (b->magnitude + point_size(*point))) +
                       prune->path
                 : __builtin_nan("");
    b->ray = prune->ray;
    b->cells = prune->cells;
    MOS_NEXT();
}

#undef MOS_NEXT
#undef MOS_FUSED_BODY
#undef MOS_COMBINE_PUSH
#undef MOS_COMBINE_UNION
#undef MOS_COMBINE_INTERSECTION
#undef MOS_COMBINE_UNION_IN_BLOCK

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
