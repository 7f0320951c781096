#include "checker/check_scene.h"

#include <algorithm>
#include <cstring>

#include "checker/nearest_key.h"
#include "checker/viewer_limits.h"
#include "checker/wording.h"
#include "compiler/compile_memory.h"
#include "compiler/driver.h"
#include "compiler/numbers.h"
#include "compiler/objects.h"
#include "compiler/reader.h"
#include "compiler/compile_scene.h"
#include "compiler/trace.h"

namespace {

// An object whose compiling has begun and not ended.
struct OpenObject {
    SceneKey key;
    size_t at;         // its key's opening quote
    int children;      // objects compiled inside it so far
    bool short_block;  // its block closed before it had all its objects
    size_t span;       // its entry in Checker::spans
};

struct KeyRead {
    SceneKey key;
    size_t at;
};

// What the notes of one compile have shown so far.
struct Checker {
    const uint8_t* text;
    size_t size;
    LineIndex lines;
    std::vector<Diagnostic> found;

    bool object_pass = false;
    SceneKey key = SceneKey::none;    // the key last read, whose values come next
    size_t key_at = 0;
    int values = 0;                   // values read for it so far
    std::vector<TraceEntry> numbers;  // numbers read since the last value or skip

    // The settings pass: the settings keys and the object keys it read, and
    // the keys it told about (offsets in the order read, so sorted).
    std::vector<KeyRead> settings;
    std::vector<KeyRead> top_objects;
    std::vector<size_t> told_keys;

    // The object pass.
    std::vector<OpenObject> open;
    std::vector<ObjectSpan> spans;
    std::vector<size_t> materials;    // the open "Material" objects, as entries of `spans`
    std::vector<size_t> lost_colour;  // "Material" objects whose earlier colour the viewer loses
    size_t first_end = 0;  // where the input stands after the object at the top level
};

std::string where(const Checker& c, size_t at) {
    TextPosition p = position_at(c.lines, at);
    return std::to_string(p.line) + ":" + std::to_string(p.column);
}

void warn(Checker& c, size_t at, std::string message) {
    c.found.push_back({at, Severity::warning, std::move(message)});
}

void fail(Checker& c, size_t at, std::string message) {
    c.found.push_back({at, Severity::error, std::move(message)});
}

int char_at(const Checker& c, size_t at) { return at < c.size ? c.text[at] : -1; }

std::string source(const Checker& c, size_t at, size_t end) { return shown_text(c.text, at, end); }

// What a value of a key stands for, and whether only its first number counts.
struct ValueRole {
    const char* name;
    bool one_number;
};

ValueRole value_role(SceneKey key, int index) {
    switch (key) {
    case SceneKey::camera_position: return {"the position of", false};
    case SceneKey::camera_direction: return {"the direction of", false};
    case SceneKey::camera_target: return {"the point looked at by", false};
    case SceneKey::cga_blink: return {"the value of", true};
    case SceneKey::background: return {"the colour of", true};
    case SceneKey::sphere: return index == 0 ? ValueRole{"the radius of", true} : ValueRole{"the centre of", false};
    case SceneKey::cube: return index == 0 ? ValueRole{"the half-size of", false} : ValueRole{"the centre of", false};
    case SceneKey::material: return {"the colour of", true};
    default: return {"the value of", false};
    }
}

std::string value_name(const Checker& c, int index) {
    return std::string(value_role(c.key, index).name) + " " + shown_scene_key(c.key);
}

// Whether the settings pass read the key at `at` as a setting.
bool read_as_setting(const Checker& c, size_t at) {
    auto s = std::lower_bound(c.settings.begin(), c.settings.end(), at,
                              [](const KeyRead& read, size_t offset) { return read.at < offset; });
    return s != c.settings.end() && s->at == at;
}

bool told(const Checker& c, size_t at) { return std::binary_search(c.told_keys.begin(), c.told_keys.end(), at); }

void tell_unknown_key(Checker& c, const TraceEntry& e) {
    std::string message = "unknown key " + shown_key(e.text) + ": it is skipped with the values that follow it";
    if (const char* near = nearest_key(e.text)) message += std::string("; did you mean \"") + near + "\"?";
    warn(c, e.at, message);
}

void on_key(Checker& c, const TraceEntry& e) {
    SceneKey key = scene_key(e.text);
    if (!c.object_pass) {
        if (key == SceneKey::none) {
            tell_unknown_key(c, e);
            c.told_keys.push_back(e.at);
        } else if (is_setting_key(key)) {
            c.settings.push_back({key, e.at});
        } else {
            c.top_objects.push_back({key, e.at});
        }
    } else if (key == SceneKey::none) {
        if (!told(c, e.at)) tell_unknown_key(c, e);
    } else if (is_setting_key(key) &&
               !read_as_setting(c, e.at)) {
        warn(c, e.at, shown_key(e.text) + " has no effect here: settings count only outside every block");
    }
    c.key = key;
    c.key_at = e.at;
    c.values = 0;
}

void on_key_cut(Checker& c, const TraceEntry& e) {
    if (c.object_pass && told(c, e.at)) return;
    if (!c.object_pass) c.told_keys.push_back(e.at);
    warn(c, e.at, "this key has no closing '\"': the rest of the file is taken as its text and dropped");
}

// A number's own text: digits and points, a minus sign in front.
void check_number(Checker& c, const TraceEntry& n) {
    std::string text = source(c, n.at, n.end);
    if (std::none_of(text.begin(), text.end(), is_digit)) {
        warn(c, n.at, "'" + text + "' is not a number: it counts as 0");
        return;
    }
    size_t first_point = text.find('.');
    size_t second_point = first_point == std::string::npos ? first_point : text.find('.', first_point + 1);
    if (second_point != std::string::npos) {
        std::string counted = text.substr(0, second_point);
        if (std::none_of(counted.begin(), counted.end(), is_digit)) counted = "0";
        warn(c, n.at, text + " counts as " + counted + ": a number ends at its second point");
    }
}

// A number that runs straight into a character that can follow no number.
void check_number_end(Checker& c, const TraceEntry& n) {
    int next = char_at(c, n.end);
    if (next < 0 || is_blank(next) || std::strchr("\"(){},-", next)) return;
    warn(c, n.end,
         "the number " + source(c, n.at, n.end) + " ends at " + shown_char(next) +
             ": a number is digits and points with a minus sign in front, and what follows is read on its own");
}

void check_colour(Checker& c, const TraceEntry& e, const TraceEntry& first_number) {
    std::string written = source(c, first_number.at, first_number.end);
    if (c.key == SceneKey::background) {
        int32_t whole = truncate_to_int32(e.value.x);
        if (whole < 0 || whole > 15)
            warn(c, e.at,
                 "background colour " + written + " is outside 0-15: only its low four bits count, giving colour " +
                     std::to_string(background_bits(e.value.x) >> BACKGROUND_SHIFT));
    } else if (c.key == SceneKey::material) {
        unsigned colour = material_colour(e.value.x);
        if (colour > 15)
            warn(c, e.at,
                 "\"Material\" " + written + " gives colour " + std::to_string(colour) +
                     ", above 15: pixels show its low four bits (colour " + std::to_string(colour & 15) +
                     "), and where it is the right-hand pixel of a cell, its high four bits (" +
                     std::to_string(colour >> 4) + ") are ORed into the left-hand pixel's colour");
    }
}

void on_value(Checker& c, const TraceEntry& e) {
    int index = c.values++;
    ValueRole role = value_role(c.key, index);
    std::vector<TraceEntry> numbers;
    numbers.swap(c.numbers);
    if (numbers.empty()) return;
    if (e.numbers == 0) {
        const TraceEntry& n = numbers.back();
        if (n.at == n.end) {
            warn(c, e.at,
                 "expected a number or a list for " + value_name(c, index) + ", found " + shown_char(char_at(c, e.at)) +
                     ": it counts as 0");
            return;
        }
        check_number(c, n);
        check_number_end(c, n);
    } else {
        if (role.one_number && e.numbers > 1)
            warn(c, e.at, "only the first number of the list counts for " + value_name(c, index));
        for (const TraceEntry& n : numbers) {
            if (n.at != n.end) check_number(c, n);
            else if (e.numbers > 1) warn(c, n.at, "no number before " + shown_char(char_at(c, n.at)) + ": it counts as 0");
        }
        if (e.cut)
            warn(c, e.end, "a list holds at most three numbers: what follows its third comma is read on its own");
    }
    check_colour(c, e, numbers.front());
}

void on_skipped(Checker& c, const TraceEntry& e) {
    c.numbers.clear();
    if (!c.object_pass || e.byte != '}' || c.open.empty()) return;
    OpenObject& parent = c.open.back();
    if (parent.short_block) return;
    parent.short_block = true;
    std::string key = shown_scene_key(parent.key);
    std::string passed = "its '}' at " + where(c, e.at) + " is passed over, and ";
    if (parent.children == 0)
        warn(c, parent.at, "the block of " + key + " holds no object: " + passed + "its object is looked for behind it");
    else
        warn(c, parent.at, key + " holds one object and takes two: " + passed + "the second is looked for behind it");
}

void on_fatal(Checker& c, const TraceEntry& e) {
    std::string found = shown_char(e.byte);
    if (e.expected == ',') {
        fail(c, e.at, "expected ',' or ')' after a number in the list for " + value_name(c, c.values) + ", found " + found);
        return;
    }
    if (c.open.empty()) {
        fail(c, e.at, std::string("expected '") + static_cast<char>(e.expected) + "', found " + found);
        return;
    }
    const OpenObject& o = c.open.back();
    std::string key = shown_scene_key(o.key);
    if (e.expected == '{') {
        fail(c, e.at, "expected '{' to open the block of " + key + ", found " + found);
        return;
    }
    std::string message = "expected '}' to close the block of " + key + " at " + where(c, o.at) + ", found " + found;
    if (o.short_block) {
        message += "; its own '}' was passed over while its objects were looked for";
    } else if (e.byte == '"') {
        bool pair = o.key == SceneKey::union_ || o.key == SceneKey::intersection;
        message += "; " + key + " holds exactly " + (pair ? "two objects" : "one object") + " and nothing after";
    }
    fail(c, e.at, message);
}

// The object's key is the one just read. The first object of all is the
// one at the top level.
void on_object(Checker& c, const TraceEntry& e) {
    if (!c.open.empty()) ++c.open.back().children;
    c.spans.push_back({e.key, c.key_at, e.out_at, e.out_at});
    c.open.push_back({e.key, c.key_at, 0, false, c.spans.size() - 1});
    if (e.key != SceneKey::material) return;
    c.materials.push_back(c.spans.size() - 1);
    // The viewer saves MATERIAL_SLOTS - 1 earlier colours: one more level
    // pushes out the colour that was current outside the outermost.
    size_t kept = MATERIAL_SLOTS - 1;
    if (c.materials.size() > kept) {
        size_t losing = c.materials[c.materials.size() - kept - 1];
        if (c.lost_colour.empty() || c.lost_colour.back() != losing) c.lost_colour.push_back(losing);
    }
}

void on_object_end(Checker& c, const TraceEntry& e) {
    if (c.open.empty()) return;
    c.spans[c.open.back().span].out_end = e.out_at;
    if (e.key == SceneKey::material) c.materials.pop_back();
    c.open.pop_back();
    if (e.depth == 1) c.first_end = e.at;
}

void note(void* context, const TraceEntry& e) {
    Checker& c = *static_cast<Checker*>(context);
    switch (e.step) {
    case TraceStep::key: on_key(c, e); break;
    case TraceStep::key_cut: on_key_cut(c, e); break;
    case TraceStep::number: c.numbers.push_back(e); break;
    case TraceStep::value: on_value(c, e); break;
    case TraceStep::skipped: on_skipped(c, e); break;
    case TraceStep::fatal: on_fatal(c, e); break;
    case TraceStep::object_pass:
        c.object_pass = true;
        c.key = SceneKey::none;
        break;
    case TraceStep::object: on_object(c, e); break;
    case TraceStep::object_end: on_object_end(c, e); break;
    case TraceStep::overflow:
        fail(c, e.at,
             "objects nest deeper than " + std::to_string(MAX_NESTING_DEPTH) +
                 " levels here: mossel stops with \"Stack Overflow!\"");
        break;
    }
}

}  // namespace

namespace {

// A later setting of the same thing: which one counts.
void tell_repeated_settings(Checker& c, const std::vector<uint8_t>& compiled) {
    bool header = compiled.size() >= HEADER_SIZE;
    uint16_t flags = header ? read_u16(compiled.data()) : 0;
    const KeyRead* position = nullptr;
    const KeyRead* aim = nullptr;
    const KeyRead* blink = nullptr;
    const KeyRead* background = nullptr;
    for (const KeyRead& s : c.settings) {
        const KeyRead** first = s.key == SceneKey::camera_position ? &position
                                : s.key == SceneKey::cga_blink     ? &blink
                                : s.key == SceneKey::background    ? &background
                                                                   : &aim;
        if (!*first) {
            *first = &s;
            continue;
        }
        std::string key = shown_scene_key(s.key);
        std::string earlier = "(first at " + where(c, (*first)->at) + ")";
        switch (s.key) {
        case SceneKey::camera_position: warn(c, s.at, key + " is given again " + earlier + ": the last one counts"); break;
        case SceneKey::cga_blink:
            warn(c, s.at,
                 key + " is given again " + earlier + ": blink is on when any of them is not 0" +
                     (header ? (flags & FLAG_BLINK ? ", so it is on" : ", so it is off") : ""));
            break;
        case SceneKey::background:
            warn(c, s.at,
                 key + " is given again " + earlier + ": the colours of all of them are combined bit by bit" +
                     (header ? ", giving colour " + std::to_string(background_of(flags)) : ""));
            break;
        default:
            warn(c, s.at,
                 "the camera is aimed again (first by " + shown_scene_key((*first)->key) + " at " +
                     where(c, (*first)->at) + "): the last \"Camera Direction\" or \"Camera Target\" counts");
            break;
        }
    }
}

// "Material" blocks nested past what the viewer saves: told when an object
// outside one whose earlier colour is lost can take that lost colour.
void tell_deep_materials(Checker& c) {
    size_t first_solid = SIZE_MAX, last_solid = 0;
    for (const ObjectSpan& s : c.spans) {
        if (s.key != SceneKey::sphere && s.key != SceneKey::cube) continue;
        first_solid = std::min(first_solid, s.out_begin);
        last_solid = std::max(last_solid, s.out_end);
    }
    for (size_t i : c.lost_colour) {
        const ObjectSpan& m = c.spans[i];
        if (first_solid >= m.out_begin && last_solid <= m.out_end) continue;
        warn(c, m.at,
             "\"Material\" blocks nest more than " + std::to_string(MATERIAL_SLOTS - 1) +
                 " deep inside this one, and the viewer keeps only that many earlier colours: objects outside it "
                 "may take its colour instead of the one around it");
        return;
    }
}

void tell_compiled(Checker& c, const std::vector<uint8_t>& compiled) {
    if (c.spans.empty()) {
        warn(c, 0,
             "nothing to draw: no \"Sphere\", \"Cube\", \"Union\", \"Intersection\", \"Modulus\" or \"Material\" "
             "stands where an object is looked for, so the viewer paints every pixel in colour 4");
        return;
    }
    for (const KeyRead& o : c.top_objects)
        if (o.at >= c.first_end)
            warn(c, o.at,
                 "only the first object at the top level is compiled (the " + shown_scene_key(c.spans.front().key) +
                     " at " + where(c, c.spans.front().at) + "): this " + shown_scene_key(o.key) +
                     " is never drawn; put both in a \"Union\"");
    tell_deep_materials(c);
    check_viewer_limits(compiled, c.spans, &c.found);
}

}  // namespace

SceneCheck check_scene(const void* text, size_t size) {
    Checker c;
    c.text = static_cast<const uint8_t*>(text);
    c.size = size;
    c.lines = index_lines(c.text, size);
    ReadTrace trace{note, &c};
    std::vector<uint8_t> compiled;
    SceneCheck result{compile_in_memory(text, size, &compiled, &trace), {}, {}};
    if (result.status == MOSSEL_STATUS_OUT_OF_MEMORY) return result;
    tell_repeated_settings(c, compiled);
    if (result.status == MOSSEL_STATUS_COMPILED) tell_compiled(c, compiled);
    std::stable_sort(c.found.begin(), c.found.end(), [](const Diagnostic& a, const Diagnostic& b) { return a.at < b.at; });
    result.diagnostics = std::move(c.found);
    result.lines = std::move(c.lines);
    return result;
}

std::string diagnostic_line(const char* file, const LineIndex& lines, const Diagnostic& d) {
    TextPosition p = position_at(lines, d.at);
    return std::string(file) + ":" + std::to_string(p.line) + ":" + std::to_string(p.column) +
           (d.severity == Severity::error ? ": error: " : ": warning: ") + d.message;
}
