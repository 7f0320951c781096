// Where a picture output goes, so that nothing is lost and nothing is left
// half-written under the name asked for:
// - "-" is standard output;
// - a regular file, or a name not there yet, is written beside it under a
//   short temporary name of its own and renamed over it when complete,
//   keeping an existing file's permission bits; SIGINT, SIGTERM or SIGHUP
//   while it is written remove the temporary file before the program ends;
// - an existing file that the rename would change more than its bytes (one
//   with other hard links, another owner or group) is made whole in memory
//   and then written over in place, so that only that write itself can
//   fail;
// - a file we may not write is refused as cp refuses it, whatever the
//   folder allows;
// - a symbolic link is followed, and its target written that way: the link
//   stays a link;
// - anything else (a device, a pipe) is written directly and never
//   replaced; so is a link through /proc/*/fd to an open descriptor
//   (/dev/stdout), and one of the viewer's own descriptors is written
//   through a copy of it, like "-", keeping its offset and append mode.
// In place, every signal is held while the file is rewritten, and room for
// the new bytes is taken before the first is written: the file holds the
// old bytes or the new ones, never a part of each.
//
// A file written back (the file a program read, given its new contents)
// is replaced whole, however it is named: through a descriptor, whatever
// that descriptor's offset or append mode, it is rewritten in place from
// its start; and when it is no longer the file that was read (another
// program saved it since, or put another file under its name) it is left
// as it is and the write fails.
#pragma once

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

// What a file was when it was read, to tell whether it is still that file
// with those bytes.
struct FileVersion {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
};

FileVersion version_of(const struct stat& st);

// The reason a write back fails when the file changed since it was read.
inline constexpr const char FILE_CHANGED_TEXT[] = "the file changed since it was read";

// Stays where it is while open: the stream writes through it.
struct AtomicFile {
    FILE* stream = nullptr;
    std::string path;       // the name written: a link's target, not the link
    std::string temp_path;  // the temporary file while it is written; empty otherwise
    bool in_place = false;  // made in memory, written over the file at the commit
    char* memory = nullptr;  // what the stream made, when in place
    size_t memory_size = 0;
    bool read_only = false;  // refused: an existing file we may not write
    int fd = -1;
    int write_error = 0;  // errno of the first write or close that failed
    const FileVersion* read_version = nullptr;  // a write back: the file as it was read
};

// Opens for writing; on failure gives false and the system's words in *error.
bool atomic_open(AtomicFile* file, const char* path, std::string* error);

// Flushes, closes and renames into place (or writes in place). On any
// failure removes the temporary file, gives false and the system's reason
// in *error.
bool atomic_commit(AtomicFile* file, std::string* error);

// Gives up: closes and removes the temporary file.
void atomic_abandon(AtomicFile* file);

// Why an output was not written.
struct OutputFailure {
    std::string reason;      // the system's words, or the writer's
    bool read_only = false;  // an existing file that may not be written
};

// What a program says of it: "cannot write PATH: reason" ("standard
// output" for "-"), or as cp says it of a file that may not be written,
// "cannot create regular file 'PATH': reason".
std::string output_failure_text(const char* path, const OutputFailure& failure);

// The one way an output file is written: opens `path` as above, lets
// `write(FILE*, std::string* why)` fill it (false with the reason when it
// cannot), and commits. False on any failure, with nothing new left under
// the name, and why in *failure (the system's words when the system
// refused a write). With `read_version`, a write back of the file read so.
template <typename Write>
bool write_output_file(const char* path, Write write, OutputFailure* failure,
                       const FileVersion* read_version = nullptr) {
    AtomicFile file;
    file.read_version = read_version;
    std::string why;
    bool ok = atomic_open(&file, path, &why);
    if (ok && !write(file.stream, &why)) {
        std::fflush(file.stream);
        if (file.write_error != 0) why = std::strerror(file.write_error);
        atomic_abandon(&file);
        ok = false;
    } else if (ok) {
        ok = atomic_commit(&file, &why);
    }
    if (!ok) *failure = OutputFailure{why, file.read_only};
    return ok;
}
