// Notices when a file changes on disk: written in place, replaced by a
// rename as editors save, removed, or made again. On Linux inotify tells
// at once, watching the folder (which sees a file replaced under its name)
// and the file itself (which sees through a link); without it, and as a
// slow check beside it, the file's status is looked at now and then.
#pragma once

#include <cstdint>
#include <string>
#include <sys/types.h>

inline constexpr int FILE_WATCH_POLL_MS = 250;         // without inotify
inline constexpr int FILE_WATCH_CHECK_MS = 1000;       // beside inotify
inline constexpr int FILE_WATCH_SETTLE_MS = 30;        // a save's burst of events ends
inline constexpr int FILE_WATCH_SETTLE_LIMIT_MS = 500; // ... or is cut off here

// What one look at a file sees; two looks that agree mean no change.
struct FileStamp {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    int64_t modified_ns = 0;
    int64_t changed_ns = 0;
    bool operator==(const FileStamp&) const = default;
};

FileStamp file_stamp(const char* path);

enum class WatchMode { NOTIFY, POLL };

struct FileWatch {
    std::string path;
    std::string name;       // the file's name in its folder
    int notify_fd = -1;     // -1 when polling
    int folder_watch = -1;
    int file_watch = -1;    // -1 while the file is not there
    FileStamp seen;         // as marked
};

// Starts watching; NOTIFY falls back to polling where inotify cannot be had.
void file_watch_start(FileWatch* watch, const char* path, WatchMode mode);

void file_watch_stop(FileWatch* watch);

// Takes the file as it is now as seen; call it before reading the file, so
// that a change made during the read is a change.
void file_watch_mark(FileWatch* watch);

// The descriptor that becomes readable when the file may have changed
// (-1 when polling), and how often to ask anyway.
int file_watch_fd(const FileWatch* watch);
int file_watch_interval_ms(const FileWatch* watch);

// Whether the file differs from what was marked. Takes the notifications
// there are, and when some are for the file, waits for the burst of them to
// settle first, so that a save is seen once, whole.
bool file_watch_changed(FileWatch* watch);
