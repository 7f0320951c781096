// The scene description as a repositionable byte stream.
//
// The whole description is read into memory first, so pipes, FIFOs and
// /dev/stdin behave exactly like plain files, and stepping back or rewinding
// never touches the system. The operations mirror the buffered-stream calls
// the reader is written against: read one byte, push one back, step back one,
// rewind, and the end-of-input indicator.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct ReadTrace;

struct InputStream {
    std::vector<uint8_t> bytes;
    size_t position = 0;
    // Set by a read that meets the end; cleared by a push-back or a seek.
    bool end_seen = false;
    // Where the reader notes what it reads (compiler/trace.h); none in mossel.
    ReadTrace* trace = nullptr;
};

// The next byte (0-255), or -1 at the end of the input, every time it is called there.
int stream_getc(InputStream& in);

// The offset of the character just read: the byte before the position, or
// the size when the read met the end.
inline size_t offset_of_read(const InputStream& in) { return in.end_seen ? in.position : in.position - 1; }

// Pushes back the byte that was just read; -1 pushes nothing back.
void stream_ungetc(InputStream& in, int c);

// Moves the read position back by one byte and clears the end-of-input indicator.
void stream_step_back(InputStream& in);

// Moves the read position to the first byte and clears the end-of-input indicator.
void stream_rewind(InputStream& in);

bool stream_at_end(const InputStream& in);

InputStream stream_from_text(const void* data, size_t size);
