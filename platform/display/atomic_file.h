// Where a picture output goes, so that nothing is lost and nothing is left
// half-written under the name asked for:
// - "-" is standard output;
// - a regular file, or a name not there yet, is written beside it under a
//   temporary name and renamed over it when complete, keeping an existing
//   file's permission bits;
// - a symbolic link is followed, and its target written that way: the link
//   stays a link;
// - anything else (a device, a pipe) is written directly and never
//   replaced; so is a link through /proc/*/fd to an open descriptor
//   (/dev/stdout), and one of the viewer's own descriptors is written
//   through a copy of it, like "-", keeping its offset and append mode.
#pragma once

#include <cstdio>
#include <cstring>
#include <string>

// Stays where it is while open: the stream writes through it.
struct AtomicFile {
    FILE* stream = nullptr;
    std::string path;       // the name written: a link's target, not the link
    std::string temp_path;  // empty when written directly
    int fd = -1;
    int write_error = 0;  // errno of the first write or close that failed
};

// Opens for writing; on failure gives false and the system's words in *error.
bool atomic_open(AtomicFile* file, const char* path, std::string* error);

// Flushes, closes and renames into place. On any failure removes the
// temporary file, gives false and the system's reason in *error.
bool atomic_commit(AtomicFile* file, std::string* error);

// Gives up: closes and removes the temporary file.
void atomic_abandon(AtomicFile* file);

// The one way a picture output is written: opens `path` as above, lets
// `write(FILE*, std::string* why)` fill it (false with the reason when it
// cannot), and commits. False with "PATH: reason" in *error on any failure
// (the system's words when the system refused a write), with nothing new
// left under the name.
template <typename Write>
bool write_output_file(const char* path, Write write, std::string* error) {
    AtomicFile file;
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
    if (!ok) *error = (std::string(path) == "-" ? std::string("standard output") : std::string(path)) + ": " + why;
    return ok;
}
