// Where a picture output lands: regular files replaced whole, links kept and
// their targets written, devices and pipes written in place.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <sys/wait.h>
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
    OutputFailure failure;
    if (write_output_file(path, [&](FILE* f, std::string*) { return std::fputs(text.c_str(), f), true; }, &failure))
        return true;
    *error = output_failure_text(path, failure);
    return false;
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
    OutputFailure failure;
    EXPECT_FALSE(write_output_file(
        path("kept").c_str(),
        [](FILE* f, std::string* why) {
            std::fputs("half", f);
            *why = "the picture could not be made";
            return false;
        },
        &failure));
    EXPECT_EQ(output_failure_text(path("kept").c_str(), failure),
              "cannot write " + path("kept") + ": the picture could not be made");
    std::string error;
    EXPECT_EQ(text_of("kept"), "old");
    expect_only({"kept"});

    EXPECT_FALSE(write_text("/dev/full", std::string(70000, 'x'), &error));
    EXPECT_EQ(error, "cannot write /dev/full: No space left on device");
    EXPECT_FALSE(write_text(path("missing/x").c_str(), "x", &error));
    EXPECT_EQ(error, "cannot write " + path("missing/x") + ": No such file or directory");
    EXPECT_FALSE(write_text(dir.c_str(), "x", &error));
    EXPECT_EQ(error, "cannot write " + dir.string() + ": Is a directory");
    expect_only({"kept"});
}

TEST_F(OutputFileTest, AnyNameTheFolderTakesCanBeWritten) {
    // The temporary name is short and of its own, not the name made longer.
    std::string longest(255, 'n');
    std::string error;
    ASSERT_TRUE(write_text(path(longest).c_str(), "long", &error)) << error;
    EXPECT_EQ(text_of(longest), "long");
    expect_only({longest});
}

TEST_F(OutputFileTest, HardLinkedFilesAreWrittenInPlace) {
    put("one", "old", 0640);
    ASSERT_EQ(link(path("one").c_str(), path("two").c_str()), 0);
    struct stat before;
    ASSERT_EQ(stat(path("one").c_str(), &before), 0);
    std::string error;
    ASSERT_TRUE(write_text(path("one").c_str(), "new for both", &error)) << error;
    EXPECT_EQ(text_of("one"), "new for both");
    EXPECT_EQ(text_of("two"), "new for both");
    struct stat after;
    ASSERT_EQ(stat(path("one").c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_nlink, 2u);
    EXPECT_EQ(mode_of(path("one")), 0640u);
    // What cannot be made leaves the file as it was: nothing was written.
    OutputFailure failure;
    EXPECT_FALSE(write_output_file(
        path("two").c_str(), [](FILE* f, std::string* why) { return std::fputs("half", f), *why = "no", false; },
        &failure));
    EXPECT_EQ(text_of("one"), "new for both");
    expect_only({"one", "two"});
}

// Runs `job` in a child process as an unprivileged user where the test runs
// as root (who may write any file), and gives its exit status.
template <typename Job>
int as_unprivileged_user(const fs::path& folder, Job job) {
    if (geteuid() == 0) chmod(folder.c_str(), 0777);
    pid_t pid = fork();
    if (pid == 0) {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(99);
        _exit(job());
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

TEST_F(OutputFileTest, FilesWeMayNotWriteAreRefusedAsCpRefusesThem) {
    put("locked", "old", 0444);
    fs::create_directories(dir / "sub");
    put("sub/open", "old", 0666);
    if (geteuid() == 0) {
        ASSERT_EQ(chown(path("sub/open").c_str(), 65534, 65534), 0);
    }
    chmod((dir / "sub").c_str(), 0555);
    int status = as_unprivileged_user(dir, [&] {
        std::string error;
        if (write_text(path("locked").c_str(), "new", &error)) return 1;
        if (error != "cannot create regular file '" + path("locked") + "': Permission denied") return 2;
        // A file we may write, in a folder we may not: no file can be put
        // beside it, and it is left as it was.
        if (write_text(path("sub/open").c_str(), "new", &error)) return 3;
        if (error != "cannot write " + path("sub/open") + ": Permission denied") return 4;
        return 0;
    });
    chmod((dir / "sub").c_str(), 0755);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(text_of("locked"), "old");
    EXPECT_EQ(mode_of(path("locked")), 0444u);
    EXPECT_EQ(text_of("sub/open"), "old");
    expect_only({"locked", "sub"});
}

TEST_F(OutputFileTest, AnotherUsersFileKeepsItsOwner) {
    if (geteuid() != 0) GTEST_SKIP() << "only root writes another user's file";
    put("theirs", "old", 0644);
    ASSERT_EQ(chown(path("theirs").c_str(), 65534, 65534), 0);
    std::string error;
    ASSERT_TRUE(write_text(path("theirs").c_str(), "new", &error)) << error;
    struct stat st;
    ASSERT_EQ(stat(path("theirs").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_gid, 65534u);
    EXPECT_EQ(text_of("theirs"), "new");
    expect_only({"theirs"});
}

TEST_F(OutputFileTest, AnEndingSignalRemovesTheTemporaryFile) {
    put("kept", "old");
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
        pid_t pid = fork();
        if (pid == 0) {
            // A program started in the background by a script inherits SIGINT
            // ignored, which the write rightly leaves ignored: the test stands
            // for a user's run, where the signal ends the program.
            signal(signal_number, SIG_DFL);
            OutputFailure failure;
            write_output_file(
                path("kept").c_str(),
                [&](FILE* f, std::string*) {
                    std::fputs(std::string(100000, 'x').c_str(), f);
                    raise(signal_number);
                    return true;
                },
                &failure);
            _exit(0);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal_number) << signal_number << ": " << status;
        EXPECT_EQ(text_of("kept"), "old");
        expect_only({"kept"});
    }
    // An ignored signal (nohup's SIGHUP) ends nothing: the output is made.
    pid_t pid = fork();
    if (pid == 0) {
        signal(SIGHUP, SIG_IGN);
        OutputFailure failure;
        bool ok = write_output_file(
            path("kept").c_str(), [&](FILE* f, std::string*) { return std::fputs("new", f), raise(SIGHUP), true; },
            &failure);
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(text_of("kept"), "new");
    expect_only({"kept"});
}

TEST_F(OutputFileTest, AnEndingSignalLeavesAFileWrittenInPlaceWhole) {
    // A file with another name is rewritten in place; the signal comes from
    // another thread while it is, as a multi-threaded program may take it.
    const std::string old_text(1 << 20, 'o'), new_text(16 << 20, 'n');
    put("one", old_text);
    ASSERT_EQ(link(path("one").c_str(), path("two").c_str()), 0);
    for (int signal_number : {SIGINT, SIGTERM}) {
        pid_t pid = fork();
        if (pid == 0) {
            signal(signal_number, SIG_DFL);
            OutputFailure failure;
            std::thread killer;
            write_output_file(
                path("one").c_str(),
                [&](FILE* f, std::string*) {
                    std::fwrite(new_text.data(), 1, new_text.size(), f);
                    // Once the bytes are made: the rewrite follows at once.
                    killer = std::thread([&] {
                        usleep(500);
                        kill(getpid(), signal_number);
                    });
                    return true;
                },
                &failure);
            killer.join();
            pause();
            _exit(0);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal_number) << status;
        std::string now = text_of("two");
        EXPECT_TRUE(now == old_text || now == new_text) << signal_number << ": " << now.size() << " bytes";
        put("one", old_text);
    }
    expect_only({"one", "two"});
}

TEST_F(OutputFileTest, AWriteBackLeavesAFileThatChangedSinceItWasRead) {
    auto read_version = [&](const std::string& name) {
        struct stat st;
        EXPECT_EQ(stat(path(name).c_str(), &st), 0);
        return version_of(st);
    };
    auto write_back = [&](const std::string& name, const FileVersion& read, const std::string& text) {
        OutputFailure failure;
        bool ok = write_output_file(path(name).c_str(), [&](FILE* f, std::string*) { return std::fputs(text.c_str(), f), true; },
                                    &failure, &read);
        return ok ? std::string() : failure.reason;
    };
    // Replaced whole, by rename and in place (another name for it).
    put("alone", "as read");
    put("linked", "as read");
    ASSERT_EQ(link(path("linked").c_str(), path("other").c_str()), 0);
    for (const char* name : {"alone", "linked"}) {
        FileVersion read = read_version(name);
        EXPECT_EQ(write_back(name, read, "fixed"), "");
        EXPECT_EQ(text_of(name), "fixed");
        // Another program's save since: kept, and the write back fails.
        read = read_version(name);
        std::ofstream(path(name), std::ios::app) << " and saved";
        EXPECT_EQ(write_back(name, read, "fixed again"), FILE_CHANGED_TEXT);
        EXPECT_EQ(text_of(name), "fixed and saved");
        // And a save while the new text is made.
        read = read_version(name);
        OutputFailure failure;
        EXPECT_FALSE(write_output_file(
            path(name).c_str(),
            [&](FILE* f, std::string*) {
                std::ofstream(path(name), std::ios::app) << "!";
                return std::fputs("fixed while saved", f), true;
            },
            &failure, &read));
        EXPECT_EQ(failure.reason, FILE_CHANGED_TEXT);
        EXPECT_EQ(text_of(name), "fixed and saved!");
        put(name, "fixed and saved");
    }
    EXPECT_EQ(text_of("other"), "fixed and saved");
    // Saved as editors save, a new file put under the name, of the same size.
    FileVersion read = read_version("alone");
    put("new", "fixed and SAVED");
    ASSERT_EQ(rename(path("new").c_str(), path("alone").c_str()), 0);
    EXPECT_EQ(write_back("alone", read, "x"), FILE_CHANGED_TEXT);
    EXPECT_EQ(text_of("alone"), "fixed and SAVED");
    // Through a descriptor open for appending, or for reading and writing
    // at its start: the file is replaced whole, from its start.
    for (int flags : {O_WRONLY | O_APPEND, O_RDWR}) {
        put("opened", "a longer text than the fixed one");
        int fd = open(path("opened").c_str(), flags);
        ASSERT_GE(fd, 0);
        std::string descriptor = "/proc/self/fd/" + std::to_string(fd);
        struct stat st;
        ASSERT_EQ(fstat(fd, &st), 0);
        FileVersion opened = version_of(st);
        OutputFailure failure;
        EXPECT_TRUE(write_output_file(
            descriptor.c_str(), [&](FILE* f, std::string*) { return std::fputs("shorter", f), true; }, &failure, &opened))
            << failure.reason;
        EXPECT_EQ(text_of("opened"), "shorter") << flags;
        // Saved by another program meanwhile: kept.
        ASSERT_EQ(fstat(fd, &st), 0);
        opened = version_of(st);
        EXPECT_FALSE(write_output_file(
            descriptor.c_str(),
            [&](FILE* f, std::string*) {
                std::ofstream(path("opened"), std::ios::app) << "!";
                return std::fputs("fixed", f), true;
            },
            &failure, &opened));
        EXPECT_EQ(failure.reason, FILE_CHANGED_TEXT);
        EXPECT_EQ(text_of("opened"), "shorter!") << flags;
        close(fd);
    }
    expect_only({"alone", "linked", "other", "opened"});
}

} // namespace
