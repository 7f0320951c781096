/*
 * Runs the viewer's evaluator and the reference's on one point and one set of material slots,
 * compares distance bits, material and slots, and spells out both sides when they differ.
 */
#include "tests/reference/evaluation_agreement.h"

#include <cstdio>
#include <cstring>

#include "platform/bits_as.h"

std::string evaluation_mismatch(EvalState* state, mosref::RefViewer* reference, Vec3 point,
                                DistanceEntry* viewer_result) {
    // Kept for the message: by the time it is written, state->material holds the slots after
    // evaluation, not those it started from.
    uint8_t slots_before[MATERIAL_SLOTS];
    std::memcpy(slots_before, state->material, MATERIAL_SLOTS);
    std::memcpy(reference->material_stack, state->material, MATERIAL_SLOTS);
    reference->point_stack[0] = mosref::RefVec3{point.x, point.y, point.z};
    ray_point(state) = point;
    const mosref::RefEntry want = mosref::ref_evaluate_scene(*reference);
    const DistanceEntry got = evaluate_scene(state);
    if (viewer_result) *viewer_result = got;

    // Compared as bits, so 0.0 and -0.0 count as different and two NaNs with the same bits agree,
    // the reverse of what == on floats gives.
    const uint32_t want_bits = bits_as<uint32_t>(want.distance);
    const uint32_t got_bits = bits_as<uint32_t>(got.distance);
    if (want_bits == got_bits && want.material == got.material &&
        std::memcmp(reference->material_stack, state->material, MATERIAL_SLOTS) == 0)
        return "";
    char text[256];
    auto slots = [](const uint8_t* s) {
        // Five bytes of up to three digits, four spaces and the terminator need at most 20
        // characters.
        char t[32];
        std::snprintf(t, sizeof t, "%u %u %u %u %u", s[0], s[1], s[2], s[3], s[4]);
        return std::string(t);
    };
    std::snprintf(text, sizeof text,
                  "at (%a, %a, %a) from slots %s: viewer distance 0x%08X material %u slots %s, "
                  "reference distance 0x%08X material %u slots %s",
                  static_cast<double>(point.x), static_cast<double>(point.y), static_cast<double>(point.z),
                  slots(slots_before).c_str(), got_bits, got.material, slots(state->material).c_str(), want_bits,
                  want.material, slots(reference->material_stack).c_str());
    return text;
}
