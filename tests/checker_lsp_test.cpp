// The language server, message by message and frame by frame: the
// protocol's lifecycle and error codes, the diagnostics with the places an
// editor counts (UTF-16, any line end), completion, hover, quick fixes and
// the outline; and the framing, whole whatever the bytes are split into.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "checker/lsp_frames.h"
#include "checker/lsp_server.h"
#include "checker/lsp_text.h"
#include "lsp_messages.h"

using nlohmann::json;

namespace {

// In nlohmann's brace notation a list whose elements are all pairs beginning with a string becomes
// an object, so the outer braces here give {"line": ..., "character": ...}. Both counts start at
// zero, as in the protocol.
json position(size_t line, size_t character) { return {{"line", line}, {"character", character}}; }

// The parameters that hover and completion share. The doubled braces round "uri" matter: with one
// pair the value would be a two-element array and not an object.
json at(const std::string& uri, size_t line, size_t character) {
    return {{"textDocument", {{"uri", uri}}}, {"position", position(line, character)}};
}

// A server after initialize and initialized.
struct Session {
    // Every message of a test goes to this one server, so open documents and the lifecycle state
    // carry over from one send to the next.
    LspServer server;

    // The answers to the handshake are not looked at here, and the Lifecycle test checks them on a
    // server of its own. Id 1 is used up by it.
    Session() {
        send(request(1, "initialize", {{"capabilities", json::object()}}));
        send(notification("initialized"));
    }

    // dump() throws on a string that is not UTF-8, so a message with such bytes has to be written
    // out by hand and given to send_text.
    std::vector<json> send(const json& message) { return send_text(message.dump()); }

    // Takes a bare message body without the Content-Length header, since framing is tested apart.
    // The body need not be JSON, which lets the tests send broken input.
    std::vector<json> send_text(const std::string& body) {
        std::vector<json> out;
        // Each reply must itself be JSON: parse() throws on one that is not, and the test fails
        // there.
        for (const std::string& m : lsp_handle(&server, body)) out.push_back(json::parse(m));
        return out;
    }

    // The one answer to a request.
    json answer(const json& message) {
        std::vector<json> out = send(message);
        // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and cannot
        // stand in a function that returns json. The null given back below lets the caller go on
        // after the failure is recorded.
        EXPECT_EQ(out.size(), 1u) << message.dump();
        return out.empty() ? json() : out[0];
    }

    // Opening a document must bring exactly one message, the published diagnostics, even when the
    // document was open before. The version is 1 each time, so a test that looks at versions sends
    // its later changes itself.
    json open(const std::string& uri, const std::string& text) {
        std::vector<json> out = send(notification(
            "textDocument/didOpen", {{"textDocument", {{"uri", uri}, {"languageId", "scene"}, {"version", 1}, {"text", text}}}}));
        EXPECT_EQ(out.size(), 1u);
        return out.empty() ? json() : out[0];
    }
};

// "LINE:CHARACTER-LINE:CHARACTER code" of each published diagnostic.
std::vector<std::string> places(const json& published) {
    // The order of the published list is kept, so the tests that compare with places() pin the
    // order of the diagnostics as well as their ranges and codes.
    std::vector<std::string> found;
    for (const json& d : published["params"]["diagnostics"]) {
        const json& r = d["range"];
        found.push_back(std::to_string(r["start"]["line"].get<int>()) + ":" + std::to_string(r["start"]["character"].get<int>()) +
                        "-" + std::to_string(r["end"]["line"].get<int>()) + ":" +
                        std::to_string(r["end"]["character"].get<int>()) + " " + d["code"].get<std::string>());
    }
    return found;
}

// Zero stands for an answer without an error. The protocol's codes are negative, so a result that
// comes where an error is expected cannot compare equal.
int error_code(const json& answer) { return answer.contains("error") ? answer["error"]["code"].get<int>() : 0; }

// The events of a stream fed in three pieces, cut at `split` and `second`.
std::vector<FrameEvent> events_of(const std::string& stream, size_t split, size_t second) {
    // Needs split <= second <= stream.size(), or the unsigned subtractions below wrap round. Equal
    // cuts make the middle piece empty, so feeding no bytes at all is tried too. One reader takes
    // all three pieces, so a header or body begun in one must be finished from the next.
    FrameReader reader;
    std::vector<FrameEvent> events;
    frame_feed(&reader, stream.data(), split, &events);
    frame_feed(&reader, stream.data() + split, second - split, &events);
    frame_feed(&reader, stream.data() + second, stream.size() - second, &events);
    return events;
}

}  // namespace

TEST(LanguageServer, Lifecycle) {
    LspServer server;
    // Gives the first reply, or null where there is none. Session is not used in this test because
    // it would have sent initialize already.
    auto first = [&](const json& m) {
        std::vector<std::string> out = lsp_handle(&server, m.dump());
        return out.empty() ? json() : json::parse(out[0]);
    };
    // Before initialize, a request is refused for the server's state, whatever its parameters: the
    // same hover sent after shutdown below gets another code.
    EXPECT_EQ(error_code(first(request(1, "textDocument/hover", at("file:///a", 0, 0)))), LSP_SERVER_NOT_INITIALIZED);
    json init = first(request(2, "initialize", {{"processId", nullptr}, {"capabilities", json::object()}}));
    const json& caps = init["result"]["capabilities"];
    // In the protocol 1 means that the editor sends the full text at each change, and 2 would mean
    // ranges.
    EXPECT_EQ(caps["textDocumentSync"]["change"], 1);
    EXPECT_EQ(caps["positionEncoding"], "utf-16");
    for (const char* provider : {"hoverProvider", "completionProvider", "codeActionProvider", "documentSymbolProvider"})
        EXPECT_TRUE(caps.contains(provider)) << provider;
    EXPECT_EQ(init["result"]["serverInfo"]["name"], "moscheck");
    // A second initialize is an error and does not start the session afresh.
    EXPECT_EQ(error_code(first(request(3, "initialize", json::object()))), LSP_INVALID_REQUEST);
    // The request named here was answered long ago. A notification gets no reply even when there
    // is nothing left to cancel.
    EXPECT_TRUE(lsp_handle(&server, notification("$/cancelRequest", {{"id", 2}}).dump()).empty());
    EXPECT_EQ(first(request(4, "shutdown"))["result"], nullptr);
    // Shutdown only stops the serving of requests; the server counts as exited once the exit
    // notification comes. The status is 0 because shutdown came first, as the abrupt server below
    // shows by contrast.
    EXPECT_EQ(error_code(first(request(5, "textDocument/hover", at("file:///a", 0, 0)))), LSP_INVALID_REQUEST);
    EXPECT_FALSE(server.exited);
    lsp_handle(&server, notification("exit").dump());
    EXPECT_TRUE(server.exited);
    EXPECT_EQ(server.exit_status, 0);

    LspServer abrupt;
    lsp_handle(&abrupt, request(1, "initialize", json::object()).dump());
    lsp_handle(&abrupt, notification("exit").dump());
    EXPECT_EQ(abrupt.exit_status, 1);  // exit without shutdown
}

TEST(LanguageServer, BadInputGetsTheProtocolsWords) {
    Session s;
    struct Bad {
        std::string body;
        int code;
    };
    // All the bodies go to one session, so a refused message must leave no trace. Two of them name
    // "shutdown" with a wrong version or id; had either been obeyed, the hover requests after them
    // would get LSP_INVALID_REQUEST and not LSP_INVALID_PARAMS.
    const std::vector<Bad> cases = {
        {"{not json", LSP_PARSE_ERROR},
        {"", LSP_PARSE_ERROR},
        {"[1, 2]", LSP_INVALID_REQUEST},
        {"42", LSP_INVALID_REQUEST},
        {R"({"jsonrpc": "2.0", "id": 7})", LSP_INVALID_REQUEST},
        {R"({"jsonrpc": "1.0", "id": 7, "method": "shutdown"})", LSP_INVALID_REQUEST},
        {R"({"jsonrpc": "2.0", "id": [1], "method": "shutdown"})", LSP_INVALID_REQUEST},
        {R"({"jsonrpc": "2.0", "id": 7, "method": 12})", LSP_INVALID_REQUEST},
        {R"({"jsonrpc": "2.0", "id": 7, "method": "textDocument/rename"})", LSP_METHOD_NOT_FOUND},
        {R"({"jsonrpc": "2.0", "id": 7, "method": "$/somethingNew"})", LSP_METHOD_NOT_FOUND},
        {R"({"jsonrpc": "2.0", "id": 7, "method": "textDocument/hover", "params": 3})", LSP_INVALID_PARAMS},
        {R"({"jsonrpc": "2.0", "id": 7, "method": "textDocument/hover", "params": {"textDocument": {"uri": 5}}})",
         LSP_INVALID_PARAMS},
        {R"({"jsonrpc": "2.0", "id": 7, "method": "textDocument/hover",
             "params": {"textDocument": {"uri": "file:///not-open"}, "position": {"line": 0, "character": 0}}})",
         LSP_INVALID_PARAMS},
        {R"({"jsonrpc": "2.0", "id": "x", "method": "textDocument/completion",
             "params": {"textDocument": {"uri": "file:///not-open"}, "position": {"line": -1, "character": 0}}})",
         LSP_INVALID_PARAMS},
    };
    for (const Bad& b : cases) {
        std::vector<json> out = s.send_text(b.body);
        // ASSERT, since out[0] is read next and an empty list would be read out of bounds.
        ASSERT_EQ(out.size(), 1u) << b.body;
        EXPECT_EQ(error_code(out[0]), b.code) << b.body;
    }
    // Notifications get no answer, right or wrong; responses to the server neither.
    EXPECT_TRUE(s.send(notification("textDocument/didChange", {{"textDocument", 1}})).empty());
    // A document opened without its text is not open.
    EXPECT_TRUE(s.send(notification("textDocument/didOpen", {{"textDocument", {{"uri", "file:///b"}, {"txt", ""}}}})).empty());
    // The didOpen above spells its text member "txt" and is dropped without a reply, so the only
    // way to see its effect is to ask about the document: it is answered as one that was never
    // opened.
    EXPECT_EQ(error_code(s.answer(request(8, "textDocument/completion", at("file:///b", 0, 0)))), LSP_INVALID_PARAMS);
    EXPECT_TRUE(s.send(notification("workspace/didChangeConfiguration")).empty());
    EXPECT_TRUE(s.send_text(R"({"jsonrpc": "2.0", "id": 3, "result": null})").empty());
    // And it keeps answering.
    EXPECT_EQ(s.answer(request(9, "shutdown"))["result"], nullptr);
}

TEST(LanguageServer, MessagesNestedDeepOrOfMillionsOfValues) {
    // What is parsed costs tens of bytes a value: a message that nests or
    // holds more than any of the protocol's is refused unparsed. Within
    // that, nothing of a message may recurse through what it holds (a copy
    // does), or the server's stack ends it.
    Session s;
    // nested(3) is "[[[]]]": arrays alone, closed properly, so the text is valid JSON at any
    // depth.
    const auto nested = [](size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    std::string flat = "[0";
    // One zero stands before the loop and MAX_MESSAGE_VALUES are added in it, so the array holds
    // one value more than the limit even before the array and the object round it are counted.
    for (size_t i = 0; i < MAX_MESSAGE_VALUES; ++i) flat += ",0";
    flat += "]";
    struct Deep {
        std::string body;
        int code;
    };
    // The enclosing object is a level too. nested(MAX_MESSAGE_DEPTH) inside it is one level over
    // and is refused before the hover parameters are judged. In the last case two objects and
    // MAX_MESSAGE_DEPTH - 2 arrays come to the limit exactly, so the message is parsed and fails
    // only on its parameters.
    const std::vector<Deep> cases = {
        {R"({"jsonrpc": "2.0", "method": "x", "id": )" + nested(1000000) + "}", LSP_INVALID_REQUEST},
        {R"({"jsonrpc": "2.0", "id": 7, "method": "textDocument/hover", "params": )" + nested(MAX_MESSAGE_DEPTH) + "}",
         LSP_INVALID_REQUEST},
        {R"({"jsonrpc": "2.0", "id": 7, "method": "x", "params": )" + flat + "}", LSP_INVALID_REQUEST},
        // Brackets inside a text are no nesting.
        {R"({"jsonrpc": "2.0", "id": 7, "method": "x", "params": [")" + nested(1000000) + R"("]})", LSP_METHOD_NOT_FOUND},
        {R"({"jsonrpc": "2.0", "method": "x", "id": )" + nested(MAX_MESSAGE_DEPTH - 1) + "}", LSP_INVALID_REQUEST},
        {R"({"jsonrpc": )" + nested(MAX_MESSAGE_DEPTH - 1) + R"(, "id": 7, "method": "shutdown"})", LSP_INVALID_REQUEST},
        {R"({"jsonrpc": "2.0", "id": 7, "method": "textDocument/hover", "params": {"textDocument": )" +
             nested(MAX_MESSAGE_DEPTH - 2) + "}}",
         LSP_INVALID_PARAMS},
    };
    for (const Deep& d : cases) {
        // A server that ran out of stack would end the whole test program here, so getting one
        // answer is itself part of the check.
        std::vector<json> out = s.send_text(d.body);
        ASSERT_EQ(out.size(), 1u) << d.body.substr(0, 80);
        // Some bodies are millions of bytes long, so a failure shows just their first 80.
        EXPECT_EQ(error_code(out[0]), d.code) << d.body.substr(0, 80);
    }
    EXPECT_EQ(s.answer(request(9, "shutdown"))["result"], nullptr);
}

TEST(LanguageServer, DiagnosticsWhereTheEditorCountsThem) {
    Session s;
    // A character past U+FFFF counts two UTF-16 units; an é one; CR LF and a
    // lone CR end lines as LF does.
    std::string text = "\"Camera Position\" (0, 0, 3) \"\xF0\x9F\x99\x82\" 1\r\n\"Backgrund\" 1\r\"Sphear\" \xC3\xA9 1 (0, 0, 0)";
    json published = s.open("file:///a.scene", text);
    EXPECT_EQ(published["method"], "textDocument/publishDiagnostics");
    EXPECT_EQ(published["params"]["uri"], "file:///a.scene");
    EXPECT_EQ(published["params"]["version"], 1);
    EXPECT_EQ(places(published), (std::vector<std::string>{"0:0-0:0 nothing-to-draw", "0:28-0:32 unknown-key",
                                                           "1:0-1:11 unknown-key", "2:0-2:8 unknown-key"}));
    // Index 2 is the "Backgrund" finding in the list above. Severity 2 is a warning in the
    // protocol.
    const json& first = published["params"]["diagnostics"][2];
    EXPECT_EQ(first["severity"], 2);
    EXPECT_EQ(first["source"], "moscheck");
    EXPECT_EQ(first["message"], "unknown key \"Backgrund\": it is skipped with the values that follow it; did you mean "
                                "\"Background\"?");

    // Any bytes: a NUL, and bytes that are not UTF-8 as the editor shows them.
    published = s.open("file:///b.scene", std::string("\"Union\" {\0 \"Sphere\" 1 (0 0)", 27));
    // The length 27 is given because a string made from the literal alone would end at the NUL.
    // The NUL counts as one character, at 9, which puts the second number of the list at 25.
    EXPECT_EQ(places(published), (std::vector<std::string>{"0:25-0:26 missing-separator"}));
    // The message is pieced together as text because json::dump() would throw on the bytes FF FE.
    published = s.send_text(std::string(R"({"jsonrpc": "2.0", "method": "textDocument/didOpen", "params": {"textDocument":)"
                                        R"( {"uri": "file:///c.scene", "version": 1, "text": "\"Sph)") +
                            "\xFF\xFE" + R"(\" 1 0 }"}}})")[0];
    // Each of the two bad bytes counts as one replacement character: two quotes, three letters and
    // two of these make the key 7 long.
    EXPECT_EQ(places(published), (std::vector<std::string>{"0:0-0:7 unknown-key", "0:0-0:0 nothing-to-draw"}));

    // After each change; an empty list on close.
    published = s.send(notification("textDocument/didChange",
                                    {{"textDocument", {{"uri", "file:///b.scene"}, {"version", 2}}},
                                     {"contentChanges", {{{"text", "\"Sphere\" 1 (0, 0, -3)"}}}}}))[0];
    EXPECT_EQ(published["params"]["version"], 2);
    EXPECT_TRUE(published["params"]["diagnostics"].empty());
    // A change of a range, though the server asks for whole texts.
    published = s.send(notification("textDocument/didChange",
                                    {{"textDocument", {{"uri", "file:///b.scene"}, {"version", 3}}},
                                     {"contentChanges", {{{"range", {{"start", position(0, 1)}, {"end", position(0, 3)}}},
                                                          {"text", "x"}}}}}))[0];
    // Characters 1 and 2 of "Sphere", the S and the p, give way to an x. The key becomes "xhere",
    // 7 characters with its quotes, and as it is skipped with its values no object is left.
    EXPECT_EQ(places(published), (std::vector<std::string>{"0:0-0:7 unknown-key", "0:0-0:0 nothing-to-draw"}));
    // An editor keeps showing the last list it was sent, so closing must publish an empty one to
    // clear the marks.
    published = s.send(notification("textDocument/didClose", {{"textDocument", {{"uri", "file:///b.scene"}}}}))[0];
    EXPECT_EQ(published["params"]["uri"], "file:///b.scene");
    EXPECT_TRUE(published["params"]["diagnostics"].empty());
}

TEST(LanguageServer, CompletionOfEveryKeyWithItsQuotes) {
    Session s;
    s.open("file:///open.scene", "\"Camera Position\" (0, 0, 3)\n\"Cam\n\"Sphere\" 1 (0, 0, 0)");
    json inside = s.answer(request(2, "textDocument/completion", at("file:///open.scene", 1, 4)))["result"];
    // The count is written out, so a change in the number of keys offered must be made here too.
    ASSERT_EQ(inside["items"].size(), 11u);
    // Without this flag the loop would pass quietly if the label were not in the list at all.
    bool offered = false;
    for (const json& item : inside["items"]) {
        if (item["label"] != "\"Camera Position\"") continue;
        offered = true;
        EXPECT_EQ(item["detail"], "a value");
        EXPECT_EQ(item["textEdit"]["newText"], "\"Camera Position\"");
        // From the opening quote to where the key is typed to: the quote that
        // closes it, as the compiler reads it, opens the next line's key.
        EXPECT_EQ(item["textEdit"]["range"], json({{"start", position(1, 0)}, {"end", position(1, 4)}}));
    }
    EXPECT_TRUE(offered);
    // In a closed key, the whole key is replaced; between keys, nothing.
    s.open("file:///closed.scene", "\"Sphere\" 1 (0, 0, 0)\n\"Sph\"");
    json closed = s.answer(request(3, "textDocument/completion", at("file:///closed.scene", 1, 2)))["result"];
    // The cursor is at 2, inside the key, yet the range runs on to 5, past the closing quote.
    // Otherwise accepting the item would leave the rest of the old key behind the new one.
    EXPECT_EQ(closed["items"][0]["textEdit"]["range"], json({{"start", position(1, 0)}, {"end", position(1, 5)}}));
    json between = s.answer(request(4, "textDocument/completion", at("file:///closed.scene", 0, 20)))["result"];
    EXPECT_EQ(between["items"][0]["textEdit"]["range"], json({{"start", position(0, 20)}, {"end", position(0, 20)}}));
    // In a list, a key has no place.
    json in_list = s.answer(request(5, "textDocument/completion", at("file:///closed.scene", 0, 15)))["result"];
    // Character 15 is the second zero between the brackets. The result itself must be empty here;
    // an object with an empty "items" would not pass.
    EXPECT_TRUE(in_list.empty());
}

TEST(LanguageServer, HoverOnKeysAndNumbers) {
    Session s;
    s.open("file:///a.scene", "\"Material\" 2 { \"Sphere\" 0.1 (0.5, 16777217, 1.2.3) }");
    auto hover_at = [&](size_t character) {
        return s.answer(request(2, "textDocument/hover", at("file:///a.scene", 0, character)))["result"];
    };
    json key = hover_at(3);
    EXPECT_EQ(key["contents"]["value"], "**\"Material\"** colour (a number), `{` one object `}`\n\nthe colour of the "
                                        "object inside (without it: 4 (red))");
    EXPECT_EQ(key["range"], json({{"start", position(0, 0)}, {"end", position(0, 10)}}));
    // The float is shown to 15 significant digits, enough to make the difference from the written
    // 0.1 visible.
    EXPECT_EQ(hover_at(25)["contents"]["value"], "`0.1` becomes the 32-bit float 0.100000001490116");
    // 16777217 is 2^24 + 1. A 32-bit float has 24 significant bits, so it falls halfway between
    // two floats and goes to the even one, 16777216.
    EXPECT_EQ(hover_at(36)["contents"]["value"], "`16777217` becomes the 32-bit float 16777216");
    // Reading stops at the second point, so the hover tells of 1.2 while the cursor may be
    // anywhere in the written 1.2.3.
    EXPECT_EQ(hover_at(46)["contents"]["value"], "`1.2.3` becomes the 32-bit float 1.20000004768372");
    EXPECT_EQ(hover_at(30), nullptr);  // 0.5 is what is written
    EXPECT_EQ(hover_at(11), nullptr);  // 2
    EXPECT_EQ(hover_at(13), nullptr);  // a blank
}

TEST(LanguageServer, QuickFixesFromTheCheckersFixes) {
    Session s;
    s.open("file:///a.scene", "\"Backgrund\" 1\n\"Union\" {\n  \"Sphere\" 1 (0 0 -3)\n  \"Cube\" (1, 1, 1) (2, 0, -3)\n");
    // The list of diagnostics in the context is left empty, so the server must find the actions
    // from its own findings in the range. Character 40 lies past the end of these lines, which a
    // range may do.
    auto actions = [&](size_t line) {
        return s.answer(request(2, "textDocument/codeAction",
                                {{"textDocument", {{"uri", "file:///a.scene"}}},
                                 {"range", {{"start", position(line, 0)}, {"end", position(line, 40)}}},
                                 {"context", {{"diagnostics", json::array()}}}}))["result"];
    };
    json key = actions(0);
    ASSERT_EQ(key.size(), 1u);
    EXPECT_EQ(key[0]["title"], "Replace with \"Background\"");
    EXPECT_EQ(key[0]["kind"], "quickfix");
    EXPECT_EQ(key[0]["diagnostics"][0]["code"], "unknown-key");
    // Characters 1 to 10 are the letters between the quotes, so the new text has no quotes of its
    // own, unlike a completion item, which replaces them too.
    EXPECT_EQ(key[0]["edit"]["changes"]["file:///a.scene"][0],
              json({{"range", {{"start", position(0, 1)}, {"end", position(0, 10)}}}, {"newText", "Background"}}));
    json comma = actions(2);
    ASSERT_EQ(comma.size(), 1u);
    EXPECT_EQ(comma[0]["title"], "Insert ','");
    // The comma goes to 15, right behind the first number and before the blank, not to 16 where
    // the next number starts. The list lacks two commas, but one action is expected for it.
    EXPECT_EQ(comma[0]["edit"]["changes"]["file:///a.scene"][0],
              json({{"range", {{"start", position(2, 15)}, {"end", position(2, 15)}}}, {"newText", ","}}));
    EXPECT_TRUE(actions(1).empty());
}

TEST(LanguageServer, TheOutlineOfSettingsAndObjects) {
    Session s;
    s.open("file:///a.scene", "\"Background\" 1\n\"Material\" 2 {\n  \"Union\" {\n    \"Sphere\" 1 (0, 0, -3)\n"
                              "    \"Modulus\" { \"Cube\" (0.2, 0.2, 0.2) 0 }\n  }\n}\n\"Camera Position\" (0, 0, 3)\n");
    json symbols = s.answer(request(2, "textDocument/documentSymbol", {{"textDocument", {{"uri", "file:///a.scene"}}}}))["result"];
    // "name detail" of each symbol, children after it in brackets.
    std::function<std::string(const json&)> tree = [&](const json& list) {
        std::string shown;
        for (const json& sym : list) {
            if (!shown.empty()) shown += ", ";
            shown += sym["name"].get<std::string>();
            std::string detail = sym["detail"].get<std::string>();
            // An object such as Union has no values of its own and so an empty detail; skipping it
            // avoids a blank before the bracket.
            if (!detail.empty()) shown.append(" ").append(detail);
            if (!sym["children"].empty()) shown.append(" [").append(tree(sym["children"])).append("]");
        }
        return shown;
    };
    EXPECT_EQ(tree(symbols), "Background 1, Material 2 [Union [Sphere 1 (0, 0, -3), Modulus [Cube (0.2, 0.2, 0.2) 0]]], "
                             "Camera Position (0, 0, 3)");
    EXPECT_EQ(symbols[1]["range"], json({{"start", position(1, 0)}, {"end", position(6, 1)}}));
    EXPECT_EQ(symbols[1]["selectionRange"], json({{"start", position(1, 0)}, {"end", position(1, 10)}}));
}

TEST(LanguageServerText, PositionsAndOffsets) {
    const std::string text = "a\xC3\xA9\xF0\x9F\x99\x82z\r\nb\rc\n";
    LspLines lines = lsp_lines(text);
    EXPECT_EQ(lines.starts, (std::vector<size_t>{0, 10, 12, 14}));
    struct Place {
        size_t offset;
        size_t line, character;
    };
    // The step from offset 3 to 7 is the four-byte character: four bytes, but two units, from 2 to
    // 4. Each place is checked both ways.
    for (const Place& p : std::vector<Place>{{0, 0, 0}, {1, 0, 1}, {3, 0, 2}, {7, 0, 4}, {8, 0, 5}, {12, 2, 0}, {14, 3, 0}}) {
        LspPosition at = lsp_position(text, lines, p.offset);
        EXPECT_EQ(at.line, p.line) << p.offset;
        EXPECT_EQ(at.character, p.character) << p.offset;
        EXPECT_EQ(lsp_offset(text, lines, {p.line, p.character}), p.offset) << p.offset;
    }
    // Inside a character: its end; past a line's end: the line's end.
    EXPECT_EQ(lsp_position(text, lines, 2).character, 2u);
    // The line's end is the offset of its line-end characters, 8, so text put there goes before
    // the CR.
    EXPECT_EQ(lsp_offset(text, lines, {0, 99}), 8u);
    // Adding SIZE_MAX to the line's start at 10 would wrap round to 9, on the line before; the
    // place must still be held to the line's end at 11.
    EXPECT_EQ(lsp_offset(text, lines, {1, SIZE_MAX}), 11u);
    EXPECT_EQ(lsp_offset(text, lines, {9, 0}), text.size());
    // Each byte that belongs to no whole character is replaced by itself: FF gives one U+FFFD, and
    // the cut-off E2 82 gives two. The é between them is kept.
    EXPECT_EQ(well_formed_utf8("a\xFF\xC3\xA9\xE2\x82"), "a\xEF\xBF\xBD\xC3\xA9\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST(LanguageServerFrames, WholeWhereverTheBytesAreSplit) {
    // The frames differ in what a header may look like: a name in small letters, blanks round the
    // number, a second header line, bare LF line ends. The last body holds a NUL and a CR LF, so
    // bodies must be taken by length and not by content.
    const std::string stream = frame_of("{\"a\": 1}") + "content-length:  3 \r\nContent-Type: x\r\n\r\n[1]" +
                               "Content-Length: 0\n\n" + frame_of(std::string("\xFF\x00\r\n", 4));
    const std::vector<std::string> bodies = {"{\"a\": 1}", "[1]", "", std::string("\xFF\x00\r\n", 4)};
    for (size_t split = 0; split <= stream.size(); ++split) {
        // Every first cut is tried, but the second moves by 7 to keep the number of pairs down.
        for (size_t second = split; second <= stream.size(); second += 7) {
            std::vector<FrameEvent> events = events_of(stream, split, second);
            ASSERT_EQ(events.size(), bodies.size()) << split << " " << second;
            for (size_t i = 0; i < bodies.size(); ++i) {
                EXPECT_EQ(events[i].kind, FrameEvent::message);
                EXPECT_EQ(events[i].body, bodies[i]) << split << " " << second;
            }
        }
    }
}

TEST(LanguageServerFrames, WhatCannotBeTakenIsPassedOver) {
    FrameReader reader;
    std::vector<FrameEvent> events;
    // A length past the limit: told at once, its bytes passed over unkept.
    std::string huge = "Content-Length: 999999999999\r\n\r\n";
    frame_feed(&reader, huge.data(), huge.size(), &events);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, FrameEvent::too_long);
    // Where size_t has 32 bits the promised length does not fit, and the reader is expected to
    // hold it at SIZE_MAX and not to let it wrap to a small number.
    EXPECT_EQ(events[0].length, static_cast<size_t>(std::min<unsigned long long>(999999999999u, SIZE_MAX)));
    std::string chunk(1 << 20, 'x');
    for (int i = 0; i < 20; ++i) frame_feed(&reader, chunk.data(), chunk.size(), &events);
    // 20 MiB have been fed by now. The capacity is checked and not the size, because a string that
    // is cleared can keep its memory.
    EXPECT_LE(reader.body.capacity() + reader.header.capacity(), size_t{1} << 16);
    // A header without a length, and one that never ends, are dropped.
    FrameReader fresh;
    events.clear();
    std::string bad = "Content-Type: text\r\n\r\n";
    frame_feed(&fresh, bad.data(), bad.size(), &events);
    std::string endless(MAX_HEADER_BYTES + 10, 'h');
    frame_feed(&fresh, endless.data(), endless.size(), &events);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].kind, FrameEvent::bad_header);
    EXPECT_EQ(events[1].kind, FrameEvent::bad_header);
    // After a length that lied short, the next frame is still found.
    events.clear();
    std::string lying = "Content-Length: 4\r\n\r\n{\"jsonrpc\"}" + frame_of("{}");
    // The reader is still in the endless header when this comes, so it must find the new one
    // there. The body is then the four bytes promised, and the rest, onrpc"}, is dropped without
    // an event although the next header follows it on the same line.
    frame_feed(&fresh, lying.data(), lying.size(), &events);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].body, "{\"js");
    EXPECT_EQ(events[1].body, "{}");
}

TEST(LanguageServerFrames, ALengthThatLiesLongEndsAtTheNextHeader) {
    // No JSON holds a Content-Length line: where one comes inside a body
    // (or inside one passed over as too long), the next frame starts.
    struct Stream {
        std::string bytes;
        std::vector<FrameEvent::Kind> kinds;
        std::string last_body;
    };
    // In the second stream the words Content-Length stand inside a JSON text and no line end
    // follows the number, so they must not be taken for a header; the real one after them is. The
    // body that was cut short is given up, and the frame that follows comes out whole.
    const std::vector<Stream> streams = {
        {"Content-Length: 500\r\n\r\n{\"jsonrpc\": \"2.0\"" + frame_of("{\"id\": 1}"),
         {FrameEvent::cut_short, FrameEvent::message}, "{\"id\": 1}"},
        {"Content-Length: 500\r\n\r\n{\"x\": \"Content-Length: 3\"}" + frame_of("[1]"),
         {FrameEvent::cut_short, FrameEvent::message}, "[1]"},
        {"Content-Length: 999999999999\r\n\r\n" + std::string(300, 'x') + frame_of("[2]"),
         {FrameEvent::too_long, FrameEvent::message}, "[2]"},
        // Line ends between frames are nothing.
        {"\r\n\n" + frame_of("[3]") + "\r\n\r\n" + frame_of("[4]"), {FrameEvent::message, FrameEvent::message}, "[4]"},
        // A run of bytes that are no frame is told once, and the frame after it taken.
        {std::string(3 * MAX_HEADER_BYTES, 'h') + "\n\nabc\n\n" + std::string(MAX_HEADER_BYTES, 'h') + frame_of("[5]"),
         {FrameEvent::bad_header, FrameEvent::message}, "[5]"},
    };
    for (const Stream& s : streams) {
        // The step grows with the offset: every byte up to 64, where the first header lies, and
        // wider after that. The streams with runs of MAX_HEADER_BYTES would take too long if cut
        // at each pair of places.
        for (size_t split = 0; split <= s.bytes.size(); split += 1 + split / 64) {
            for (size_t second = split; second <= s.bytes.size(); second += 1 + s.bytes.size() / 16) {
                std::vector<FrameEvent> events = events_of(s.bytes, split, second);
                std::vector<FrameEvent::Kind> kinds;
                for (const FrameEvent& e : events) kinds.push_back(e.kind);
                // ASSERT, because events.back() below needs at least one event, and each expected
                // list has two.
                ASSERT_EQ(kinds, s.kinds) << s.bytes.substr(0, 60) << " cut at " << split << ", " << second;
                EXPECT_EQ(events.back().body, s.last_body) << s.bytes.substr(0, 60) << " cut at " << split << ", " << second;
            }
        }
    }
}
