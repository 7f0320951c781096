/*
 * Walks a compiled scene program once from the end of the header, tracking how deep its stacks get
 * but computing no distances. Each instruction is decoded, tested against the depths so far and
 * then applied to them. The first broken rule ends the pass with its offset and a message;
 * reaching OP_END is the one way to succeed.
 */
#include "viewer/program_check.h"

#include <cstdio>

#include "format/disassemble.h"
#include "format/instruction.h"
#include "format/scene_format.h"

namespace {

ProgramCheck refuse(size_t offset, std::string problem, bool cut_off = false) {
    return ProgramCheck{false, offset, std::move(problem), cut_off, 0, false};
}

} // namespace

ProgramCheck check_program(const uint8_t* file) {
    int values = 0;
    // Counting the ray point makes 1 the floor: a drop below it means a close without an open
    // OP_MODULUS.
    int points = 1;  // the ray point
    int open_materials = 0;
    bool pending = false;
    bool order_dependent = false;
    // Needs no bound of its own, as the decoder reports a cut word at the buffer's end.
    for (size_t at = HEADER_SIZE;;) {
        const Instruction in = decode_instruction(file, FILE_BUFFER_SIZE, at);
        if (in.word_cut)
            return refuse(at, "the program does not reach OP_END within the first 4096 bytes", true);
        const OpcodeInfo* op = in.op;
        if (!op) {
            char text[64];
            std::snprintf(text, sizeof text, "0x%04X is not an opcode", in.word);
            return refuse(at, text);
        }
        if (in.operands_cut)
            return refuse(at, std::string("the operands of ") + op->name + " run past the first 4096 bytes", true);
        // The instruction in words, where it is refused.
        auto instruction = [&] { return format_instruction(file, FILE_BUFFER_SIZE, at); };
        // Tested before the pushes are added, since the net change alone would hide an underflow.
        if (values < op->value_pops) return refuse(at, instruction() + " needs two entries on the value stack");
        values += op->value_pushes - op->value_pops;
        if (values > VALUE_STACK_CAPACITY)
            return refuse(at, instruction() + " needs more than 5 entries on the value stack");
        points += op->point_change;
        if (points > POINT_STACK_CAPACITY) return refuse(at, "more than 4 " + instruction() + " are open");
        if (points < 1) return refuse(at, instruction() + " has no open OP_MODULUS");
        switch (in.word) {
        // An OP_MATERIAL still open here is accepted.
        case OP_END: return ProgramCheck{true, 0, {}, false, at, order_dependent};
        case OP_SPHERE:
        case OP_CUBE: pending = true; break;
        case OP_PUSH:
            // The pending distance is one value that a solid sets and that
            // stays until the next solid: only one from an earlier
            // evaluation (or none at all) would be undefined.
            if (!pending) return refuse(at, instruction() + " comes before any OP_SPHERE or OP_CUBE");
            break;
        case OP_MATERIAL: ++open_materials; break;
        case OP_MATERIAL_END:
            // The count stays at zero, so a later OP_MATERIAL still pairs with its own end, but
            // the flag remains set.
            if (open_materials == 0) order_dependent = true;
            else --open_materials;
            break;
        default: break;
        }
        at = in.next;
    }
}
