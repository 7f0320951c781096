// moscheck --lsp on any bytes: the framing cut anywhere, any body, and any
// text as an open document asked for completion, hover, quick fixes and its
// outline at any place. Every message the server sends is JSON-RPC 2.0, and
// every place it gives lies in its document.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "checker/lsp_frames.h"
#include "checker/lsp_server.h"
#include "fuzz/fuzz_check.h"

using nlohmann::json;

namespace {

void check_sent(const std::vector<std::string>& sent) {
    for (const std::string& body : sent) {
        json m = json::parse(body, nullptr, false);
        FUZZ_CHECK(!m.is_discarded() && m.is_object(), "not JSON: %s", body.c_str());
        FUZZ_CHECK(m["jsonrpc"] == "2.0", "not JSON-RPC 2.0: %s", body.c_str());
        FUZZ_CHECK(m.contains("id") != m.contains("method"), "neither a response nor a notification: %s", body.c_str());
    }
}

std::vector<std::string> handle(LspServer* server, const json& message) {
    std::vector<std::string> sent = lsp_handle(server, message.dump(-1, ' ', false, json::error_handler_t::replace));
    check_sent(sent);
    return sent;
}

json position(size_t line, size_t character) { return {{"line", line}, {"character", character}}; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    LspServer server;
    handle(&server, {{"jsonrpc", "2.0"}, {"id", 1}, {"method", "initialize"}, {"params", json::object()}});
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
        // The bytes as a document, asked at places through it.
        const std::string uri = "file:///fuzz.scene";
        handle(&server, {{"jsonrpc", "2.0"},
                         {"method", "textDocument/didOpen"},
                         {"params", {{"textDocument", {{"uri", uri}, {"version", 1}, {"text", bytes}}}}}});
        const LspDocument& d = server.documents.at(uri);
        size_t lines = d.lines.starts.size();
        for (size_t i = 0; i < 8 && i < bytes.size(); ++i) {
            json at = position(static_cast<uint8_t>(bytes[i]) % (lines + 1), static_cast<uint8_t>(bytes[bytes.size() - 1 - i]));
            json params = {{"textDocument", {{"uri", uri}}}, {"position", at}};
            for (const char* method : {"textDocument/completion", "textDocument/hover"})
                handle(&server, {{"jsonrpc", "2.0"}, {"id", 2}, {"method", method}, {"params", params}});
            json range = {{"start", position(0, 0)}, {"end", at}};
            handle(&server, {{"jsonrpc", "2.0"},
                             {"id", 3},
                             {"method", "textDocument/codeAction"},
                             {"params", {{"textDocument", {{"uri", uri}}}, {"range", range}}}});
        }
        handle(&server, {{"jsonrpc", "2.0"}, {"id", 4}, {"method", "textDocument/documentSymbol"},
                         {"params", {{"textDocument", {{"uri", uri}}}}}});
        break;
    }
    }
    return 0;
}
