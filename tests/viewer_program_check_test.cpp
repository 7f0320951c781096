/*
 * Feeds scene files to check_program and checks its verdict: whether the program can run, where
 * the first problem is and what it says, and whether its rays depend on the order they are drawn
 * in. The files go through the loader first, so they are judged as the fixed-size buffer holds
 * them, with short files filled up and long ones cut. Offsets count from the start of the file:
 * the program begins at 26, after the header.
 */
#include <gtest/gtest.h>

#include "viewer/loaded_scene.h"
#include "viewer/program_check.h"
#include "test_support/scene_bytes.h"

namespace {

ProgramCheck check(const std::vector<uint8_t>& file) {
    LoadedScene scene;
    load_scene_bytes(&scene, file.data(), file.size());
    return check_program(scene.file_buffer);
}

// Takes 20 bytes: opcode, radius, three coordinates and the OP_PUSH that follows. What is appended
// next therefore sits at 26 + 20 = 46.
SceneBytes sphere() { return SceneBytes().sphere(1.0f, {0, 0, 0}); }

TEST(ProgramCheck, RefusesWhatTheInterpreterCannotRun) {
    // The sixth OP_PUSH is the one refused: 26 + 5 * 20 + 18 = 144.
    SceneBytes six_deep;
    for (int i = 0; i < 6; ++i) six_deep.sphere(1.0f, {0, 0, 0});
    // Four are allowed, so the fifth is at fault, at 26 + 4 * 2 = 34.
    SceneBytes five_moduli;
    for (int i = 0; i < 5; ++i) five_moduli.op(OP_MODULUS);
    // Two-byte instructions up to the last word of the buffer, no OP_END.
    SceneBytes no_end;
    while (no_end.bytes.size() < FILE_BUFFER_SIZE) no_end.op(OP_MATERIAL_END);
    SceneBytes cut_sphere;
    while (cut_sphere.bytes.size() < FILE_BUFFER_SIZE - 10) cut_sphere.material(1);
    // The loop stops at 26 + 1015 * 4 = 4086, so after this opcode 8 bytes of the buffer are left
    // for 16 bytes of operands.
    cut_sphere.op(OP_SPHERE);
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
        // Where the refused instruction starts; for a program that never ends, the end of the
        // buffer.
        size_t offset;
        const char* problem;
    } cases[] = {
        {"odd opcode", SceneBytes().op(3).bytes, 26, "0x0003 is not an opcode"},
        {"opcode past the table", sphere().op(20).bytes, 46, "0x0014 is not an opcode"},
        {"no OP_END", no_end.bytes, 4096, "does not reach OP_END"},
        {"operands past the end", cut_sphere.bytes, cut_sphere.bytes.size() - 2, "operands of OP_SPHERE"},
        {"value stack over 5", six_deep.bytes, 144, "more than 5 entries"},
        {"five open moduli", five_moduli.bytes, 34, "more than 4 OP_MODULUS"},
        {"union of one", sphere().op(OP_UNION).bytes, 46, "OP_UNION needs two entries"},
        {"intersection of none", SceneBytes().op(OP_INTERSECTION).bytes, 26, "OP_INTERSECTION needs two"},
        {"push before a solid", SceneBytes().op(OP_PUSH).bytes, 26, "OP_PUSH comes before"},
        {"modulus end at the ray point", sphere().op(OP_MODULUS_END).bytes, 46, "no open OP_MODULUS"},
    };
    for (const Case& c : cases) {
        ProgramCheck r = check(c.file);
        EXPECT_FALSE(r.ok) << c.what;
        EXPECT_EQ(r.offset, c.offset) << c.what;
        EXPECT_NE(r.problem.find(c.problem), std::string::npos) << c.what << ": " << r.problem;
    }
}

TEST(ProgramCheck, AcceptsWhatIsDrawnAsIs) {
    // Nine open materials are more than the five slots, yet accepted: the slots lose old colours
    // but do not overflow as the value stack would.
    SceneBytes deep_materials;
    for (uint16_t i = 0; i < 9; ++i) deep_materials.material(i);
    deep_materials.sphere(1, {0, 0, 0});
    SceneBytes five_deep;
    for (int i = 0; i < 5; ++i) five_deep.sphere(1.0f, {0, 0, 0});
    for (int i = 0; i < 4; ++i) five_deep.op(OP_UNION);
    // Filled to 26 + 1017 * 4 = 4094 with no OP_END of its own. The last word, which the file does
    // not supply, must read as one, as it must for the empty file and the bare header.
    SceneBytes fits;
    while (fits.bytes.size() < FILE_BUFFER_SIZE - 2) fits.material(1);
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
    } cases[] = {
        {"empty file", {}},
        {"header only", SceneBytes().bytes},
        {"short header", {0x00, 0x01, 0x00}},
        {"a sphere in a material", sphere_scene()},
        {"materials open at the end, colours over 15", deep_materials.end().bytes},
        {"value stack need of 5", five_deep.end().bytes},
        {"modulus open at the end", SceneBytes().op(OP_MODULUS).sphere(1, {0, 0, 0}).bytes},
        {"two entries left", sphere().sphere(2, {0, 0, 0}).bytes},
        {"OP_END in the last word", fits.bytes},
    };
    for (const Case& c : cases) {
        ProgramCheck r = check(c.file);
        EXPECT_TRUE(r.ok) << c.what << ": offset " << r.offset << ": " << r.problem;
        EXPECT_FALSE(r.order_dependent) << c.what;
    }
    EXPECT_EQ(check(fits.bytes).end_offset, FILE_BUFFER_SIZE - 2);
}

TEST(ProgramCheck, LongerFileIsCutAtTheBuffer) {
    SceneBytes long_file;
    while (long_file.bytes.size() < FILE_BUFFER_SIZE) long_file.material(1);
    // The file is already 4098 bytes long here, so the last OP_MATERIAL has its operand outside
    // the buffer too.
    long_file.end();  // beyond the 4096 bytes loaded
    EXPECT_FALSE(check(long_file.bytes).ok);
    std::vector<uint8_t> tail = SceneBytes().end().bytes;
    // The check stops at the OP_END at offset 26, so the 0xFF bytes after it are not taken for
    // opcodes.
    tail.resize(FILE_BUFFER_SIZE + 100, 0xFF);
    EXPECT_TRUE(check(tail).ok);
}

TEST(ProgramCheck, MaterialEndWithoutOpenMaterialMakesRaysDependOnOrder) {
    EXPECT_TRUE(check(sphere().op(OP_MATERIAL_END).end().bytes).order_dependent);
    // The second OP_MATERIAL_END has no block to close and shifts out the colour that was current
    // before the program, so {4, 0, 0, 0, 0} becomes all zeros. The slots outlive an evaluation,
    // so what follows depends on what was evaluated before.
    EXPECT_TRUE(check(SceneBytes().material(1).op(OP_MATERIAL_END).op(OP_MATERIAL_END).sphere(1, {0, 0, 0}).end().bytes)
                    .order_dependent);
    EXPECT_FALSE(check(sphere_scene()).order_dependent);
}

} // namespace
