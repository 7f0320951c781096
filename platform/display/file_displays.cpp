#include "platform/display/file_displays.h"

#include "platform/display/atomic_file.h"
#include "platform/keyboard.h"

namespace {

void no_progress(void*, const CgaAdapter*, int) {}

bool write_dump(FILE* stream, const CgaAdapter* adapter, std::string*) {
    // A short write leaves the stream's error set, which the commit reports.
    std::fwrite(adapter->video_memory, 1, PICTURE_BYTES, stream);
    return true;
}

bool write_png(FILE* stream, const CgaAdapter* adapter, const FileDisplay* target, std::string* error) {
    ScreenImage screen;
    cga_screen(adapter, 0, &screen);
    int width = target->aspect ? 200 * target->scale : SCREEN_WIDTH * target->scale;
    int height = target->aspect ? 150 * target->scale : SCREEN_HEIGHT * target->scale;
    return write_screen_png(stream, &screen, width, height, error);
}

template <typename Write>
bool write_file(const char* path, FileDisplay* target, Write write) {
    if (write_output_file(path, write, &target->error)) return true;
    target->failed = true;
    return false;
}

int write_and_end(void* context, const CgaAdapter* adapter) {
    auto* target = static_cast<FileDisplay*>(context);
    if (target->dump_path &&
        !write_file(target->dump_path, target, [&](FILE* f, std::string* e) { return write_dump(f, adapter, e); }))
        return KEY_ESC;
    if (target->png_path)
        write_file(target->png_path, target, [&](FILE* f, std::string* e) { return write_png(f, adapter, target, e); });
    return KEY_ESC;
}

} // namespace

Display file_display(FileDisplay* target) { return Display{target, no_progress, write_and_end}; }
