// What a compiled scene program is made of, read back independently of the
// viewer's load-time check: the object structure the compiler must write,
// and the capacities that structure needs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct ProgramShape {
    bool well_formed = false;  // one object (or none) in postfix form, then OP_END, then nothing
    std::string problem;       // why not, when not
    int value_need = 0;        // entries the value stack needs
    int moduli_need = 0;       // OP_MODULUS open at once, at most
};

// Reads the program of a compiled file of `size` bytes (header included).
ProgramShape read_program_shape(const uint8_t* file, size_t size);

// The prefix a compile that ended early leaves: empty, or a header and
// then whole or cut-off instructions of valid opcodes without OP_END.
bool is_unfinished_program(const uint8_t* file, size_t size, std::string* problem);
