#include "checker/lsp_frames.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>

namespace {

const std::string LENGTH_NAME = "content-length:";

// The Content-Length of a header; false when it has none that is a number.
// The name is looked for anywhere, so that a header that follows bytes
// left over from a frame whose length lied is still found.
bool content_length(const std::string& header, size_t* length) {
    std::string lower(header);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    size_t at = lower.rfind(LENGTH_NAME);
    if (at == std::string::npos) return false;
    at += LENGTH_NAME.size();
    while (at < header.size() && (header[at] == ' ' || header[at] == '\t')) ++at;
    // A length past what a size holds stays at the largest: too long all the same.
    size_t value = 0, digits = 0;
    for (; at < header.size() && std::isdigit(static_cast<unsigned char>(header[at])); ++at, ++digits)
        value = value > (SIZE_MAX - 9) / 10 ? SIZE_MAX : value * 10 + static_cast<size_t>(header[at] - '0');
    if (digits == 0) return false;
    while (at < header.size() && (header[at] == ' ' || header[at] == '\t')) ++at;
    if (at < header.size() && header[at] != '\r' && header[at] != '\n') return false;
    *length = value;
    return true;
}

// Where the empty line that ends a header ends, or npos.
size_t header_end(const std::string& header) {
    size_t crlf = header.find("\r\n\r\n"), lf = header.find("\n\n");
    if (crlf != std::string::npos && (lf == std::string::npos || crlf + 2 <= lf)) return crlf + 4;
    return lf == std::string::npos ? lf : lf + 2;
}

}  // namespace

void frame_feed(FrameReader* r, const char* bytes, size_t size, std::vector<FrameEvent>* events) {
    size_t at = 0;
    while (at < size) {
        if (r->skipping > 0) {
            size_t n = std::min(r->skipping, size - at);
            r->skipping -= n;
            at += n;
            continue;
        }
        if (r->in_body) {
            size_t n = std::min(r->length - r->body.size(), size - at);
            r->body.append(bytes + at, n);
            at += n;
            if (r->body.size() == r->length) {
                events->push_back({FrameEvent::message, std::move(r->body), r->length});
                r->body.clear();
                r->in_body = false;
            }
            continue;
        }
        // A header, byte by byte up to its end (an LF ends a line).
        const char* lf = static_cast<const char*>(std::memchr(bytes + at, '\n', size - at));
        size_t n = lf ? static_cast<size_t>(lf - (bytes + at)) + 1 : size - at;
        r->header.append(bytes + at, n);
        at += n;
        size_t end = header_end(r->header);
        if (end == std::string::npos) {
            if (r->header.size() > MAX_HEADER_BYTES) {
                events->push_back({FrameEvent::bad_header, {}, 0});
                r->header.clear();
            }
            continue;
        }
        size_t length = 0;
        bool ok = content_length(r->header.substr(0, end), &length);
        r->header.clear();
        if (!ok) {
            events->push_back({FrameEvent::bad_header, {}, 0});
        } else if (length > MAX_FRAME_BYTES) {
            events->push_back({FrameEvent::too_long, {}, length});
            r->skipping = length;
        } else if (length == 0) {
            events->push_back({FrameEvent::message, {}, 0});
        } else {
            r->in_body = true;
            r->length = length;
        }
    }
}

std::string frame_of(const std::string& body) {
    return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}
