/*
 * Answers one JSON-RPC message at a time for a language server on scene descriptions: a message
 * body goes in, the bodies to send back come out. lsp_handle bounds, parses and checks the
 * message, then hands it to on_request or on_notification by whether it has an id; both read
 * parameters through helpers that throw BadParams, which lsp_handle turns into an error answer or,
 * for a notification, drops. The LspServer is the shared state: its stage (waiting, running, shut
 * down) and the open documents. set_text renews a document's text, line table and check together,
 * and requests read what it stored without checking again.
 */
#include "checker/lsp_server.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "checker/finding_kinds.h"
#include "checker/lsp_edits.h"
#include "checker/key_help.h"
#include "compiler/keys.h"
#include "compiler/numbers.h"
#include "mos_version.h"

using nlohmann::json;

namespace {

// Parameters that are not what a method takes.
struct BadParams {
    // Sent to the client after the method's name and a colon, so it is worded as a phrase.
    std::string what;
};

// Compact, on one line. With the replace handler a string that is not valid UTF-8 is mended on the
// way out, where nlohmann's default would throw; values_of, which cuts by bytes, can give such a
// string.
std::string dump(const json& message) { return message.dump(-1, ' ', false, json::error_handler_t::replace); }

json response(const json& id, json result) { return {{"jsonrpc", "2.0"}, {"id", id}, {"result", std::move(result)}}; }

// The id is null where the request's own could not be read, as JSON-RPC asks.
json error_response(const json& id, int code, const std::string& message) {
    return {{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", message}}}};
}

// Gives a reference into `object`, good as long as that object lives. The presence test has to
// come before the lookup: on a const object, operator[] with a missing name is undefined
// behaviour.
const json& member(const json& object, const char* name, json::value_t type, const char* what) {
    if (!object.is_object() || !object.contains(name)) throw BadParams{std::string("no ") + what};
    const json& value = object[name];
    // nlohmann parses 3 as number_unsigned and -3 as number_integer, so comparing types alone
    // would refuse every ordinary line number; is_number_integer takes both.
    bool fits = value.type() == type || (type == json::value_t::number_integer && value.is_number_integer());
    if (!fits) throw BadParams{std::string(what) + " of the wrong type"};
    return value;
}

const std::string& uri_of(const json& params) {
    const json& document = member(params, "textDocument", json::value_t::object, "textDocument");
    return member(document, "uri", json::value_t::string, "textDocument.uri").get_ref<const std::string&>();
}

LspPosition position_of(const json& p) {
    const json& line = member(p, "line", json::value_t::number_integer, "position.line");
    const json& character = member(p, "character", json::value_t::number_integer, "position.character");
    // The sign is tested on a signed value first, since read straight into a size_t a -1 would
    // become a huge position.
    if (line.get<long long>() < 0 || character.get<long long>() < 0) throw BadParams{"a position before the start"};
    return {line.get<size_t>(), character.get<size_t>()};
}

json position_json(const LspDocument& d, size_t offset) {
    LspPosition p = lsp_position(d.text, d.lines, offset);
    return {{"line", p.line}, {"character", p.character}};
}

json range_json(const LspDocument& d, size_t at, size_t end) {
    return {{"start", position_json(d, at)}, {"end", position_json(d, end)}};
}

// The byte offset of the position `params` holds as `name`.
size_t offset_of(const LspDocument& d, const json& params, const char* name, const char* what) {
    // The JSON place counts lines and UTF-16 units, while everything else here works in bytes of
    // d.text; this is the way in, and position_json the way back.
    return lsp_offset(d.text, d.lines, position_of(member(params, name, json::value_t::object, what)));
}

// Looks the document up with find, so that asking for an unknown one does not add an empty entry.
LspDocument& document_of(LspServer* s, const json& params) {
    auto found = s->documents.find(uri_of(params));
    if (found == s->documents.end()) throw BadParams{"a document that is not open"};
    return found->second;
}

// What the editor shows of a finding.
json diagnostic_json(const LspDocument& d, const Diagnostic& f) {
    // In the protocol's numbers 1 is an error and 2 a warning; whatever is not an error here goes
    // out as 2.
    const FindingKindInfo& kind = finding_kind_info(f.kind);
    return {{"range", range_json(d, f.at, f.end)},
            {"severity", kind.severity == Severity::error ? 1 : 2},
            {"code", kind.code},
            {"source", "moscheck"},
            {"message", f.message}};
}

json diagnostics_of(const LspDocument& d) {
    json list = json::array();
    for (const Diagnostic& f : d.check.diagnostics) list.push_back(diagnostic_json(d, f));
    return list;
}

// Each publish replaces what the client showed for the uri before, so the whole list goes out
// every time. With a null `d` the list is empty and carries no version, which clears the findings
// of a closed document.
json publish(const std::string& uri, const LspDocument* d) {
    json params = {{"uri", uri}, {"diagnostics", d ? diagnostics_of(*d) : json::array()}};
    if (d) params["version"] = d->version;
    return {{"jsonrpc", "2.0"}, {"method", "textDocument/publishDiagnostics"}, {"params", params}};
}

// The order matters: the line table and the findings hold byte offsets into d->text as
// well_formed_utf8 gave it, not into the text passed in. Change a document's text through here, or
// those offsets point into another text.
void set_text(LspDocument* d, std::string text) {
    d->text = well_formed_utf8(text);
    d->lines = lsp_lines(d->text);
    d->check = check_scene(d->text.data(), d->text.size(), LSP_MAX_FINDINGS);
}

// What is promised here has to match the methods below: a quote typed asks for completion, and
// includeText makes the client send the text with didSave, which is then checked afresh.
json capabilities() {
    return {{"capabilities",
             {{"positionEncoding", "utf-16"},
              {"textDocumentSync", {{"openClose", true}, {"change", 1}, {"save", {{"includeText", true}}}}},
              {"completionProvider", {{"triggerCharacters", {"\""}}}},
              {"hoverProvider", true},
              {"codeActionProvider", {{"codeActionKinds", {"quickfix"}}}},
              {"documentSymbolProvider", true}}},
            {"serverInfo", {{"name", "moscheck"}, {"version", MOS_VERSION}}}};
}

// --- What the text holds at a place, by the reader's shapes of text.

struct Piece {
    // `none` is the answer where no piece holds the place; at and end are then both 0.
    enum Kind { none, key, number, list } kind = none;
    size_t at = 0;
    size_t end = 0;  // for a key: past its closing quote, or where the line ends while it is open
};

bool starts_number(char c) { return c == '-' || c == '.' || (c >= '0' && c <= '9'); }

// Where the number that starts at `at` ends: digits and points after its
// first character, up to `limit`.
size_t number_end(const std::string& text, size_t at, size_t limit) {
    // The first character is taken unseen, so a lone '-' is a number one byte long, and "1-2"
    // splits into "1" and "-2". Text such as "1.2.3" stays one piece, which hover allows for.
    size_t end = at + 1;
    while (end < limit && (text[end] == '.' || (text[end] >= '0' && text[end] <= '9'))) ++end;
    return end;
}

// The piece that holds `offset`: a key (quote to quote), a list, a number.
Piece piece_at(const std::string& text, size_t offset) {
    // The walk starts at the top of the text each time, because whether a quote opens or closes a
    // key depends on all the quotes before it.
    size_t i = 0;
    while (i < text.size()) {
        char c = text[i];
        // One byte of no kind, unless a case below widens it; this is what steps the walk over
        // blanks, braces and the rest.
        Piece p{Piece::none, i, i + 1};
        if (c == '"') {
            size_t close = text.find('"', i + 1);
            // Without a closing quote the key runs to the end of the text; with a later key after
            // it, it ends at that key's opening quote. completion corrects for this by the line
            // end.
            p = {Piece::key, i, close == std::string::npos ? text.size() : close + 1};
        } else if (c == '(') {
            size_t close = text.find(')', i + 1);
            p = {Piece::list, i, close == std::string::npos ? text.size() : close + 1};
        } else if (starts_number(c)) {
            p = {Piece::number, i, number_end(text, i, text.size())};
        }
        if (p.kind == Piece::list && offset > p.at && offset < p.end) {
            // A number inside the list.
            for (size_t j = p.at + 1; j < p.end; ++j) {
                if (!starts_number(text[j])) continue;
                // Bounded by the list's end. The place just past a number belongs to the list, not
                // to the number.
                size_t end = number_end(text, j, p.end);
                if (offset >= j && offset < end) return {Piece::number, j, end};
                // One less than the end, as the loop adds one.
                j = end - 1;
            }
            return p;
        }
        // A key holds the places between its quotes and its closing quote;
        // one that is still open, the place just past what is typed.
        if (p.kind != Piece::none && offset >= p.at && (offset < p.end || (offset == p.end && p.kind == Piece::key &&
                                                                           (p.end == text.size() || text[p.end - 1] != '"'))))
            return p;
        // Pieces come in rising order, so none after this one can hold the offset.
        if (p.at > offset) break;
        // Jumping past the whole piece keeps digits or brackets inside a key from being read as
        // pieces of their own.
        i = p.end;
    }
    return {};
}

// A key's text between its quotes.
std::string key_text(const std::string& text, const Piece& p) {
    // The length test keeps a lone opening quote from passing as its own closing one. For "cube"
    // in quotes at 0, p.end is 6, end becomes 5, and the four letters from 1 are given.
    size_t end = p.end > p.at + 1 && text[p.end - 1] == '"' ? p.end - 1 : p.end;
    return text.substr(p.at + 1, end - p.at - 1);
}

// "[words](#anchor)" as the words: the guide's links lead nowhere in an editor.
std::string without_links(std::string s) {
    // Each round takes out one link, so the loop ends. In "see [Blink](#blink)" open is 4, mid 10
    // and close 18, which leaves "see Blink". A '[' that no link follows stops the loop and leaves
    // the rest as it is.
    for (size_t open; (open = s.find('[')) != std::string::npos;) {
        size_t mid = s.find("](", open), close = mid == std::string::npos ? mid : s.find(')', mid);
        if (close == std::string::npos) break;
        s = s.substr(0, open) + s.substr(open + 1, mid - open - 1) + s.substr(close + 1);
    }
    return s;
}

std::string key_words(const KeyHelp& h) {
    std::string words = "**\"" + std::string(scene_key_text(h.key)) + "\"** " + h.takes + "\n\n" + without_links(h.meaning);
    // An empty start means there is no value in force without the key, so nothing is said of one.
    if (*h.start) words += std::string(" (without it: ") + h.start + ")";
    return words;
}

json completion(const LspDocument& d, size_t offset) {
    Piece p = piece_at(d.text, offset);
    // No key can go inside a value, so nothing is offered there.
    if (p.kind == Piece::list || p.kind == Piece::number) return json::array();
    size_t from = offset, to = offset;
    if (p.kind == Piece::key) {
        // The edit starts at the opening quote because the text put in brings its own quotes;
        // starting at the cursor would double them.
        from = p.at;
        size_t line_end = d.text.find_first_of("\r\n", offset);
        // A key that ends past its line is still open, and the quote found belongs to a later
        // line. With "sph typed on the first line and a key on the next, p.end is 6 but the line
        // ends at 4, so only bytes 0 to 4 are replaced and the next key stays whole.
        to = p.end <= (line_end == std::string::npos ? d.text.size() : line_end) ? p.end : offset;
    }
    json items = json::array();
    for (const KeyHelp& h : KEY_HELP) {
        std::string quoted = std::string("\"") + scene_key_text(h.key) + "\"";
        items.push_back({{"label", quoted},
                         {"kind", is_setting_key(h.key) ? 10 : 7},  // a property, a class
                         {"detail", h.takes},
                         {"documentation", {{"kind", "markdown"}, {"value", key_words(h)}}},
                         {"filterText", quoted},
                         {"textEdit", {{"range", range_json(d, from, to)}, {"newText", quoted}}}});
    }
    return {{"isIncomplete", false}, {"items", items}};
}

// Null is the protocol's answer for nothing to show.
json hover(const LspDocument& d, size_t offset) {
    Piece p = piece_at(d.text, offset);
    std::string words;
    if (p.kind == Piece::key) {
        SceneKey key = scene_key(key_text(d.text, p).c_str());
        // A misspelled or half-typed key has no help to show.
        if (key == SceneKey::none) return nullptr;
        words = key_words(key_help(key));
    } else if (p.kind == Piece::number) {
        std::string written = d.text.substr(p.at, p.end - p.at);
        double value = number_text_value(written.c_str());
        float stored = nearest_float(value);
        char* end = nullptr;
        // strtod stops at the first character that does not fit, so `whole` is false for "1.2.3",
        // and the value taken is then shown even if a float holds it exactly.
        std::strtod(written.c_str(), &end);
        bool whole = end == written.c_str() + written.size();
        // Hover speaks up only where the float differs from what is written: 0.5 is held exactly
        // and gives nothing, while 0.1 shows 0.100000001490116.
        if (whole && static_cast<double>(stored) == value) return nullptr;
        char shown[40];
        std::snprintf(shown, sizeof shown, "%.15g", static_cast<double>(stored));
        words = "`" + written + "` becomes the 32-bit float " + shown;
    } else {
        return nullptr;
    }
    return {{"contents", {{"kind", "markdown"}, {"value", words}}}, {"range", range_json(d, p.at, p.end)}};
}

// Both ends count, so a bare cursor (from equal to `to`) touches a finding at either edge: with a
// finding at 5 to 9, a cursor at 9 still gets its fix.
bool overlaps(size_t at, size_t end, size_t from, size_t to) { return at <= to && from <= end; }

json code_actions(const LspDocument& d, const std::string& uri, size_t from, size_t to) {
    json actions = json::array();
    for (const Diagnostic& f : d.check.diagnostics) {
        // The range asked for is held against the finding, not against its fix, which may lie
        // elsewhere.
        if (!f.fix || !overlaps(f.at, f.end, from, to)) continue;
        // A fix with an empty range puts text in and takes none out; its title shows just the
        // first byte of that text.
        std::string title = f.fix->at == f.fix->end ? "Insert '" + f.fix->replacement.substr(0, 1) + "'"
                                                    : "Replace with \"" + f.fix->replacement + "\"";
        json edit = {{"range", range_json(d, f.fix->at, f.fix->end)}, {"newText", f.fix->replacement}};
        actions.push_back({{"title", title},
                           {"kind", "quickfix"},
                           {"isPreferred", true},
                           {"diagnostics", json::array({diagnostic_json(d, f)})},
                           {"edit", {{"changes", {{uri, {edit}}}}}}});
    }
    return actions;
}

int symbol_kind(SceneKey key) {
    if (is_setting_key(key)) return 7;                                  // a property
    if (key == SceneKey::sphere || key == SceneKey::cube) return 19;    // an object
    return 3;                                                           // a namespace: it holds objects
}

// What follows an object's key up to its block, or a setting's value.
std::string values_of(const std::string& text, const OutlineEntry& e) {
    // With no '{' find gives npos, and one that belongs to a later entry lies past e.end; the
    // smaller of the two handles both. e.key_end must not lie past e.end, or the length below
    // would wrap.
    size_t end = std::min(text.find('{', e.key_end), e.end);
    std::string values = text.substr(e.key_end, end - e.key_end);
    // Line ends and tabs become blanks so that the detail stays on one line.
    for (char& c : values)
        if (c == '\n' || c == '\r' || c == '\t') c = ' ';
    size_t first = values.find_first_not_of(' '), last = values.find_last_not_of(' ');
    values = first == std::string::npos ? "" : values.substr(first, last - first + 1);
    // Counted in bytes: 60 stay as they are, 61 become 57 and three points.
    return values.size() > 60 ? values.substr(0, 57) + "..." : values;
}

// The symbols from outline entry *i on that stand at `level` (settings and
// the object at the top level at 1), each with the deeper ones after it as
// its children.
json symbols_from(const LspDocument& d, size_t* i, int level) {
    // The outline is flat, each object before what it holds, and *i is shared by all levels of the
    // recursion, so each entry is taken once. With depths 1, 2, 2, 1 the first entry is taken, the
    // inner call takes both 2s and stops at the last 1, which the outer loop then takes as a
    // sibling.
    json list = json::array();
    const std::vector<OutlineEntry>& outline = d.check.outline;
    while (*i < outline.size() && std::max(outline[*i].depth, 1) >= level) {
        const OutlineEntry& e = outline[(*i)++];
        json symbol = {{"name", scene_key_text(e.key)},
                       {"detail", values_of(d.text, e)},
                       {"kind", symbol_kind(e.key)},
                       {"range", range_json(d, e.at, e.end)},
                       {"selectionRange", range_json(d, e.at, e.key_end)}};
        // Entries deeper than this one follow it directly; the inner call moves *i past them
        // before the loop looks again. Depth 0 counts as 1, as in the loop's test.
        symbol["children"] = symbols_from(d, i, std::max(e.depth, 1) + 1);
        list.push_back(std::move(symbol));
    }
    return list;
}

json document_symbols(const LspDocument& d) {
    size_t i = 0;
    return symbols_from(d, &i, 1);
}

// --- The methods.

std::vector<json> on_request(LspServer* s, const std::string& method, const json& id, const json& params) {
    // Each path gives one response or throws, so a request is answered once. The stage is tested
    // before the parameters, so a request at the wrong time gets that error whatever it holds.
    if (method == "initialize") {
        if (s->state != LspServer::State::waiting) return {error_response(id, LSP_INVALID_REQUEST, "initialized already")};
        // Thrown before the state changes: after a bad initialize the server still waits, and the
        // client may try again.
        if (!params.is_object()) throw BadParams{"initialize takes an object"};
        s->state = LspServer::State::running;
        return {response(id, capabilities())};
    }
    if (s->state == LspServer::State::waiting)
        return {error_response(id, LSP_SERVER_NOT_INITIALIZED, "the server is not initialized")};
    // This holds for a second shutdown too; the exit notification is what remains to be sent.
    if (s->state == LspServer::State::shut_down)
        return {error_response(id, LSP_INVALID_REQUEST, "the server is shut down")};
    if (method == "shutdown") {
        s->state = LspServer::State::shut_down;
        return {response(id, nullptr)};
    }
    if (method == "textDocument/completion") {
        const LspDocument& d = document_of(s, params);
        size_t at = offset_of(d, params, "position", "position");
        return {response(id, completion(d, at))};
    }
    if (method == "textDocument/hover") {
        const LspDocument& d = document_of(s, params);
        size_t at = offset_of(d, params, "position", "position");
        return {response(id, hover(d, at))};
    }
    if (method == "textDocument/codeAction") {
        const LspDocument& d = document_of(s, params);
        const json& range = member(params, "range", json::value_t::object, "range");
        // Both ends are read from the range object, not from params, and are byte offsets from
        // here on.
        size_t from = offset_of(d, range, "start", "range.start");
        size_t to = offset_of(d, range, "end", "range.end");
        return {response(id, code_actions(d, uri_of(params), from, to))};
    }
    if (method == "textDocument/documentSymbol") return {response(id, document_symbols(document_of(s, params)))};
    return {error_response(id, LSP_METHOD_NOT_FOUND, "no method " + method)};
}

std::vector<json> on_notification(LspServer* s, const std::string& method, const json& params) {
    // Taken in any state, before the test below. This just sets the flag and the status; stopping
    // is left to the caller.
    if (method == "exit") {
        s->exited = true;
        s->exit_status = s->state == LspServer::State::shut_down ? 0 : 1;
        return {};
    }
    // A notification gets no answer, so one that comes before initialize or after shutdown is
    // dropped in silence.
    if (s->state != LspServer::State::running) return {};
    if (method == "textDocument/didOpen") {
        const json& document = member(params, "textDocument", json::value_t::object, "textDocument");
        const std::string& uri = uri_of(params);
        // Whole before it is open: a document without its text is not one.
        const std::string& text = member(document, "text", json::value_t::string, "textDocument.text")
                                      .get_ref<const std::string&>();
        // Opening a uri that is open already reuses its entry and replaces its text.
        LspDocument& d = s->documents[uri];
        d.version = document.contains("version") && document["version"].is_number_integer()
                        ? document["version"].get<long long>() : 0;
        set_text(&d, text);
        return {publish(uri, &d)};
    }
    if (method == "textDocument/didChange") {
        LspDocument& d = document_of(s, params);
        // Looked up without a test, since document_of has just shown that params is an object with
        // a textDocument in it.
        const json& document = params["textDocument"];
        const json& changes = member(params, "contentChanges", json::value_t::array, "contentChanges");
        // Every change is read before any is made: a change that is not
        // one leaves the document as it was.
        std::vector<LspEdit> edits;
        for (const json& change : changes) {
            const std::string& with = member(change, "text", json::value_t::string, "contentChanges[].text")
                                          .get_ref<const std::string&>();
            if (!change.contains("range")) {
                // A change without a range replaces the whole text. The edits hold views of
                // strings inside params, so they must not outlive it.
                edits.push_back({true, {}, {}, with});
                continue;
            }
            const json& range = member(change, "range", json::value_t::object, "range");
            edits.push_back({false, position_of(member(range, "start", json::value_t::object, "start")),
                             position_of(member(range, "end", json::value_t::object, "end")), with});
        }
        // Positions stay as lines and characters until here, because each edit counts in the text
        // the one before it left. The work is done on a copy, so d.text still matches its line
        // table until set_text.
        std::string text = lsp_edited(d.text, edits);
        // Without a version in the message the last known one is kept and published again.
        if (document.contains("version") && document["version"].is_number_integer())
            d.version = document["version"].get<long long>();
        set_text(&d, std::move(text));
        return {publish(uri_of(params), &d)};
    }
    if (method == "textDocument/didSave") {
        LspDocument& d = document_of(s, params);
        // Without the text in the message the stored findings are published as they are.
        if (params.contains("text") && params["text"].is_string()) set_text(&d, params["text"].get<std::string>());
        return {publish(uri_of(params), &d)};
    }
    if (method == "textDocument/didClose") {
        std::string uri = uri_of(params);
        s->documents.erase(uri);
        // The empty list takes the closed document's findings off the editor's screen.
        return {publish(uri, nullptr)};
    }
    return {};  // initialized, $/cancelRequest (every answer is given at once), and what else is told
}

// Whether a JSON text nests and holds no more than a message may, counted
// outside its strings: parsed, every value costs tens of bytes, so that a
// frame of '[' would take forty times its size.
bool within_message_bounds(const std::string& text) {
    // Opening brackets and commas stand for the values: "[1,2,3]" counts 3, one for the bracket
    // and two for the commas. That is near enough for a bound and needs no parsing; text that is
    // not JSON is left for the parser to refuse.
    size_t depth = 0, values = 0;
    bool in_string = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (in_string) {
            // Skips the escaped character, so that an escaped quote does not end the string.
            if (c == '\\') ++i;
            else if (c == '"') in_string = false;
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            if (++depth > MAX_MESSAGE_DEPTH || ++values > MAX_MESSAGE_VALUES) return false;
        } else if (c == ']' || c == '}') {
            // A closing bracket too many leaves the depth at 0 instead of wrapping it to a huge
            // number.
            depth -= depth > 0;
        } else if (c == ',' && ++values > MAX_MESSAGE_VALUES) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::string lsp_error(int code, const std::string& message) { return dump(error_response(nullptr, code, message)); }

std::vector<std::string> lsp_handle(LspServer* s, const std::string& body) {
    // Must come before the parse, whose memory it limits; the id is not known yet, so the error
    // carries null.
    if (!within_message_bounds(body))
        return {lsp_error(LSP_INVALID_REQUEST, "a message nested deeper than " + std::to_string(MAX_MESSAGE_DEPTH) +
                                                   " levels, or of more than " + std::to_string(MAX_MESSAGE_VALUES) +
                                                   " values, is more than the server takes")};
    // Told not to throw, the parser gives a discarded value on a syntax error. It also refuses
    // strings that are not valid UTF-8, hence well_formed_utf8 first.
    json message = json::parse(well_formed_utf8(body), nullptr, false);
    if (message.is_discarded()) return {lsp_error(LSP_PARSE_ERROR, "the frame is not JSON")};
    if (!message.is_object()) return {lsp_error(LSP_INVALID_REQUEST, "a message is a JSON object")};
    // The message's parts are looked at where they are, never copied before
    // their type is known: a copy recurses as deep as the value nests, and a
    // frame can nest millions deep.
    json id = nullptr;
    // An id is what makes a message a request; without one it is a notification.
    bool request = message.contains("id");
    if (request) {
        // Null and fractional ids are refused here, so the id copied below is small and flat.
        const json& given = message["id"];
        if (!given.is_number_integer() && !given.is_string())
            return {lsp_error(LSP_INVALID_REQUEST, "an id is a number or a text")};
        id = given;
    }
    if (!message.contains("method")) {
        // A response to the server, which asks nothing: nothing to do.
        if (message.contains("result") || message.contains("error")) return {};
        return {dump(error_response(id, LSP_INVALID_REQUEST, "a request has a method"))};
    }
    if (!message["method"].is_string() || !message.contains("jsonrpc") || message["jsonrpc"] != "2.0")
        return {dump(error_response(id, LSP_INVALID_REQUEST, "not a JSON-RPC 2.0 request"))};
    const std::string method = message["method"].get<std::string>();
    // Static, so that the reference below stays good; both choices there are objects that already
    // exist, so the parameters are not copied.
    static const json no_params = json::object();
    const json& params = message.contains("params") ? message["params"] : no_params;
    std::vector<json> out;
    try {
        out = request ? on_request(s, method, id, params) : on_notification(s, method, params);
    } catch (const BadParams& bad) {
        // A notification may not be answered, so its bad parameters are dropped without a word.
        if (request) out = {error_response(id, LSP_INVALID_PARAMS, method + ": " + bad.what)};
    } catch (const std::bad_alloc&) {
        if (request) out = {error_response(id, LSP_INTERNAL_ERROR, method + ": out of memory")};
    }
    std::vector<std::string> bodies;
    for (const json& m : out) bodies.push_back(dump(m));
    return bodies;
}
