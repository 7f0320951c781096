#include "platform/display/atomic_file.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pthread.h>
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

// The temporary file of the output being written, for the signal handlers:
// its name, and whether it is there to remove. While it is being made the
// making thread holds the signals back, and a handler on another thread
// waits the moment until it is made or not. While a file is rewritten in
// place, a handler on another thread waits until it is whole.
enum TempState { NO_TEMP, MAKING_TEMP, TEMP_MADE, REWRITING };
constexpr int CLEANED_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP};
constexpr size_t CLEANED_COUNT = sizeof CLEANED_SIGNALS / sizeof CLEANED_SIGNALS[0];
char temp_name[PATH_MAX + 32];
std::atomic<int> temp_state{NO_TEMP};
struct sigaction previous_actions[CLEANED_COUNT];
static_assert(std::atomic<int>::is_always_lock_free, "the handlers read the state");

// Only async-signal-safe calls: the temporary file goes, the action there
// was before comes back, and the signal is raised again for it.
void on_ending_signal(int signal_number) {
    int saved_errno = errno;
    while (temp_state.load() == MAKING_TEMP || temp_state.load() == REWRITING) {
    }
    if (temp_state.load() == TEMP_MADE) unlink(temp_name);
    for (size_t i = 0; i < CLEANED_COUNT; ++i)
        if (CLEANED_SIGNALS[i] == signal_number) sigaction(signal_number, &previous_actions[i], nullptr);
    raise(signal_number);
    errno = saved_errno;
}

// A signal that is ignored (as nohup leaves SIGHUP) stays ignored: the
// program goes on, and so does its output.
void install_cleanup() {
    for (size_t i = 0; i < CLEANED_COUNT; ++i) {
        struct sigaction action{};
        action.sa_handler = on_ending_signal;
        sigemptyset(&action.sa_mask);
        sigaction(CLEANED_SIGNALS[i], &action, &previous_actions[i]);
        if (previous_actions[i].sa_handler == SIG_IGN) sigaction(CLEANED_SIGNALS[i], &previous_actions[i], nullptr);
    }
}

void remove_cleanup() {
    for (size_t i = 0; i < CLEANED_COUNT; ++i) sigaction(CLEANED_SIGNALS[i], &previous_actions[i], nullptr);
}

// Runs change() (which makes, renames or removes the temporary file and
// gives the state after it) with the signals held back on this thread.
template <typename Change>
void change_temp(Change change) {
    sigset_t held, before;
    sigemptyset(&held);
    for (int signal_number : CLEANED_SIGNALS) sigaddset(&held, signal_number);
    pthread_sigmask(SIG_BLOCK, &held, &before);
    temp_state.store(MAKING_TEMP);
    temp_state.store(change());
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

// Makes the temporary file in `folder`: a short name of its own, so that
// any name the folder takes can be written.
int make_temp(const std::string& folder, std::string* name) {
    std::string pattern = folder + "/.mosview-XXXXXX";
    if (pattern.size() >= sizeof temp_name) {
        errno = ENAMETOOLONG;
        return -1;
    }
    int fd = -1;
    install_cleanup();
    change_temp([&] {
        std::memcpy(temp_name, pattern.c_str(), pattern.size() + 1);
        fd = mkostemp(temp_name, O_CLOEXEC);
        return fd >= 0 ? TEMP_MADE : NO_TEMP;
    });
    if (fd < 0) {
        int error = errno;
        remove_cleanup();
        errno = error;
        return -1;
    }
    *name = temp_name;
    return fd;
}

// The temporary file renamed into place (or removed, with no target); the
// handlers go with it. Gives 0 or the errno of the rename.
int settle_temp(const std::string& temp, const std::string& target) {
    int error = 0;
    change_temp([&] {
        if (target.empty()) {
            unlink(temp.c_str());
        } else if (std::rename(temp.c_str(), target.c_str()) != 0) {
            error = errno;
            unlink(temp.c_str());
        }
        return NO_TEMP;
    });
    remove_cleanup();
    return error;
}

// What a rename over an existing file would change besides its bytes: the
// other names of a file with hard links keep the old bytes, and a new file
// is ours, not its owner's nor its group's.
bool rename_would_change(const struct stat& st) {
    return st.st_nlink > 1 || st.st_uid != geteuid() || st.st_gid != getegid();
}

bool open_in_place(AtomicFile* file, std::string* error) {
    file->stream = open_memstream(&file->memory, &file->memory_size);
    if (!file->stream) *error = std::strerror(errno);
    file->in_place = file->stream != nullptr;
    return file->in_place;
}

// Not an errno: the file written back is no longer the one that was read.
constexpr int FILE_CHANGED = -1;

std::string reason_of(int error) { return error == FILE_CHANGED ? FILE_CHANGED_TEXT : std::strerror(error); }

bool same_version(const struct stat& st, const FileVersion& read) {
    FileVersion now = version_of(st);
    return now.device == read.device && now.inode == read.inode && now.size == read.size &&
           now.modified.tv_sec == read.modified.tv_sec && now.modified.tv_nsec == read.modified.tv_nsec;
}

// Whether the file at `path` is still the one that was read, as it was.
bool unchanged(const AtomicFile* file) {
    struct stat st;
    return !file->read_version || (stat(file->path.c_str(), &st) == 0 && same_version(st, *file->read_version));
}

// Room for `size` bytes, taken before the first is written, so that a
// full disk refuses the rewrite rather than cutting it. A file system
// that cannot say leaves it to the writes.
int reserve(int fd, size_t size) {
    if (size == 0) return 0;
    int error = posix_fallocate(fd, 0, static_cast<off_t>(size));
    return error == ENOSPC || error == EDQUOT || error == EFBIG ? error : 0;
}

int rewrite(AtomicFile* file) {
    int fd = open(file->path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return errno;
    struct stat st;
    int error = 0;
    if (file->read_version && (fstat(fd, &st) != 0 || !same_version(st, *file->read_version))) error = FILE_CHANGED;
    if (error == 0) error = reserve(fd, file->memory_size);
    if (error == 0) error = write_all(fd, file->memory, file->memory_size);
    if (error == 0 && ftruncate(fd, static_cast<off_t>(file->memory_size)) != 0) error = errno;
    if (close(fd) != 0 && error == 0) error = errno;
    return error;
}

// The bytes made in memory written over the file from its start, and the
// file cut to them, with every signal held on this thread until it is
// done, and an ending signal taken by another thread held there. Gives 0,
// the errno, or FILE_CHANGED.
int write_in_place(AtomicFile* file) {
    sigset_t all, before;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &before);
    install_cleanup();
    temp_state.store(REWRITING);
    int error = rewrite(file);
    temp_state.store(NO_TEMP);
    remove_cleanup();
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return error;
}

void free_memory(AtomicFile* file) {
    std::free(file->memory);
    file->memory = nullptr;
    file->memory_size = 0;
}

} // namespace

FileVersion version_of(const struct stat& st) { return FileVersion{st.st_dev, st.st_ino, st.st_size, st.st_mtim}; }

bool atomic_open(AtomicFile* file, const char* path, std::string* error) {
    file->path = path;
    file->temp_path.clear();
    bool write_back = file->read_version != nullptr;
    if (!write_back && std::strcmp(path, "-") == 0)
        return open_stream(file, fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0), error);
    // One of our own descriptors, reached as /proc/self/fd/N or /dev/stdout,
    // is written through a copy of it: as "-" is, keeping its offset and its
    // append mode. Any other descriptor link is opened anew through it.
    if (int own = write_back ? -1 : own_descriptor_of(path); own >= 0) return open_stream(file, own, error);
    std::string target;
    int link_error = follow_links(path, &target);
    struct stat end;
    bool through_descriptor = link_error == 0 && lstat(target.c_str(), &end) == 0 && S_ISLNK(end.st_mode);
    if (through_descriptor && !write_back) return open_direct(file, path, error);
    struct stat st;
    bool exists = stat(path, &st) == 0;
    if (write_back && !(exists && same_version(st, *file->read_version))) {
        *error = FILE_CHANGED_TEXT;
        return false;
    }
    if (exists && !S_ISREG(st.st_mode)) return open_direct(file, path, error);
    if (link_error != 0) {
        *error = std::strerror(link_error);
        return false;
    }
    // Written back through a descriptor link: the file it leads to, whose
    // name the link may not show truly, rewritten through the link.
    if (!through_descriptor) file->path = target;
    if (exists && faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) {
        file->read_only = errno == EACCES || errno == EROFS;
        *error = std::strerror(errno);
        return false;
    }
    if (exists && (through_descriptor || rename_would_change(st))) return open_in_place(file, error);
    std::string temp;
    int fd = make_temp(folder_of(target), &temp);
    if (fd < 0) {
        *error = std::strerror(errno);
        return false;
    }
    // mkstemp makes the file private; give it the mode a plain create would,
    // or that of the file it replaces.
    mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, exists ? (st.st_mode & 07777) : (0666 & ~mask));
    file->temp_path = temp;
    if (!open_stream(file, fd, error)) {
        settle_temp(temp, "");
        file->temp_path.clear();
        return false;
    }
    return true;
}

bool atomic_commit(AtomicFile* file, std::string* error) {
    bool ok = std::fflush(file->stream) == 0 && !std::ferror(file->stream);
    if (std::fclose(file->stream) != 0) ok = false;
    file->stream = nullptr;
    int err = file->write_error != 0 ? file->write_error : file->in_place ? ENOMEM : EIO;
    if (file->in_place) {
        if (ok && (err = write_in_place(file)) != 0) ok = false;
        free_memory(file);
    } else if (!file->temp_path.empty()) {
        if (ok && !unchanged(file)) {
            ok = false;
            err = FILE_CHANGED;
        }
        int rename_error = settle_temp(file->temp_path, ok ? file->path : "");
        if (ok && rename_error != 0) {
            ok = false;
            err = rename_error;
        }
        file->temp_path.clear();
    }
    if (!ok) *error = reason_of(err);
    return ok;
}

void atomic_abandon(AtomicFile* file) {
    if (file->stream) std::fclose(file->stream);
    file->stream = nullptr;
    if (file->in_place) free_memory(file);
    if (!file->temp_path.empty()) settle_temp(file->temp_path, "");
    file->temp_path.clear();
}

std::string output_failure_text(const char* path, const OutputFailure& failure) {
    if (failure.read_only) return "cannot create regular file '" + std::string(path) + "': " + failure.reason;
    std::string name = std::strcmp(path, "-") == 0 ? "standard output" : path;
    return "cannot write " + name + ": " + failure.reason;
}
