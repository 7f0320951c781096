#include "platform/display/atomic_file.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/descriptor_io.h"

namespace {

// The stream writes through these, so that the system's reason for the
// first write that fails is kept for the message, whichever library wrote.
ssize_t write_through(void* cookie, const char* bytes, size_t size) {
    auto* file = static_cast<AtomicFile*>(cookie);
    int error = write_all(file->fd, bytes, size);
    if (error == 0) return static_cast<ssize_t>(size);
    if (file->write_error == 0) file->write_error = error;
    // What the stream takes for a failure: fewer bytes, never -1.
    return 0;
}

int close_through(void* cookie) {
    auto* file = static_cast<AtomicFile*>(cookie);
    int result = close(file->fd);
    if (result != 0 && file->write_error == 0) file->write_error = errno;
    file->fd = -1;
    return result;
}

bool open_stream(AtomicFile* file, int fd, std::string* error) {
    if (fd < 0) {
        *error = std::strerror(errno);
        return false;
    }
    file->fd = fd;
    file->write_error = 0;
    file->stream = fopencookie(file, "wb", cookie_io_functions_t{nullptr, write_through, nullptr, close_through});
    if (!file->stream) {
        *error = std::strerror(errno);
        close(fd);
        file->fd = -1;
    }
    return file->stream != nullptr;
}

bool open_direct(AtomicFile* file, const char* path, std::string* error) {
    return open_stream(file, open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666), error);
}


} // namespace

bool atomic_open(AtomicFile* file, const char* path, std::string* error) {
    file->path = path;
    file->temp_path.clear();
    if (std::strcmp(path, "-") == 0) return open_stream(file, fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0), error);
    // One of our own descriptors, reached as /proc/self/fd/N or /dev/stdout,
    // is written through a copy of it: as "-" is, keeping its offset and its
    // append mode. Any other descriptor link is opened anew through it.
    if (int own = own_descriptor_of(path); own >= 0) return open_stream(file, own, error);
    std::string target;
    int link_error = follow_links(path, &target);
    struct stat end;
    if (link_error == 0 && lstat(target.c_str(), &end) == 0 && S_ISLNK(end.st_mode))
        return open_direct(file, path, error);
    struct stat st;
    bool exists = stat(path, &st) == 0;
    if (exists && !S_ISREG(st.st_mode)) return open_direct(file, path, error);
    if (link_error != 0) {
        *error = std::strerror(link_error);
        return false;
    }
    std::string temp = target + ".XXXXXX";
    int fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        *error = std::strerror(errno);
        return false;
    }
    // mkstemp makes the file private; give it the mode a plain create would,
    // or that of the file it replaces.
    mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, exists ? (st.st_mode & 07777) : (0666 & ~mask));
    if (!open_stream(file, fd, error)) {
        unlink(temp.c_str());
        return false;
    }
    file->path = target;
    file->temp_path = temp;
    return true;
}

bool atomic_commit(AtomicFile* file, std::string* error) {
    bool ok = std::fflush(file->stream) == 0 && !std::ferror(file->stream);
    if (std::fclose(file->stream) != 0) ok = false;
    file->stream = nullptr;
    int err = file->write_error != 0 ? file->write_error : EIO;
    if (ok && !file->temp_path.empty() && std::rename(file->temp_path.c_str(), file->path.c_str()) != 0) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        *error = std::strerror(err);
        if (!file->temp_path.empty()) unlink(file->temp_path.c_str());
    }
    return ok;
}

void atomic_abandon(AtomicFile* file) {
    if (file->stream) std::fclose(file->stream);
    file->stream = nullptr;
    if (!file->temp_path.empty()) unlink(file->temp_path.c_str());
}
