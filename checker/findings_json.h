// The findings of a check as one JSON document, the one moscheck
// --format=json prints and the playground reads from its module:
//   {"files": [{"file": NAME, "findings": [F, ...]}, ...]}
// with {"file": NAME, "error": TEXT} for a file that could not be read, and
// each finding
//   {"line", "column", "end_line", "end_column", "offset", "end_offset",
//    "severity": "error"|"warning", "code", "message",
//    "fix": {"offset", "end_offset", "replacement"}}
// (fix only where there is one). Lines and columns are those of the first
// line of a finding (from 1, columns in bytes); offsets are byte offsets
// into the description, each end just past the piece. A file whose
// findings were cut at the limit has "more": the number not given.
#pragma once

#include <string>
#include <vector>

#include "checker/check_scene.h"

// A JSON string of `text`: valid UTF-8 passes as it is, control
// characters are escaped, and a byte that is not part of valid UTF-8
// becomes U+FFFD.
std::string json_string(const std::string& text);

// One finding as the object above.
std::string json_finding(const LineIndex& lines, const Diagnostic& d);

// One file's entry of the document.
std::string json_file_findings(const std::string& name, const SceneCheck& check);
std::string json_file_error(const std::string& name, const std::string& error);

// The document around file entries.
std::string json_document(const std::vector<std::string>& entries);
