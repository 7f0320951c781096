#include "checker/findings_json.h"

#include <cstdint>
#include <cstdio>

namespace {

// The length of the valid UTF-8 sequence at `at`, or 0 when it is not one.
size_t utf8_length(const std::string& s, size_t at) {
    auto byte = [&](size_t i) { return i < s.size() ? static_cast<uint8_t>(s[i]) : uint8_t{0}; };
    uint8_t b = byte(at);
    size_t n = b >= 0xC2 && b <= 0xDF ? 2 : b >= 0xE0 && b <= 0xEF ? 3 : b >= 0xF0 && b <= 0xF4 ? 4 : 0;
    if (n == 0) return 0;
    for (size_t i = 1; i < n; ++i)
        if ((byte(at + i) & 0xC0) != 0x80) return 0;
    uint8_t second = byte(at + 1);
    // No overlong forms, no surrogates, nothing past U+10FFFF.
    if ((b == 0xE0 && second < 0xA0) || (b == 0xED && second > 0x9F) || (b == 0xF0 && second < 0x90) ||
        (b == 0xF4 && second > 0x8F))
        return 0;
    return n;
}

std::string number(size_t n) { return std::to_string(n); }

}  // namespace

std::string json_string(const std::string& text) {
    std::string out = "\"";
    for (size_t i = 0; i < text.size();) {
        auto c = static_cast<uint8_t>(text[i]);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c < 0x20 || c == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else if (c >= 0x80) {
            size_t n = utf8_length(text, i);
            if (n == 0) {
                out += "\\ufffd";
                ++i;
                continue;
            }
            out.append(text, i, n);
            i += n;
            continue;
        } else {
            out += static_cast<char>(c);
        }
        ++i;
    }
    return out + "\"";
}

std::string json_finding(const LineIndex& lines, const Diagnostic& d) {
    TextPosition start = position_at(lines, d.at), end = position_at(lines, d.end);
    const FindingKindInfo& kind = finding_kind_info(d.kind);
    std::string f = "{\"line\": " + number(start.line) + ", \"column\": " + number(start.column) +
                    ", \"end_line\": " + number(end.line) + ", \"end_column\": " + number(end.column) +
                    ", \"offset\": " + number(d.at) + ", \"end_offset\": " + number(d.end) + ", \"severity\": \"" +
                    (kind.severity == Severity::error ? "error" : "warning") + "\", \"code\": \"" + kind.code +
                    "\", \"message\": " + json_string(d.message);
    if (d.fix)
        f += ", \"fix\": {\"offset\": " + number(d.fix->at) + ", \"end_offset\": " + number(d.fix->end) +
             ", \"replacement\": " + json_string(d.fix->replacement) + "}";
    return f + "}";
}

std::string json_file_findings(const std::string& name, const SceneCheck& check) {
    std::string entry = "{\"file\": " + json_string(name) + ", \"findings\": [";
    for (size_t i = 0; i < check.diagnostics.size(); ++i) {
        if (i > 0) entry += ", ";
        entry += json_finding(check.lines, check.diagnostics[i]);
    }
    entry += "]";
    if (check.more > 0) entry += ", \"more\": " + number(check.more);
    return entry + "}";
}

std::string json_file_error(const std::string& name, const std::string& error) {
    return "{\"file\": " + json_string(name) + ", \"error\": " + json_string(error) + "}";
}

std::string json_document(const std::vector<std::string>& entries) {
    std::string document = "{\"files\": [";
    for (size_t i = 0; i < entries.size(); ++i) {
        if (i > 0) document += ", ";
        document += entries[i];
    }
    return document + "]}\n";
}
