// mosview meeting faults of its surroundings: an output folder that goes
// away while it draws, no file handle left for the output, and too little
// address space for the threads it was asked to draw on. Each ends with a
// line on standard error and a status, or with the picture.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "fault_support.h"
#include "scratch_folder.h"
#include "test_support/scene_bytes.h"

namespace {

namespace fs = std::filesystem;

const std::string MOSVIEW = MOS_BIN_DIR "/mosview";

struct ViewerFaults : ::testing::Test {
    ScratchFolder scratch{"mosview_faults"};
    const fs::path& dir = scratch.path;
    std::string scene_path;
    std::string scene_bytes;
    void SetUp() override {
        std::vector<uint8_t> file = sphere_scene();
        scene_bytes.assign(file.begin(), file.end());
        scene_path = (dir / "scene.mos").string();
        std::ofstream(scene_path, std::ios::binary) << scene_bytes;
    }
};

TEST_F(ViewerFaults, OutputFolderRemovedWhileTheSceneIsReadLeavesNothing) {
    for (const char* option : {"--png", "--dump-cells"}) {
        fs::path out_dir = dir / "out";
        fs::create_directories(out_dir);
        std::string fifo = (dir / "pipe").string();
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        // mosview reads the pipe to its end before it draws and writes.
        ProgramRun run = run_with(MOSVIEW, {option, (out_dir / "picture").string(), fifo}, {}, fifo, scene_bytes,
                                  [&] { fs::remove_all(out_dir); });
        EXPECT_EQ(run.status, 29) << option;
        EXPECT_NE(run.err.find("picture: No such file or directory"), std::string::npos) << run.err;
        EXPECT_FALSE(fs::exists(out_dir));
        fs::remove(fifo);
    }
}

#ifndef __SANITIZE_ADDRESS__  // the sanitizers' runtime needs handles of its own (the leak check at the end)
TEST_F(ViewerFaults, NoHandleForTheOutput) {
    // Standard input, output and error and the scene file take the four.
    for (const char* option : {"--png", "--dump-cells"}) {
        std::string out = (dir / "picture").string();
        ProgramRun run = run_with(MOSVIEW, {option, out, scene_path}, Limits{0, 4});
        EXPECT_EQ(run.status, 29) << option;
        EXPECT_NE(run.err.find("picture: Too many open files"), std::string::npos) << run.err;
        EXPECT_FALSE(fs::exists(out));
        for (const auto& entry : fs::directory_iterator(dir))
            EXPECT_EQ(entry.path().filename().string().find("picture"), std::string::npos) << entry.path();
    }
}
#endif

#ifndef __SANITIZE_ADDRESS__  // the sanitizers reserve more address space than any limit allows
TEST_F(ViewerFaults, ThreadsThatCannotBeStartedLeaveTheRestToDraw) {
    std::string one = (dir / "one").string();
    ASSERT_EQ(run_program(MOSVIEW, {"--threads", "1", "--dump-cells", one, scene_path}).status, 0);
    // Each thread's stack takes 8 MB of address space: a few fit, 64 do not.
    std::string many = (dir / "many").string();
    ProgramRun run = run_with(MOSVIEW, {"--threads", "64", "--dump-cells", many, scene_path}, Limits{96ul << 20, 0});
    EXPECT_EQ(run.status, 0) << run.err;
    std::ifstream a(one, std::ios::binary), b(many, std::ios::binary);
    std::string cells_one((std::istreambuf_iterator<char>(a)), {}), cells_many((std::istreambuf_iterator<char>(b)), {});
    EXPECT_EQ(cells_one.size(), 16000u);
    EXPECT_EQ(cells_many, cells_one);
}
#endif

}  // namespace
