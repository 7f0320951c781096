/*
 * Goes through the description twice. The first pass gathers settings from the whole text into one
 * Settings value, whose defaults stand for keys that do not appear. The header is written from
 * that value, ahead of the instructions, and the second pass then compiles an object from the
 * start of the same bytes.
 */
#include "compiler/compile_scene.h"

#include <cmath>

#include "compiler/keys.h"
#include "compiler/numbers.h"
#include "compiler/objects.h"
#include "compiler/reader.h"
#include "compiler/trace.h"
#include "platform/bits_as.h"

namespace {

struct Settings {
    Vec3 position{0, 0, 0};
    Vec3 vector{0, 0, -1};  // a direction, or the point looked at when `target` is set
    bool target = false;
    uint16_t flags = 0;
};

}  // namespace

Vec3 normalized_direction(Vec3 v) {
    double x = v.x, y = v.y, z = v.z;
    double length = stored_float(std::sqrt(y * y + x * x + z * z));
    return Vec3{stored_float(x / length), stored_float(y / length), stored_float(z / length)};
}

Vec3 camera_direction(Vec3 vector, bool target, Vec3 position) {
    Vec3 v = vector;
    if (target) {
        const Vec3& p = position;
        v = Vec3{stored_float(double(v.x) - double(p.x)), stored_float(double(v.y) - double(p.y)),
                 stored_float(double(v.z) - double(p.z))};
    }
    return normalized_direction(v);
}

uint16_t background_bits(float value) {
    // 17.9 truncates to 17 and keeps 1, giving 0x0100; -1 keeps 15, giving 0x0F00.
    uint32_t colour = static_cast<uint32_t>(truncate_to_int32(value)) & 0xFu;
    return static_cast<uint16_t>(colour << BACKGROUND_SHIFT);
}

// Zero and minus zero count as zero; every other value (a NaN too) is set.
static bool is_nonzero(float value) { return (bits_as<uint32_t>(value) & 0x7FFFFFFFu) != 0; }

static void apply_setting(InputStream& in, Settings& s, const char* key) {
    Vec3 value;
    switch (scene_key(key)) {
    case SceneKey::camera_position: read_value(in, s.position); break;
    case SceneKey::camera_direction:
        read_value(in, s.vector);
        s.target = false;
        break;
    case SceneKey::camera_target:
        read_value(in, s.vector);
        // Direction and target share the vector, so whichever key comes last decides how it is
        // used.
        s.target = true;
        break;
    case SceneKey::cga_blink:
        read_value(in, value);
        if (is_nonzero(value.x)) s.flags |= FLAG_BLINK;
        break;
    case SceneKey::background:
        read_value(in, value);
        // Bits are added to those already set: backgrounds 2 and then 5 leave 7.
        s.flags |= background_bits(value.x);
        break;
    default:
        // Any other key is dropped; its value comes next as a token that is not a key.
        break;
    }
}

static Settings read_settings(InputStream& in) {
    Settings s;
    for (;;) {
        OwnedText key = read_key(in);
        if (key) {
            apply_setting(in, s, key.get());
        } else if (stream_at_end(in)) {
            return s;
        } else {
            skip_value(in);
        }
    }
}

void compile_scene(InputStream& in, OutputStream& out) {
    Settings s = read_settings(in);
    // The direction is worked out here, not when its key is read, because a target needs the final
    // position, which may come later in the text.
    write_scene_header(out, SceneHeader{s.flags, s.position, camera_direction(s.vector, s.target, s.position)});
    // The settings pass stopped at the end of the input; with that mark still set, compile_object
    // would return false without compiling anything.
    stream_rewind(in);
    trace_note(in, {.step = TraceStep::object_pass});
    (void)compile_object(in, out);
    write_word(out, OP_END);
}
