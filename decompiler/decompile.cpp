/*
 * Turns the bytes of a compiled scene into description text plus a list of differences, and checks
 * a result that claims to be exact. The header gives the settings and the instructions give the
 * object tree, and both add notes to one list, which is sorted by offset and then shortened. An
 * empty list is what counts as exact, so only then is the text compiled again and compared with
 * the file. A mismatch there becomes a note too, which makes the result inexact for every caller.
 */
#include "decompiler/decompile.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <new>
#include <vector>

#include "compiler/compile_memory.h"
#include "compiler/compile_stack.h"
#include "compiler/objects.h"
#include "decompiler/camera_aim.h"
#include "decompiler/number_text.h"
#include "decompiler/program_tree.h"
#include "decompiler/scene_text.h"
#include "format/disassemble.h"
#include "platform/bits_as.h"

namespace {

// The settings that give the header, and a note for each field no setting gives.
SceneSettings settings_of(const uint8_t* file, size_t size, DecompileNotes* notes) {
    // A file shorter than the header leaves the rest of this buffer zero, so read_header has all
    // HEADER_SIZE bytes to read.
    uint8_t bytes[HEADER_SIZE] = {};
    std::copy(file, file + std::min(size, HEADER_SIZE), bytes);
    const SceneHeader header = read_header(bytes);
    SceneSettings s;
    s.blink = header.flags & FLAG_BLINK;
    s.background = background_of(header.flags);
    const unsigned reserved = header.flags & ~unsigned(FLAG_BLINK | BACKGROUND_MASK) & 0xFFFFu;
    if (reserved)
        notes->push_back({0, printed("the flags 0x%04X set bits 0x%04X, which neither \"CGA Blink\" nor "
                                     "\"Background\" sets; the description leaves them clear",
                                     unsigned(header.flags), reserved)});
    s.position = header.camera_position;
    // Pointers into the settings, not the header, so that a NaN replaced below is also gone from
    // the position the aim is worked out from.
    float* position[3] = {&s.position.x, &s.position.y, &s.position.z};
    for (int i = 0; i < 3; ++i) {
        if (!std::isnan(*position[i])) continue;
        // The coordinates lie at offsets 2, 6 and 10, after the flags word. The note must be built
        // before the value is set to 0, as it prints the NaN's own bits.
        notes->push_back({2 + 4 * size_t(i), printed("the camera position's %c is a NaN (0x%08X), which no number "
                                                     "reads as; the description gives 0",
                                                     "xyz"[i], unsigned(bits_as<uint32_t>(*position[i])))});
        *position[i] = 0;
    }
    // Uses the position as the description will state it, since a "Camera Target" gives its
    // direction relative to that position.
    s.aim = find_camera_aim(s.position, header.camera_direction);
    if (!s.aim.exact) {
        const Vec3& d = header.camera_direction;
        notes->push_back({14, printed("the camera direction (%s, %s, %s) is none that the compiler makes: %s; "
                                      "the description gives the nearest, \"Camera Direction\" %s",
                                      format_float(d.x).c_str(), format_float(d.y).c_str(),
                                      format_float(d.z).c_str(), s.aim.why_not.c_str(),
                                      vector_text(s.aim.value).c_str())});
    }
    return s;
}

// The words of a note without its numbers: notes of one shape say the
// same of different places.
std::string shape_of(const std::string& text) {
    std::string shape;
    // Hexadecimal letters stay, so 0x0012 and 0x0034 have one shape but 0x00FF has another.
    for (char c : text)
        if (c < '0' || c > '9') shape += c;
    return shape;
}

// A run of notes of one shape, one after the other (the same stray
// instruction many times over), is one difference said once.
void merge_runs(DecompileNotes* notes) {
    DecompileNotes merged;
    for (size_t i = 0; i < notes->size();) {
        size_t j = i + 1;
        // Taken before the text is moved out below. Only neighbours are compared, so equal shapes
        // with another note between them stay apart.
        const std::string shape = shape_of((*notes)[i].text);
        while (j < notes->size() && shape_of((*notes)[j].text) == shape) ++j;
        merged.push_back(std::move((*notes)[i]));
        // With i = 2 and j = 5 the note at 2 stands for three, and says that 2 more are like it,
        // the last at the offset of note 4.
        if (j - i > 1)
            merged.back().text += printed("; so %s %zu more like it, the last at offset %zu", j - i == 2 ? "does" : "do",
                                          j - i - 1, (*notes)[j - 1].offset);
        i = j;
    }
    *notes = std::move(merged);
}

} // namespace

Decompiled decompile_scene(const uint8_t* file, size_t size) {
    Decompiled d;
    SceneSettings settings = settings_of(file, size, &d.notes);
    ProgramTree tree = read_program_tree(file, size);
    size_t deeper_at;
    if (nesting_depth(tree, MAX_NESTING_DEPTH, &deeper_at) > MAX_NESTING_DEPTH)
        tree.notes.push_back({deeper_at, printed("the objects nest deeper than %d levels from the object at %zu, "
                                                 "deeper than the compiler compiles",
                                                 MAX_NESTING_DEPTH, deeper_at)});
    d.notes.insert(d.notes.end(), tree.notes.begin(), tree.notes.end());
    // Tree notes can point back to earlier offsets, such as that of an unclosed block. The sort
    // must come before merge_runs, which joins neighbours only, and it makes notes[0] the first
    // difference. Being stable, it keeps notes at one offset in the order they were made.
    std::stable_sort(d.notes.begin(), d.notes.end(),
                     [](const DecompileNote& a, const DecompileNote& b) { return a.offset < b.offset; });
    merge_runs(&d.notes);
    d.description = scene_text(settings, tree);
    // With a difference already known there is nothing to prove. Leaving here also keeps a tree
    // deeper than MAX_NESTING_DEPTH from being compiled.
    if (!d.notes.empty()) return d;

    // What the notes leave out is a fault here: the compile says so.
    size_t at = 0;
    int status = 0;
    if (!compiles_to_the_bytes(d.description, file, size, &at, &status))
        d.notes.push_back({at, printed("the description compiles to other bytes from offset %zu on (status %d): "
                                       "a fault of the decompiler",
                                       at, status)});
    return d;
}

bool compiles_to_the_bytes(const std::string& description, const uint8_t* file, size_t size, size_t* differs_at,
                           int* status) {
    std::vector<uint8_t> compiled;
    *status = compile_in_memory(description.data(), description.size(), &compiled);
    // The sizes are compared first because std::equal reads as many bytes of the file as were
    // compiled.
    if (*status == 0 && compiled.size() == size && std::equal(compiled.begin(), compiled.end(), file)) return true;
    // Where one is the start of the other, this stops at the shorter length: 40 compiled bytes
    // against a file of 42 give 40.
    size_t at = 0;
    while (at < size && at < compiled.size() && compiled[at] == file[at]) ++at;
    *differs_at = at;
    return false;
}

std::string decompile_verdict(const Decompiled& d) {
    if (decompiled_exactly(d)) return "mosdec gives a description that compiles to these very bytes";
    // The count is taken after merging, so a run of like notes counts as one difference.
    return printed("no description compiles to these very bytes; mosdec gives the nearest, with %zu difference%s, "
                   "the first at offset %zu",
                   d.notes.size(), d.notes.size() == 1 ? "" : "s", d.notes.empty() ? size_t(0) : d.notes[0].offset);
}

int decompile_on_big_stack(const uint8_t* file, size_t size, Decompiled* out) {
    bool out_of_memory = false;
    // The exception is caught inside the callable, because one that leaves a thread's function
    // ends the process. When it is caught, *out has not been assigned.
    auto decompile = [&] {
        try {
            *out = decompile_scene(file, size);
        } catch (const std::bad_alloc&) {
            out_of_memory = true;
        }
    };
    if (int error = run_on_compile_stack(decompile); error != 0) return error;
    return out_of_memory ? ENOMEM : 0;
}
