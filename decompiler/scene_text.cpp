#include "decompiler/scene_text.h"

#include <algorithm>
#include <vector>

#include "compiler/keys.h"
#include "decompiler/number_text.h"

namespace {

// Lines no longer than this hold a block whole.
constexpr size_t LINE_WIDTH = 100;

// Blocks nested deeper than this are indented no further, so that the text
// of a file nested thousands deep does not grow as the square of it.
constexpr size_t MOST_INDENT = 40;

std::string key(SceneKey k) {
    std::string text = "\"";
    return text.append(scene_key_text(k)).append("\"");
}

std::string solid_text(const SceneObject& o) {
    if (o.kind == ObjectKind::sphere) return key(SceneKey::sphere) + " " + number_text(o.size.x) + " " + vector_text(o.centre);
    return key(SceneKey::cube) + " " + vector_text(o.size) + " " + vector_text(o.centre);
}

bool is_solid(const SceneObject& o) { return o.kind == ObjectKind::sphere || o.kind == ObjectKind::cube; }

// What stands before a block's object: "Modulus" { or "Material" 14 {.
std::string block_start(const SceneObject& o) {
    switch (o.kind) {
    case ObjectKind::union_: return key(SceneKey::union_) + " {";
    case ObjectKind::intersection: return key(SceneKey::intersection) + " {";
    case ObjectKind::modulus: return key(SceneKey::modulus) + " {";
    default: return key(SceneKey::material) + " " + std::to_string(o.colour) + " {";
    }
}

struct Layout {
    const ProgramTree& tree;
    // The length of each object written on one line, or 0 when it holds a
    // union or an intersection (or is one) and takes lines of its own.
    std::vector<size_t> line_length;

    explicit Layout(const ProgramTree& t) : tree(t), line_length(t.objects.size(), 0) {
        // Parts come first, so one pass in order sees each part before its whole.
        for (size_t i = 0; i < t.objects.size(); ++i) {
            const SceneObject& o = t.objects[i];
            if (is_solid(o)) line_length[i] = solid_text(o).size();
            else if (o.kind == ObjectKind::modulus || o.kind == ObjectKind::material) {
                size_t inner = line_length[static_cast<size_t>(o.first)];
                // Past the width it is no line of its own anyway: kept from growing.
                if (inner != 0 && inner <= LINE_WIDTH) line_length[i] = block_start(o).size() + 1 + inner + 2;
            }
        }
    }

    // A chain of blocks around a solid, on one line.
    std::string line_of(int index) const {
        std::string start, end;
        const SceneObject* o = &tree.objects[static_cast<size_t>(index)];
        while (!is_solid(*o)) {
            start += block_start(*o) + " ";
            end += " }";
            o = &tree.objects[static_cast<size_t>(o->first)];
        }
        return start + solid_text(*o) + end;
    }

    bool on_one_line(int index, size_t indent, size_t more = 0) const {
        const SceneObject& o = tree.objects[static_cast<size_t>(index)];
        size_t length = line_length[static_cast<size_t>(index)];
        return is_solid(o) || (length != 0 && 2 * indent + length + more <= LINE_WIDTH);
    }

    static bool combines(const SceneObject& o) {
        return o.kind == ObjectKind::union_ || o.kind == ObjectKind::intersection;
    }

    // Written without recursion: a file may nest its objects far deeper
    // than any stack.
    std::string text() const {
        std::string out;
        struct Step {
            enum Kind { part, closing, closing_on_line } kind;
            int object;
            size_t indent;
        };
        std::vector<Step> steps;
        if (tree.root >= 0) steps.push_back({Step::part, tree.root, 0});
        while (!steps.empty()) {
            Step s = steps.back();
            steps.pop_back();
            if (s.kind == Step::closing_on_line) {
                out.pop_back();
                out += " }\n";
                continue;
            }
            out.append(2 * s.indent, ' ');
            if (s.kind == Step::closing) {
                out += "}\n";
                continue;
            }
            const SceneObject& o = tree.objects[static_cast<size_t>(s.object)];
            if (on_one_line(s.object, s.indent)) {
                out += line_of(s.object) + "\n";
                continue;
            }
            // A union whose first part is a union, and so on, each second
            // part on one line: a list, as the guide nests it on the first
            // side. Its openers share a line, its parts are one a line, and
            // each part closes the union it is the second of.
            std::vector<int> chain;
            for (int c = s.object; combines(tree.objects[static_cast<size_t>(c)]) &&
                                   on_one_line(tree.objects[static_cast<size_t>(c)].second, s.indent + 1, 2);
                 c = tree.objects[static_cast<size_t>(c)].first)
                chain.push_back(c);
            if (chain.size() >= 3) {
                size_t line_start = out.size() - 2 * s.indent;
                for (size_t k = 0; k < chain.size(); ++k) {
                    std::string opener = block_start(tree.objects[static_cast<size_t>(chain[k])]);
                    if (k > 0 && out.size() - line_start + 1 + opener.size() > LINE_WIDTH) {
                        out += "\n";
                        line_start = out.size();
                        out.append(2 * s.indent, ' ');
                    } else if (k > 0) {
                        out += ' ';
                    }
                    out += opener;
                }
                out += "\n";
                const size_t inner = std::min(s.indent + 1, MOST_INDENT);
                for (int c : chain) {
                    steps.push_back({Step::closing_on_line, c, 0});
                    steps.push_back({Step::part, tree.objects[static_cast<size_t>(c)].second, inner});
                }
                steps.push_back({Step::part, tree.objects[static_cast<size_t>(chain.back())].first, inner});
                continue;
            }
            out += block_start(o) + "\n";
            steps.push_back({Step::closing, s.object, s.indent});
            const size_t inner = std::min(s.indent + 1, MOST_INDENT);
            if (o.second >= 0) steps.push_back({Step::part, o.second, inner});
            steps.push_back({Step::part, o.first, inner});
        }
        return out;
    }
};

} // namespace


std::string scene_text(const SceneSettings& settings, const ProgramTree& tree) {
    std::string out = key(SceneKey::camera_position) + " " + vector_text(settings.position) + "\n";
    if (settings.aim.kind != CameraAim::none)
        out += key(settings.aim.kind == CameraAim::target ? SceneKey::camera_target : SceneKey::camera_direction) +
               " " + vector_text(settings.aim.value) + "\n";
    out += key(SceneKey::background) + " " + std::to_string(settings.background) + "\n";
    if (settings.blink) out += key(SceneKey::cga_blink) + " 1\n";
    return out + Layout(tree).text();
}
