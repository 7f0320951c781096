// What every program does with a file descriptor: write all of a buffer,
// and read what is left of a file no further than a limit; and where a
// file's name leads: its folder, its symbolic links, one of the process's
// own descriptors.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Writes all `count` bytes to `fd`, again after an interruption, and waits
// while a descriptor that does not block is full. Gives 0, or the errno of
// the write that failed (EIO when one wrote nothing). Calls nothing but
// write and poll, so a signal handler may use it.
int write_all(int fd, const void* bytes, size_t count);

// Appends what is left in `fd` to *bytes, until the end of the file or
// until *bytes holds more than `limit` bytes. Gives 0 at the end; EFBIG once
// it holds more (then the byte past the limit is the last one in *bytes, so
// that a read with a higher limit goes on where this one stopped); ENOMEM
// when memory ran out; or the errno of a failed read.
int read_limited(int fd, size_t limit, std::vector<uint8_t>* bytes);

// The folder that holds the file `name`: "." for a name without a slash,
// "/" for one right under the root.
std::string folder_of(const std::string& name);

// Whether the symbolic link `link` is one of those in /proc/*/fd (where
// /dev/stdout and /dev/fd/N lead): they stand for open descriptors, not
// for names, so what they show is no place to put a new file.
bool is_descriptor_link(const std::string& link);

// Follows `path` through its symbolic links to the name they lead to, but
// not through a descriptor link: it stops there. Gives 0 with the name in
// *end (the path itself when it is no link), or the errno of a link that
// cannot be followed (ELOOP past as many links as the system follows).
int follow_links(const char* path, std::string* end);

// When `path` leads through such a link to one of this process's own open
// descriptors (/dev/stdout to standard output), a copy of that descriptor,
// close-on-exec: written through it, the output goes where the descriptor
// goes, after what is there when it was opened for appending. -1 for any
// other path.
int own_descriptor_of(const char* path);
