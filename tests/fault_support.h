// Running a built program under resource limits, or with its input coming
// through a named pipe so that something can be done to the file system
// while it runs, for the tests of how the programs meet faults.
#pragma once

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <functional>

#include "run_program.h"

struct Limits {
    rlim_t address_space = 0;  // bytes, 0: unlimited
    rlim_t open_files = 0;     // handles, 0: unchanged
};

// Runs `program` as run_program does, but with the limits set in the
// child. With `fifo` (a named pipe that the program opens for reading as one
// of its arguments), `while_running` is called once the program has the
// pipe open, and then `fed` is written to it and the pipe closed.
inline ProgramRun run_with(const std::string& program, const std::vector<std::string>& args, Limits limits,
                           const std::string& fifo = "", const std::string& fed = "",
                           const std::function<void()>& while_running = nullptr) {
    OutputCapture capture;
    pid_t pid = fork();
    if (pid == 0) {
        capture_in_child(capture);
        int in_fd = open("/dev/null", O_RDONLY);
        dup2(in_fd, 0);
        close(in_fd);
        // Nothing the test runner left open counts against the handle limit.
        close_range(3, ~0u, 0);
        if (limits.address_space) {
            rlimit r{limits.address_space, limits.address_space};
            setrlimit(RLIMIT_AS, &r);
        }
        if (limits.open_files) {
            rlimit r{limits.open_files, limits.open_files};
            setrlimit(RLIMIT_NOFILE, &r);
        }
        exec_program(program, args);
    }
    if (!fifo.empty()) {
        // Without a reader the open fails at once; the program opens the
        // pipe soon after it starts. Given up after about ten seconds, so
        // that a program that never opens it fails the test, not hangs it.
        signal(SIGPIPE, SIG_IGN);
        int fd = -1;
        for (int tries = 0; fd < 0 && tries < 10000; ++tries) {
            fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd < 0) usleep(1000);
        }
        if (fd >= 0) {
            fcntl(fd, F_SETFL, 0);
            if (while_running) while_running();
            for (size_t done = 0; done < fed.size();) {
                ssize_t n = write(fd, fed.data() + done, fed.size() - done);
                if (n <= 0) break;
                done += static_cast<size_t>(n);
            }
            close(fd);
        } else {
            kill(pid, SIGKILL);
        }
    }
    return capture_finish(capture, pid);
}

// Waits (up to about ten seconds) until `path` exists; gives whether it does.
inline bool appears(const std::string& path) {
    struct stat st;
    for (int tries = 0; tries < 10000; ++tries) {
        if (stat(path.c_str(), &st) == 0) return true;
        usleep(1000);
    }
    return false;
}
