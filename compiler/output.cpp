#include "compiler/output.h"

#include <cerrno>
#include <sys/stat.h>

static void write_bytes(OutputStream& out, const uint8_t* bytes, size_t size) {
    errno = 0;
    if (std::fwrite(bytes, size, 1, out.file) != 1 && out.error == 0)
        out.error = errno != 0 ? errno : EIO;
}

// Each item as wide as the opcode list says its operand is.
void write_word(OutputStream& out, uint16_t word) {
    uint8_t bytes[operand_size('w')];
    write_u16(bytes, word);
    write_bytes(out, bytes, sizeof bytes);
}

void write_float(OutputStream& out, float value) {
    uint8_t bytes[operand_size('f')];
    write_f32(bytes, value);
    write_bytes(out, bytes, sizeof bytes);
}

void write_vector(OutputStream& out, const Vec3& v) {
    uint8_t bytes[operand_size('v')];
    write_vec3(bytes, v);
    write_bytes(out, bytes, sizeof bytes);
}

void write_scene_header(OutputStream& out, const SceneHeader& header) {
    uint8_t bytes[HEADER_SIZE];
    write_header(bytes, header);
    write_bytes(out, bytes, sizeof bytes);
}

int output_close(OutputStream& out) {
    errno = 0;
    if (std::fflush(out.file) != 0 && out.error == 0) out.error = errno != 0 ? errno : EIO;
    // A file that lost its last name while it was written (removed, or its
    // folder deleted) keeps nothing under the name asked for.
    struct stat st;
    int fd = fileno(out.file);
    if (out.error == 0 && fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 0)
        out.error = ENOENT;
    errno = 0;
    if (std::fclose(out.file) != 0 && out.error == 0) out.error = errno != 0 ? errno : EIO;
    out.file = nullptr;
    return out.error;
}
