/*
 * Checks that opening and reading files gives the DOS results on top of POSIX calls: error codes
 * for names that cannot be opened, the code for running out of handles, and reads that fill the
 * count asked for. Cases that need a process limit or a second writer run in a forked child.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/resource.h>
#include <sys/wait.h>

#include "platform/dos_file.h"

namespace {

namespace fs = std::filesystem;

// What is missing decides the code: a last name absent from an existing folder is a file not
// found, while a missing folder, or a file used as one, is a path not found.
TEST(DosFile, OpenErrorCodes) {
    fs::path dir = fs::temp_directory_path() / ("dos_file_" + std::to_string(getpid()));
    fs::create_directories(dir / "folder");
    std::ofstream(dir / "file") << "abc";
    struct Case {
        fs::path name;
        int code;
    } cases[] = {
        {dir / "file", 0},
        {dir / "absent", DOS_FILE_NOT_FOUND},
        {"", DOS_FILE_NOT_FOUND},
        {dir / "absent" / "file", DOS_PATH_NOT_FOUND},
        {dir / "file" / "inner", DOS_PATH_NOT_FOUND},
        {dir / "folder", DOS_ACCESS_DENIED},
    };
    for (const Case& c : cases) {
        DosFile file;
        EXPECT_EQ(dos_open_read(c.name.c_str(), &file), c.code) << c.name;
        if (c.code == 0) dos_close(file);
    }
    fs::remove_all(dir);
}

TEST(DosFile, NoHandleLeft) {
    pid_t pid = fork();
    if (pid == 0) {
        // Descriptors 0 to 2 use up a limit of 3, so the open finds none free. The limit is set in
        // a child because it would break the later tests here.
        rlimit limit{3, 3};
        setrlimit(RLIMIT_NOFILE, &limit);
        DosFile file;
        _exit(dos_open_read("/dev/null", &file));
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_EQ(WEXITSTATUS(status), DOS_NO_HANDLES);
}

TEST(DosFile, ReadsUpToTheCountThroughAPipe) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        char chunk[1000] = {1};
        for (int i = 0; i < 5; ++i) {
            (void)!write(fds[1], chunk, sizeof chunk);
            usleep(1000);
        }
        _exit(0);
    }
    close(fds[1]);
    uint8_t buffer[4096];
    // The fifth chunk is read in part, 96 of its 1000 bytes. A single read could return after the
    // first chunk, so dos_read has to go on until the count is met.
    EXPECT_EQ(dos_read(DosFile{fds[0]}, buffer, sizeof buffer), 4096u);
    close(fds[0]);
    waitpid(pid, nullptr, 0);
}

} // namespace
