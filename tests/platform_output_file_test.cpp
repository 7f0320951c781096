// Where a picture output lands: regular files replaced whole, links kept and
// their targets written, devices and pipes written in place.
#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "platform/display/atomic_file.h"
#include "scratch_folder.h"

namespace {

namespace fs = std::filesystem;

struct OutputFileTest : ::testing::Test {
    ScratchFolder scratch{"output-file"};
    const fs::path& dir = scratch.path;

    std::string path(const std::string& name) const { return (dir / name).string(); }
    void put(const std::string& name, const std::string& text, mode_t mode = 0644) {
        std::ofstream(path(name), std::ios::binary) << text;
        chmod(path(name).c_str(), mode);
    }
    std::string text_of(const std::string& name) const { return read_file(path(name)); }
    // Only the names given are in the folder: no temporary file is left.
    void expect_only(std::vector<std::string> names) const {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(dir)) found.push_back(entry.path().filename().string());
        std::sort(found.begin(), found.end());
        std::sort(names.begin(), names.end());
        EXPECT_EQ(found, names);
    }
};

// A failed write is left in the stream's error, for the commit to report.
bool write_text(const char* path, const std::string& text, std::string* error) {
    return write_output_file(path, [&](FILE* f, std::string*) { return std::fputs(text.c_str(), f), true; }, error);
}

mode_t mode_of(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

bool is_link(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

TEST_F(OutputFileTest, RegularFilesAreReplacedWholeWithTheirMode) {
    std::string error;
    mode_t mask = umask(022);
    ASSERT_TRUE(write_text(path("new").c_str(), "fresh", &error)) << error;
    EXPECT_EQ(text_of("new"), "fresh");
    EXPECT_EQ(mode_of(path("new")), 0644u);
    put("old", "old text that is longer", 0600);
    ASSERT_TRUE(write_text(path("old").c_str(), "new", &error)) << error;
    EXPECT_EQ(text_of("old"), "new");
    EXPECT_EQ(mode_of(path("old")), 0600u);
    umask(mask);
    expect_only({"new", "old"});
}

TEST_F(OutputFileTest, LinksAreFollowedAndKept) {
    fs::create_directories(dir / "sub");
    put("sub/target", "old", 0640);
    struct Case {
        std::string link, to, target;
    } cases[] = {
        {"absolute", path("sub/target"), "sub/target"},
        {"relative", "sub/target", "sub/target"},
        {"sub/inner", "target", "sub/target"},
        {"chain", "relative", "sub/target"},
        {"dangling", "sub/made", "sub/made"},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(symlink(c.to.c_str(), path(c.link).c_str()), 0) << c.link;
        std::string error;
        ASSERT_TRUE(write_text(path(c.link).c_str(), "via " + c.link, &error)) << c.link << ": " << error;
        EXPECT_TRUE(is_link(path(c.link))) << c.link;
        EXPECT_EQ(text_of(c.target), "via " + c.link);
    }
    EXPECT_EQ(mode_of(path("sub/target")), 0640u);
    for (const auto& entry : fs::directory_iterator(dir / "sub"))
        EXPECT_EQ(entry.path().filename().string().find('.'), std::string::npos) << entry.path();
}

TEST_F(OutputFileTest, ALinkLoopIsRefusedAndLeavesNothing) {
    symlink("b", path("a").c_str());
    symlink("a", path("b").c_str());
    std::string error;
    EXPECT_FALSE(write_text(path("a").c_str(), "x", &error));
    EXPECT_NE(error.find("Too many levels of symbolic links"), std::string::npos) << error;
    expect_only({"a", "b"});
}

TEST_F(OutputFileTest, PipesAndDescriptorsAreWrittenInPlace) {
    std::string fifo = path("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::string got;
    std::thread reader([&] {
        std::ifstream in(fifo, std::ios::binary);
        got.assign(std::istreambuf_iterator<char>(in), {});
    });
    std::string error;
    EXPECT_TRUE(write_text(fifo.c_str(), "through the pipe", &error)) << error;
    reader.join();
    EXPECT_EQ(got, "through the pipe");
    struct stat st;
    ASSERT_EQ(lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));

    // A link to an open descriptor of a regular file (what /dev/stdout is
    // when output goes to a file) writes through that descriptor: not a new
    // file beside the link, and after what is there when it appends.
    put("opened", "kept ");
    int fd = open(path("opened").c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(fd, 0);
    std::string descriptor = "/proc/self/fd/" + std::to_string(fd);
    symlink(descriptor.c_str(), path("stdout").c_str());
    EXPECT_TRUE(write_text(path("stdout").c_str(), "by descriptor", &error)) << error;
    close(fd);
    EXPECT_TRUE(is_link(path("stdout")));
    EXPECT_EQ(text_of("opened"), "kept by descriptor");
    expect_only({"fifo", "opened", "stdout"});
}

TEST_F(OutputFileTest, FailuresLeaveTheOldFileAndSayWhy) {
    put("kept", "old");
    std::string error;
    EXPECT_FALSE(write_output_file(
        path("kept").c_str(),
        [](FILE* f, std::string* why) {
            std::fputs("half", f);
            *why = "the picture could not be made";
            return false;
        },
        &error));
    EXPECT_EQ(error, path("kept") + ": the picture could not be made");
    EXPECT_EQ(text_of("kept"), "old");
    expect_only({"kept"});

    EXPECT_FALSE(write_text("/dev/full", std::string(70000, 'x'), &error));
    EXPECT_EQ(error, "/dev/full: No space left on device");
    EXPECT_FALSE(write_text(path("missing/x").c_str(), "x", &error));
    EXPECT_EQ(error, path("missing/x") + ": No such file or directory");
    EXPECT_FALSE(write_text(dir.c_str(), "x", &error));
    EXPECT_EQ(error, dir.string() + ": Is a directory");
    expect_only({"kept"});
}

} // namespace
