#include "compiler/input.h"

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

InputStream stream_from_text(const void* data, size_t size) {
    InputStream in;
    const auto* p = static_cast<const uint8_t*>(data);
    in.bytes.assign(p, p + size);
    return in;
}
