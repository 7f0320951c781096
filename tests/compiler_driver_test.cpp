// The mossel program as a user meets it: arguments, files, messages, statuses.
#include <gtest/gtest.h>

#include "compiler_test_support.h"
#include "fault_support.h"
#include "scratch_folder.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const std::string MOSSEL = MOS_BIN_DIR "/mossel";

void write_file(const fs::path& path, const std::string& bytes) {
    std::ofstream f(path, std::ios::binary);
    f << bytes;
}

struct Outcome {
    int status = -1;
    std::string out, err;
};

enum class Console { none, terminal };

class Mossel : public testing::Test {
protected:
    ScratchFolder scratch{"mossel-test"};
    const fs::path& dir = scratch.path;
    rlim_t address_space_limit = 0;  // bytes for the child, 0: no limit

    fs::path file(const std::string& name) const { return dir / name; }

    // Runs mossel with `args`, standard input fed from `input` through a pipe,
    // standard output and standard error caught in files. Without a console
    // the child has no controlling terminal; with one, it gets a fresh
    // pseudo-terminal whose output lands in `terminal`.
    Outcome run(const std::vector<std::string>& args, const std::string& input = "",
            Console console = Console::none, std::string* terminal = nullptr) {
        fs::path out_path = file(".stdout"), err_path = file(".stderr");
        int in_pipe[2];
        if (pipe(in_pipe) != 0) return {};
        int master = -1, held_slave = -1;
        std::string slave_name;
        if (console == Console::terminal) {
            master = posix_openpt(O_RDWR | O_NOCTTY);
            if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return {};
            slave_name = ptsname(master);
            // Held open here so that what the child writes stays readable after it ends.
            held_slave = open(slave_name.c_str(), O_RDWR | O_NOCTTY);
            termios t;
            tcgetattr(held_slave, &t);
            t.c_oflag &= ~static_cast<tcflag_t>(OPOST);  // the bytes arrive as written
            tcsetattr(held_slave, TCSANOW, &t);
        }
        pid_t pid = fork();
        if (pid == 0) {
            setsid();
            if (address_space_limit != 0) {
                rlimit limit{address_space_limit, address_space_limit};
                setrlimit(RLIMIT_AS, &limit);
            }
            if (console == Console::terminal) {
                // Becomes the controlling terminal; stays open until the child ends.
                if (open(slave_name.c_str(), O_RDWR) < 0) _exit(126);
                close(held_slave);
                close(master);
            }
            dup2(in_pipe[0], STDIN_FILENO);
            close(in_pipe[0]);
            close(in_pipe[1]);
            int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(out, STDOUT_FILENO);
            dup2(err, STDERR_FILENO);
            exec_program(MOSSEL, args);
        }
        close(in_pipe[0]);
        // A child that does not read its input may close the pipe early.
        signal(SIGPIPE, SIG_IGN);
        for (size_t done = 0; done < input.size();) {
            ssize_t n = write(in_pipe[1], input.data() + done, input.size() - done);
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
        close(in_pipe[1]);
        int wstatus = 0;
        waitpid(pid, &wstatus, 0);
        if (master >= 0) {
            fcntl(master, F_SETFL, O_NONBLOCK);
            char buf[256];
            ssize_t n;
            while ((n = read(master, buf, sizeof buf)) > 0) terminal->append(buf, static_cast<size_t>(n));
            close(held_slave);
            close(master);
        }
        Outcome r;
        r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 1000 + WTERMSIG(wstatus);
        r.out = read_file(out_path);
        r.err = read_file(err_path);
        return r;
    }
};

const std::string SCENE =
    "\"Camera Position\" (0, 0, 3) \"Background\" 1 \"Material\" 2 { \"Sphere\" 1 (0, 0, 0) }";

}  // namespace

TEST_F(Mossel, CompilesSilently) {
    write_file(file("in.mos"), SCENE);
    Outcome r = run({file("in.mos"), file("out.bin")});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(read_file(file("out.bin")).size(), 54u);
}

TEST_F(Mossel, WrongArgumentCountGivesUsage) {
    write_file(file("in.mos"), SCENE);
    write_file(file("keep.bin"), "keep");
    std::vector<std::vector<std::string>> cases = {
        {},
        {file("out.bin")},
        {file("in.mos"), file("keep.bin"), file("extra.bin")},
    };
    for (const auto& args : cases) {
        Outcome r = run(args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "Usage: MOSSEL <input FN> <output FN>\n");
        EXPECT_EQ(r.err, "");
    }
    EXPECT_FALSE(fs::exists(file("out.bin")));
    EXPECT_FALSE(fs::exists(file("extra.bin")));
    EXPECT_EQ(read_file(file("keep.bin")), "keep");
}

TEST_F(Mossel, FilesThatCannotBeOpenedOrWritten) {
    write_file(file("in.mos"), SCENE);
    write_file(file("keep.bin"), "keep");
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string out;
    } cases[] = {
        {{file("missing.mos"), file("out.bin")}, 2, "Error: No such file or directory"},
        {{file("missing.mos"), file("keep.bin")}, 2, "Error: No such file or directory"},
        {{file("in.mos"), file("no-such-dir/out.bin")}, 3, "Error: No such file or directory"},
        {{dir.string(), file("out2.bin")}, 2, "Error: Is a directory"},
        // A description that opens but cannot be read leaves the compiled
        // file as it was.
        {{dir.string(), file("keep.bin")}, 2, "Error: Is a directory"},
        {{file("in.mos"), "/dev/full"}, 4, "Error: No space left on device"},
    };
    for (const Case& c : cases) {
        Outcome r = run(c.args);
        EXPECT_EQ(r.status, c.status) << c.args[0] << " " << c.args[1];
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, "");
    }
    EXPECT_FALSE(fs::exists(file("out.bin")));
    EXPECT_FALSE(fs::exists(file("out2.bin")));
    EXPECT_EQ(read_file(file("keep.bin")), "keep");
}

TEST_F(Mossel, StandardOutputIsWrittenAsTheShellOpenedIt) {
    write_file(file("in.mos"), SCENE);
    ASSERT_EQ(run({file("in.mos"), file("alone.bin")}).status, 0);
    std::string compiled = read_file(file("alone.bin"));
    // Named as the process's own standard output, which the shell opened
    // for appending: what the file held stays, the compiled file follows.
    write_file(file("log"), "kept");
    for (const char* name : {"/dev/stdout", "/proc/self/fd/1", "/dev/fd/1"}) {
        std::string command = shell_program(MOSSEL) + " " + file("in.mos").string() + " " + name + " >> " +
                              file("log").string();
        ProgramRun r = run_program("/bin/sh", {"-c", command});
        EXPECT_EQ(r.status, 0) << name << ": " << r.out;
    }
    EXPECT_EQ(read_file(file("log")), "kept" + compiled + compiled + compiled);
}

TEST_F(Mossel, ReadsAPipeLikeAFile) {
    write_file(file("in.mos"), SCENE);
    ASSERT_EQ(run({file("in.mos"), file("from-file.bin")}).status, 0);
    // A named pipe, written only once mossel has it open: /dev/stdin on a
    // pipe whose writer has already gone would block the open for ever.
    std::string fifo = file("in.fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ProgramRun r = run_with(MOSSEL, {fifo, file("from-pipe.bin")}, Limits{}, fifo, SCENE);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(read_file(file("from-pipe.bin")), read_file(file("from-file.bin")));
}

TEST_F(Mossel, AbnormalEndKeepsWhatWasWritten) {
    write_file(file("in.mos"), "\"Union\" { \"Sphere\" 1 0");
    Outcome r = run({file("in.mos"), file("out.bin")});
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out, "Expected }, got \xff\n");
    EXPECT_EQ(r.err, "ABNORMAL TERMINATION\r\n");  // no terminal: standard error
    // The header and the sphere, no OP_UNION (the second child was missing) and no OP_END.
    std::string written = read_file(file("out.bin"));
    EXPECT_EQ(written.size(), 26u + 20u + 2u);
    EXPECT_EQ(written.substr(46), std::string("\x0a\x00", 2));
}

TEST_F(Mossel, AbnormalEndLineGoesToTheTerminal) {
    write_file(file("in.mos"), "\"Modulus\" x");
    std::string terminal;
    Outcome r = run({file("in.mos"), file("out.bin")}, "", Console::terminal, &terminal);
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out, "Expected {, got x\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(terminal, "ABNORMAL TERMINATION\r\n");
}

TEST_F(Mossel, NestingDepth) {
    struct Case {
        int levels;
        int status;
        std::string err;
    } cases[] = {
        {3000, 0, ""},
        {9999, 0, ""},  // the deepest object sits at level 10000, the limit
        {10000, 1, "Stack Overflow!\r\n"},
        {50000, 1, "Stack Overflow!\r\n"},
    };
    for (const Case& c : cases) {
        write_file(file("in.mos"), nested_unions(c.levels));
        Outcome r = run({file("in.mos"), file("out.bin")});
        EXPECT_EQ(r.status, c.status) << c.levels;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, c.err);
        if (c.status == 0) {
            EXPECT_EQ(read_file(file("out.bin")).size(), 26u + static_cast<unsigned>(c.levels) * 22u + 28u + 2u);
        }
    }
}

TEST_F(Mossel, OneFileAsInputAndOutputIsRefused) {
    write_file(file("a.scene"), SCENE);
    ASSERT_EQ(link(file("a.scene").c_str(), file("hard").c_str()), 0);
    fs::create_symlink("a.scene", file("soft"));
    fs::path before = fs::current_path();
    fs::current_path(dir);
    for (const std::string& output : {file("a.scene").string(), std::string("./a.scene"), file("hard").string(),
                                      file("soft").string()}) {
        Outcome r = run({file("a.scene"), output});
        EXPECT_EQ(r.status, 3) << output;
        EXPECT_EQ(r.out, "Error: the compiled scene file would overwrite the scene description");
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(read_file(file("a.scene")), SCENE);
    }
    fs::current_path(before);
    // A device named twice loses nothing: compiled as ever.
    EXPECT_EQ(run({"/dev/null", "/dev/null"}).status, 0);
}

TEST_F(Mossel, EndlessInputStopsAtTheLimit) {
    const std::string message = "Error: the scene description goes on past 64 MiB, the most read from a pipe or a device";
    write_file(file("keep.bin"), "keep");
    for (const char* device : {"/dev/zero", "/dev/urandom"}) {
        Outcome r = run({device, file("keep.bin")});
        EXPECT_EQ(r.status, 6) << device;
        EXPECT_EQ(r.out, message);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(read_file(file("keep.bin")), "keep");
    }
    // Through a pipe: the limit itself is read, one byte past it is not.
    std::string blanks(64ul << 20, ' ');
    EXPECT_EQ(run({"/dev/stdin", file("out.bin")}, blanks + SCENE).status, 6);
    blanks.replace(blanks.size() - SCENE.size(), SCENE.size(), SCENE);
    EXPECT_EQ(run({"/dev/stdin", file("out.bin")}, blanks).status, 0);
    EXPECT_EQ(read_file(file("out.bin")).size(), 54u);
    // A regular file is read whole, whatever its size.
    write_file(file("big.scene"), blanks + blanks);
    EXPECT_EQ(run({file("big.scene"), file("big.bin")}).status, 0);
    EXPECT_EQ(read_file(file("big.bin")), read_file(file("out.bin")));
}

#ifndef __SANITIZE_ADDRESS__  // the sanitizers reserve more address space than any limit allows
TEST_F(Mossel, RunningOutOfMemoryIsReported) {
    // Too little to hold the most that is read from a device.
    address_space_limit = 80ul << 20;
    // An input without end fills any memory; the compiled file is left as
    // it was.
    write_file(file("keep.bin"), "keep");
    Outcome r = run({"/dev/zero", file("keep.bin")});
    EXPECT_EQ(r.status, 5);
    EXPECT_EQ(r.out, "Error: Cannot allocate memory");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(read_file(file("keep.bin")), "keep");
}
#endif
