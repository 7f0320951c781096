// mosview_bench_native SCENE FUNCTION FIELD OUTPUT: writes the program of a
// bench scene as straight-line C++, a function DistanceEntry FUNCTION(FIELD*)
// that makes the interpreter's stored floats and comparisons in the
// interpreter's order, for the benchmark's native rows. It takes programs
// whose materials are balanced around every push (slot 0 is then all the
// state an evaluation keeps) and refuses the rest.
#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include "bench/bench_scenes.h"
#include "format/scene_format.h"

namespace {

// A float as a literal that is the float itself.
std::string literal(float f) {
    char text[40];
    // Hexadecimal floating point loses no digits, where a decimal form could round: 1.5 comes out
    // as 0x1.8p+0f. Widening to double is exact too.
    std::snprintf(text, sizeof text, "%af", static_cast<double>(f));
    return text;
}

// The pieces one after the other (appended, which GCC 12 does not warn of
// as it does of a chain of operator+).
std::string join(std::initializer_list<std::string> pieces) {
    std::string out;
    for (const std::string& piece : pieces) out.append(piece);
    return out;
}

std::string literal(Vec3 v) { return join({"Vec3{", literal(v.x), ", ", literal(v.y), ", ", literal(v.z), "}"}); }

// The interpreter's stacks played out while writing: each stack entry becomes a named variable,
// and these counters say which name is on top, so the code written needs no stack of its own.
struct Writer {
    std::string code;
    int points = 1;  // p0 is the ray point
    int values = 0;
    int deepest = 0;
    // Each slot holds the C++ text of a material, slot 0 the current one. The size stays at five,
    // so a fifth nested material pushes "field->material" out for good, and OP_END then refuses
    // the program.
    std::vector<std::string> slots{"field->material", "", "", "", ""};  // "" : not known here
    bool failed = false;

    void line(const std::string& text) { code.append(join({"    ", text, "\n"})); }
    std::string point() const { return join({"p", std::to_string(points - 1)}); }
    // Counts down from the top: with three values, value(0) is v2 and value(1) is v1.
    std::string value(int from_top) const { return join({"v", std::to_string(values - 1 - from_top)}); }
};

bool write_program(const uint8_t* file, Writer* w) {
    for (size_t at = HEADER_SIZE;;) {
        const uint16_t word = read_u16(file + at);
        const OpcodeInfo* info = opcode_info(word);
        if (!info) return false;
        switch (word) {
        case OP_END:
            // The material must be back where it started, since the code written never stores one
            // back to the field.
            if (w->slots[0] != "field->material") return false;
            w->line(w->values == 0 ? "return DistanceEntry{field->material, 0.0f};" : join({"return ", w->value(0), ";"}));
            return true;
        case OP_SPHERE:
            // A solid only sets pending; the distance joins the value stack at the next OP_PUSH,
            // with the material current there.
            w->line(join({"pending = stored_sphere_distance(", w->point(), ", ", literal(read_vec3(file + at + SPHERE_CENTRE_AT)),
                          ", ", literal(read_f32(file + at + SPHERE_RADIUS_AT)), ");"}));
            break;
        case OP_CUBE:
            w->line(join({"pending = stored_box_distance(", w->point(), ", ", literal(read_vec3(file + at + CUBE_CENTRE_AT)),
                          ", ", literal(read_vec3(file + at + CUBE_HALF_SIZE_AT)), ");"}));
            break;
        case OP_PUSH:
            if (w->slots[0].empty() || w->values == VALUE_STACK_CAPACITY) return false;
            // Counted before the line is written, so that value(0) names the new entry.
            ++w->values;
            w->deepest = std::max(w->deepest, w->values);
            w->line(join({w->value(0), " = DistanceEntry{", w->slots[0], ", pending};"}));
            break;
        case OP_MODULUS:
            if (w->points == POINT_STACK_CAPACITY) return false;
            w->line(join({"const Vec3 p", std::to_string(w->points), " = stored_repeat_point(", w->point(), ");"}));
            ++w->points;
            break;
        case OP_MODULUS_END:
            // p0 belongs to the ray and is never popped.
            if (w->points == 1) return false;
            --w->points;
            break;
        case OP_UNION:
        case OP_INTERSECTION: {
            if (w->values < 2) return false;
            const std::string test = join({w->value(1), ".distance > ", w->value(0), ".distance"});
            // The whole entry is copied, so the material goes with its distance. With distances 3
            // and 2 a union takes the 2 and an intersection keeps the 3. The negated test is not
            // the same as <=: when a distance is NaN, a union keeps the lower entry and an
            // intersection takes the top one. On a tie they differ in the same way.
            w->line(join({"if (", word == OP_UNION ? test : join({"!(", test, ")"}), ") ", w->value(1), " = ", w->value(0), ";"}));
            --w->values;
            break;
        }
        case OP_MATERIAL:
            w->slots.insert(w->slots.begin(), join({"uint8_t{", std::to_string(file[at + MATERIAL_COLOUR_AT]), "}"}));
            w->slots.pop_back();
            break;
        case OP_MATERIAL_END:
            w->slots.erase(w->slots.begin());
            // Repeats the last slot to keep five of them.
            w->slots.push_back(w->slots.back());
            break;
        }
        at += info->size;
        // The next turn reads a two-byte opcode, which must lie inside the buffer.
        if (at + 2 > FILE_BUFFER_SIZE) return false;
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fputs("usage: mosview_bench_native SCENE FUNCTION FIELD OUTPUT\n", stderr);
        return 2;
    }
    NamedScene scene;
    if (!find_scene(argv[1], &scene)) {
        std::fprintf(stderr, "mosview_bench_native: no bench scene %s\n", argv[1]);
        return 2;
    }
    std::vector<uint8_t> file(FILE_BUFFER_SIZE, 0);
    std::copy(scene.bytes.begin(), scene.bytes.begin() + std::min(scene.bytes.size(), file.size()), file.begin());
    Writer w;
    // Done before the output is opened, so a refused scene leaves an existing file as it was.
    if (!write_program(file.data(), &w)) {
        std::fprintf(stderr, "mosview_bench_native: the program of %s is not one this writes\n", argv[1]);
        return 1;
    }
    std::string out = join({"// Written by mosview_bench_native from the bench scene ", scene.name,
                            ": its program as straight-line code.\n#include \"bench/bench_scenes.h\"\n"
                            "#include \"viewer/filtered_math.h\"\n\nDistanceEntry ",
                            argv[2], "(", argv[3], "* field) {\n    const Vec3 p0 = field->point;\n    float pending = 0;\n"});
    // Declared up front because a name is assigned again once a union or an intersection has
    // popped it.
    for (int k = 0; k < w.deepest; ++k) out.append(join({"    DistanceEntry v", std::to_string(k), "{};\n"}));
    out.append(w.code);
    out.append("}\n");
    FILE* f = std::fopen(argv[4], "wb");
    // Buffered bytes may fail to reach the disk only at the close, so its result counts as well.
    if (!f || std::fwrite(out.data(), 1, out.size(), f) != out.size() || std::fclose(f) != 0) {
        std::fprintf(stderr, "mosview_bench_native: cannot write %s\n", argv[4]);
        return 1;
    }
    return 0;
}
