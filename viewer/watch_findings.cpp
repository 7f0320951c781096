#include "viewer/watch_findings.h"

#include "platform/escaped_text.h"

WatchFindings watch_findings(const char* path, const SceneCheck& check) {
    WatchFindings found;
    if (check.diagnostics.empty()) return found;
    std::string name = escaped_text(path);
    // The bottom line has room for one: the error, or else the first warning
    // about a piece of the text, before one about the whole description
    // (nothing to draw, told at its start) that follows from such a piece
    // (a misspelled "Sphere").
    const Diagnostic* first = nullptr;
    for (const Diagnostic& d : check.diagnostics) {
        found.all += diagnostic_line(name, check.lines, d) + "\n";
        if (severity_of(d) == Severity::error || (!first && d.end > d.at)) first = &d;
    }
    if (!first) first = &check.diagnostics.front();
    found.error = severity_of(*first) == Severity::error;
    size_t others = check.diagnostics.size() - 1 + check.more;
    // How many there are comes first, where a narrow screen still shows it.
    found.line = diagnostic_line(name, check.lines, *first);
    if (!found.error && others > 0) found.line = "[1 of " + std::to_string(others + 1) + "] " + found.line;
    if (check.more > 0) found.all += more_findings_line(name, check.more) + "\n";
    return found;
}
