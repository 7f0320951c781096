// The framing of the Language Server Protocol on a byte stream: a header
// of "Name: value" lines ending in an empty line, of which Content-Length
// gives the number of bytes of the JSON body after it. The reader takes
// bytes as they come, split anywhere, and keeps no more than a frame's
// header and the body read so far: a body longer than MAX_FRAME_BYTES is
// passed over unread, and a length that promises more than comes costs
// only what does come. No JSON text holds a Content-Length line (a name
// outside a string, a line end inside one), so where one stands inside a
// body the length lied, and the next frame starts there.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// The longest body taken: the longest scene description read from a pipe,
// with room for its JSON escapes.
inline constexpr size_t MAX_FRAME_BYTES = 128ul << 20;
// The longest header taken before its empty line.
inline constexpr size_t MAX_HEADER_BYTES = 4096;

struct FrameEvent {
    enum Kind {
        message,    // `body` is the whole body of a frame
        too_long,   // a frame of `length` bytes (SIZE_MAX: more than a size holds), passed over
        bad_header, // a header without a Content-Length that is a number, or one too long: dropped
        cut_short   // a frame of `length` bytes whose body the next frame's header cut short: dropped
    } kind;
    std::string body;
    size_t length = 0;
};

struct FrameReader {
    std::string header;   // read so far, before its empty line
    bool in_body = false;
    size_t length = 0;    // of the body being read
    std::string body;     // read so far; while skipping, the last bytes passed over
    size_t skipping = 0;  // bytes of a body too long, still to pass over
    bool in_junk = false; // a header too long was told, and no frame has begun since
};

// Takes the next bytes of the stream; appends what they complete.
void frame_feed(FrameReader* reader, const char* bytes, size_t size, std::vector<FrameEvent>* events);

// A frame around `body`.
std::string frame_of(const std::string& body);
