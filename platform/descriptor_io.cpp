#include "platform/descriptor_io.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <new>
#include <poll.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#ifndef PROC_SUPER_MAGIC
#define PROC_SUPER_MAGIC 0x9fa0  // as in linux/magic.h
#endif

namespace {

// As many links as the system itself follows before it gives ELOOP.
constexpr int MAX_LINKS = 40;

}  // namespace

std::string folder_of(const std::string& name) {
    size_t slash = name.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : name.substr(0, slash);
}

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
            bytes->reserve(whole <= limit ? whole : limit + 1);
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

bool is_descriptor_link(const std::string& link) {
    struct statfs fs;
    return statfs(folder_of(link).c_str(), &fs) == 0 && fs.f_type == PROC_SUPER_MAGIC;
}

int follow_links(const char* path, std::string* end) {
    std::string name = path;
    for (int links = 0;; ++links) {
        struct stat st;
        if (lstat(name.c_str(), &st) != 0 || !S_ISLNK(st.st_mode) || is_descriptor_link(name)) break;
        if (links == MAX_LINKS) return ELOOP;
        char to[PATH_MAX];
        ssize_t size = readlink(name.c_str(), to, sizeof to);
        if (size <= 0 || static_cast<size_t>(size) == sizeof to) return size < 0 ? errno : ENAMETOOLONG;
        std::string next(to, static_cast<size_t>(size));
        name = next.front() == '/' ? next : folder_of(name) + "/" + next;
    }
    *end = name;
    return 0;
}

int own_descriptor_of(const char* path) {
    std::string end;
    struct stat st;
    if (follow_links(path, &end) != 0 || lstat(end.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return -1;
    // The link's own name is the descriptor's number; it is ours when it is
    // open here on the very file the path reaches.
    std::string number = end.substr(end.rfind('/') + 1);
    if (number.empty() || number.size() > 9 || number.find_first_not_of("0123456789") != std::string::npos) return -1;
    int fd = std::stoi(number);
    struct stat named, own;
    if (stat(path, &named) != 0 || fstat(fd, &own) != 0 || named.st_dev != own.st_dev || named.st_ino != own.st_ino)
        return -1;
    return fcntl(fd, F_DUPFD_CLOEXEC, 0);
}
