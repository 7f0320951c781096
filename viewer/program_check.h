// The load-time check. A scene program has no jumps, so one pass over it
// sees every instruction an evaluation will run, with the same stack
// depths at every point in space: what passes here the interpreter can run
// without a single test in its loop.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct ProgramCheck {
    bool ok;
    size_t offset;        // file offset of the faulty instruction
    std::string problem;  // what is wrong there
    bool cut_off;         // refused because the program runs past the loaded buffer
    size_t end_offset;    // file offset of OP_END when ok
    // An OP_MATERIAL_END with no open material brings saved colours from
    // before the evaluation to the surface: rays then depend on the rays
    // drawn before them and must be drawn in order.
    bool order_dependent;
};

// Checks the program of a loaded file_buffer (FILE_BUFFER_SIZE bytes).
ProgramCheck check_program(const uint8_t* file_buffer);
