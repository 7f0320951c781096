/*
 * Builds the JSON text by joining strings, from the inside out: json_finding makes one object,
 * json_file_findings gathers those of one check, and json_document wraps entries that are already
 * finished JSON. Free text such as messages, file names and replacements goes through json_string,
 * while numbers and the table's codes are put in as they are.
 */
#include "checker/findings_json.h"

#include <cstdint>
#include <cstdio>

#include "platform/utf8.h"

namespace {

std::string number(size_t n) { return std::to_string(n); }

}  // namespace

std::string json_string(const std::string& text) {
    std::string out = "\"";
    for (size_t i = 0; i < text.size();) {
        // Where char is signed, a byte such as 0xC3 would be negative and pass for a control
        // character below 0x20; unsigned, it reaches the UTF-8 branch.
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
            size_t n = utf8_sequence_length(text, i);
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
    // `lines` must come from the same text as the finding's offsets, or the positions will be
    // wrong.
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
    // Left out when nothing was cut, so readers must take a missing "more" as 0.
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
