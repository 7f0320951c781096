/*
 * Opens and reads files through POSIX calls and turns a failed open into a DOS error code. Several
 * errno values share one code, so the error text looks at the name again where the code alone is
 * too coarse.
 */
#include "platform/dos_file.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// ENOENT means either that the last name is missing (file not found) or
// that a folder on the way is (path not found); the parent tells which.
int missing_entry_code(const char* name) {
    std::string path(name);
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    // For "a/b/c" the parent is "a/b": code 2 if that folder exists, 3 if not. A bare name has no
    // folder to miss, and "/c" has "/" as its parent.
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return DOS_FILE_NOT_FOUND;
    std::string parent = slash == 0 ? "/" : path.substr(0, slash);
    struct stat st;
    if (stat(parent.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return DOS_PATH_NOT_FOUND;
    return DOS_FILE_NOT_FOUND;
}

int dos_code_for(int err, const char* name) {
    switch (err) {
    case ENOENT: return missing_entry_code(name);
    case ENOTDIR:
    case ELOOP:
    case ENAMETOOLONG: return DOS_PATH_NOT_FOUND;
    case EMFILE:
    case ENFILE: return DOS_NO_HANDLES;
    default: return DOS_ACCESS_DENIED;
    }
}

} // namespace

int dos_open_read(const char* name, DosFile* file) {
    int fd = open(name, O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return dos_code_for(errno, name);
    struct stat st;
    // Linux opens a folder read-only without complaint, so it is refused here.
    if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        close(fd);
        return DOS_ACCESS_DENIED;
    }
    file->fd = fd;
    return 0;
}

size_t dos_read(DosFile file, uint8_t* buffer, size_t count) {
    size_t got = 0;
    while (got < count) {
        ssize_t n = read(file.fd, buffer + got, count - got);
        if (n < 0 && errno == EINTR) continue;
        // End of file and a read error both end the loop, and the caller gets the count so far.
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    return got;
}

void dos_close(DosFile file) { close(file.fd); }

const char* dos_open_error_text(const char* name, int code) {
    struct stat st;
    switch (code) {
    case DOS_FILE_NOT_FOUND: return "file not found";
    case DOS_PATH_NOT_FOUND: return "path not found";
    case DOS_NO_HANDLES: return "no file handle left";
    case DOS_ACCESS_DENIED: return stat(name, &st) == 0 && S_ISDIR(st.st_mode) ? "is a folder" : "access denied";
    default: return "cannot open";
    }
}
