// Writing all of a buffer and reading no further than a limit, on pipes
// that take or give a little at a time.
#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

#include "platform/descriptor_io.h"

namespace {

// Owns both ends of a pipe. An end set to -1 is closed already, and the destructor passes over it,
// so it cannot close a number that has since been given to another file.
struct Pipe {
    int fds[2] = {-1, -1};
    Pipe() { EXPECT_EQ(pipe2(fds, O_CLOEXEC), 0); }
    ~Pipe() {
        for (int fd : fds)
            if (fd >= 0) close(fd);
    }
    void close_end(int which) {
        close(fds[which]);
        fds[which] = -1;
    }
};

// Reads until end of file or an error. End of file comes only once the pipe's write end is closed,
// so a test must close it before joining a thread that drains.
std::string drain(int fd) {
    std::string text;
    char piece[4096];
    for (ssize_t n; (n = read(fd, piece, sizeof piece)) > 0;) text.append(piece, static_cast<size_t>(n));
    return text;
}

TEST(DescriptorIoTest, WriteAllWaitsWhileAPipeThatDoesNotBlockIsFull) {
    Pipe p;
    fcntl(p.fds[1], F_SETFL, O_NONBLOCK);
    std::string bytes(1 << 20, 'x');
    // The varied bytes make a lost or repeated piece show up, which a run of one letter would hide
    // except in its length.
    for (size_t i = 0; i < bytes.size(); i += 7) bytes[i] = static_cast<char>(i);
    std::string got;
    std::thread reader([&] { got = drain(p.fds[0]); });
    EXPECT_EQ(write_all(p.fds[1], bytes.data(), bytes.size()), 0);
    p.close_end(1);
    reader.join();
    EXPECT_EQ(got, bytes);
}

TEST(DescriptorIoTest, WriteAllGivesTheErrorOfTheWriteThatFailed) {
    Pipe p;
    p.close_end(0);
    // Left at its default, SIGPIPE would end the test process before the write could return EPIPE.
    signal(SIGPIPE, SIG_IGN);
    EXPECT_EQ(write_all(p.fds[1], "x", 1), EPIPE);
    EXPECT_EQ(write_all(-1, "x", 1), EBADF);
}

TEST(DescriptorIoTest, ReadLimitedStopsPastTheLimitAndGoesOnFromThere) {
    Pipe p;
    std::string sent(100000, 'y');
    for (size_t i = 0; i < sent.size(); ++i) sent[i] = static_cast<char>('a' + i % 26);
    // The text can be larger than the pipe holds, so it is written from a thread while this one
    // reads.
    std::thread writer([&] {
        write_all(p.fds[1], sent.data(), sent.size());
        p.close_end(1);
    });
    std::vector<uint8_t> bytes;
    // Exactly at the limit is not past it; one byte more is, and is kept.
    EXPECT_EQ(read_limited(p.fds[0], 10, &bytes), EFBIG);
    // The limit of 10 and the one byte that proved there was more. The next call appends to these
    // 11, and together they make up the whole text.
    EXPECT_EQ(bytes.size(), 11u);
    EXPECT_EQ(read_limited(p.fds[0], 200000, &bytes), 0);
    writer.join();
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), sent);

    Pipe q;
    write_all(q.fds[1], "12345", 5);
    q.close_end(1);
    std::vector<uint8_t> exact;
    EXPECT_EQ(read_limited(q.fds[0], 5, &exact), 0);
    EXPECT_EQ(exact.size(), 5u);
    EXPECT_EQ(read_limited(-1, 5, &exact), EBADF);
}

}  // namespace
