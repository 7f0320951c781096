#include "platform/display/atomic_file.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool atomic_open(AtomicFile* file, const char* path, std::string* error) {
    file->path = path;
    file->temp_path.clear();
    struct stat st;
    bool exists = stat(path, &st) == 0;
    if (exists && !S_ISREG(st.st_mode)) {
        file->stream = std::fopen(path, "wb");
        if (!file->stream) {
            *error = std::strerror(errno);
            return false;
        }
        return true;
    }
    std::string temp = std::string(path) + ".XXXXXX";
    int fd = mkstemp(temp.data());
    if (fd < 0) {
        *error = std::strerror(errno);
        return false;
    }
    // mkstemp makes the file private; give it the mode a plain create would,
    // or that of the file it replaces.
    mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, exists ? (st.st_mode & 07777) : (0666 & ~mask));
    file->stream = fdopen(fd, "wb");
    if (!file->stream) {
        *error = std::strerror(errno);
        close(fd);
        unlink(temp.c_str());
        return false;
    }
    file->temp_path = temp;
    return true;
}

bool atomic_commit(AtomicFile* file, std::string* error) {
    bool ok = std::fflush(file->stream) == 0 && !std::ferror(file->stream);
    int err = errno;
    if (std::fclose(file->stream) != 0 && ok) {
        ok = false;
        err = errno;
    }
    file->stream = nullptr;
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
