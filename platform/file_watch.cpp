/*
 * Decides whether a file changed by comparing stat results: start and mark store a stamp in seen,
 * and file_watch_changed compares a fresh one with it. Inotify events don't decide the answer;
 * they make file_watch_changed wait for quiet and re-aim the file's watch before it looks. A
 * change is therefore reported on every call until file_watch_mark runs or the stamp matches
 * again. Off Linux only the stamp comparison remains.
 */
#include "platform/file_watch.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/inotify.h>
#endif

// A failed stat gives the default stamp, so a file missing at both looks counts as unchanged,
// while one that vanishes or appears differs in exists.
FileStamp file_stamp(const char* path) {
    FileStamp stamp;
    struct stat status;
    if (stat(path, &status) != 0) return stamp;
    stamp.exists = true;
    stamp.device = status.st_dev;
    stamp.inode = status.st_ino;
    stamp.size = status.st_size;
    stamp.modified_ns = int64_t{status.st_mtim.tv_sec} * 1000000000 + status.st_mtim.tv_nsec;
    stamp.changed_ns = int64_t{status.st_ctim.tv_sec} * 1000000000 + status.st_ctim.tv_nsec;
    return stamp;
}

#if defined(__linux__)

namespace {

constexpr uint32_t FOLDER_EVENTS =
    IN_CLOSE_WRITE | IN_MODIFY | IN_ATTRIB | IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
constexpr uint32_t FILE_EVENTS = IN_CLOSE_WRITE | IN_MODIFY | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF;

// Watches whatever the path names now (through a link), dropping the watch
// of what it named before.
void watch_file_itself(FileWatch* watch) {
    int wd = inotify_add_watch(watch->notify_fd, watch->path.c_str(), FILE_EVENTS);
    // Inotify returns the same descriptor for the same inode, so removing an equal one would drop
    // the watch just made. With the file gone wd is -1, and the old watch still goes.
    if (watch->file_watch >= 0 && watch->file_watch != wd && watch->file_watch != watch->folder_watch)
        inotify_rm_watch(watch->notify_fd, watch->file_watch);
    watch->file_watch = wd;
}

// Reads the notifications there are; true when one is for the file.
bool take_events(FileWatch* watch) {
    alignas(inotify_event) char buffer[4096];
    bool for_file = false;
    for (;;) {
        ssize_t n = read(watch->notify_fd, buffer, sizeof buffer);
        // The descriptor is non-blocking, so read fails once the queue is empty; that ends the
        // loop.
        if (n <= 0) return for_file;
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            if (event->wd == watch->file_watch && watch->file_watch != watch->folder_watch) for_file = true;
            if (event->wd == watch->folder_watch && event->len > 0 && watch->name == event->name) for_file = true;
            // Notifications were lost: only a look at the file can tell.
            if (event->mask & IN_Q_OVERFLOW) for_file = true;
            // Records vary in length: len counts the name with its padding, and is 0 for events
            // without one.
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
}

} // namespace

void file_watch_start(FileWatch* watch, const char* path, WatchMode mode) {
    watch->path = path;
    std::filesystem::path name(path);
    watch->name = name.filename().string();
    watch->seen = file_stamp(path);
    if (mode != WatchMode::NOTIFY) return;
    watch->notify_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (watch->notify_fd < 0) return;
    std::string folder = name.parent_path().string();
    // A bare name such as "a.txt" has an empty parent path, hence ".".
    watch->folder_watch = inotify_add_watch(watch->notify_fd, folder.empty() ? "." : folder.c_str(), FOLDER_EVENTS);
    if (watch->folder_watch < 0) {
        close(watch->notify_fd);
        watch->notify_fd = -1;
        return;
    }
    watch_file_itself(watch);
}

void file_watch_stop(FileWatch* watch) {
    if (watch->notify_fd >= 0) close(watch->notify_fd);
    // Closing the descriptor frees its watches; the -1 makes a second stop harmless.
    watch->notify_fd = watch->folder_watch = watch->file_watch = -1;
}

bool file_watch_changed(FileWatch* watch) {
    if (watch->notify_fd >= 0 && take_events(watch)) {
        // The burst is cut off by the clock, not by a count of waits: a
        // storm of events ends each wait at once.
        using Clock = std::chrono::steady_clock;
        const Clock::time_point cut_off = Clock::now() + std::chrono::milliseconds(FILE_WATCH_SETTLE_LIMIT_MS);
        pollfd ready{watch->notify_fd, POLLIN, 0};
        for (auto now = Clock::now(); now < cut_off; now = Clock::now()) {
            // The cast truncates, so 1 is added: with 0.4 ms left poll waits 1 ms rather than
            // spinning on 0.
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(cut_off - now).count() + 1;
            if (poll(&ready, 1, static_cast<int>(std::min<long long>(left, FILE_WATCH_SETTLE_MS))) <= 0) break;
            // Drained only so that the next poll waits for new events.
            take_events(watch);
        }
        // A save by rename leaves the old watch on the replaced inode.
        watch_file_itself(watch);
    }
    return file_stamp(watch->path.c_str()) != watch->seen;
}

#else

void file_watch_start(FileWatch* watch, const char* path, WatchMode) {
    watch->path = path;
    watch->seen = file_stamp(path);
}

void file_watch_stop(FileWatch*) {}

bool file_watch_changed(FileWatch* watch) { return file_stamp(watch->path.c_str()) != watch->seen; }

#endif

void file_watch_mark(FileWatch* watch) { watch->seen = file_stamp(watch->path.c_str()); }

int file_watch_fd(const FileWatch* watch) { return watch->notify_fd; }

int file_watch_interval_ms(const FileWatch* watch) {
    return watch->notify_fd >= 0 ? FILE_WATCH_CHECK_MS : FILE_WATCH_POLL_MS;
}
