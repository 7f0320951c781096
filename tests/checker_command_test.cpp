// The moscheck program as a user meets it: one line a finding on standard
// output, the exit status, files it cannot read.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "run_program.h"
#include "scratch_folder.h"

namespace fs = std::filesystem;

namespace {

const std::string MOSCHECK = MOS_BIN_DIR "/moscheck";

class Moscheck : public testing::Test {
protected:
    ScratchFolder scratch{"moscheck-test"};
    const fs::path& dir = scratch.path;

    std::string scene(const std::string& name, const std::string& text) const {
        std::ofstream(dir / name, std::ios::binary) << text;
        return (dir / name).string();
    }
};

}  // namespace

TEST_F(Moscheck, CleanWarnedAndFailingDescriptions) {
    std::string clean = scene("clean.scene", "\"Camera Position\" (0, 0, 3) \"Material\" 2 { \"Sphere\" 1 (0, 0, 0) }\n");
    std::string warned = scene("warned.scene", "\"Backgrund\" 3\n\"Sphere\" 1 5\n");
    std::string failing = scene("failing.scene", "\"Union\" {\n  \"Sphere\" 1 5\n  \"Cube\" (1, 1, 1) 5\n");

    ProgramRun run = run_program(MOSCHECK, {clean});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "");

    run = run_program(MOSCHECK, {warned});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, warned + ":1:1: warning: unknown key \"Backgrund\": it is skipped with the values that follow "
                                "it; did you mean \"Background\"?\n");

    // mossel's own "Expected }, got" line is not among the findings.
    run = run_program(MOSCHECK, {failing, clean, warned});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out.substr(0, run.out.find('\n')),
              failing + ":4:1: error: expected '}' to close the block of \"Union\" at 1:1, found the end of the file");
    EXPECT_NE(run.out.find(warned + ":1:1: warning: unknown key"), std::string::npos);
    EXPECT_EQ(run.out.find("Expected"), std::string::npos);
    EXPECT_EQ(run.err, "");
}

TEST_F(Moscheck, FilesItCannotRead) {
    std::string failing = scene("failing.scene", "\"Sphere\" (1 2)");
    std::string missing = (dir / "missing.scene").string();
    ProgramRun run = run_program(MOSCHECK, {missing, failing, dir.string()});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "moscheck: " + missing + ": No such file or directory\nmoscheck: " + dir.string() +
                           ": Is a directory\n");
    EXPECT_EQ(run.out, failing + ":1:13: error: expected ',' or ')' after a number in the list for the radius of "
                                 "\"Sphere\", found '2'\n");

    run = run_program(MOSCHECK, {});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err.rfind("Usage: moscheck FILE...\n", 0), 0u) << run.err;
    run = run_program(MOSCHECK, {"--help"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out.rfind("Usage: moscheck FILE...\n", 0), 0u) << run.out;
}
