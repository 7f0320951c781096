// Runs a built program with arguments and collects its exit status and
// output, for the tests that check a whole program from the outside.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

struct ProgramRun {
    int status = -1;  // the exit status, or 128 + signal
    std::string out;
    std::string err;
};

inline std::string read_all(int fd) {
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
    return text;
}

// Standard output and standard error go to temporary files so that a
// large output cannot block the child.
struct OutputCapture {
    char out_name[32] = "/tmp/mos_out_XXXXXX";
    char err_name[32] = "/tmp/mos_err_XXXXXX";
    int out_fd = mkstemp(out_name);
    int err_fd = mkstemp(err_name);
};

// In the child: standard output and error into the capture's files, in a
// session of its own with no controlling terminal, as under CI: mossel
// writes its console line to the terminal when it has one, and that line
// must reach the error file when the tests are run from a terminal too.
inline void capture_in_child(const OutputCapture& capture) {
    setsid();
    dup2(capture.out_fd, 1);
    dup2(capture.err_fd, 2);
    close(capture.out_fd);
    close(capture.err_fd);
}

// In the parent: waits for the child and collects what it wrote.
inline ProgramRun capture_finish(OutputCapture& capture, pid_t pid) {
    ProgramRun run;
    int wstatus = 0;
    waitpid(pid, &wstatus, 0);
    run.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    lseek(capture.out_fd, 0, SEEK_SET);
    lseek(capture.err_fd, 0, SEEK_SET);
    run.out = read_all(capture.out_fd);
    run.err = read_all(capture.err_fd);
    close(capture.out_fd);
    close(capture.err_fd);
    unlink(capture.out_name);
    unlink(capture.err_name);
    return run;
}

// A cross build runs the programs it built under its emulator; the host's
// own programs (a shell, env) run as they are.
inline bool runs_under_emulator(const std::string& program) {
#ifdef MOS_TEST_EMULATOR
    return program.rfind(MOS_BIN_DIR, 0) == 0;
#else
    (void)program;
    return false;
#endif
}

// The words that start one of our programs in a shell command.
inline std::string shell_program(const std::string& program) {
#ifdef MOS_TEST_EMULATOR
    if (runs_under_emulator(program)) return std::string(MOS_TEST_EMULATOR) + " " + program;
#endif
    return program;
}

// Becomes the program.
inline void exec_program(const std::string& program, const std::vector<std::string>& args) {
    std::vector<char*> argv;
#ifdef MOS_TEST_EMULATOR
    if (runs_under_emulator(program)) argv.push_back(const_cast<char*>(MOS_TEST_EMULATOR));
#endif
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
}

// Another user to run a program as: how a test run by root sees what a user
// without root's rights gets.
struct RunAs {
    uid_t uid;
    gid_t gid;
};

// The status of a run that could not become its user (127: that user could
// not start the program).
constexpr int RUN_AS_REFUSED = 126;

inline ProgramRun run_program(const std::string& program, const std::vector<std::string>& args,
                              const std::string& stdin_path = "/dev/null",
                              const std::optional<RunAs>& as = std::nullopt) {
    OutputCapture capture;
    pid_t pid = fork();
    if (pid == 0) {
        int in_fd = open(stdin_path.c_str(), O_RDONLY);
        dup2(in_fd, 0);
        capture_in_child(capture);
        if (as && (setgroups(0, nullptr) != 0 || setgid(as->gid) != 0 || setuid(as->uid) != 0)) _exit(RUN_AS_REFUSED);
        exec_program(program, args);
    }
    return capture_finish(capture, pid);
}
