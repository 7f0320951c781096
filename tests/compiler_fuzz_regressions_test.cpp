// The compile in memory that the fuzzing of the compiler runs, and the
// descriptions fuzzing turned up, kept so that what was fixed stays fixed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compiler/compile_memory.h"
#include "compiler/console.h"
#include "compiler/driver.h"
#include "compiler/objects.h"
#include "format/scene_format.h"

namespace {

// The NUL falls inside the first key, so the length must come from sizeof, less the closing NUL of
// the literal. Measured as a C string, the text would end after "Sph and the cube behind it would
// never be compiled.
constexpr char ODD_BYTES[] = "\"Sph\0ere\" \xff\x80 \"Cube\" 1 2";

// Puts the sphere one level below the innermost block, so nested(MAX_NESTING_DEPTH - 1) places it
// exactly at the limit. Each finished level adds 4 bytes, an opening and a closing opcode. One
// level more stops before the sphere, which leaves only the 2-byte opening words behind the
// header.
std::string nested(int levels) {
    std::string text;
    for (int i = 0; i < levels; ++i) text += "\"Modulus\" {";
    text += "\"Sphere\" 1 0";
    for (int i = 0; i < levels; ++i) text += "}";
    return text;
}

TEST(CompileInMemory, GivesMosselsStatusAndWhatItWrote) {
    struct Case {
        const char* what;
        std::string text;
        int status;
        size_t size;  // of what was written
    } cases[] = {
        {"a sphere in a material, seen from (0, 0, 3)", "\"Camera Position\" (0, 0, 3) \"Background\" 1 \"Material\" 2 { \"Sphere\" 1 (0, 0, 0) }",
         MOSSEL_STATUS_COMPILED, 54},
        {"nothing", "", MOSSEL_STATUS_COMPILED, HEADER_SIZE + 2},
        {"missing brace: the header, the sphere and OP_UNION", "\"Union\" { \"Sphere\" 1 0", MOSSEL_STATUS_ABNORMAL_END,
         HEADER_SIZE + 22},
        {"bad separator in the settings pass: nothing", "\"Camera Position\" (1 2)", MOSSEL_STATUS_ABNORMAL_END, 0},
        {"bad separator in a sphere: its opcode", "\"Sphere\" (1 2) 0", MOSSEL_STATUS_ABNORMAL_END, HEADER_SIZE + 2},
        {"deepest nesting allowed", nested(MAX_NESTING_DEPTH - 1), MOSSEL_STATUS_COMPILED,
         HEADER_SIZE + 4 * (MAX_NESTING_DEPTH - 1) + 20 + 2},
        {"one level deeper", nested(MAX_NESTING_DEPTH), MOSSEL_STATUS_STACK_OVERFLOW, HEADER_SIZE + 2 * MAX_NESTING_DEPTH},
        {"a NUL byte and bytes past 0x7F", std::string(ODD_BYTES, sizeof ODD_BYTES - 1), MOSSEL_STATUS_COMPILED,
         HEADER_SIZE + 28 + 2},
    };
    for (const Case& c : cases) {
        // Starts with three stale bytes, so the sizes also prove that the compile replaces what
        // the vector held. The case that writes nothing must bring it down to 0.
        std::vector<uint8_t> out{1, 2, 3};
        EXPECT_EQ(compile_in_memory(c.text.data(), c.text.size(), &out), c.status) << c.what;
        EXPECT_EQ(out.size(), c.size) << c.what;
        if (c.status == MOSSEL_STATUS_COMPILED) {
            // The last word is checked only after a full compile, since a fatal end stops before
            // OP_END is written. A compiled result holds at least the header and that word, so
            // stepping back 2 bytes stays inside the vector.
            EXPECT_EQ(read_u16(out.data() + out.size() - 2), OP_END) << c.what;
        }
    }
}

}  // namespace
