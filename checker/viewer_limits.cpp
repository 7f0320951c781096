#include "checker/viewer_limits.h"

#include <algorithm>
#include <cstring>

#include "checker/wording.h"
#include "format/scene_format.h"
#include "viewer/program_check.h"

namespace {

// The innermost object whose bytes hold file offset `at`; the first object
// for the bytes of none (the closing OP_END).
const ObjectSpan* object_at(const std::vector<ObjectSpan>& spans, size_t at) {
    const ObjectSpan* inner = nullptr;
    for (const ObjectSpan& s : spans)
        if (s.out_begin <= at && at < s.out_end && (!inner || s.out_end - s.out_begin <= inner->out_end - inner->out_begin))
            inner = &s;
    if (!inner && !spans.empty()) inner = &spans.front();
    return inner;
}

// What a scene author can do about a stack the program overfills.
const char* stack_hint(uint16_t opcode) {
    switch (opcode) {
    case OP_PUSH:
    case OP_UNION:
    case OP_INTERSECTION:
        return "; the first object of a \"Union\" or \"Intersection\" waits on that stack while the second is "
               "worked out, so nest deeper on the first side";
    case OP_MODULUS: return "; \"Modulus\" blocks nest at most 4 deep";
    default: return "";
    }
}

// A finding at the key of object `s`, or at the start when there is none.
Diagnostic at_object(FindingKind kind, const ObjectSpan* s, std::string message) {
    return Diagnostic{kind, s ? s->at : 0, s ? s->key_end : 0, std::move(message), std::nullopt};
}

}  // namespace

std::vector<Diagnostic> check_viewer_limits(const std::vector<uint8_t>& compiled, const std::vector<ObjectSpan>& spans) {
    std::vector<Diagnostic> found;
    if (compiled.size() > FILE_BUFFER_SIZE) {
        const ObjectSpan* s = object_at(spans, FILE_BUFFER_SIZE);
        std::string message = "the compiled file is " + std::to_string(compiled.size()) +
                              " bytes, and the viewer reads only the first 4096 and refuses it";
        if (s) message += "; this " + shown_scene_key(s->key) + " is where it runs past them";
        found.push_back(at_object(FindingKind::file_too_long, s, message));
    }
    uint8_t buffer[FILE_BUFFER_SIZE] = {};
    std::memcpy(buffer, compiled.data(), std::min(compiled.size(), FILE_BUFFER_SIZE));
    ProgramCheck check = check_program(buffer);
    if (check.ok) return found;
    // A program cut off at the end of the loaded bytes is the file's length, told above.
    if (check.cut_off) return found;
    uint16_t opcode = read_u16(buffer + check.offset);
    const ObjectSpan* s = object_at(spans, check.offset);
    found.push_back(at_object(FindingKind::viewer_refuses, s,
                              "the viewer refuses the compiled file: " + check.problem + " (file byte " +
                                  std::to_string(check.offset) + ")" + stack_hint(opcode)));
    return found;
}
