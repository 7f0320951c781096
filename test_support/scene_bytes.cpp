/*
 * Builds a scene program in one growing byte vector: the header first, then 16-bit words with the
 * low byte first (0x0100 gives 00 01) and floats of four bytes. Each call returns the object, so
 * the order of a chain is the order of the program.
 */
#include "test_support/scene_bytes.h"

SceneBytes::SceneBytes(uint16_t flags, Vec3 position, Vec3 direction) {
    bytes.resize(HEADER_SIZE);
    write_header(bytes.data(), SceneHeader{flags, position, direction});
}

SceneBytes& SceneBytes::op(uint16_t word) {
    bytes.push_back(static_cast<uint8_t>(word));
    bytes.push_back(static_cast<uint8_t>(word >> 8));
    return *this;
}

SceneBytes& SceneBytes::f(float value) {
    uint8_t b[4];
    write_f32(b, value);
    bytes.insert(bytes.end(), b, b + 4);
    return *this;
}

SceneBytes& SceneBytes::v(Vec3 value) { return f(value.x).f(value.y).f(value.z); }

SceneBytes& SceneBytes::sphere(float radius, Vec3 centre) { return op(OP_SPHERE).f(radius).v(centre).op(OP_PUSH); }

SceneBytes& SceneBytes::cube(Vec3 half_size, Vec3 centre) { return op(OP_CUBE).v(half_size).v(centre).op(OP_PUSH); }

SceneBytes& SceneBytes::material(uint16_t colour) { return op(OP_MATERIAL).op(colour); }

SceneBytes& SceneBytes::end() { return op(OP_END); }

std::vector<uint8_t> sphere_scene() {
    return SceneBytes(0x0100, {0, 0, 3}, {0, 0, -1}).material(2).sphere(1.0f, {0, 0, 0}).op(OP_MATERIAL_END).end().bytes;
}

std::vector<uint8_t> grazing_scene() {
    SceneBytes scene(0x0100, {0, 0.02f, 0}, {0, -0.005f, 1});
    scene.material(2).cube({100, 1, 100}, {0, -1, 0}).op(OP_MATERIAL_END);
    // The centres run from x = -60 to x = 59, and each sphere is followed at once by its own
    // union.
    for (int i = 0; i < 120; ++i) scene.sphere(0.1f, {float(i - 60), 3, 20}).op(OP_UNION);
    return scene.end().bytes;
}
