#include "compiler/input.h"

#include <cerrno>
#include <cstring>

int stream_getc(InputStream& in) {
    if (in.position >= in.bytes.size()) {
        in.end_seen = true;
        return -1;
    }
    return in.bytes[in.position++];
}

// The reader only ever pushes back the byte it has just read, so the byte
// before the read position is already the pushed one.
void stream_ungetc(InputStream& in, int c) {
    if (c < 0 || in.position == 0) return;
    --in.position;
    in.end_seen = false;
}

// Only called right after a read that gave a byte; a read that met the end
// did not move the position, and the reader does not step back after one.
void stream_step_back(InputStream& in) {
    if (in.position > 0) --in.position;
    in.end_seen = false;
}

void stream_rewind(InputStream& in) {
    in.position = 0;
    in.end_seen = false;
}

bool stream_at_end(const InputStream& in) { return in.end_seen; }

int stream_load(InputStream& in, FILE* file, size_t limit) {
    uint8_t chunk[65536];
    errno = 0;
    for (;;) {
        // At the limit one byte more is asked for, to learn whether the
        // input ends there, without making room for it.
        size_t room = limit - in.bytes.size();
        size_t want = room == 0 ? 1 : room < sizeof chunk ? room : sizeof chunk;
        size_t got = std::fread(chunk, 1, want, file);
        if (room == 0 && got > 0) return EFBIG;
        in.bytes.insert(in.bytes.end(), chunk, chunk + got);
        if (got < want) {
            if (std::ferror(file)) return errno != 0 ? errno : EIO;
            return 0;
        }
    }
}

InputStream stream_from_text(const void* data, size_t size) {
    InputStream in;
    const auto* p = static_cast<const uint8_t*>(data);
    in.bytes.assign(p, p + size);
    return in;
}
