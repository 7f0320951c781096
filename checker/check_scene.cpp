#include "checker/check_scene.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

#include "checker/camera_view.h"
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
    size_t key_end;    // just past its closing quote
    int children;      // objects compiled inside it so far
    bool short_block;  // its block closed before it had all its objects
    size_t span;       // its entry in Checker::spans
};

struct KeyRead {
    SceneKey key;
    size_t at;
    size_t end;        // just past its closing quote
    size_t value_end;  // of a setting: just past its value
};

// A piece the settings pass passed over at the top level where no key
// wanted it: stray, when it stands after the object.
struct Piece {
    size_t at;
    size_t end;
    bool braces;  // only right braces
};

// What the notes of one compile have shown so far.
struct Checker {
    const uint8_t* text;
    size_t size;
    LineIndex lines;
    size_t limit;
    std::vector<Diagnostic> found;
    size_t dropped = 0;            // findings past the limit
    std::vector<Fix> dropped_fixes;  // and their fixes

    bool object_pass = false;
    SceneKey key = SceneKey::none;    // the key last read, whose values come next
    size_t key_at = 0;
    size_t key_end = 0;
    int values = 0;                   // values read for it so far
    std::vector<TraceEntry> numbers;  // numbers read since the last value or skip

    // The settings pass: the settings keys and the object keys it read, and
    // the keys it told about (offsets in the order read, so sorted).
    std::vector<KeyRead> settings;
    std::vector<KeyRead> top_objects;
    std::vector<size_t> told_keys;
    // Pieces passed over after the first object key, where no key wanted
    // them: after a setting's value, or after all the values of an object.
    std::vector<Piece> loose;
    int skips_for_key = 0;  // values skipped since the key last read
    int skips_wanted = 0;   // how many of them are its own
    bool loose_run = false; // the last piece passed over was loose, and nothing came since
    std::vector<bool> comment_told;  // for each line, whether a comment on it was told
    std::vector<size_t> comments;    // where the comments told start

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

bool before(const Diagnostic& a, const Diagnostic& b) { return a.at < b.at; }

// Keeps the first `limit` findings by place, and the error wherever it is:
// the list is cut back to the limit whenever it holds twice as many.
void keep_first(Checker& c) {
    std::stable_sort(c.found.begin(), c.found.end(), before);
    std::vector<Diagnostic> kept;
    for (Diagnostic& d : c.found) {
        if (kept.size() < c.limit || severity_of(d) == Severity::error) {
            kept.push_back(std::move(d));
            continue;
        }
        ++c.dropped;
        if (d.fix) c.dropped_fixes.push_back(std::move(*d.fix));
    }
    c.found = std::move(kept);
}

void add(Checker& c, FindingKind kind, size_t at, size_t end, std::string message, std::optional<Fix> fix = {}) {
    c.found.push_back({kind, at, std::max(at, end), std::move(message), std::move(fix)});
    // Twice the limit and 16, in a form that does not wrap round for a limit near the largest size.
    if (c.found.size() >= 16 && (c.found.size() - 16) / 2 >= c.limit) keep_first(c);
}

// The one character at `at`, or nothing at the end of the text.
size_t end_of_char(const Checker& c, size_t at) { return std::min(at + 1, c.size); }

int char_at(const Checker& c, size_t at) { return at < c.size ? c.text[at] : -1; }

std::string source(const Checker& c, size_t at, size_t end) { return shown_text(c.text, at, end); }

// Where the rest of a list cut at its third comma ends: past its ')', when
// one comes before anything a list cannot hold.
size_t rest_of_list(const Checker& c, size_t at) {
    for (size_t i = at; i < c.size; ++i) {
        if (c.text[i] == ')') return i + 1;
        if (std::strchr("\"(){}", c.text[i])) break;
    }
    return end_of_char(c, at);
}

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

// The values an object key takes at the top level, as the settings pass
// passes them over: two for a solid or a "Material", one block for the others.
int values_of_object(SceneKey key) {
    return key == SceneKey::sphere || key == SceneKey::cube || key == SceneKey::material ? 2 : 1;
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
    std::optional<Fix> fix;
    NearestKey near = nearest_key(e.text);
    if (near.text) {
        message += std::string("; did you mean \"") + near.text + "\"?";
        // The key's own bytes, between its quotes; with a NUL among them the
        // text is cut short there, and another key is no sure repair.
        if (near.only && std::strlen(e.text) == e.end - e.at - 2) fix = Fix{e.at + 1, e.end - 1, near.text};
    }
    add(c, FindingKind::unknown_key, e.at, e.end, message, fix);
}

void on_key(Checker& c, const TraceEntry& e) {
    SceneKey key = scene_key(e.text);
    if (!c.object_pass) {
        if (key == SceneKey::none) {
            tell_unknown_key(c, e);
            c.told_keys.push_back(e.at);
        } else if (is_setting_key(key)) {
            c.settings.push_back({key, e.at, e.end, e.end});
        } else {
            c.top_objects.push_back({key, e.at, e.end, e.end});
        }
        c.skips_wanted = key == SceneKey::none ? INT_MAX : is_object_key(key) ? values_of_object(key) : 0;
    } else if (key == SceneKey::none) {
        if (!told(c, e.at)) tell_unknown_key(c, e);
    } else if (is_setting_key(key) &&
               !read_as_setting(c, e.at)) {
        add(c, FindingKind::setting_in_block, e.at, e.end,
            shown_key(e.text) + " has no effect here: settings count only outside every block");
    }
    c.key = key;
    c.key_at = e.at;
    c.key_end = e.end;
    c.values = 0;
    c.skips_for_key = 0;
    c.loose_run = false;
}

void on_key_cut(Checker& c, const TraceEntry& e) {
    if (c.object_pass && told(c, e.at)) return;
    if (!c.object_pass) c.told_keys.push_back(e.at);
    add(c, FindingKind::unclosed_key, e.at, c.size,
        "this key has no closing '\"': the rest of the file is taken as its text and dropped");
}

// A number's own text: digits and points, a minus sign in front.
void check_number(Checker& c, const TraceEntry& n) {
    std::string text = source(c, n.at, n.end);
    if (std::none_of(text.begin(), text.end(), is_digit)) {
        add(c, FindingKind::not_a_number, n.at, n.end, "'" + text + "' is not a number: it counts as 0");
        return;
    }
    size_t first_point = text.find('.');
    size_t second_point = first_point == std::string::npos ? first_point : text.find('.', first_point + 1);
    if (second_point != std::string::npos) {
        std::string counted = text.substr(0, second_point);
        if (std::none_of(counted.begin(), counted.end(), is_digit)) counted = "0";
        add(c, FindingKind::second_point, n.at, n.end, text + " counts as " + counted + ": a number ends at its second point");
    }
}

// A number that runs straight into a character that can follow no number.
void check_number_end(Checker& c, const TraceEntry& n) {
    int next = char_at(c, n.end);
    if (next < 0 || is_blank(next) || std::strchr("\"(){},-", next)) return;
    add(c, FindingKind::number_cut_short, n.end, end_of_char(c, n.end),
        "the number " + source(c, n.at, n.end) + " ends at " + shown_char(next) +
            ": a number is digits and points with a minus sign in front, and what follows is read on its own");
}

void check_colour(Checker& c, const TraceEntry& e, const TraceEntry& first_number) {
    std::string written = source(c, first_number.at, first_number.end);
    if (c.key == SceneKey::background) {
        int32_t whole = truncate_to_int32(e.value.x);
        if (whole < 0 || whole > 15)
            add(c, FindingKind::background_above_15, e.at, e.end,
                "background colour " + written + " is outside 0-15: only its low four bits count, giving colour " +
                    std::to_string(background_bits(e.value.x) >> BACKGROUND_SHIFT));
    } else if (c.key == SceneKey::material) {
        unsigned colour = material_colour(e.value.x);
        if (colour > 15)
            add(c, FindingKind::colour_above_15, e.at, e.end,
                "\"Material\" " + written + " gives colour " + std::to_string(colour) +
                    ", above 15: pixels show its low four bits (colour " + std::to_string(colour & 15) +
                    "), and where it is the right-hand pixel of a cell, its high four bits (" +
                    std::to_string(colour >> 4) + ") are ORed into the left-hand pixel's colour");
    }
}

// One number, or a list of one, for the half-size of a box.
void check_half_size(Checker& c, const TraceEntry& e, int index, const TraceEntry& first_number) {
    if (c.key != SceneKey::cube || index != 0 || e.numbers > 1) return;
    std::string written = source(c, first_number.at, first_number.end);
    add(c, FindingKind::flat_cube, e.at, e.end,
        "a single number gives \"Cube\" the half-size (" + written + ", 0, 0), a box flat in two axes that hardly "
        "shows: write (" + written + ", " + written + ", " + written + ") for a cube");
}

void on_value(Checker& c, const TraceEntry& e) {
    int index = c.values++;
    c.loose_run = false;
    if (!c.object_pass && !c.settings.empty() && c.settings.back().at == c.key_at) c.settings.back().value_end = e.end;
    ValueRole role = value_role(c.key, index);
    std::vector<TraceEntry> numbers;
    numbers.swap(c.numbers);
    if (numbers.empty()) return;
    if (e.numbers == 0) {
        const TraceEntry& n = numbers.back();
        if (n.at == n.end) {
            add(c, FindingKind::not_a_value, e.at, end_of_char(c, e.at),
                "expected a number or a list for " + value_name(c, index) + ", found " + shown_char(char_at(c, e.at)) +
                    ": it counts as 0");
            return;
        }
        check_number(c, n);
        check_number_end(c, n);
    } else {
        if (role.one_number && e.numbers > 1)
            add(c, FindingKind::list_for_number, e.at, e.end,
                "only the first number of the list counts for " + value_name(c, index));
        for (const TraceEntry& n : numbers) {
            if (n.at != n.end) check_number(c, n);
            else if (e.numbers > 1)
                add(c, FindingKind::missing_number, n.at, end_of_char(c, n.at),
                    "no number before " + shown_char(char_at(c, n.at)) + ": it counts as 0");
        }
        if (e.cut)
            add(c, FindingKind::long_list, e.end, rest_of_list(c, e.end),
                "a list holds at most three numbers: what follows its third comma is read on its own");
    }
    if (numbers.front().at != numbers.front().end) check_half_size(c, e, index, numbers.front());
    check_colour(c, e, numbers.front());
}

// "//", "/*" or "#": what a comment starts with in other languages.
void check_comment(Checker& c, const TraceEntry& e) {
    if (e.byte != '/' && e.byte != '#') return;
    size_t line = position_at(c.lines, e.at).line;
    if (c.comment_told.empty()) c.comment_told.resize(c.lines.starts.size() + 1);
    if (c.comment_told[line]) return;
    c.comment_told[line] = true;
    c.comments.push_back(e.at);
    size_t end = e.at;
    while (end < c.size && c.text[end] != '\n' && c.text[end] != '\r') ++end;
    int next = char_at(c, e.at + 1);
    std::string start(1, static_cast<char>(e.byte));
    if (e.byte == '/' && (next == '/' || next == '*')) start += static_cast<char>(next);
    add(c, FindingKind::comment_like, e.at, end,
        "'" + start + "' starts what looks like a comment, but the scene language has none: the rest of the line is "
        "read as scene text, piece by piece");
}

// In the settings pass, a piece passed over where no key wants it: after a
// setting's value, or after all the values of an object key (an unknown
// key's values run to the next key). Only those after the first object key
// can stand after the object.
void note_loose_piece(Checker& c, const TraceEntry& e) {
    bool loose = e.byte == '}' || c.skips_for_key >= c.skips_wanted;
    ++c.skips_for_key;
    bool run = c.loose_run;
    c.loose_run = loose;
    if (!loose || c.top_objects.empty()) return;
    // Pieces one after another make one run.
    if (run && !c.loose.empty()) {
        c.loose.back().end = e.end;
        c.loose.back().braces = c.loose.back().braces && e.byte == '}';
    } else if (c.loose.size() <= c.limit) {
        c.loose.push_back({e.at, e.end, e.byte == '}'});
    }
}

void on_skipped(Checker& c, const TraceEntry& e) {
    c.numbers.clear();
    check_comment(c, e);
    if (!c.object_pass) {
        note_loose_piece(c, e);
        return;
    }
    if (e.byte != '}' || c.open.empty()) return;
    OpenObject& parent = c.open.back();
    if (parent.short_block) return;
    parent.short_block = true;
    std::string key = shown_scene_key(parent.key);
    std::string passed = "its '}' at " + where(c, e.at) + " is passed over, and ";
    if (parent.children == 0)
        add(c, FindingKind::empty_block, parent.at, parent.key_end,
            "the block of " + key + " holds no object: " + passed + "its object is looked for behind it");
    else
        add(c, FindingKind::short_block, parent.at, parent.key_end,
            key + " holds one object and takes two: " + passed + "the second is looked for behind it");
}

// The objects a key's block holds.
int objects_of(SceneKey key) { return key == SceneKey::union_ || key == SceneKey::intersection ? 2 : 1; }

// At the end of the text, the '}' of every open block that holds all its
// objects, from the innermost out: the braces that close them there, each
// on a line of its own when the text ends with a line end (the one it uses).
std::optional<Fix> closing_braces(const Checker& c) {
    bool line_end = c.size > 0 && c.text[c.size - 1] == '\n';
    std::string brace = !line_end ? "}" : c.size > 1 && c.text[c.size - 2] == '\r' ? "}\r\n" : "}\n";
    std::string braces;
    for (auto o = c.open.rbegin(); o != c.open.rend() && !o->short_block && o->children >= objects_of(o->key); ++o)
        braces += brace;
    if (braces.empty()) return std::nullopt;
    return Fix{c.size, c.size, braces};
}

void on_fatal(Checker& c, const TraceEntry& e) {
    std::string found = shown_char(e.byte);
    size_t end = end_of_char(c, e.at);
    if (e.expected == ',') {
        // A number where the separator should be: the comma left out before
        // it, when the list has room for another number.
        std::optional<Fix> fix;
        if (!c.numbers.empty() && c.numbers.size() < 3 && (is_digit(e.byte) || e.byte == '-' || e.byte == '.'))
            fix = Fix{c.numbers.back().end, c.numbers.back().end, ","};
        add(c, FindingKind::missing_separator, e.at, end,
            "expected ',' or ')' after a number in the list for " + value_name(c, c.values) + ", found " + found, fix);
        return;
    }
    if (c.open.empty()) {
        add(c, e.expected == '{' ? FindingKind::missing_open : FindingKind::missing_close, e.at, end,
            std::string("expected '") + static_cast<char>(e.expected) + "', found " + found);
        return;
    }
    const OpenObject& o = c.open.back();
    std::string key = shown_scene_key(o.key);
    if (e.expected == '{') {
        add(c, FindingKind::missing_open, e.at, end, "expected '{' to open the block of " + key + ", found " + found);
        return;
    }
    std::string message = "expected '}' to close the block of " + key + " at " + where(c, o.at) + ", found " + found;
    if (o.short_block) {
        message += "; its own '}' was passed over while its objects were looked for";
    } else if (e.byte == '"') {
        bool pair = o.key == SceneKey::union_ || o.key == SceneKey::intersection;
        message += "; " + key + " holds exactly " + (pair ? "two objects" : "one object") + " and nothing after";
    }
    add(c, FindingKind::missing_close, e.at, end, message, e.byte < 0 ? closing_braces(c) : std::nullopt);
}

// The object's key is the one just read. The first object of all is the
// one at the top level.
void on_object(Checker& c, const TraceEntry& e) {
    if (!c.open.empty()) ++c.open.back().children;
    c.spans.push_back({e.key, c.key_at, c.key_end, e.out_at, e.out_at, c.size, e.depth});
    c.open.push_back({e.key, c.key_at, c.key_end, 0, false, c.spans.size() - 1});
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
    c.spans[c.open.back().span].text_end = e.at;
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
        add(c, FindingKind::nesting_too_deep, e.at, end_of_char(c, e.at),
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
    uint16_t flags = header ? read_header(compiled.data()).flags : 0;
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
        std::string message;
        switch (s.key) {
        case SceneKey::camera_position: message = key + " is given again " + earlier + ": the last one counts"; break;
        case SceneKey::cga_blink:
            message = key + " is given again " + earlier + ": blink is on when any of them is not 0" +
                      (header ? (flags & FLAG_BLINK ? ", so it is on" : ", so it is off") : "");
            break;
        case SceneKey::background:
            message = key + " is given again " + earlier + ": the colours of all of them are combined bit by bit" +
                      (header ? ", giving colour " + std::to_string(background_of(flags)) : "");
            break;
        default:
            message = "the camera is aimed again (first by " + shown_scene_key((*first)->key) + " at " +
                      where(c, (*first)->at) + "): the last \"Camera Direction\" or \"Camera Target\" counts";
            break;
        }
        add(c, FindingKind::repeated_setting, s.at, s.end, message);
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
        add(c, FindingKind::deep_materials, m.at, m.key_end,
            "\"Material\" blocks nest more than " + std::to_string(MATERIAL_SLOTS - 1) +
                " deep inside this one, and the viewer keeps only that many earlier colours: objects outside it "
                "may take its colour instead of the one around it");
        return;
    }
}

// What stands at the top level after the object and belongs to no key; a
// comment on its line is told as one, from where it starts.
void tell_stray_pieces(Checker& c) {
    std::string ends = where(c, c.first_end - 1);
    std::sort(c.comments.begin(), c.comments.end());
    for (Piece p : c.loose) {
        if (p.at < c.first_end) continue;
        auto comment = std::lower_bound(c.comments.begin(), c.comments.end(), p.at);
        if (comment != c.comments.end() && *comment < p.end) p.end = *comment;
        while (p.end > p.at && is_blank(c.text[p.end - 1])) --p.end;
        if (p.end == p.at) continue;
        if (p.braces)
            add(c, FindingKind::stray_piece, p.at, p.end,
                "a stray '" + source(c, p.at, p.end) + "' after the object (which ends at " + ends +
                    "): it closes nothing and is passed over");
        else
            add(c, FindingKind::stray_piece, p.at, p.end,
                "a stray '" + source(c, p.at, p.end) + "' after the object (which ends at " + ends +
                    "): it is the value of no key and is passed over");
    }
}

// The last setting of `key` at the top level, if any.
const KeyRead* last_setting(const Checker& c, bool (*is)(SceneKey)) {
    for (auto s = c.settings.rbegin(); s != c.settings.rend(); ++s)
        if (is(s->key)) return &*s;
    return nullptr;
}

std::string shown_vector(Vec3 v) { return "(" + shown_float(v.x) + ", " + shown_float(v.y) + ", " + shown_float(v.z) + ")"; }

// A camera that makes every pixel one colour.
void tell_camera(Checker& c, const std::vector<uint8_t>& compiled) {
    CameraView view = camera_view(compiled);
    if (view.in_solid) {
        const KeyRead* p = last_setting(c, [](SceneKey k) { return k == SceneKey::camera_position; });
        add(c, FindingKind::camera_in_solid, p ? p->at : 0, p ? p->value_end : 0,
            "the camera at " + shown_vector(view.position) + " is inside a solid (the distance there is " +
                shown_float(view.distance) + "): every ray hits at once, and every pixel shows " +
                shown_colour(view.material));
        return;
    }
    if (!view.no_sideways) return;
    const KeyRead* aim = last_setting(c, [](SceneKey k) {
        return k == SceneKey::camera_direction || k == SceneKey::camera_target;
    });
    std::string what = aim && aim->key == SceneKey::camera_target
                           ? "the camera looks from its position to \"Camera Target\" straight along the y axis, or "
                             "the target is the position"
                           : "the camera direction lies along the y axis, or has no length";
    add(c, FindingKind::camera_along_y, aim ? aim->at : 0, aim ? aim->value_end : 0,
        what + ": the picture has no sideways direction, every ray is NaN, and every pixel shows the background, " +
            shown_colour(view.background));
}

void tell_compiled(Checker& c, const std::vector<uint8_t>& compiled) {
    if (c.spans.empty()) {
        add(c, FindingKind::nothing_to_draw, 0, 0,
            "nothing to draw: no \"Sphere\", \"Cube\", \"Union\", \"Intersection\", \"Modulus\" or \"Material\" "
            "stands where an object is looked for, so the viewer paints every pixel in colour 4");
        return;
    }
    for (const KeyRead& o : c.top_objects)
        if (o.at >= c.first_end)
            add(c, FindingKind::second_object, o.at, o.end,
                "only the first object at the top level is compiled (the " + shown_scene_key(c.spans.front().key) +
                    " at " + where(c, c.spans.front().at) + "): this " + shown_scene_key(o.key) +
                    " is never drawn; put both in a \"Union\"");
    tell_stray_pieces(c);
    tell_camera(c, compiled);
    tell_deep_materials(c);
    for (Diagnostic& d : check_viewer_limits(compiled, c.spans)) add(c, d.kind, d.at, d.end, std::move(d.message));
}

// The settings and the objects, in the order of the text.
std::vector<OutlineEntry> outline_of(const Checker& c) {
    std::vector<OutlineEntry> outline;
    auto setting = c.settings.begin();
    for (const ObjectSpan& o : c.spans) {
        for (; setting != c.settings.end() && setting->at < o.at; ++setting)
            outline.push_back({setting->key, setting->at, setting->end, setting->value_end, 0});
        outline.push_back({o.key, o.at, o.key_end, o.text_end, o.depth});
    }
    for (; setting != c.settings.end(); ++setting)
        outline.push_back({setting->key, setting->at, setting->end, setting->value_end, 0});
    return outline;
}

}  // namespace

SceneCheck check_scene(const void* text, size_t size, size_t limit, std::vector<uint8_t>* compiled_out,
                       CompileReport* report) {
    Checker c;
    c.text = static_cast<const uint8_t*>(text);
    c.size = size;
    c.lines = index_lines(c.text, size);
    c.limit = limit;
    ReadTrace trace{note, &c};
    std::vector<uint8_t> own;
    std::vector<uint8_t>& compiled = compiled_out ? *compiled_out : own;
    SceneCheck result{compile_in_memory(text, size, &compiled, &trace, report), {}, 0, {}, {}, {}};
    if (result.status == MOSSEL_STATUS_OUT_OF_MEMORY) return result;
    tell_repeated_settings(c, compiled);
    if (result.status == MOSSEL_STATUS_COMPILED) tell_compiled(c, compiled);
    keep_first(c);
    result.diagnostics = std::move(c.found);
    result.more = c.dropped;
    result.more_fixes = std::move(c.dropped_fixes);
    result.outline = outline_of(c);
    result.lines = std::move(c.lines);
    return result;
}

int check_and_compile(const void* text, size_t size, size_t limit, SceneCheck* check, std::vector<uint8_t>* compiled,
                      CompileReport* report) {
    try {
        *check = check_scene(text, size, limit, compiled, report);
        if (check->status != MOSSEL_STATUS_OUT_OF_MEMORY) return check->status;
    } catch (const std::bad_alloc&) {
    }
    *check = SceneCheck{};
    check->status = MOSSEL_STATUS_OUT_OF_MEMORY;
    *report = CompileReport{};
    return compile_in_memory(text, size, compiled, nullptr, report);
}

std::string diagnostic_line(const std::string& file, const LineIndex& lines, const Diagnostic& d) {
    TextPosition p = position_at(lines, d.at);
    return file + ":" + std::to_string(p.line) + ":" + std::to_string(p.column) +
           (severity_of(d) == Severity::error ? ": error: " : ": warning: ") + d.message;
}

std::string more_findings_line(const std::string& file, size_t more) {
    return file + ": note: " + std::to_string(more) + " more finding" + (more == 1 ? "" : "s") + " not shown";
}
