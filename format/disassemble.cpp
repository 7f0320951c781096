#include "format/disassemble.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/bits_as.h"

namespace {

std::string format_vec3(Vec3 v) {
    std::string text = "(";
    text.append(format_float(v.x)).append(", ").append(format_float(v.y)).append(", ");
    text.append(format_float(v.z)).append(")");
    return text;
}

// The operands of a whole instruction, each after a blank.
std::string format_operands(const uint8_t* at, const char* kinds) {
    std::string text;
    at += 2;
    for (const char* kind = kinds; *kind; at += operand_size(*kind), ++kind) {
        text += ' ';
        if (*kind == 'f') text += format_float(read_f32(at));
        if (*kind == 'v') text += format_vec3(read_vec3(at));
        if (*kind == 'w') text += std::to_string(read_u16(at));
    }
    return text;
}

#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 14000
// The standard library of the WebAssembly build (LLVM 13's) has no shortest
// round-trip to_chars of a float, so its text is made here as the standard
// has it: the fewest significant digits that read back as the same float
// (of those, the nearest to it), written fixed or in scientific notation,
// whichever is shorter, fixed on a tie. Not for a NaN.
std::string shortest_text(float value) {
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    if (value == 0.0f) return std::signbit(value) ? "-0" : "0";
    // "%.*e" rounds correctly, so the first precision that reads back gives
    // the nearest of the shortest.
    char scientific[32];
    for (int precision = 0; precision < 9; ++precision) {
        std::snprintf(scientific, sizeof scientific, "%.*e", precision, static_cast<double>(value));
        if (std::strtof(scientific, nullptr) == value) break;
    }
    const char* e = std::strchr(scientific, 'e');
    const int exponent = std::atoi(e + 1);
    std::string digits;
    for (const char* p = scientific; p < e; ++p)
        if (*p >= '0' && *p <= '9') digits += *p;
    std::string fixed = value < 0 ? "-" : "";
    if (exponent < 0) {
        fixed += "0." + std::string(static_cast<size_t>(-exponent - 1), '0') + digits;
    } else if (exponent + 1 >= static_cast<int>(digits.size())) {
        // No fraction: the value is an integer, written out in full.
        char whole[64];
        std::snprintf(whole, sizeof whole, "%.0f", static_cast<double>(value));
        fixed = whole;
    } else {
        fixed += digits.substr(0, static_cast<size_t>(exponent + 1)) + "." +
                 digits.substr(static_cast<size_t>(exponent + 1));
    }
    return fixed.size() <= std::strlen(scientific) ? fixed : std::string(scientific);
}
#else
std::string shortest_text(float value) {
    char text[32];
    auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}
#endif

// An instruction already decoded, in words.
std::string describe(const uint8_t* file, size_t size, const Instruction& in) {
    char text[64];
    if (in.word_cut) {
        std::snprintf(text, sizeof text, "(the bytes end at %zu, before an opcode word)", size);
        return text;
    }
    if (!in.op) {
        std::snprintf(text, sizeof text, "0x%04X (not an opcode)", in.word);
        return text;
    }
    if (in.operands_cut) {
        std::snprintf(text, sizeof text, " (operands cut off: the bytes end at %zu)", size);
        return in.op->name + std::string(text);
    }
    return in.op->name + format_operands(file + in.offset, in.op->operands);
}

} // namespace

std::string format_float(float value) {
    if (std::isnan(value)) {
        char text[24];
        std::snprintf(text, sizeof text, "nan(0x%08X)", static_cast<unsigned>(bits_as<uint32_t>(value)));
        return text;
    }
    return shortest_text(value);
}

std::string format_instruction(const uint8_t* file, size_t size, size_t offset) {
    return describe(file, size, decode_instruction(file, size, offset));
}

std::string format_header(const SceneHeader& header) {
    char text[96];
    unsigned flags = header.flags;
    int written = std::snprintf(text, sizeof text, "flags 0x%04X: blink %s, background colour %u", flags,
                                (flags & FLAG_BLINK) ? "on" : "off", static_cast<unsigned>(background_of(header.flags)));
    unsigned reserved = flags & ~static_cast<unsigned>(FLAG_BLINK | BACKGROUND_MASK) & 0xFFFFu;
    if (reserved)
        std::snprintf(text + written, sizeof text - static_cast<size_t>(written), ", reserved bits 0x%04X set",
                      reserved);
    return std::string(text) + "\ncamera position " + format_vec3(header.camera_position) +
           "\ncamera direction " + format_vec3(header.camera_direction) + "\n";
}

std::string list_program(const uint8_t* file, size_t size) {
    constexpr size_t INSTRUCTION_WIDTH = 44;
    auto line = [](size_t offset, std::string text) {
        char number[24];
        std::snprintf(number, sizeof number, "%6zu  ", offset);
        return number + text;
    };
    std::string listing = "offset  instruction" + std::string(INSTRUCTION_WIDTH - 11, ' ') + " values points\n";
    int values = 0;
    int points = 1;
    for (size_t at = HEADER_SIZE;;) {
        const Instruction in = decode_instruction(file, size, at);
        if (in.word_cut) return listing + line(at, "(the bytes end here, without OP_END)\n");
        std::string text = describe(file, size, in);
        if (!is_whole(in)) return listing + line(at, text) + "\n";
        values += in.op->value_pushes - in.op->value_pops;
        points += in.op->point_change;
        if (text.size() < INSTRUCTION_WIDTH) text.resize(INSTRUCTION_WIDTH, ' ');
        char depths[32];
        std::snprintf(depths, sizeof depths, " %6d %6d\n", values, points);
        listing += line(at, text) + depths;
        if (in.word == OP_END) return listing;
        at = in.next;
    }
}
