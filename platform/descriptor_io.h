// What every program does with a file descriptor: write all of a buffer,
// and read what is left of a file no further than a limit.
#pragma once

#include <cstddef>
#include <cstdint>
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
