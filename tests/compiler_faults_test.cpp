// mossel meeting faults of its surroundings: its compiled file removed
// while it is written, no file handle left, too little address space. Each ends
// with its "Error: " line and a status.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "compiler/compile_stack.h"
#include "compiler/driver.h"
#include "compiler/output.h"
#include "compiler_test_support.h"
#include "fault_support.h"
#include "scratch_folder.h"

namespace {

namespace fs = std::filesystem;

const std::string MOSSEL = MOS_BIN_DIR "/mossel";
const std::string SCENE = "\"Material\" 2 { \"Sphere\" 1 (0, 0, 0) }";

struct CompilerFaults : ::testing::Test {
    fs::path dir;
    void SetUp() override {
        dir = fs::temp_directory_path() / ("mossel_faults_" + std::to_string(getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string write(const std::string& name, const std::string& bytes) {
        std::string path = (dir / name).string();
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
};

TEST_F(CompilerFaults, CompiledFileRemovedWhileItIsWrittenIsReported) {
    // mossel reads the whole description before it opens its compiled file,
    // so the file is removed here between the open and the close that
    // reports it.
    fs::path out_dir = dir / "out";
    fs::create_directories(out_dir);
    OutputStream out;
    out.file = std::fopen((out_dir / "scene.bin").c_str(), "wb");
    ASSERT_NE(out.file, nullptr);
    write_word(out, 1);
    fs::remove_all(out_dir);
    write_word(out, 2);
    EXPECT_EQ(output_close(out), ENOENT);
    // A device has no name to lose.
    OutputStream device;
    device.file = std::fopen("/dev/null", "wb");
    write_word(device, 1);
    EXPECT_EQ(output_close(device), 0);
}

#ifndef __SANITIZE_ADDRESS__  // the sanitizers' runtime needs handles of its own (the leak check at the end)
TEST_F(CompilerFaults, NoHandleForTheCompiledFile) {
    // Standard input, output and error and the description take the four.
    std::string in = write("in.txt", SCENE);
    std::string out = (dir / "out.bin").string();
    ProgramRun run = run_with(MOSSEL, {in, out}, Limits{0, 4});
    EXPECT_EQ(run.status, 3);
    EXPECT_EQ(run.out, "Error: Too many open files");
    EXPECT_EQ(run.err, "");
    EXPECT_FALSE(fs::exists(out));
}
#endif

#ifndef __SANITIZE_ADDRESS__  // the sanitizers reserve more address space than any limit allows
TEST_F(CompilerFaults, AnAddressSpaceLimitGetsASmallerStackAndTheSameNestingLimit) {
    // About 49 MB (ulimit -v 50000): no room for the whole compiling
    // stack, room for a smaller one that still holds the deepest nesting.
    struct Case {
        std::string text;
        int status;
        std::string err;
    } cases[] = {
        {SCENE, 0, ""},
        {nested_unions(9999), 0, ""},
        {nested_unions(10000), 1, "Stack Overflow!\r\n"},
    };
    std::string out = (dir / "out.bin").string();
    for (const Case& c : cases) {
        ProgramRun run = run_with(MOSSEL, {write("in.txt", c.text), out}, Limits{50000ul << 10, 0});
        EXPECT_EQ(run.status, c.status) << run.out;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, c.err);
    }
}

TEST_F(CompilerFaults, NoRoomForTheCompilingStack) {
    // Room to start and to read the description, not for the smallest
    // stack: memory ran out, and the compiled file is not touched.
    std::string in = write("in.txt", SCENE);
    std::string out = write("out.bin", "kept");
    ProgramRun run = run_with(MOSSEL, {in, out}, Limits{MIN_COMPILE_STACK_SIZE + (2ul << 20), 0});
    EXPECT_EQ(run.status, 5);
    EXPECT_EQ(run.out, "Error: Cannot allocate memory");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(read_file(out), "kept");
}
#endif

}  // namespace
