// The decompiler on any file. A file it has no note for, mossel must give
// back from its description to the very bytes; otherwise the nearest
// description must compile (unless it is noted to nest deeper than the
// compiler compiles) to other bytes, which the decompiler gives back
// exactly. Every note names an offset in the file or just past its end.
//
// Built twice. fuzz_decompile takes the file as it comes, but for the
// camera's direction, which is the default's (zeros in a file cut short
// within it, which read as the zero vector): finding the setting of any
// other direction is a search of its own, thousands of times the work of
// the rest, so fuzz_camera has it to itself: its input is the camera's
// position and direction, in a file of no object.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "compiler/compile_memory.h"
#include "decompiler/decompile.h"
#include "format/disassemble.h"
#include "format/scene_format.h"
#include "fuzz/fuzz_check.h"

namespace {

std::string notes_of(const Decompiled& d) {
    std::string text;
    for (const DecompileNote& n : d.notes) text += std::to_string(n.offset) + ": " + n.text + "\n";
    return text;
}

bool too_deep(const Decompiled& d) {
    for (const DecompileNote& n : d.notes)
        if (n.text.find("deeper than the compiler compiles") != std::string::npos) return true;
    return false;
}

void check_decompiled(const uint8_t* data, size_t size) {
    Decompiled d = decompile_scene(data, size);
    auto listing = [&] { return list_program(data, size); };
    for (const DecompileNote& n : d.notes)
        FUZZ_CHECK(n.offset <= size + HEADER_SIZE + 2 * FILE_BUFFER_SIZE, "note at %zu of %zu bytes: %s", n.offset,
                   size, n.text.c_str());
    std::vector<uint8_t> again;
    int status = compile_in_memory(d.description.data(), d.description.size(), &again);
    if (decompiled_exactly(d)) {
        FUZZ_CHECK(status == 0 && again == std::vector<uint8_t>(data, data + size), "status %d\n%s\n%s", status,
                   d.description.c_str(), listing().c_str());
        return;
    }
    if (too_deep(d)) return;
    FUZZ_CHECK(status == 0, "the nearest description does not compile (status %d):\n%s", status, d.description.c_str());
    FUZZ_CHECK(again != std::vector<uint8_t>(data, data + size), "notes for a file given exactly:\n%s",
               notes_of(d).c_str());
    Decompiled fixed = decompile_scene(again.data(), again.size());
    FUZZ_CHECK(decompiled_exactly(fixed), "the nearest description's file is not exact:\n%s\n%s", d.description.c_str(),
               notes_of(fixed).c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
#if MOS_FUZZ_CAMERA
    // Flags 0, the position and direction the input gives, OP_END.
    std::vector<uint8_t> file(HEADER_SIZE + 2, 0);
    std::memcpy(file.data() + CAMERA_POSITION_AT, data, std::min(size, HEADER_SIZE - CAMERA_POSITION_AT));
    write_u16(file.data() + HEADER_SIZE, OP_END);
#else
    std::vector<uint8_t> file(data, data + size);
    if (size >= HEADER_SIZE) write_vec3(file.data() + CAMERA_DIRECTION_AT, Vec3{0, 0, -1});
    else if (size > CAMERA_DIRECTION_AT) std::fill(file.begin() + CAMERA_DIRECTION_AT, file.end(), uint8_t{0});
#endif
    check_decompiled(file.data(), file.size());
    return 0;
}
