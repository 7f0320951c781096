// Whether an output is the file a program reads, by every name that can
// reach it, and not for a device or another file.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "platform/same_file.h"
#include "scratch_folder.h"

namespace {

TEST(SameFileTest, EveryNameOfTheInputIsTheInput) {
    ScratchFolder scratch{"same_file"};
    const std::string input = scratch / "in";
    std::ofstream(input) << "x";
    std::ofstream(scratch / "other") << "x";
    ASSERT_EQ(link(input.c_str(), (scratch / "hard").c_str()), 0);
    std::filesystem::create_symlink("in", scratch / "soft");
    int fd = open(input.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    const std::string through_fd = "/proc/self/fd/" + std::to_string(fd);

    for (DashName dash : {DashName::STANDARD_OUTPUT, DashName::FILE_NAME}) {
        for (const std::string& name : {input, scratch / "hard", scratch / "soft", through_fd})
            EXPECT_TRUE(output_is_input(name.c_str(), input.c_str(), dash)) << name;
        // The input named through a link is the input all the same.
        EXPECT_TRUE(output_is_input(input.c_str(), (scratch / "soft").c_str(), dash));
        for (const std::string& name : {scratch / "other", scratch / "missing"})
            EXPECT_FALSE(output_is_input(name.c_str(), input.c_str(), dash)) << name;
        // A device named twice loses nothing; an input not there is no file.
        EXPECT_FALSE(output_is_input("/dev/null", "/dev/null", dash));
        EXPECT_FALSE(output_is_input(input.c_str(), (scratch / "missing").c_str(), dash));
    }
    close(fd);
}

TEST(SameFileTest, DashIsStandardOutputOnlyWhereTheProgramTakesItSo) {
    ScratchFolder scratch{"same_file"};
    const std::string input = scratch / "in", dash_file = scratch / "-";
    std::ofstream(input) << "x";
    ASSERT_EQ(link(input.c_str(), dash_file.c_str()), 0);
    // Standard output sent to the input, as `>> in` sends it.
    int saved = dup(STDOUT_FILENO);
    int fd = open(input.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(dup2(fd, STDOUT_FILENO), STDOUT_FILENO);
    close(fd);
    std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(scratch.path);
    bool standard_output = output_is_input("-", input.c_str(), DashName::STANDARD_OUTPUT);
    bool file_named_dash = output_is_input("-", input.c_str(), DashName::FILE_NAME);
    std::filesystem::remove(dash_file);
    bool no_file_named_dash = output_is_input("-", input.c_str(), DashName::FILE_NAME);
    bool standard_output_still = output_is_input("-", input.c_str(), DashName::STANDARD_OUTPUT);
    std::filesystem::current_path(before);
    dup2(saved, STDOUT_FILENO);
    close(saved);
    EXPECT_TRUE(standard_output);
    EXPECT_TRUE(file_named_dash);
    EXPECT_FALSE(no_file_named_dash);
    EXPECT_TRUE(standard_output_still);
}

}  // namespace
