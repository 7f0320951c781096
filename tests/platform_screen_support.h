// Helpers for the tests that watch mosview on a real screen: the scenes
// they show, the screen the adapter should give for them, programs found
// on PATH, and waiting for something to appear.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>

#include "platform/cga.h"
#include "run_program.h"
#include "scratch_folder.h"
#include "test_support/float_bits.h"
#include "test_support/scene_bytes.h"

inline const std::string MOSVIEW_PATH = MOS_BIN_DIR "/mosview";

// The full path of a program on PATH, or "" when it is not installed.
inline std::string find_on_path(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/bin:/bin");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        std::string candidate = dir + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return "";
}

inline void write_bytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Polls until the condition holds; the limit only keeps a broken run from
// hanging, nothing is measured.
template <typename Condition>
bool wait_until(Condition condition, int limit_seconds = 60) {
    auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(limit_seconds);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > give_up) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// Blink on, a sphere of colour 12: its cells' left pixels show 4 and their
// right halves blink between 12 and 4; the background 1 stays.
inline std::vector<uint8_t> blinking_scene() {
    return SceneBytes(FLAG_BLINK | 0x0100, {0, 0, 3}, {0, 0, -1})
        .material(12)
        .sphere(1.0f, {0, 0, 0})
        .op(OP_MATERIAL_END)
        .end()
        .bytes;
}

// A frame of a few seconds on one thread: the grazing scene's ground, whose
// rays take hundreds of steps, beside 120 far spheres whose unions come
// three at a time, each run cut by an intersection with a ball that holds
// the whole scene, so that pruning finds no run to pass over. The top rows
// show the ground (colour 2), the lower half the sky (1).
inline std::vector<uint8_t> slow_scene() {
    SceneBytes scene(0x0100, {0, 0.02f, 0}, {0, -0.005f, 1});
    scene.material(2).cube({100, 1, 100}, {0, -1, 0}).op(OP_MATERIAL_END);
    for (int i = 0; i < 120; ++i) {
        scene.sphere(0.1f, {float(i - 60), 3, 20}).op(OP_UNION);
        if (i % 3 == 2) scene.sphere(1000, {0, 0, 0}).op(OP_INTERSECTION);
    }
    return scene.end().bytes;
}

// The screen the adapter shows for a scene in a blink phase, from the
// viewer's own dump of its video memory.
inline bool expected_screen(const std::string& scene_path, const std::string& dump_path, uint16_t flags,
                            int blink_phase, ScreenImage* out) {
    ProgramRun run = run_program(MOSVIEW_PATH, {"--dump-cells", dump_path, scene_path});
    std::string cells = read_file(dump_path);
    if (run.status != 0 || cells.size() != PICTURE_BYTES) return false;
    CgaAdapter adapter{};
    std::memcpy(adapter.video_memory, cells.data(), PICTURE_BYTES);
    adapter.mode_control = (flags & FLAG_BLINK) ? 0x29 : 0x09;
    cga_screen(&adapter, blink_phase, out);
    return true;
}
