// moscheck --lsp on any bytes: the framing cut anywhere, any body, and any
// text as an open document asked for completion, hover or quick fixes at a
// few places and for its outline. Every message the server sends is JSON,
// JSON-RPC 2.0 (a response or a notification), and every place it gives
// lies in its document. The messages are read as events, not made into
// values: a value of every piece of every message would be most of the
// work.
#include <algorithm>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "checker/lsp_frames.h"
#include "checker/lsp_server.h"
#include "fuzz/fuzz_check.h"

using nlohmann::json;

namespace {

// What a message holds that is checked: its top-level members, and every
// "line" and "character" of a place in it.
struct MessageEvents {
    using json_t = json;
    size_t depth = 0;
    bool key_is_top = false;
    std::string member;  // the last member's name
    bool has_id = false, has_method = false, version_2 = false;
    size_t most_line = 0, most_character = 0;  // of the places given
    // A value read: the member it was of is done.
    bool value() {
        key_is_top = false;
        return true;
    }
    bool null() { return value(); }
    bool boolean(bool) { return value(); }
    bool number_integer(json::number_integer_t n) { return place(n < 0 ? SIZE_MAX : static_cast<size_t>(n)); }
    bool number_unsigned(json::number_unsigned_t n) { return place(static_cast<size_t>(n)); }
    bool number_float(json::number_float_t, const std::string&) { return value(); }
    bool string(std::string& text) {
        if (key_is_top && member == "jsonrpc") version_2 = text == "2.0";
        return value();
    }
    bool binary(json::binary_t&) { return value(); }
    bool start_object(size_t) { return ++depth, value(); }
    bool end_object() { return --depth, true; }
    bool start_array(size_t) { return ++depth, value(); }
    bool end_array() { return --depth, true; }
    bool key(std::string& name) {
        member = name;
        key_is_top = depth == 1;
        if (key_is_top && name == "id") has_id = true;
        if (key_is_top && name == "method") has_method = true;
        return true;
    }
    bool parse_error(size_t, const std::string&, const nlohmann::detail::exception&) { return false; }
    bool place(size_t n) {
        if (!key_is_top && member == "line") most_line = std::max(most_line, n);
        if (!key_is_top && member == "character") most_character = std::max(most_character, n);
        return value();
    }
};

// The document the places must lie in: its lines, and the most UTF-16
// code units a line of it holds (its bytes are no fewer); no bounds where
// the messages are not about one document.
struct Bounds {
    size_t lines = SIZE_MAX;
    size_t line_units = SIZE_MAX;
};

void check_sent(const std::vector<std::string>& sent, const Bounds& bounds = {}) {
    for (const std::string& body : sent) {
        MessageEvents events;
        FUZZ_CHECK(json::sax_parse(body, &events), "not JSON: %s", body.c_str());
        FUZZ_CHECK(events.version_2, "not JSON-RPC 2.0: %s", body.c_str());
        FUZZ_CHECK(events.has_id != events.has_method, "neither a response nor a notification: %s", body.c_str());
        FUZZ_CHECK(events.most_line < bounds.lines && events.most_character <= bounds.line_units,
                   "a place outside the document of %zu lines: %s", bounds.lines, body.c_str());
    }
}

std::vector<std::string> handle(LspServer* server, const json& message, const Bounds& bounds = {}) {
    std::vector<std::string> sent = lsp_handle(server, message.dump(-1, ' ', false, json::error_handler_t::replace));
    check_sent(sent, bounds);
    return sent;
}

json position(size_t line, size_t character) { return {{"line", line}, {"character", character}}; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    // A server past initialize, the same for every input: made once.
    static const LspServer initialized = [] {
        LspServer s;
        handle(&s, {{"jsonrpc", "2.0"}, {"id", 1}, {"method", "initialize"}, {"params", json::object()}});
        return s;
    }();
    LspServer server = initialized;
    const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 3) {
    case 0: {
        // A stream of frames, cut where its own bytes say.
        FrameReader reader;
        std::vector<FrameEvent> events;
        for (size_t at = 0; at < bytes.size();) {
            size_t piece = 1 + static_cast<uint8_t>(bytes[at]) % 64;
            piece = std::min(piece, bytes.size() - at);
            frame_feed(&reader, bytes.data() + at, piece, &events);
            at += piece;
        }
        for (const FrameEvent& e : events)
            if (e.kind == FrameEvent::message) check_sent(lsp_handle(&server, e.body));
        break;
    }
    case 1: check_sent(lsp_handle(&server, bytes)); break;
    default: {
        // The bytes as a document, asked at places through it, each place
        // one of the questions.
        const std::string uri = "file:///fuzz.scene";
        std::vector<std::string> opened = lsp_handle(
            &server, json({{"jsonrpc", "2.0"},
                           {"method", "textDocument/didOpen"},
                           {"params", {{"textDocument", {{"uri", uri}, {"version", 1}, {"text", bytes}}}}}})
                         .dump(-1, ' ', false, json::error_handler_t::replace));
        const LspDocument& d = server.documents.at(uri);
        const Bounds bounds{d.lines.starts.size(), d.text.size()};
        check_sent(opened, bounds);
        size_t lines = bounds.lines;
        for (size_t i = 0; i < 2 && i < bytes.size(); ++i) {
            uint8_t chosen = static_cast<uint8_t>(bytes[i]);
            json at = position(chosen % (lines + 1), static_cast<uint8_t>(bytes[bytes.size() - 1 - i]));
            json params = {{"textDocument", {{"uri", uri}}}, {"position", at}};
            const char* methods[] = {"textDocument/completion", "textDocument/hover"};
            if (chosen / 128 == 0) {
                handle(&server, {{"jsonrpc", "2.0"}, {"id", 2}, {"method", methods[chosen / 64 % 2]}, {"params", params}},
                       bounds);
                continue;
            }
            json range = {{"start", position(0, 0)}, {"end", at}};
            handle(&server,
                   {{"jsonrpc", "2.0"},
                    {"id", 3},
                    {"method", "textDocument/codeAction"},
                    {"params", {{"textDocument", {{"uri", uri}}}, {"range", range}}}},
                   bounds);
        }
        handle(&server, {{"jsonrpc", "2.0"}, {"id", 4}, {"method", "textDocument/documentSymbol"},
                         {"params", {{"textDocument", {{"uri", uri}}}}}},
               bounds);
        break;
    }
    }
    return 0;
}
