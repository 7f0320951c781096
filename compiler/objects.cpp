#include "compiler/objects.h"

#include <cstdio>
#include <string_view>

#include "compiler/console.h"
#include "compiler/keys.h"
#include "compiler/numbers.h"
#include "compiler/reader.h"
#include "compiler/trace.h"

// Each instruction is written as the opcode list lays it out: the opcode
// word, then these operands in this order.
static_assert(std::string_view(opcode_info(OP_SPHERE)->operands) == "fv", "radius, centre");
static_assert(std::string_view(opcode_info(OP_CUBE)->operands) == "vv", "half size, centre");
static_assert(std::string_view(opcode_info(OP_MATERIAL)->operands) == "w", "colour");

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

// Notes an object's start or end with the output offset it has reached. Asks
// the stream for its position only when tracing: mossel's own output may be
// a pipe.
static void note_object(InputStream& in, OutputStream& out, TraceStep step, int depth, SceneKey key) {
    if (!in.trace) return;
    long written = std::ftell(out.file);
    trace_note(in, {.step = step, .at = in.position, .depth = depth, .key = key,
                    .out_at = written < 0 ? 0 : static_cast<size_t>(written)});
}

bool compile_object(InputStream& in, OutputStream& out, int depth) {
    if (depth > MAX_NESTING_DEPTH) {
        trace_note(in, {.step = TraceStep::overflow, .at = offset_of_read(in), .depth = depth});
        stack_overflow_end();
    }
    for (;;) {
        SceneKey kind;
        {
            // The key is dropped before any child is compiled, so a deep
            // nesting holds no key buffers.
            OwnedText key = read_key(in);
            if (stream_at_end(in)) return false;
            kind = key ? scene_key(key.get()) : SceneKey::none;
        }
        if (!is_object_key(kind)) {
            skip_value(in);
            continue;
        }
        note_object(in, out, TraceStep::object, depth, kind);
        switch (kind) {
        case SceneKey::sphere: compile_sphere(in, out); break;
        case SceneKey::cube: compile_cube(in, out); break;
        case SceneKey::union_: compile_pair(in, out, depth, OP_UNION); break;
        case SceneKey::intersection: compile_pair(in, out, depth, OP_INTERSECTION); break;
        case SceneKey::modulus: compile_modulus(in, out, depth); break;
        case SceneKey::material: compile_material(in, out, depth); break;
        default: break;
        }
        note_object(in, out, TraceStep::object_end, depth, kind);
        return true;
    }
}
