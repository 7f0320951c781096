#include "decompiler/program_tree.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "format/instruction.h"
#include "platform/bits_as.h"

namespace {

// An entry of the reading stack: a whole object, or an OP_MODULUS or
// OP_MATERIAL waiting for its object and its end.
struct Entry {
    enum Kind { object, modulus, material } kind;
    int index = -1;      // object: its index
    uint8_t colour = 0;  // material
    size_t offset = 0;   // modulus, material: of the opener
    bool reopened = false;  // opened again by the description after it closed it early
};

const char* opcode_name(uint16_t word) { return opcode_info(word)->name; }
const char* opener_name(Entry::Kind kind) { return opcode_name(kind == Entry::modulus ? OP_MODULUS : OP_MATERIAL); }
const char* end_name(Entry::Kind kind) { return opcode_name(kind == Entry::modulus ? OP_MODULUS_END : OP_MATERIAL_END); }

struct Reader {
    const uint8_t* bytes;  // the file, followed by zero bytes enough for any instruction
    size_t size;           // of the file itself
    size_t padded_size;    // of the bytes with the zeros
    size_t most_objects;   // objects of the nearest description, at most
    ProgramTree tree;
    std::vector<Entry> stack;
    int last_solid = -1;   // the solid an OP_PUSH without one of its own pushes again
    bool last_pushed = true;

    void note(size_t offset, std::string text) { tree.notes.push_back({offset, std::move(text)}); }

    int add(SceneObject object) {
        tree.objects.push_back(object);
        return static_cast<int>(tree.objects.size() - 1);
    }

    int wrap(const Entry& opener, int inner) {
        SceneObject o{opener.kind == Entry::modulus ? ObjectKind::modulus : ObjectKind::material, opener.offset};
        o.colour = opener.colour;
        o.first = inner;
        return add(o);
    }

    void push_object(int object) { stack.push_back(Entry{Entry::object, object}); }

    // A float operand; a NaN, which no number reads as, becomes 0.
    float operand(size_t at, size_t opcode_at, const char* what) {
        float value = read_f32(bytes + at);
        if (!std::isnan(value)) return value;
        note(at, printed("%s of %s at %zu is a NaN (0x%08X), which no number reads as; the description gives 0",
                         what, opcode_name(read_u16(bytes + opcode_at)), opcode_at,
                         static_cast<unsigned>(bits_as<uint32_t>(value))));
        return 0;
    }

    Vec3 vector_operand(size_t at, size_t opcode_at, const char* what) {
        std::string name(what);
        return Vec3{operand(at, opcode_at, (name + "'s x").c_str()), operand(at + 4, opcode_at, (name + "'s y").c_str()),
                    operand(at + 8, opcode_at, (name + "'s z").c_str())};
    }

    void solid(size_t at, uint16_t word) {
        SceneObject o{word == OP_SPHERE ? ObjectKind::sphere : ObjectKind::cube, at};
        if (word == OP_SPHERE) {
            o.size.x = operand(at + SPHERE_RADIUS_AT, at, "the radius");
            o.centre = vector_operand(at + SPHERE_CENTRE_AT, at, "the centre");
        } else {
            o.size = vector_operand(at + CUBE_HALF_SIZE_AT, at, "the half size");
            o.centre = vector_operand(at + CUBE_CENTRE_AT, at, "the centre");
        }
        last_solid = add(o);
        push_object(last_solid);
    }

    void stray_push(size_t at) {
        if (last_solid < 0) {
            note(at, printed("OP_PUSH at %zu comes before any solid; the description leaves it out", at));
        } else if (!last_pushed) {
            note(at, printed("OP_PUSH at %zu pushes the solid at %zu late; the description pushes it right after "
                             "the solid, as the compiler does",
                             at, tree.objects[static_cast<size_t>(last_solid)].offset));
            last_pushed = true;
        } else {
            SceneObject copy = tree.objects[static_cast<size_t>(last_solid)];
            note(at, printed("OP_PUSH at %zu pushes the distance of the solid at %zu a second time, where the "
                             "compiler pushes each solid once; the description repeats that solid",
                             at, copy.offset));
            copy.offset = at;
            push_object(add(copy));
        }
    }

    // Closes the opener at stack index j around the objects above it, one
    // copy of it for each; with none, the opener is dropped. Openers above
    // it are closed first and opened again after, as `reopen` collects them.
    void close(size_t j, size_t at, std::vector<Entry>* reopen) {
        const Entry opener = stack[j];
        while (stack.size() > j + 1 && reopen) {
            // The topmost opener above j: close it around the objects above it.
            size_t k = stack.size() - 1;
            while (stack[k].kind == Entry::object) --k;
            if (k == j) break;
            const Entry inner = stack[k];
            if (!inner.reopened)
                note(inner.offset, printed("%s at %zu is still open where %s at %zu closes the %s at %zu around it; "
                                           "the description closes it before and opens it again after",
                                           opener_name(inner.kind), inner.offset,
                                           end_name(opener.kind),
                                           at, opener_name(opener.kind), opener.offset));
            Entry again = inner;
            again.reopened = true;
            reopen->insert(reopen->begin(), again);
            close(k, at, nullptr);
        }
        std::vector<int> inside;
        for (size_t i = j + 1; i < stack.size(); ++i) inside.push_back(stack[i].index);
        stack.resize(j);
        if (inside.empty() && !opener.reopened)
            note(opener.offset, printed("%s at %zu holds no object, where the compiler writes one; the description "
                                        "leaves it out",
                                        opener_name(opener.kind), opener.offset));
        if (inside.size() > 1 && !opener.reopened)
            note(opener.offset, printed("%s at %zu holds %zu objects, where the compiler writes one; the description "
                                        "gives each a \"%s\" of its own",
                                        opener_name(opener.kind), opener.offset, inside.size(),
                                        opener.kind == Entry::modulus ? "Modulus" : "Material"));
        for (int object : inside) push_object(wrap(opener, object));
    }

    void end_of(size_t at, Entry::Kind kind) {
        size_t j = stack.size();
        while (j > 0 && stack[j - 1].kind != kind) --j;
        if (j == 0) {
            note(at, printed("%s at %zu closes no %s; the description leaves it out", end_name(kind), at,
                             opener_name(kind)));
            return;
        }
        std::vector<Entry> reopen;
        close(j - 1, at, &reopen);
        for (const Entry& e : reopen) stack.push_back(e);
    }

    void combination(size_t at, uint16_t word) {
        std::vector<size_t> objects;
        for (size_t i = stack.size(); i > 0 && objects.size() < 2; --i)
            if (stack[i - 1].kind == Entry::object) objects.push_back(i - 1);
        if (objects.size() < 2) {
            note(at, printed("%s at %zu has %zu object%s before it, where the compiler writes it after two; the "
                             "description leaves it out",
                             opcode_name(word), at, objects.size(), objects.size() == 1 ? "" : "s"));
            return;
        }
        const size_t b = objects[0], a = objects[1];
        // Openers after both objects: the combination is put before them.
        std::vector<Entry> after(stack.begin() + static_cast<long>(b) + 1, stack.end());
        for (const Entry& e : after)
            if (!e.reopened)
                note(at, printed("%s at %zu stands inside the %s at %zu, which holds neither of the objects it "
                                 "combines; the description puts it before that %s",
                                 opcode_name(word), at, opener_name(e.kind), e.offset, opener_name(e.kind)));
        // Openers between them: the second object is closed in them first.
        std::vector<Entry> between(stack.begin() + static_cast<long>(a) + 1, stack.begin() + static_cast<long>(b));
        int second = stack[b].index;
        for (size_t i = between.size(); i > 0; --i) {
            const Entry& e = between[i - 1];
            if (!e.reopened)
                note(at, printed("%s at %zu combines an object inside the %s at %zu with one from before it; the "
                                 "description closes that %s before it and opens it again after",
                                 opcode_name(word), at, opener_name(e.kind), e.offset, opener_name(e.kind)));
            second = wrap(e, second);
        }
        SceneObject o{word == OP_UNION ? ObjectKind::union_ : ObjectKind::intersection,
                      tree.objects[static_cast<size_t>(stack[a].index)].offset};
        o.first = stack[a].index;
        o.second = second;
        stack.resize(a);
        push_object(add(o));
        for (Entry e : between) {
            e.reopened = true;
            stack.push_back(e);
        }
        for (Entry e : after) {
            e.reopened = true;
            stack.push_back(e);
        }
    }

    // OP_END, or where the program stops being one: what is open is closed,
    // and of the objects left the last is the scene's, as the viewer takes
    // the top of its value stack.
    // Each is one difference however many blocks or objects it takes in:
    // said once, of the first of them.
    void finish() {
        Entry outermost{};
        size_t unclosed = 0;
        for (size_t j = stack.size(); j > 0; --j) {
            if (stack[j - 1].kind == Entry::object) continue;
            if (!stack[j - 1].reopened && j < stack.size()) {
                outermost = stack[j - 1];
                ++unclosed;
            }
            close(j - 1, 0, nullptr);
        }
        if (unclosed == 1)
            note(outermost.offset, printed("%s at %zu is never closed; the description closes it at the end",
                                           opener_name(outermost.kind), outermost.offset));
        else if (unclosed > 1)
            note(outermost.offset, printed("%s at %zu and %zu more blocks opened after it are never closed; the "
                                           "description closes them at the end",
                                           opener_name(outermost.kind), outermost.offset, unclosed - 1));
        if (stack.size() > 1) {
            size_t start = tree.objects[static_cast<size_t>(stack[0].index)].offset;
            if (stack.size() == 2)
                note(start, printed("the object at %zu stays on the value stack below the one the program ends "
                                    "with, and is not drawn; the description leaves it out",
                                    start));
            else
                note(start, printed("the object at %zu and %zu more after it stay on the value stack below the one "
                                    "the program ends with, and are not drawn; the description leaves them out",
                                    start, stack.size() - 2));
        }
        if (!stack.empty()) tree.root = stack.back().index;
    }

    void read() {
        if (size < HEADER_SIZE)
            note(size, printed("the file ends after %zu byte%s, inside its %zu-byte header; past it the viewer reads "
                               "zero bytes, and the description gives what it reads",
                               size, size == 1 ? "" : "s", HEADER_SIZE));
        bool cut_noted = size < HEADER_SIZE;
        for (size_t at = HEADER_SIZE;;) {
            const Instruction in = decode_instruction(bytes, padded_size, at);
            if (!in.op) {
                note(at, printed("0x%04X at %zu is not an opcode; the description ends the program there", in.word,
                                 at));
                break;
            }
            if (!cut_noted && in.next > size) {
                cut_noted = true;
                if (at >= size)
                    note(size, printed("the file ends after %zu bytes, before its OP_END at %zu; past it the viewer reads "
                                       "zero bytes, and the description gives what it reads",
                                       size, at));
                else
                    note(size, printed("the file ends after %zu bytes, inside the %s at %zu; past it the viewer "
                                       "reads zero bytes, and the description gives what it reads",
                                       size, in.op->name, at));
            }
            const uint16_t word = in.word;
            if (word == OP_END) {
                if (at + 2 < size)
                    note(at + 2, printed("%zu %s after OP_END at %zu, where the compiler writes nothing; the "
                                         "description leaves %s out",
                                         size - at - 2, at + 3 == size ? "byte" : "bytes", at,
                                         at + 3 == size ? "it" : "them"));
                break;
            }
            switch (word) {
            case OP_SPHERE:
            case OP_CUBE: {
                solid(at, word);
                const Instruction next = decode_instruction(bytes, padded_size, in.next);
                if (is_opcode(next, OP_PUSH)) {
                    last_pushed = true;
                    at = next.next;
                    continue;
                }
                last_pushed = false;
                note(in.next, printed("%s at %zu is not followed by OP_PUSH, which the compiler writes right after "
                                   "every solid; the description pushes it there",
                                   in.op->name, at));
                break;
            }
            case OP_PUSH: stray_push(at); break;
            case OP_MODULUS: stack.push_back(Entry{Entry::modulus, -1, 0, at}); break;
            case OP_MATERIAL: {
                uint16_t colour = read_u16(bytes + at + MATERIAL_COLOUR_AT);
                if (colour > 0xFF)
                    note(at + MATERIAL_COLOUR_AT,
                         printed("the colour word 0x%04X of OP_MATERIAL at %zu has a high byte, which the compiler "
                                 "writes as 0 and the viewer ignores; the description gives colour %u",
                                 colour, at, colour & 0xFFu));
                stack.push_back(Entry{Entry::material, -1, static_cast<uint8_t>(colour), at});
                break;
            }
            case OP_MODULUS_END: end_of(at, Entry::modulus); break;
            case OP_MATERIAL_END: end_of(at, Entry::material); break;
            case OP_UNION:
            case OP_INTERSECTION: combination(at, word); break;
            default: break;
            }
            at = in.next;
            // A combination across open blocks closes them around its part
            // and opens them again, so blocks crossed over and over make a
            // description that grows as the square of the program: kept
            // within a bound that no program the compiler writes comes near.
            if (tree.objects.size() > most_objects) {
                note(at, printed("from here on the program's blocks cross so often that its nearest description "
                                 "would hold more than %zu objects; the description ends the program here",
                                 most_objects));
                break;
            }
        }
        finish();
    }
};

} // namespace

ProgramTree read_program_tree(const uint8_t* file, size_t size) {
    // Zero bytes past the end, as the viewer's buffer holds them, enough for
    // the longest instruction and the word after it.
    std::vector<uint8_t> bytes(std::max(size, HEADER_SIZE) + 64, 0);
    if (size) std::copy(file, file + size, bytes.begin());
    // The compiler writes one object for each of its solids and blocks,
    // fewer than one an instruction word.
    const size_t most_objects = 2 * (bytes.size() / 2) + 1024;
    Reader reader{bytes.data(), size, bytes.size(), most_objects, {}, {}};
    reader.read();
    return std::move(reader.tree);
}

int nesting_depth(const ProgramTree& tree, int limit, size_t* deeper_at) {
    *deeper_at = SIZE_MAX;
    if (tree.root < 0) return 0;
    // Parts come before the objects they make, so one pass down from the
    // root, in falling index order, gives every depth.
    std::vector<int> depth(tree.objects.size(), 0);
    depth[static_cast<size_t>(tree.root)] = 1;
    int deepest = 0;
    for (size_t i = static_cast<size_t>(tree.root) + 1; i > 0; --i) {
        const SceneObject& o = tree.objects[i - 1];
        int d = depth[i - 1];
        if (d == 0) continue;
        deepest = std::max(deepest, d);
        if (d > limit) *deeper_at = std::min(*deeper_at, o.offset);
        for (int part : {o.first, o.second})
            if (part >= 0) depth[static_cast<size_t>(part)] = d + 1;
    }
    return deepest;
}
