// mosview's output files named on its command line: what it refuses before
// it draws, so that no output replaces the scene, another output or a
// terminal's screen.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

#include "run_program.h"
#include "scratch_folder.h"
#include "test_support/scene_bytes.h"

namespace {

namespace fs = std::filesystem;

// MOS_BIN_DIR is a string literal from the build, joined to the name at compile time.
const std::string MOSVIEW = MOS_BIN_DIR "/mosview";

// A scratch folder with one valid scene in it. The members are initialised in the order they are
// declared, and that order matters: scene's initialiser calls write(), which uses dir, which
// refers into scratch.
struct OutputsTest : ::testing::Test {
    ScratchFolder scratch{"mosview_outputs"};
    const fs::path& dir = scratch.path;
    std::string scene = write("s.mos", sphere_scene());

    std::string write(const std::string& name, const std::vector<uint8_t>& bytes) {
        std::string path = (dir / name).string();
        // The stream is a temporary, so it is flushed and closed at the end of this statement, and
        // the file is complete before its path is handed out.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path;
    }
    // Without a newline, find gives npos and substr then returns the whole text.
    std::string first_line(const std::string& text) { return text.substr(0, text.find('\n')); }
};

TEST_F(OutputsTest, TheSceneFileItselfIsRefusedByAnyName) {
    const std::string original = read_file(scene);
    // Two further names for the scene: the hard link is the same file under another path, the
    // symlink's relative target is resolved from its own folder. Comparing path strings would miss
    // both.
    ASSERT_EQ(link(scene.c_str(), (dir / "hard").c_str()), 0);
    fs::create_symlink("s.mos", dir / "soft");
    for (const char* option : {"--png", "--dump-cells"}) {
        for (const std::string& name : {scene, (dir / "hard").string(), (dir / "soft").string()}) {
            ProgramRun run = run_program(MOSVIEW, {option, name, scene});
            EXPECT_EQ(run.status, 29) << option << " " << name;
            EXPECT_EQ(run.err, "mosview: " + std::string(option) + " " + name + " would overwrite the scene file\n");
            EXPECT_EQ(read_file(scene), original);
        }
        // The scene open on a descriptor, and named through it; and standard
        // output sent to the scene file.
        for (const std::string& command :
             {shell_program(MOSVIEW) + " " + option + " /proc/self/fd/3 " + scene + " 3<" + scene,
              shell_program(MOSVIEW) + " " + option + " - " + scene + " >> " + scene}) {
            // The redirections need a shell. The scene is opened with >> because > would empty it
            // before mosview starts, and the comparison below would then fail whatever mosview
            // did.
            ProgramRun run = run_program("/bin/sh", {"-c", command});
            EXPECT_EQ(run.status, 29) << command;
            EXPECT_NE(run.err.find("would overwrite the scene file"), std::string::npos) << run.err;
            EXPECT_EQ(read_file(scene), original);
        }
    }
}

TEST_F(OutputsTest, RepeatedOrConflictingOutputsAreUsageErrorsNamingBoth) {
    std::string a = (dir / "a.png").string(), b = (dir / "b.png").string();
    std::string old = write("old", {1, 2, 3});
    ASSERT_EQ(link(old.c_str(), (dir / "old-too").c_str()), 0);
    std::string old_too = (dir / "old-too").string();
    // The third case names one path that does not exist yet, so there is no file whose identity
    // could be compared. The last names two paths that are hard links to one existing file, so
    // there the paths alone do not tell.
    struct Case {
        std::vector<std::string> args;
        std::string words;  // after "mosview: "
    } cases[] = {
        {{"--png", a, "--png", b}, "--png " + a + " and --png " + b + ": give each output once"},
        {{"--dump-cells", a, "--dump-cells", a}, "--dump-cells " + a + " and --dump-cells " + a + ": give each output once"},
        {{"--png", a, "--dump-cells", a}, "--dump-cells " + a + " and --png " + a + " name one file"},
        {{"--png", "-", "--dump-cells", "-"}, "--dump-cells - and --png - name one file"},
        {{"--png", old, "--dump-cells", old_too}, "--dump-cells " + old_too + " and --png " + old + " name one file"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        args.push_back(scene);
        ProgramRun run = run_program(MOSVIEW, args);
        EXPECT_EQ(run.status, 1) << c.words;
        EXPECT_EQ(first_line(run.err), "mosview: " + c.words);
        EXPECT_NE(run.err.find("Usage: mosview"), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
    }
    // A refusal must come before any output is opened: the new names were not created and the old
    // file keeps its bytes.
    EXPECT_FALSE(fs::exists(a));
    EXPECT_FALSE(fs::exists(b));
    EXPECT_EQ(read_file(old), std::string("\x01\x02\x03"));
    // A device takes two outputs and loses nothing.
    EXPECT_EQ(run_program(MOSVIEW, {"--png", "/dev/null", "--dump-cells", "/dev/null", scene}).status, 0);
}

// mosview with its standard output on a new pseudo-terminal; gives its run,
// with what reached the terminal as `out`.
ProgramRun run_on_terminal(const std::vector<std::string>& args) {
    ProgramRun run;
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    // The slave side can be opened only after grantpt and unlockpt have succeeded on the master.
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return run;
    std::string slave_name = ptsname(master);
    // Opened before the fork, so the child inherits it. The parent keeps its own descriptor until
    // the terminal's text has been read.
    int slave = open(slave_name.c_str(), O_RDWR | O_NOCTTY);
    OutputCapture capture;
    pid_t pid = fork();
    if (pid == 0) {
        capture_in_child(capture);
        // Comes after capture_in_child so that the terminal has the last word on standard output,
        // whatever the capture set up.
        dup2(slave, STDOUT_FILENO);
        close(slave);
        close(master);
        exec_program(MOSVIEW, args);
    }
    // Assigns the whole run, so it must come before the loop below appends the terminal's text to
    // run.out.
    run = capture_finish(capture, pid);
    // The parent still holds the slave open, so a blocking read would wait for ever once the text
    // is used up; without blocking, read returns -1 and the loop ends.
    fcntl(master, F_SETFL, O_NONBLOCK);
    char buffer[4096];
    for (ssize_t n; (n = read(master, buffer, sizeof buffer)) > 0;) run.out.append(buffer, static_cast<size_t>(n));
    close(slave);
    close(master);
    return run;
}

TEST_F(OutputsTest, PicturesAreNotWrittenToATerminal) {
    for (const char* option : {"--png", "--dump-cells"}) {
        // Both names lead to the same terminal, the second through an ordinary-looking path, so
        // testing for "-" alone would not be enough.
        for (const char* name : {"-", "/dev/stdout"}) {
            ProgramRun run = run_on_terminal({option, name, scene});
            EXPECT_EQ(run.status, 1) << option << " " << name;
            // One line, as gzip refuses.
            EXPECT_EQ(run.err, "mosview: " + std::string(option) + " " + name +
                                   ": not written to a terminal; send it to a file or a pipe instead\n");
            // run.out includes what was read from the terminal, so this shows that no picture
            // bytes reached the screen.
            EXPECT_EQ(run.out, "") << option << " " << name;
        }
    }
}

}  // namespace
