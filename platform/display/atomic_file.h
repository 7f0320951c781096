// An output file that is never left half-written under the name asked for:
// a regular file (or a new name) is written beside it under a temporary
// name and renamed into place when complete; a device or a pipe
// (/dev/stdout, /dev/full) is written directly, never replaced.
#pragma once

#include <cstdio>
#include <string>

struct AtomicFile {
    FILE* stream = nullptr;
    std::string path;       // the name asked for
    std::string temp_path;  // empty when written directly
};

// Opens for writing; on failure gives false and the system's words in *error.
bool atomic_open(AtomicFile* file, const char* path, std::string* error);

// Flushes, closes and renames into place. On any failure removes the
// temporary file, gives false and the reason in *error.
bool atomic_commit(AtomicFile* file, std::string* error);

// Gives up: closes and removes the temporary file.
void atomic_abandon(AtomicFile* file);
