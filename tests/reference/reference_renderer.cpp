// The reference drawing: straightforward code, one routine per step of the
// viewer's drawing, with extended precision (Extended, the x87 80-bit
// format) for all arithmetic and rounding to float wherever the viewer stores
// a value. It trusts the scene program to be well-formed.
#include "tests/reference/reference_renderer.h"

#include <cmath>
#include <cstring>
#include <memory>

namespace mosref {

namespace {

constexpr float X_START = -1.6f;         // 0xBFCCCCCD
constexpr float Y_START = -1.0f;         // 0xBF800000
constexpr float PIXEL_STEP = 0.02f;      // 0x3CA3D70A
constexpr float FOCAL_LENGTH = 2.0f;
constexpr RefVec3 WORLD_UP = {0.0f, 1.0f, 0.0f};
constexpr float HIT_EPSILON = 5e-6f;     // 0x36A7C5AC
constexpr float FAR_LIMIT = 12.0f;
constexpr uint16_t STEP_BUDGET = 800;
constexpr uint8_t DEFAULT_MATERIAL = 4;
constexpr uint8_t EXHAUSTED_COLOUR = 3;
constexpr Extended REPEAT_OFFSET{0.5};
constexpr Extended ZERO{0.0};

uint16_t get_u16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

float get_f32(const uint8_t* p) {
    uint32_t bits = static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                    (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

RefVec3 get_vec3(const uint8_t* p) { return {get_f32(p), get_f32(p + 4), get_f32(p + 8)}; }

// ---- the handlers, one per opcode, in opcode order ----

const uint8_t* operands(RefViewer& v) { return v.file_buffer + v.program_position; }
RefVec3 current_point(RefViewer& v) { return v.point_stack[v.point_top]; }

// A program that pushed nothing answers with the top material at distance 0, which is below
// HIT_EPSILON, so the marcher counts it as a hit.
void op_end(RefViewer& v) {
    if (v.value_count == 0) {
        v.result = {v.material_stack[0], 0.0f};
    } else {
        v.result = v.value_stack[v.value_count - 1];
    }
    v.finished = true;
}

// Operands follow the two-byte opcode: radius at 2, centre at 6 to 17, next instruction at 18. The
// distance stays in extended precision until op_push rounds it.
void op_sphere(RefViewer& v) {
    const uint8_t* o = operands(v);
    float radius = get_f32(o + 2);
    RefVec3 centre = get_vec3(o + 6);
    v.pending_distance = ref_sphere_distance(current_point(v), centre, radius);
    v.program_position += 18;
}

// The entry takes the material in slot 0 at this moment, so later material instructions do not
// change it. At most five entries may wait at once.
void op_push(RefViewer& v) {
    v.value_stack[v.value_count] = {v.material_stack[0], static_cast<float>(v.pending_distance)};
    v.value_count++;
    v.program_position += 2;
}

// Shapes up to the matching op_modulus_end measure from the repeated point. Entry 0 is the ray
// point, so at most four can be nested.
void op_modulus(RefViewer& v) {
    RefVec3 repeated = ref_store(ref_repeat_point(current_point(v)));
    v.point_top++;
    v.point_stack[v.point_top] = repeated;
    v.program_position += 2;
}

void op_modulus_end(RefViewer& v) {
    v.point_top--;
    v.program_position += 2;
}

// Keeps the nearer entry, material included. On a tie, or when either distance is NaN, the
// comparison is false and the lower entry a stays.
void op_union(RefViewer& v) {
    RefEntry b = v.value_stack[v.value_count - 1];
    v.value_count--;
    RefEntry& a = v.value_stack[v.value_count - 1];
    if (a.distance > b.distance) a = b;
    v.program_position += 2;
}

void op_cube(RefViewer& v) {
    const uint8_t* o = operands(v);
    RefVec3 half_size = get_vec3(o + 2);
    RefVec3 centre = get_vec3(o + 14);
    RefVec3 p = current_point(v);
    RefXVec3 d = {static_cast<Extended>(p.x) - centre.x, static_cast<Extended>(p.y) - centre.y,
                  static_cast<Extended>(p.z) - centre.z};
    v.pending_distance = ref_box_distance(d, half_size);
    v.program_position += 26;
}

void op_material(RefViewer& v) {
    uint8_t* m = v.material_stack;
    m[4] = m[3];
    m[3] = m[2];
    m[2] = m[1];
    m[1] = m[0];
    m[0] = operands(v)[2];  // low byte of the colour word only
    v.program_position += 4;
}

// Slot 4 keeps its value, so slots 9 4 0 0 7 become 4 0 0 7 7.
void op_material_end(RefViewer& v) {
    uint8_t* m = v.material_stack;
    m[0] = m[1];
    m[1] = m[2];
    m[2] = m[3];
    m[3] = m[4];
    v.program_position += 2;
}

// Keeps the farther entry. The negated test makes a tie or a NaN on either side take the upper
// entry b; writing it as a <= b would change the NaN case.
void op_intersection(RefViewer& v) {
    RefEntry b = v.value_stack[v.value_count - 1];
    v.value_count--;
    RefEntry& a = v.value_stack[v.value_count - 1];
    if (!(a.distance > b.distance)) a = b;
    v.program_position += 2;
}

using Handler = void (*)(RefViewer&);
// Indexed by opcode / 2, so the order must follow RefOpcode: opcode 12 picks entry 6, op_cube.
const Handler HANDLERS[10] = {
    op_end,   op_sphere, op_push,     op_modulus,      op_modulus_end,
    op_union, op_cube,   op_material, op_material_end, op_intersection,
};

}  // namespace

// ---- vector and distance routines ----

RefXVec3 ref_widen(RefVec3 v) { return {v.x, v.y, v.z}; }

RefVec3 ref_store(RefXVec3 v) {
    return {static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)};
}

RefXVec3 ref_vec_add(RefXVec3 a, RefXVec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }

RefXVec3 ref_vec_scale(RefXVec3 v, Extended s) { return {v.x * s, v.y * s, v.z * s}; }

Extended ref_vec_length(RefXVec3 v) { return ext_sqrt((v.x * v.x + v.y * v.y) + v.z * v.z); }

RefXVec3 ref_vec_normalize(RefXVec3 v) {
    Extended length = ref_vec_length(v);
    return {v.x / length, v.y / length, v.z / length};
}

RefXVec3 ref_vec_cross(RefVec3 a, RefVec3 b) {
    RefXVec3 wa = ref_widen(a), wb = ref_widen(b);
    return {wa.y * wb.z - wa.z * wb.y, wa.z * wb.x - wa.x * wb.z, wa.x * wb.y - wa.y * wb.x};
}

RefXVec3 ref_vec_abs(RefXVec3 v) { return {ext_abs(v.x), ext_abs(v.y), ext_abs(v.z)}; }

// With a NaN the comparison is false, so ref_scalar_max gives its first argument and
// ref_scalar_min its second; swapping the arguments at a call can change the result.
Extended ref_scalar_max(Extended a, Extended b) { return a < b ? b : a; }

Extended ref_scalar_min(Extended a, Extended b) { return a < b ? a : b; }

Extended ref_sphere_distance(RefVec3 p, RefVec3 centre, float radius) {
    Extended dz = static_cast<Extended>(p.z) - centre.z;
    Extended dy = static_cast<Extended>(p.y) - centre.y;
    Extended dx = static_cast<Extended>(p.x) - centre.x;
    Extended s = (dz * dz + dy * dy) + dx * dx;
    return ext_sqrt(s) - radius;
}

// Outside, o holds the overshoot on each axis and its length is the distance; inside, o is zero
// and the largest q, which is negative, counts. For half size 1 on each axis, d = (3, 0, 0) gives
// q = (2, -1, -1) and distance 2; d = (0.5, 0, 0) gives -0.5.
Extended ref_box_distance(RefXVec3 d, RefVec3 h) {
    RefXVec3 a = ref_vec_abs(d);
    RefXVec3 q = {a.x - h.x, a.y - h.y, a.z - h.z};
    Extended m = ref_scalar_max(q.x, ref_scalar_max(q.y, q.z));
    Extended inside = ref_scalar_min(ZERO, m);
    RefXVec3 o = {ref_scalar_max(ZERO, q.x), ref_scalar_max(ZERO, q.y), ref_scalar_max(ZERO, q.z)};
    return ref_vec_length(o) + inside;
}

namespace {
// The library's fmodl where the hardware has the format; the software
// type's own remainder elsewhere.
Extended fmod_one(Extended t) {
#if MOS_SOFT_EXTENDED
    return ext_remainder_one(t);
#else
    return std::fmod(t, 1.0L);
#endif
}

// For c = 0.75, t is 1.25, r is 0.25 and the result -0.25. For c = -0.75, t is -0.25, r stays
// -0.25 and the result is -0.75, so values below -0.5 land between -1.5 and -0.5 instead of around
// zero.
Extended repeat_component(Extended c) {
    Extended t = c + REPEAT_OFFSET;
    Extended r = fmod_one(t);  // truncated: sign of t
    return r - REPEAT_OFFSET;
}
}  // namespace

RefXVec3 ref_repeat_point(RefVec3 p) {
    return {repeat_component(p.x), repeat_component(p.y), repeat_component(p.z)};
}

// ---- load, camera, interpreter, marcher, raster ----

void ref_load(RefViewer& v, const std::vector<uint8_t>& file) {
    // Zeroing first makes a file shorter than the buffer read as zeros past its end; bytes beyond
    // 4096 are dropped.
    std::memset(&v, 0, sizeof v);
    size_t n = file.size() < REF_FILE_BUFFER_SIZE ? file.size() : REF_FILE_BUFFER_SIZE;
    if (n > 0) std::memcpy(v.file_buffer, file.data(), n);
    v.camera_position = get_vec3(v.file_buffer + 2);
    v.camera_direction = get_vec3(v.file_buffer + 14);
    v.background_colour = v.file_buffer[1] & 0x0F;
    for (uint8_t& slot : v.material_stack) slot = 0;
}

void ref_camera_ray(RefViewer& v) {
    RefVec3 d = v.camera_direction;
    // Each vector is rounded to float before the next uses it. A direction along WORLD_UP, or
    // zero, makes the cross product zero and the division 0 / 0, so the whole ray is NaN.
    v.cam_right = ref_store(ref_vec_normalize(ref_vec_cross(WORLD_UP, d)));
    v.cam_up = ref_store(ref_vec_normalize(ref_vec_cross(d, v.cam_right)));
    RefXVec3 across = ref_vec_scale(ref_widen(v.cam_right), v.pixel_x);
    RefXVec3 down = ref_vec_scale(ref_widen(v.cam_up), v.pixel_y);
    RefXVec3 forward = ref_vec_scale(ref_widen(d), FOCAL_LENGTH);
    RefXVec3 ray = ref_vec_add(ref_vec_add(across, down), forward);
    v.ray_dir = ref_store(ref_vec_normalize(ray));
}

RefEntry ref_evaluate_scene(RefViewer& v) {
    v.program_position = REF_HEADER_SIZE;
    v.point_top = 0;
    v.value_count = 0;
    v.finished = false;
    while (!v.finished) {
        uint16_t op = get_u16(v.file_buffer + v.program_position);
        HANDLERS[op / 2](v);
    }
    return v.result;
}

uint8_t ref_march_ray(RefViewer& v) {
    v.point_stack[0] = v.camera_position;
    // Only slot 0 is set; slots 1 to 4 carry over from the previous ray, and ref_evaluate_scene
    // does not reset them either, so unmatched material instructions can make a pixel depend on
    // the order of drawing.
    v.material_stack[0] = DEFAULT_MATERIAL;
    ref_camera_ray(v);
    v.march_total = 0.0f;
    v.steps_left = STEP_BUDGET;
    for (;;) {
        // Counted down before the test, so a budget of 800 allows 799 evaluations.
        v.steps_left--;
        if (v.steps_left == 0) return EXHAUSTED_COLOUR;
        RefEntry e = ref_evaluate_scene(v);
        if (e.distance < HIT_EPSILON) return e.material;
        Extended s = static_cast<Extended>(v.march_total) + e.distance;
        v.march_total = static_cast<float>(s);
        // Tests the unrounded sum, not march_total. A NaN distance fails both this > and the hit
        // test, so without ext_is_nan the ray would use up its steps and return EXHAUSTED_COLOUR
        // instead of the background.
        if (s > FAR_LIMIT || ext_is_nan(s)) return v.background_colour;
        RefXVec3 moved = ref_vec_add(ref_widen(v.point_stack[0]),
                                     ref_vec_scale(ref_widen(v.ray_dir), e.distance));
        v.point_stack[0] = ref_store(moved);
    }
}

void ref_render_frame(RefViewer& v) {
    for (size_t i = 0; i < REF_VIDEO_BYTES; i += 2) {
        v.video[i] = 0xDE;
        v.video[i + 1] = 0x00;
    }
    v.pixel_y = Y_START;
    for (int row = 0; row < REF_ROWS; row++) {
        v.pixel_x = X_START;
        for (int column = 0; column < REF_COLUMNS; column++) {
            uint8_t& attribute = v.video[row * 160 + column * 2 + 1];
            uint8_t left = ref_march_ray(v);
            // The left pixel fills the high four bits and the right one is ORed in whole:
            // materials 3 and 0x1E give 0x30 | 0x1E = 0x3E. The ORs need the attribute byte to
            // start at 0.
            attribute = static_cast<uint8_t>(attribute | ((left * 16) & 0xFF));
            // Added step by step in float, so the rounding error builds up; start plus n * step
            // could give other bits.
            v.pixel_x = v.pixel_x + PIXEL_STEP;
            uint8_t right = ref_march_ray(v);
            attribute = static_cast<uint8_t>(attribute | right);
            v.pixel_x = v.pixel_x + PIXEL_STEP;
        }
        v.pixel_y = v.pixel_y + PIXEL_STEP;
    }
}

std::vector<uint8_t> ref_draw(const std::vector<uint8_t>& file) {
    auto viewer = std::make_unique<RefViewer>();
    ref_load(*viewer, file);
    ref_render_frame(*viewer);
    return std::vector<uint8_t>(viewer->video, viewer->video + REF_VIDEO_BYTES);
}

}  // namespace mosref
