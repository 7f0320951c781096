// Compiled scene files in words, for people reading a program: one
// instruction, a whole program with its stack depths, the header. Built on
// the opcode list alone, so a new opcode is listed as soon as it is in it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "format/instruction.h"
#include "format/scene_format.h"

// A float as the shortest text that reads back as the same value ("0.1",
// "-0", "inf"); a NaN shows its bits, "nan(0x7FC00000)".
std::string format_float(float value);

// "OP_SPHERE 1 (0, 0, 0)", "OP_MATERIAL 2", "OP_PUSH": the name and the
// operands as numbers, a Vec3 in brackets. A word that is not an opcode is
// "0x0007 (not an opcode)"; a cut-off instruction says where the bytes end.
std::string format_instruction(const uint8_t* file, size_t size, size_t offset);

// The header's fields, a line each: the flags with blink and background
// colour, the camera position and direction.
std::string format_header(const SceneHeader& header);

// The scene program from file offset 26, one instruction a line: its
// offset, the instruction, and the value-stack entries and point-stack
// entries (the ray's point included) after it; a heading line first. The
// listing ends after OP_END, at a word that is not an opcode, or where the
// bytes end (then with a line that says so). Depths are what the opcode
// list gives even where they go wrong, below 0 or above the capacities.
std::string list_program(const uint8_t* file, size_t size);
