// Writes the bench scenes and the corner scenes as compiled files into a
// folder, for drawing with mosview and comparing cells across changes.
#include <cstdio>
#include <string>

#include "bench/bench_scenes.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("Usage: mosview_bench_scenes DIR\n", stderr);
        return 1;
    }
    for (const auto& list : {bench_scenes(), corner_scenes()}) {
        for (const NamedScene& scene : list) {
            std::string path = std::string(argv[1]) + "/" + scene.name + ".mos";
            FILE* out = std::fopen(path.c_str(), "wb");
            if (!out || std::fwrite(scene.bytes.data(), 1, scene.bytes.size(), out) != scene.bytes.size() ||
                std::fclose(out) != 0) {
                std::fprintf(stderr, "mosview_bench_scenes: cannot write %s\n", path.c_str());
                return 1;
            }
            std::printf("%s (%zu bytes)\n", path.c_str(), scene.bytes.size());
        }
    }
    return 0;
}
