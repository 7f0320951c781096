#include "viewer/scene_info.h"

#include <cerrno>
#include <new>
#include <string>
#include <vector>

#include "compiler/driver.h"
#include "decompiler/decompile.h"
#include "format/disassemble.h"
#include "platform/descriptor_io.h"
#include "platform/dos_file.h"
#include "platform/escaped_text.h"
#include "viewer/loaded_scene.h"
#include "viewer/program_check.h"
#include "viewer/startup.h"

namespace {

// Whether a description gives the file exactly, from the whole of it (the
// compiler writes files of any size), which the rest of `file` holds after
// the first `size` bytes.
std::string description_line(DosFile file, const uint8_t* first, size_t size) {
    std::string line = "description: ";
    try {
        std::vector<uint8_t> whole(first, first + size);
        if (size > FILE_BUFFER_SIZE) {
            int error = read_limited(file.fd, MAX_STREAMED_INPUT, &whole);
            if (error == EFBIG) return line + "not looked for in a file past 64 MiB";
            if (error == ENOMEM) return line + "not looked for: out of memory";
        }
        Decompiled d;
        if (decompile_on_big_stack(whole.data(), whole.size(), &d) != 0) return line + "not looked for: out of memory";
        return line + decompile_verdict(d);
    } catch (const std::bad_alloc&) {
        return line + "not looked for: out of memory";
    }
}

} // namespace

int print_scene_info(const char* path, FILE* out) {
    DosFile file;
    if (int code = open_scene_file(path, &file)) return code;
    // One byte more than the viewer loads tells whether anything is left
    // unread.
    static uint8_t bytes[FILE_BUFFER_SIZE + 1];
    size_t size = dos_read(file, bytes, sizeof bytes);
    std::string description = description_line(file, bytes, size);
    dos_close(file);
    LoadedScene scene;
    load_scene_bytes(&scene, bytes, size);

    std::string name = escaped_text(path);
    if (size > FILE_BUFFER_SIZE)
        std::fprintf(out, "%s: more than %zu bytes; the viewer reads the first %zu\n", name.c_str(), FILE_BUFFER_SIZE,
                     FILE_BUFFER_SIZE);
    else
        std::fprintf(out, "%s: %zu bytes\n", name.c_str(), size);
    ProgramCheck check = check_program(scene.file_buffer);
    if (check.ok) {
        std::string note = short_file_note(scene.loaded_size, check.end_offset);
        if (!note.empty()) std::fprintf(out, "%s: %s\n", name.c_str(), note.c_str());
    }
    std::fputs(format_header(read_header(scene.file_buffer)).c_str(), out);
    // The program as the viewer runs it: in the 4096-byte buffer, zero
    // past the end of the file.
    std::fputs(list_program(scene.file_buffer, FILE_BUFFER_SIZE).c_str(), out);
    if (!check.ok) {
        std::fprintf(out, "refused: offset %zu: %s\n", check.offset, check.problem.c_str());
    } else {
        std::fputs("drawn: the load-time check passes", out);
        if (check.order_dependent)
            std::fputs(" (an OP_MATERIAL_END closes no OP_MATERIAL, so rays are drawn in order)", out);
        std::fputs("\n", out);
    }
    std::fprintf(out, "%s\n", description.c_str());
    if (std::fflush(out) != 0 || std::ferror(out)) {
        std::fprintf(stderr, "mosview: cannot write the listing\n");
        return MOSVIEW_STATUS_WRITE_FAULT;
    }
    return check.ok ? 0 : MOSVIEW_STATUS_BAD_PROGRAM;
}
