// A scene program read back into the objects of the description it came
// from. The compiler writes each object in postfix order (a solid and its
// OP_PUSH; both parts, then OP_UNION or OP_INTERSECTION; OP_MODULUS or
// OP_MATERIAL, the one object inside, then its end), so one pass with a
// stack of what is open gives the objects back. What the compiler never
// writes is read as the viewer runs it and given the nearest objects that
// draw the same, with a note for each difference.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "decompiler/notes.h"
#include "format/scene_format.h"

enum class ObjectKind : uint8_t { sphere, cube, union_, intersection, modulus, material };

// One object; its parts are objects made before it, so every index in
// `first` and `second` is below the object's own.
struct SceneObject {
    ObjectKind kind;
    size_t offset;     // of the instruction that makes it: the solid, the opener or the combination
    Vec3 size{};       // sphere: the radius in x; cube: the half size
    Vec3 centre{};     // sphere, cube
    uint8_t colour = 0;  // material
    int first = -1;    // union, intersection: the first part; modulus, material: the object inside
    int second = -1;   // union, intersection: the second part
};

struct ProgramTree {
    std::vector<SceneObject> objects;
    int root = -1;  // the scene's object; -1 for a program of OP_END alone
    DecompileNotes notes;
};

// Reads the program of a compiled file of `size` bytes (its header
// included), as the viewer does: the bytes past the end of the file count
// as zero.
ProgramTree read_program_tree(const uint8_t* file, size_t size);

// How deep the objects nest, the root at 1, and the offset of the first
// object deeper than `limit` (or SIZE_MAX when none is).
int nesting_depth(const ProgramTree& tree, int limit, size_t* deeper_at);
