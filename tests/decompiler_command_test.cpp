// The mosdec program as a user meets it: the description on standard
// output or in a file, the warnings and the viewer's refusal on standard
// error, and the exit statuses.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "run_program.h"
#include "scratch_folder.h"
#include "test_support/scene_bytes.h"

namespace fs = std::filesystem;

namespace {

const std::string MOSDEC = MOS_BIN_DIR "/mosdec";
const std::string MOSSEL = MOS_BIN_DIR "/mossel";

const std::string SPHERE_TEXT =
    "\"Camera Position\" (0, 0, 3)\n"
    "\"Background\" 1\n"
    "\"Material\" 2 { \"Sphere\" 1 (0, 0, 0) }\n";

class Mosdec : public testing::Test {
protected:
    ScratchFolder scratch{"mosdec-test"};

    std::string file(const std::string& name, const std::vector<uint8_t>& bytes) const {
        std::ofstream(scratch / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                              static_cast<std::streamsize>(bytes.size()));
        return scratch / name;
    }
};

}  // namespace

TEST_F(Mosdec, ExactDescriptionOnStandardOutputOrInAFile) {
    std::string mos = file("sphere.mos", sphere_scene());
    ProgramRun run = run_program(MOSDEC, {mos});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, SPHERE_TEXT);
    EXPECT_EQ(run.err, "");

    std::string out = scratch / "sphere.scene";
    run = run_program(MOSDEC, {mos, out});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(read_file(out), SPHERE_TEXT);
    // And mossel makes the very bytes of it.
    ASSERT_EQ(run_program(MOSSEL, {out, scratch / "again.mos"}).status, 0);
    EXPECT_EQ(read_file(scratch / "again.mos"), read_file(mos));

    run = run_program(MOSDEC, {mos, "-"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, SPHERE_TEXT);
}

TEST_F(Mosdec, NotExactMalformedAndUnwritable) {
    // A second push of one solid: drawn by the viewer, written by no description.
    std::string twice = file("twice.mos", SceneBytes().sphere(1, {0, 0, 0}).op(OP_PUSH).op(OP_UNION).end().bytes);
    ProgramRun run = run_program(MOSDEC, {twice});
    EXPECT_EQ(run.status, 13);
    EXPECT_EQ(run.err, "mosdec: " + twice +
                           ": offset 46: OP_PUSH at 46 pushes the distance of the solid at 26 a second time, where the "
                           "compiler pushes each solid once; the description repeats that solid\n");
    EXPECT_NE(run.out.find("\"Union\" {"), std::string::npos);

    // Reserved bits in the flags: one difference, and no word of a description,
    // which the file is not for its first byte's sake.
    std::string flagged = file("flagged.mos", SceneBytes(0x0102).end().bytes);
    run = run_program(MOSDEC, {flagged});
    EXPECT_EQ(run.status, 13);
    EXPECT_EQ(run.err, "mosdec: " + flagged +
                           ": offset 0: the flags 0x0102 set bits 0x0002, which neither \"CGA Blink\" nor "
                           "\"Background\" sets; the description leaves them clear\n");

    // What the viewer refuses: its words first, status 11, and still the nearest description.
    std::string refused = file("refused.mos", SceneBytes().op(OP_PUSH).end().bytes);
    run = run_program(MOSDEC, {refused});
    EXPECT_EQ(run.status, 11);
    EXPECT_EQ(run.err.substr(0, run.err.find('\n')),
              "mosdec: " + refused + ": offset 26: OP_PUSH comes before any OP_SPHERE or OP_CUBE");
    EXPECT_NE(run.out.find("\"Background\" 0\n"), std::string::npos);

    // The compiled file itself, by any name, is not written over.
    std::string sphere = file("s.mos", sphere_scene());
    fs::create_symlink(sphere, scratch / "link.scene");
    run = run_program(MOSDEC, {sphere, scratch / "link.scene"});
    EXPECT_EQ(run.status, 29);
    EXPECT_EQ(run.err, "mosdec: " + (scratch / "link.scene") + " would overwrite the compiled file\n");
    EXPECT_EQ(read_file(sphere), read_file(file("t.mos", sphere_scene())));
    // Nor standard output sent there, named "-" or by default.
    for (const std::string& out : {std::string(" -"), std::string()}) {
        run = run_program("/bin/sh", {"-c", shell_program(MOSDEC) + " " + sphere + out + " >> " + sphere});
        EXPECT_EQ(run.status, 29) << out;
        EXPECT_EQ(run.err, "mosdec: " + std::string(out.empty() ? "standard output" : "-") +
                               " would overwrite the compiled file\n");
        EXPECT_EQ(read_file(sphere), read_file(file("t.mos", sphere_scene())));
    }

    run = run_program(MOSDEC, {sphere, "/dev/full"});
    EXPECT_EQ(run.status, 29);
    EXPECT_EQ(run.err, "mosdec: cannot write /dev/full: No space left on device\n");
}

TEST_F(Mosdec, CommandLineAndFilesItCannotOpen) {
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string err_start;
    } cases[] = {
        {{}, 2, "Usage: mosdec"},
        {{scratch / "missing.mos"}, 2, "mosdec: " + (scratch / "missing.mos") + ": file not found\n"},
        {{scratch / "no/such.mos"}, 3, "mosdec: " + (scratch / "no/such.mos") + ": path not found\n"},
        {{scratch.path.string()}, 5, "mosdec: " + scratch.path.string() + ": is a folder\n"},
        {{"a.mos", "b.scene", "c"}, 1, "mosdec: one compiled file and one output at most, not c\n"},
        {{"--frobnicate", "a.mos"}, 1, "mosdec: unknown option: --frobnicate\n"},
        // Names are shown with what could steer a terminal escaped.
        {{scratch / "new\x1b]0;x\aline.mos"}, 2,
         "mosdec: " + (scratch / "new\\e]0;x\\x07line.mos") + ": file not found\n"},
    };
    for (const Case& c : cases) {
        ProgramRun run = run_program(MOSDEC, c.args);
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_EQ(run.err.rfind(c.err_start, 0), 0u) << run.err;
        EXPECT_EQ(run.out, "");
    }
    ProgramRun help = run_program(MOSDEC, {"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("Exit status:"), std::string::npos);
    EXPECT_EQ(run_program(MOSDEC, {"--version"}).out.rfind("mosdec ", 0), 0u);
}
