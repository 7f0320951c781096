#include "viewer/program_check.h"

#include <cstdio>

#include "format/scene_format.h"

namespace {

ProgramCheck refuse(size_t offset, std::string problem) {
    return ProgramCheck{false, offset, std::move(problem), 0, false};
}

std::string op_text(const char* format, const char* name) {
    char text[128];
    std::snprintf(text, sizeof text, format, name);
    return text;
}

} // namespace

ProgramCheck check_program(const uint8_t* file) {
    int values = 0;
    int open_moduli = 0;
    int open_materials = 0;
    bool pending = false;
    bool order_dependent = false;
    for (size_t at = HEADER_SIZE;;) {
        if (at + 2 > FILE_BUFFER_SIZE)
            return refuse(at, "the program does not reach OP_END within the first 4096 bytes");
        uint16_t word = read_u16(file + at);
        const OpcodeInfo* op = opcode_info(word);
        if (!op) {
            char text[64];
            std::snprintf(text, sizeof text, "0x%04X is not an opcode", word);
            return refuse(at, text);
        }
        if (at + op->size > FILE_BUFFER_SIZE)
            return refuse(at, op_text("the operands of %s run past the first 4096 bytes", op->name));
        if (values < op->value_pops)
            return refuse(at, op_text("%s needs two entries on the value stack", op->name));
        values += op->value_pushes - op->value_pops;
        if (values > VALUE_STACK_CAPACITY)
            return refuse(at, op_text("%s needs more than 5 entries on the value stack", op->name));
        switch (word) {
        case OP_END: return ProgramCheck{true, 0, {}, at, order_dependent};
        case OP_SPHERE:
        case OP_CUBE: pending = true; break;
        case OP_PUSH:
            // The pending distance is one value that a solid sets and that
            // stays until the next solid: only one from an earlier
            // evaluation (or none at all) would be undefined.
            if (!pending) return refuse(at, "OP_PUSH comes before any OP_SPHERE or OP_CUBE");
            break;
        case OP_MODULUS:
            if (++open_moduli > POINT_STACK_CAPACITY - 1)
                return refuse(at, "more than 4 OP_MODULUS are open");
            break;
        case OP_MODULUS_END:
            if (open_moduli-- == 0) return refuse(at, "OP_MODULUS_END has no open OP_MODULUS");
            break;
        case OP_MATERIAL: ++open_materials; break;
        case OP_MATERIAL_END:
            if (open_materials == 0) order_dependent = true;
            else --open_materials;
            break;
        default: break;
        }
        at += op->size;
    }
}
