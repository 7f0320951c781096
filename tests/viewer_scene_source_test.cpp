// What --watch draws from: a compiled file as it is, a scene description
// compiled in memory into mossel's very bytes, or the words of why not.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/escaped_text.h"
#include "run_program.h"
#include "viewer/scene_source.h"
#include "test_support/scene_bytes.h"
#include "scratch_folder.h"

namespace {

namespace fs = std::filesystem;

struct SceneSourceTest : ::testing::Test {
    ScratchFolder scratch{"mos_source"};
    const fs::path& dir = scratch.path;
    std::string write(const std::string& name, const std::string& bytes) {
        std::string path = (dir / name).string();
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
};

TEST_F(SceneSourceTest, DescriptionCompilesToMosselsBytes) {
    int examples = 0;
    for (const auto& entry : fs::directory_iterator(MOS_SOURCE_DIR "/examples")) {
        if (entry.path().extension() != ".scene") continue;
        ++examples;
        std::string compiled = (dir / "out.mos").string();
        ASSERT_EQ(run_program(MOS_BIN_DIR "/mossel", {entry.path().string(), compiled}).status, 0);
        SceneSource source = load_scene_source(entry.path().c_str());
        EXPECT_TRUE(source.described) << entry.path();
        EXPECT_EQ(source.message, "") << entry.path();
        std::string bytes(source.compiled.begin(), source.compiled.end());
        EXPECT_EQ(bytes, read_file(compiled)) << entry.path();
    }
    EXPECT_GE(examples, 4);
}

TEST_F(SceneSourceTest, CompiledFileIsTakenAsItIs) {
    std::vector<uint8_t> file = sphere_scene();
    std::string path = write("w.mos", std::string(file.begin(), file.end()));
    SceneSource source = load_scene_source(path.c_str());
    EXPECT_FALSE(source.described);
    EXPECT_EQ(source.compiled, file);
    EXPECT_EQ(source.message, "");
    // Beyond what the viewer reads nothing is kept; an empty file is a
    // compiled one, as the viewer has always taken it.
    std::string long_file = std::string(FILE_BUFFER_SIZE + 10, '\0');
    EXPECT_EQ(load_scene_source(write("long.mos", long_file).c_str()).compiled.size(), FILE_BUFFER_SIZE);
    SceneSource empty = load_scene_source(write("empty", "").c_str());
    EXPECT_FALSE(empty.described);
    EXPECT_TRUE(empty.compiled.empty());
}

TEST_F(SceneSourceTest, WhatCannotBeDrawnIsSaidInOneLine) {
    std::string deep;
    for (int i = 0; i < 10001; ++i) deep += "\"Union\" {";
    struct Case {
        std::string text;
        std::string message;  // after "PATH: "
    } cases[] = {
        // The end of the input reads as the byte 0xFF, as mossel prints it.
        {"\"Material\" 2 { \"Sphere\" 1 (0, 0, 0)", "Expected }, got \\xFF; ABNORMAL TERMINATION"},
        {"\"Sphere\" 1 (0, 0; 0)", "ABNORMAL TERMINATION"},
        {" \"Material\" 2 \x1b[2J", "Expected {, got \\e; ABNORMAL TERMINATION"},
        {deep, "Stack Overflow!"},
    };
    for (const Case& c : cases) {
        std::string path = write("broken.scene", c.text);
        // The compiler's words go to the line, none to standard output,
        // where a terminal display may be drawing.
        ::testing::internal::CaptureStdout();
        SceneSource source = load_scene_source(path.c_str());
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
        EXPECT_TRUE(source.described);
        EXPECT_TRUE(source.compiled.empty());
        EXPECT_EQ(escaped_text(source.message), path + ": " + c.message);
    }
    SceneSource missing = load_scene_source((dir / "missing").c_str());
    EXPECT_EQ(missing.open_code, 2);
    EXPECT_NE(missing.message.find("file not found"), std::string::npos) << missing.message;
}

// What the watch reads is bounded, whatever the file is, and a name that
// would stop it (a FIFO waits for a writer) is not opened.
TEST_F(SceneSourceTest, WhatWouldStopOrSwampTheWatchIsSaid) {
    std::string fifo = (dir / "pipe").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    SceneSource pipe = load_scene_source(fifo.c_str());
    EXPECT_EQ(pipe.open_code, 0);
    EXPECT_EQ(pipe.message, fifo + ": is a FIFO");

    // A description that has grown past 64 MiB: a blank, then zero bytes
    // the file system need not store.
    std::string grown = write("grown.scene", " ");
    ASSERT_EQ(truncate(grown.c_str(), (64l << 20) + 1), 0);
    SceneSource big = load_scene_source(grown.c_str());
    EXPECT_TRUE(big.compiled.empty());
    EXPECT_EQ(big.message, grown + ": the scene description goes on past 64 MiB, the most --watch reads");
}

} // namespace
