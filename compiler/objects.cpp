#include "compiler/objects.h"

#include <cstring>

#include "compiler/console.h"
#include "compiler/numbers.h"
#include "compiler/reader.h"

uint16_t material_colour(float value) {
    return static_cast<uint8_t>(truncate_to_int16(value));
}

static void compile_sphere(InputStream& in, OutputStream& out) {
    Vec3 v;
    write_word(out, OP_SPHERE);
    read_value(in, v);
    write_float(out, v.x);
    read_value(in, v);
    write_vector(out, v);
    write_word(out, OP_PUSH);
}

static void compile_cube(InputStream& in, OutputStream& out) {
    Vec3 v;
    write_word(out, OP_CUBE);
    read_value(in, v);
    write_vector(out, v);
    read_value(in, v);
    write_vector(out, v);
    write_word(out, OP_PUSH);
}

// "Union" and "Intersection": the combining opcode follows both children.
static void compile_pair(InputStream& in, OutputStream& out, int depth, Opcode op) {
    expect_char(in, '{');
    compile_object(in, out, depth + 1);
    compile_object(in, out, depth + 1);
    write_word(out, op);
    expect_char(in, '}');
}

static void compile_modulus(InputStream& in, OutputStream& out, int depth) {
    write_word(out, OP_MODULUS);
    expect_char(in, '{');
    compile_object(in, out, depth + 1);
    write_word(out, OP_MODULUS_END);
    expect_char(in, '}');
}

static void compile_material(InputStream& in, OutputStream& out, int depth) {
    Vec3 v;
    read_value(in, v);
    write_word(out, OP_MATERIAL);
    write_word(out, material_colour(v.x));
    expect_char(in, '{');
    compile_object(in, out, depth + 1);
    expect_char(in, '}');
    write_word(out, OP_MATERIAL_END);
}

enum class ObjectKind { none, sphere, cube, union_, intersection, modulus, material };

static ObjectKind object_kind(const char* key) {
    static const struct {
        const char* key;
        ObjectKind kind;
    } keys[] = {
        {"Sphere", ObjectKind::sphere},   {"Cube", ObjectKind::cube},
        {"Union", ObjectKind::union_},    {"Intersection", ObjectKind::intersection},
        {"Modulus", ObjectKind::modulus}, {"Material", ObjectKind::material},
    };
    for (const auto& k : keys)
        if (std::strcmp(key, k.key) == 0) return k.kind;
    return ObjectKind::none;
}

bool compile_object(InputStream& in, OutputStream& out, int depth) {
    if (depth > MAX_NESTING_DEPTH) stack_overflow_end();
    for (;;) {
        ObjectKind kind;
        {
            // The key is dropped before any child is compiled, so a deep
            // nesting holds no key buffers.
            OwnedText key = read_key(in);
            if (stream_at_end(in)) return false;
            kind = key ? object_kind(key.get()) : ObjectKind::none;
        }
        switch (kind) {
        case ObjectKind::none: skip_value(in); continue;
        case ObjectKind::sphere: compile_sphere(in, out); return true;
        case ObjectKind::cube: compile_cube(in, out); return true;
        case ObjectKind::union_: compile_pair(in, out, depth, OP_UNION); return true;
        case ObjectKind::intersection: compile_pair(in, out, depth, OP_INTERSECTION); return true;
        case ObjectKind::modulus: compile_modulus(in, out, depth); return true;
        case ObjectKind::material: compile_material(in, out, depth); return true;
        }
    }
}
