// moscheck --lsp: the Language Server Protocol over the checker, one
// message at a time. A message's body goes in, the messages to send come
// out (responses, and the diagnostics published after each change); the
// server keeps the documents open in the editor and what the checker found
// in each. JSON is read and written with nlohmann-json.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "checker/check_scene.h"
#include "checker/lsp_text.h"

// The JSON-RPC and LSP error codes the server answers with.
inline constexpr int LSP_PARSE_ERROR = -32700;
inline constexpr int LSP_INVALID_REQUEST = -32600;
inline constexpr int LSP_METHOD_NOT_FOUND = -32601;
inline constexpr int LSP_INVALID_PARAMS = -32602;
inline constexpr int LSP_INTERNAL_ERROR = -32603;
inline constexpr int LSP_SERVER_NOT_INITIALIZED = -32002;

// The findings published for one document, at most.
inline constexpr size_t LSP_MAX_FINDINGS = 500;

// The most a message may nest and the most values it may hold (a document's
// text is one value): the messages of the protocol nest a few levels and
// hold a few dozen values, and what is parsed stays within a few times the
// frame's size.
inline constexpr size_t MAX_MESSAGE_DEPTH = 256;
inline constexpr size_t MAX_MESSAGE_VALUES = 1 << 20;

struct LspDocument {
    std::string text;  // well-formed UTF-8, as the editor holds it
    long long version = 0;
    LspLines lines;
    SceneCheck check;
};

struct LspServer {
    enum class State { waiting, running, shut_down } state = State::waiting;
    bool exited = false;
    int exit_status = 0;  // once exited: 0 after shutdown, 1 without
    std::map<std::string, LspDocument> documents;
};

// Handles the body of one frame; gives the bodies of the messages to send.
// Checks recurse as deep as the compiler: call it on the compiler's stack.
std::vector<std::string> lsp_handle(LspServer* server, const std::string& body);

// The error response to a frame that could not be taken (id null).
std::string lsp_error(int code, const std::string& message);
