// One instruction of a scene program as it lies in the bytes of a file: the
// one place where an opcode word is read and looked up in the opcode list,
// its size found and its bytes held against the bytes there are. Whatever
// walks a program (the load-time check, the interpreter's decoding, the
// listing, the decompiler, the benchmark's count) loops on it, each
// instruction giving the offset of the next.
#pragma once

#include <cstddef>
#include <cstdint>

#include "format/scene_format.h"

struct Instruction {
    size_t offset;         // file offset of its opcode word
    size_t next;           // file offset of the instruction after it; `offset` itself when it is not whole
    uint16_t word;         // the opcode word; 0 when the word itself is cut off
    const OpcodeInfo* op;  // null when the word is not an opcode or is cut off
    bool word_cut;         // the bytes end inside or before the opcode word
    bool operands_cut;     // the bytes end inside its operands
};

// The instruction at `offset` of the first `size` bytes of a file. An
// offset past the bytes altogether is cut off too, and nothing is read.
inline Instruction decode_instruction(const uint8_t* file, size_t size, size_t offset) {
    Instruction in{offset, offset, 0, nullptr, false, false};
    if (offset > size || size - offset < 2) {
        in.word_cut = true;
        return in;
    }
    in.word = read_u16(file + offset);
    in.op = opcode_info(in.word);
    if (!in.op) return in;
    in.operands_cut = size - offset < in.op->size;
    if (!in.operands_cut) in.next = offset + in.op->size;
    return in;
}

// An opcode with all its operands within the bytes: the only kind of
// instruction whose `next` moves on.
inline bool is_whole(const Instruction& in) { return in.next != in.offset; }

// A whole instruction of this opcode.
inline bool is_opcode(const Instruction& in, Opcode op) { return is_whole(in) && in.word == op; }
