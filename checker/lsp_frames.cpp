#include "checker/lsp_frames.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace {

const std::string LENGTH_NAME = "content-length:";
// The longest Content-Length line looked for inside a body, and what a
// header that runs too long keeps of its end.
constexpr size_t LENGTH_LINE_BYTES = 64;

bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Whether `text` holds the name at `at`, in any case.
bool length_name_at(std::string_view text, size_t at) {
    if (text.size() - at < LENGTH_NAME.size()) return false;
    for (size_t i = 0; i < LENGTH_NAME.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[at + i])) != LENGTH_NAME[i]) return false;
    return true;
}

// The Content-Length of a header; false when it has none that is a number.
// The name is looked for anywhere, so that a header that follows bytes
// left over from a frame whose length lied is still found.
bool content_length(const std::string& header, size_t* length) {
    std::string lower(header);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    size_t at = lower.rfind(LENGTH_NAME);
    if (at == std::string::npos) return false;
    at += LENGTH_NAME.size();
    while (at < header.size() && is_blank(header[at])) ++at;
    // A length past what a size holds stays at the largest: too long all the same.
    size_t value = 0, digits = 0;
    for (; at < header.size() && is_digit(header[at]); ++at, ++digits)
        value = value > (SIZE_MAX - 9) / 10 ? SIZE_MAX : value * 10 + static_cast<size_t>(header[at] - '0');
    if (digits == 0) return false;
    while (at < header.size() && is_blank(header[at])) ++at;
    if (at < header.size() && header[at] != '\r' && header[at] != '\n') return false;
    *length = value;
    return true;
}

// Where a whole Content-Length line ("Content-Length: 12" and its line end)
// starts in `text` from `from` on, or npos.
size_t length_line(std::string_view text, size_t from) {
    for (size_t at = from; at < text.size(); ++at) {
        if ((text[at] | 0x20) != 'c' || !length_name_at(text, at)) continue;
        size_t end = std::min(text.size(), at + LENGTH_LINE_BYTES), i = at + LENGTH_NAME.size();
        while (i < end && is_blank(text[i])) ++i;
        size_t digits = i;
        while (i < end && is_digit(text[i])) ++i;
        if (i == digits) continue;
        while (i < end && is_blank(text[i])) ++i;
        if (i < end && text[i] == '\r') ++i;
        if (i < end && text[i] == '\n') return at;
    }
    return std::string::npos;
}

// The header is read a line at a time, so an empty line can only end it.
bool header_ended(const std::string& header) {
    size_t n = header.size();
    return (n >= 2 && header.compare(n - 2, 2, "\n\n") == 0) || (n >= 4 && header.compare(n - 4, 4, "\r\n\r\n") == 0);
}

// Where a Content-Length line starts in the bytes passed over: in those
// kept from before (`kept` of them, the last passed over), or in `more`
// at `*in_more`.
bool length_line_passed(const std::string& kept, std::string_view more, size_t* in_kept, size_t* in_more) {
    std::string edge = kept;
    edge.append(more.substr(0, LENGTH_LINE_BYTES));
    *in_kept = length_line(edge, 0);
    if (*in_kept < kept.size()) return true;
    *in_kept = std::string::npos;
    *in_more = length_line(more, 0);
    return *in_more != std::string::npos;
}

// Takes the bytes of a body, or of one passed over, from `at`; gives where
// the stream goes on: before `at + n` when a header stands in them, which
// starts the next frame.
size_t take_body(FrameReader* r, const char* bytes, size_t size, size_t at, std::vector<FrameEvent>* events) {
    bool kept = r->skipping == 0;
    size_t n = std::min(kept ? r->length - r->body.size() : r->skipping, size - at);
    std::string_view more(bytes + at, n);
    size_t before = r->body.size(), in_kept = std::string::npos, in_more = std::string::npos;
    if (kept) {
        r->body.append(more);
        size_t header = length_line(r->body, before > LENGTH_LINE_BYTES ? before - LENGTH_LINE_BYTES : 0);
        if (header < before) in_kept = header;
        else if (header != std::string::npos) in_more = header - before;
    } else {
        length_line_passed(r->body, more, &in_kept, &in_more);
    }
    if (in_kept != std::string::npos || in_more != std::string::npos) {
        if (kept) events->push_back({FrameEvent::cut_short, {}, r->length});
        // Its bytes that came before these are the header's start.
        r->header = in_kept != std::string::npos ? r->body.substr(in_kept, before - in_kept) : std::string();
        r->body.clear();
        r->in_body = false;
        r->skipping = 0;
        return in_kept != std::string::npos ? at : at + in_more;
    }
    if (!kept) {
        // The last bytes passed over, where a header may begin.
        r->skipping -= n;
        r->body = n >= LENGTH_LINE_BYTES ? std::string(more.substr(n - LENGTH_LINE_BYTES)) : r->body + std::string(more);
        if (r->body.size() > LENGTH_LINE_BYTES) r->body.erase(0, r->body.size() - LENGTH_LINE_BYTES);
        if (r->skipping == 0) r->body.clear();
    } else if (r->body.size() == r->length) {
        events->push_back({FrameEvent::message, std::move(r->body), r->length});
        r->body.clear();
        r->in_body = false;
    }
    return at + n;
}

// A whole header: the frame it begins.
void take_header(FrameReader* r, std::vector<FrameEvent>* events) {
    size_t length = 0;
    bool ok = content_length(r->header, &length);
    r->header.clear();
    if (!ok) {
        // Within a run of bytes that are no frame, told once already.
        if (!r->in_junk) events->push_back({FrameEvent::bad_header, {}, 0});
        return;
    }
    r->in_junk = false;
    if (length > MAX_FRAME_BYTES) {
        events->push_back({FrameEvent::too_long, {}, length});
        r->skipping = length;
    } else if (length == 0) {
        events->push_back({FrameEvent::message, {}, 0});
    } else {
        r->in_body = true;
        r->length = length;
    }
}

}  // namespace

void frame_feed(FrameReader* r, const char* bytes, size_t size, std::vector<FrameEvent>* events) {
    size_t at = 0;
    while (at < size) {
        if (r->in_body || r->skipping > 0) {
            at = take_body(r, bytes, size, at, events);
            continue;
        }
        // Line ends between frames are passed over.
        if (r->header.empty() && (bytes[at] == '\r' || bytes[at] == '\n')) {
            ++at;
            continue;
        }
        // A header, a line at a time (an LF ends a line).
        const char* lf = static_cast<const char*>(std::memchr(bytes + at, '\n', size - at));
        size_t n = lf ? static_cast<size_t>(lf - (bytes + at)) + 1 : size - at;
        r->header.append(bytes + at, n);
        at += n;
        if (header_ended(r->header)) {
            take_header(r, events);
        } else if (r->header.size() > MAX_HEADER_BYTES) {
            // Told once for a run of such bytes; its end is kept, where the
            // next header may have begun.
            if (!r->in_junk) events->push_back({FrameEvent::bad_header, {}, 0});
            r->in_junk = true;
            r->header.erase(0, r->header.size() - LENGTH_LINE_BYTES);
        }
    }
}

std::string frame_of(const std::string& body) {
    return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}
