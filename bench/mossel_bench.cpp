// How fast mossel reads: scene descriptions of about 10 MB, compiled in
// memory, and the whole program run on one from a file.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "compiler/compile_memory.h"

namespace {

constexpr size_t TEN_MB = 10u << 20;

// Unknown keys with every kind of value, then one small object: the
// settings pass skips all of it and the object pass reads up to the object.
std::string unknown_keys_and_values() {
    const char* items[] = {
        "\"Unknown\" 12.5 ", "\"Other Key\" (1, 2, 3) ", "\"Text\" \"a quoted text\" ",
        "\"Block\" { \"Sphere\" 1 (0, 0, 0) \"x\" { } } ", "\"Negative\" -0.25\r\n",
    };
    std::string text;
    text.reserve(TEN_MB + 100);
    for (size_t i = 0; text.size() < TEN_MB; ++i) text += items[i % 5];
    text += "\"Material\" 2 { \"Sphere\" 1 (0, 0, 0) }";
    return text;
}

std::string one_long_key() { return "\"" + std::string(TEN_MB, 'k') + "\" 1"; }

void compile(benchmark::State& state, const std::string& text) {
    std::vector<uint8_t> out;
    for (auto _ : state) {
        out.clear();
        int status = compile_in_memory(text.data(), text.size(), &out);
        benchmark::DoNotOptimize(status);
    }
    state.SetBytesProcessed(static_cast<int64_t>(text.size()) * state.iterations());
}

void BM_UnknownKeysAndValues(benchmark::State& state) { compile(state, unknown_keys_and_values()); }
void BM_OneLongKey(benchmark::State& state) { compile(state, one_long_key()); }

// The program itself, from reading the file to closing the output.
void BM_MosselProcess(benchmark::State& state) {
    namespace fs = std::filesystem;
    fs::path dir = fs::temp_directory_path() / ("mossel_bench_" + std::to_string(getpid()));
    fs::create_directories(dir);
    std::string input = (dir / "big.scene").string(), output = (dir / "big.mos").string();
    std::ofstream(input, std::ios::binary) << unknown_keys_and_values();
    for (auto _ : state) {
        pid_t pid = fork();
        if (pid == 0) {
            execl(MOSSEL_PATH, "mossel", input.c_str(), output.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("mossel failed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(fs::file_size(input)) * state.iterations());
    fs::remove_all(dir);
}

} // namespace

BENCHMARK(BM_UnknownKeysAndValues)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneLongKey)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MosselProcess)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
