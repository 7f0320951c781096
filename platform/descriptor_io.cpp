#include "platform/descriptor_io.h"

#include <cerrno>
#include <new>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

int write_all(int fd, const void* bytes, size_t count) {
    const auto* at = static_cast<const char*>(bytes);
    while (count > 0) {
        ssize_t n = write(fd, at, count);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd ready{fd, POLLOUT, 0};
            poll(&ready, 1, -1);
            continue;
        }
        if (n < 0) return errno;
        if (n == 0) return EIO;
        at += n;
        count -= static_cast<size_t>(n);
    }
    return 0;
}

int read_limited(int fd, size_t limit, std::vector<uint8_t>* bytes) {
    constexpr size_t PIECE = 1 << 16;
    try {
        // A regular file says how much there is: room for it all at once.
        struct stat st;
        if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
            size_t whole = bytes->size() + static_cast<size_t>(st.st_size);
            if (whole <= limit) bytes->reserve(whole);
        }
        for (;;) {
            if (bytes->size() > limit) return EFBIG;
            // At the limit one byte more is asked for, to learn whether the
            // file ends there.
            size_t room = limit - bytes->size();
            size_t want = room == 0 ? 1 : room < PIECE ? room : PIECE;
            size_t at = bytes->size();
            bytes->resize(at + want);
            ssize_t got = read(fd, bytes->data() + at, want);
            int error = got < 0 ? errno : 0;
            bytes->resize(at + (got > 0 ? static_cast<size_t>(got) : 0));
            if (got == 0) return 0;
            if (got < 0 && error != EINTR) return error;
        }
    } catch (const std::bad_alloc&) {
        return ENOMEM;
    }
}
