/*
 * Reads a compiled program by replaying its postfix order on a stack of object structure, without
 * evaluating anything. In read_program_shape a solid pushes an object, an opener waits beneath the
 * object that follows it, and an end or a combination folds the top two entries into one. The
 * first broken rule returns a refused shape that names the offset. is_unfinished_program looks
 * only at the run of instructions, so unclosed openers pass there.
 */
#include "fuzz/program_shape.h"

#include <algorithm>
#include <vector>

#include "format/instruction.h"
#include "format/scene_format.h"

namespace {

// An entry of the reading stack: a whole object with its needs, or an
// opened OP_MODULUS or OP_MATERIAL waiting for its object and its end.
struct Item {
    enum Kind { object, modulus, material } kind;
    // The most value stack entries in use while this object is evaluated, its own result included.
    int value_need;
    int moduli_need;
};

ProgramShape refused(std::string problem, size_t at) {
    ProgramShape shape;
    shape.problem = problem + " at offset " + std::to_string(at);
    return shape;
}

}  // namespace

ProgramShape read_program_shape(const uint8_t* file, size_t size) {
    if (size < HEADER_SIZE + 2) return refused("no program", 0);
    std::vector<Item> stack;
    int open_moduli = 0;
    int moduli_seen = 0;
    for (size_t at = HEADER_SIZE;;) {
        const Instruction in = decode_instruction(file, size, at);
        if (in.word_cut) return refused("no OP_END", at);
        if (!in.op) return refused("not an opcode", at);
        if (in.operands_cut) return refused("operands cut off", at);
        const uint16_t word = in.word;
        switch (word) {
        case OP_END: {
            ProgramShape shape;
            if (at + 2 != size) return refused("bytes after OP_END", at);
            // An empty stack passes and leaves the value need at 0, but a lone opener still lacks
            // its object.
            if (stack.size() > 1 || (stack.size() == 1 && stack[0].kind != Item::object))
                return refused("OP_END inside an object", at);
            shape.well_formed = true;
            if (!stack.empty()) shape.value_need = stack[0].value_need;
            shape.moduli_need = moduli_seen;
            return shape;
        }
        case OP_SPHERE:
        case OP_CUBE: {
            const Instruction push = decode_instruction(file, size, in.next);
            if (!is_opcode(push, OP_PUSH)) return refused("a solid without OP_PUSH", at);
            stack.push_back({Item::object, 1, 0});
            at = push.next;
            continue;
        }
        case OP_PUSH: return refused("OP_PUSH without a solid", at);
        case OP_MODULUS:
            stack.push_back({Item::modulus, 0, 0});
            // Keeps the peak: two moduli side by side need 1, one inside the other needs 2.
            moduli_seen = std::max(moduli_seen, ++open_moduli);
            break;
        case OP_MATERIAL:
            if (file[at + MATERIAL_COLOUR_AT + 1] != 0) return refused("colour high byte not 0", at);
            stack.push_back({Item::material, 0, 0});
            break;
        case OP_MODULUS_END:
        case OP_MATERIAL_END: {
            Item::Kind opener = word == OP_MODULUS_END ? Item::modulus : Item::material;
            // The size test guards the index of the second entry. Only the innermost opener can
            // match, so crossed ends such as OP_MODULUS, OP_MATERIAL, a solid, OP_MODULUS_END are
            // refused.
            if (stack.size() < 2 || stack.back().kind != Item::object || stack[stack.size() - 2].kind != opener)
                return refused("an end without its object and opener", at);
            Item inner = stack.back();
            stack.pop_back();
            stack.back() = inner;
            if (word == OP_MODULUS_END) --open_moduli;
            break;
        }
        case OP_UNION:
        case OP_INTERSECTION: {
            if (stack.size() < 2 || stack.back().kind != Item::object || stack[stack.size() - 2].kind != Item::object)
                return refused("a combination without two objects", at);
            Item b = stack.back();
            stack.pop_back();
            Item& a = stack.back();
            // The first object's result holds one entry while the second is evaluated. With three
            // solids, combining the last two first needs max(1, 1 + 2) = 3, while combining the
            // first two first needs max(2, 1 + 1) = 2.
            a.value_need = std::max(a.value_need, 1 + b.value_need);
            break;
        }
        default: return refused("unknown opcode", at);
        }
        at = in.next;
    }
}

bool is_unfinished_program(const uint8_t* file, size_t size, std::string* problem) {
    if (size == 0) return true;
    if (size < HEADER_SIZE) {
        *problem = "a header cut off";
        return false;
    }
    // A header with nothing after it passes, as the loop does not run.
    for (size_t at = HEADER_SIZE; at < size;) {
        const Instruction in = decode_instruction(file, size, at);
        if (in.word_cut) {
            *problem = "half an opcode word";
            return false;
        }
        if (!in.op || in.word == OP_END) {
            *problem = "OP_END or no opcode at offset " + std::to_string(at);
            return false;
        }
        // The bytes end inside the last instruction's operands.
        if (in.operands_cut) break;
        at = in.next;
    }
    return true;
}
