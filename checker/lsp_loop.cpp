/*
 * Joins the frame reader to the message handler on two descriptors. Each read goes through
 * frame_feed, which may complete no frame, one or several, and their events are answered in order
 * before the next read. A whole body goes to lsp_handle, and a frame that could not be taken gets
 * an error, after which the loop goes on. Reader and server outlive the reads, so half a frame and
 * the open documents carry over.
 */
#include "checker/lsp_loop.h"

#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

#include "checker/lsp_frames.h"
#include "checker/lsp_server.h"
#include "platform/descriptor_io.h"

namespace {

bool send(int fd, const std::string& body) {
    std::string frame = frame_of(body);
    return write_all(fd, frame.data(), frame.size()) == 0;
}

// The answer to a frame that could not be taken whole.
std::string refusal(const FrameEvent& e) {
    if (e.kind == FrameEvent::too_long)
        return lsp_error(LSP_INVALID_REQUEST, "a frame of " + (e.length == SIZE_MAX ? "more" : std::to_string(e.length)) +
                                                  " bytes is longer than the " + std::to_string(MAX_FRAME_BYTES >> 20) +
                                                  " MiB the server takes");
    if (e.kind == FrameEvent::cut_short)
        return lsp_error(LSP_PARSE_ERROR, "a frame's Content-Length promised " + std::to_string(e.length) +
                                              " bytes, and the next frame's header came before them");
    return lsp_error(LSP_PARSE_ERROR, "a frame header without a Content-Length");
}

}  // namespace

int run_language_server(int in_fd, int out_fd) {
    LspServer server;
    FrameReader reader;
    std::vector<FrameEvent> events;
    char buffer[1 << 16];
    for (;;) {
        ssize_t got = read(in_fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return 1;  // the client went without exit
        frame_feed(&reader, buffer, static_cast<size_t>(got), &events);
        for (const FrameEvent& e : events) {
            std::vector<std::string> out =
                e.kind == FrameEvent::message ? lsp_handle(&server, e.body) : std::vector<std::string>{refusal(e)};
            for (const std::string& body : out)
                if (!send(out_fd, body)) return 1;
            // Looked at after each event, so frames that came behind an exit in the same read are
            // not handled.
            if (server.exited) return server.exit_status;
        }
        // frame_feed appends, so events left here would be answered again.
        events.clear();
    }
}
