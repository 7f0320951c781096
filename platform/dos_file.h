// Files as the viewer's platform offers them: open read-only with a DOS
// error code on failure, and one read of up to a buffer's size.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr int DOS_FILE_NOT_FOUND = 2;
inline constexpr int DOS_PATH_NOT_FOUND = 3;
inline constexpr int DOS_NO_HANDLES = 4;
inline constexpr int DOS_ACCESS_DENIED = 5;

struct DosFile {
    int fd;
};

// Opens name for reading. Gives 0 and fills *file, or the DOS error code:
// 2 the file is not there, 3 a folder on the way is missing or is not a
// folder, 4 no handle left, 5 access denied (a folder included).
int dos_open_read(const char* name, DosFile* file);

// Reads up to count bytes to the start of buffer; gives how many arrived.
// A pipe may deliver in pieces, so this reads on until count or the end.
size_t dos_read(DosFile file, uint8_t* buffer, size_t count);

void dos_close(DosFile file);

// The words for a DOS open error of `name`, for the one line a Linux user
// gets: a folder is said to be one, though its code is access denied.
const char* dos_open_error_text(const char* name, int code);
