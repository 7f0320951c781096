// mosview_bench: what a frame costs. For every bench scene and every
// compiled example the frame time on 1, 2, 4, 8 threads and on every core,
// scene evaluations per second and nanoseconds per executed opcode; on one
// thread the software extended type's frame time beside the x87's, and
// with --wasm=FILE (the WebAssembly build's mosview_bench_soft_frames.js)
// WebAssembly's under node; the field and big scenes drawn through the
// interpreter and through native distance functions (field's hand-written,
// big's generated from its bytes); the heavy grazing scene on N threads
// against N one-thread copies drawing side by side; and the resident size
// while many frames are drawn.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "bench/bench_scenes.h"
#include "format/instruction.h"
#include "platform/cga.h"
#include "platform/fpu.h"
#include "viewer/loaded_scene.h"
#include "viewer/march.h"
#include "viewer/program_check.h"
#include "viewer/raster.h"

namespace {

// One loaded bench scene, ready to draw as the viewer draws it.
struct BenchScene {
    std::string name;
    std::string source;  // what the frame timers are given: a bench scene's name or a file's path
    LoadedScene scene;
    EvalState state;
    Camera camera;
    bool order_dependent;
    long evaluations;   // per frame
    int ops_per_evaluation;
};

// Counts the evaluations of a frame: the scene program wrapped as a field.
struct CountingField {
    EvalState* state;
    long evaluations;
};
Vec3& field_point(CountingField* f) { return field_point(f->state); }
void field_begin_ray(CountingField* f) { field_begin_ray(f->state); }
DistanceEntry field_evaluate(CountingField* f) {
    ++f->evaluations;
    return field_evaluate(f->state);
}

// The opcodes one evaluation runs, OP_END included: the checked program
// has no jumps, so each of its instructions once.
int ops_per_evaluation(const uint8_t* file) {
    int ops = 1;
    for (Instruction in = decode_instruction(file, FILE_BUFFER_SIZE, HEADER_SIZE); is_whole(in) && in.word != OP_END;
         in = decode_instruction(file, FILE_BUFFER_SIZE, in.next))
        ++ops;
    return ops;
}

CgaAdapter adapter;

// A frame's rays on one thread through any field, in the raster's order;
// gives a hash of the pixels' colours, by which two fields that must draw
// the same picture are compared.
template <typename Field>
uint32_t march_frame(const BenchScene& b, Field* field) {
    float pixel_x[SCREEN_WIDTH], pixel_y[SCREEN_HEIGHT];
    column_coordinates(pixel_x);
    row_coordinates(pixel_y);
    uint32_t hash = 0;
    for (int r = 0; r < SCREEN_HEIGHT; ++r)
        for (int i = 0; i < SCREEN_WIDTH; ++i)
            hash = hash * 31u + march_field(&b.camera, pixel_x[i], pixel_y[r], b.scene.background_colour, field);
    return hash;
}

BenchScene* load_bench_scene(const NamedScene& named, const std::string& source) {
    auto* b = new BenchScene{};
    b->name = named.name;
    b->source = source;
    load_scene_bytes(&b->scene, named.bytes.data(), named.bytes.size());
    ProgramCheck check = check_program(b->scene.file_buffer);
    if (!check.ok) {
        std::fprintf(stderr, "bench scene %s: %s\n", named.name.c_str(), check.problem.c_str());
        std::exit(1);
    }
    b->order_dependent = check.order_dependent;
    eval_state_init(&b->state, b->scene.file_buffer);
    b->camera = make_camera(b->scene.header.camera_position, b->scene.header.camera_direction);
    EvalState counting_state = b->state;
    CountingField counting{&counting_state, 0};
    const uint32_t picture = march_frame(*b, &counting);
    b->evaluations = counting.evaluations;
    NativeField field{};
    NativeBig big{};
    if ((b->name == "field" && march_frame(*b, &field) != picture) ||
        (b->name == "big" && march_frame(*b, &big) != picture)) {
        std::fprintf(stderr, "bench scene %s: the native field draws another picture\n", named.name.c_str());
        std::exit(1);
    }
    b->ops_per_evaluation = ops_per_evaluation(b->scene.file_buffer);
    return b;
}

// The bench scenes, then the compiled examples.
std::vector<BenchScene*> load_bench_scenes() {
    std::vector<BenchScene*> out;
    for (const NamedScene& named : bench_scenes()) out.push_back(load_bench_scene(named, named.name));
    for (const NamedScene& named : example_scenes(MOS_EXAMPLES_DIR)) {
        out.push_back(load_bench_scene(named, std::string(MOS_EXAMPLES_DIR) + "/" + named.name + ".mos"));
    }
    return out;
}

// The threads that help draw the frames, as the viewer's own record holds
// them for its run.
RasterWorkers* workers;

void render(BenchScene* b, int threads) {
    FrameJob job{&b->scene, &b->camera, &b->state, b->order_dependent, threads, FrameProgress{nullptr, nullptr}};
    render_frame(&job, workers, &adapter);
}

// Scene evaluations a second and nanoseconds an executed opcode, from the
// wall time of the timed loop.
void set_frame_counters(benchmark::State& st, const BenchScene* b, std::chrono::steady_clock::duration spent) {
    const double evaluations = static_cast<double>(b->evaluations) * static_cast<double>(st.iterations());
    const double ns = static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(spent).count());
    st.counters["evals/s"] = benchmark::Counter(evaluations, benchmark::Counter::kIsRate);
    st.counters["ns/op"] = ns / (evaluations * b->ops_per_evaluation);
}

void frame_benchmark(benchmark::State& st, BenchScene* b, int threads) {
    fpu_init();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : st) {
        render(b, threads);
        benchmark::ClobberMemory();
    }
    set_frame_counters(st, b, std::chrono::steady_clock::now() - start);
}

// A frame on one thread through a native field or the interpreter, in the
// raster's order.
template <typename Field>
void one_thread(benchmark::State& st, BenchScene* b) {
    fpu_init();
    Field field{};
    if constexpr (std::is_same_v<Field, EvalState>) field = b->state;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : st) benchmark::DoNotOptimize(march_frame(*b, &field));
    set_frame_counters(st, b, std::chrono::steady_clock::now() - start);
}

// One-thread copies of the viewer drawing side by side, each its own frames
// with its own state and picture: what N threads of one viewer are held
// against. Google Benchmark runs this on each of the threads at once.
void copies(benchmark::State& st, BenchScene* b) {
    fpu_init();
    EvalState state = b->state;
    auto adapter_copy = std::make_unique<CgaAdapter>();
    RasterWorkers none;
    FrameJob job{&b->scene, &b->camera, &state, b->order_dependent, 1, FrameProgress{nullptr, nullptr}};
    for (auto _ : st) {
        render_frame(&job, &none, adapter_copy.get());
        benchmark::ClobberMemory();
    }
}

long status_kb(const char* key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const size_t n = std::strlen(key);
    while (std::getline(in, line))
        if (line.compare(0, n, key) == 0) return std::stol(line.substr(n + 1));
    return -1;
}

// Many frames on every core: the resident size must not grow with them.
void many_frames(benchmark::State& st, BenchScene* b, int threads) {
    fpu_init();
    render(b, threads);
    const long before = status_kb("VmRSS");
    long frames = 0;
    for (auto _ : st) {
        for (int i = 0; i < 100; ++i) render(b, threads);
        frames += 100;
    }
    st.counters["frames"] = static_cast<double>(frames);
    st.counters["VmRSS_before_kB"] = static_cast<double>(before);
    st.counters["VmRSS_after_kB"] = static_cast<double>(status_kb("VmRSS"));
    st.counters["VmHWM_kB"] = static_cast<double>(status_kb("VmHWM"));
}

// A frame timer's figure for the scene: `command` is the program to run
// (with node for WebAssembly), which draws for a second on one thread.
void timed_frame(benchmark::State& st, BenchScene* b, const std::string& command) {
    const std::string line = command + " '" + b->source + "' 1";
    FILE* out = popen(line.c_str(), "r");
    long frames = 0;
    double ns = 0;
    const bool read = out && std::fscanf(out, "%ld %lf", &frames, &ns) == 2;
    if (out) pclose(out);
    if (!read) {
        st.SkipWithError("the frame timer gave no figure");
        return;
    }
    for (auto _ : st) st.SetIterationTime(ns * 1e-9);
    st.counters["frames"] = static_cast<double>(frames);
}

// Keeps every run's time per frame for the summary: the median of its
// repetitions when it has them.
struct SummaryReporter : benchmark::ConsoleReporter {
    std::map<std::string, std::vector<double>> runs_ms;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration)
                runs_ms[run.benchmark_name()].push_back(run.GetAdjustedRealTime() * 1e3 /
                                                        benchmark::GetTimeUnitMultiplier(run.time_unit));
        ConsoleReporter::ReportRuns(runs);
    }
    // The time of a run whose name starts with `name`, or 0.
    double ms(const std::string& name) const {
        auto it = runs_ms.lower_bound(name);
        if (it == runs_ms.end() || it->first.compare(0, name.size(), name) != 0) return 0;
        std::vector<double> v = it->second;
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    }
};

std::string frame_name(const BenchScene* b, int threads) {
    return "frame/" + b->name + "/threads:" + std::to_string(threads) + "/";
}

// --wasm=FILE, taken out of the arguments before Google Benchmark reads them.
std::string take_wasm_option(int* argc, char** argv) {
    std::string wasm;
    int kept = 1;
    for (int i = 1; i < *argc; ++i) {
        if (std::strncmp(argv[i], "--wasm=", 7) == 0) {
            wasm = argv[i] + 7;
        } else {
            argv[kept++] = argv[i];
        }
    }
    *argc = kept;
    return wasm;
}

} // namespace

int main(int argc, char** argv) {
    fpu_init();
    const std::string wasm = take_wasm_option(&argc, argv);
    RasterWorkers frame_workers;
    workers = &frame_workers;
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    std::vector<int> thread_counts{1, 2, 4, 8};
    if (cores > 8) thread_counts.push_back(cores);
    thread_counts.erase(std::remove_if(thread_counts.begin(), thread_counts.end(), [&](int n) { return n > cores; }),
                        thread_counts.end());
    std::vector<BenchScene*> scenes = load_bench_scenes();
    BenchScene* field = nullptr;
    BenchScene* big = nullptr;
    BenchScene* simple = nullptr;
    BenchScene* grazing = nullptr;
    for (BenchScene* b : scenes) {
        if (b->name == "field") field = b;
        if (b->name == "big") big = b;
        if (b->name == "simple") simple = b;
        if (b->name == "grazing") grazing = b;
        for (int n : thread_counts) {
            benchmark::RegisterBenchmark(("frame/" + b->name + "/threads:" + std::to_string(n)).c_str(),
                                         frame_benchmark, b, n)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
        }
#ifdef MOS_SOFT_FRAMES
        benchmark::RegisterBenchmark(("frame/" + b->name + "/soft/").c_str(), timed_frame, b,
                                     std::string(MOS_SOFT_FRAMES))
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(1);
#endif
        if (!wasm.empty()) {
            benchmark::RegisterBenchmark(("frame/" + b->name + "/wasm/").c_str(), timed_frame, b,
                                         "node --stack-size=4000 '" + wasm + "'")
                ->Unit(benchmark::kMillisecond)
                ->UseManualTime()
                ->Iterations(1);
        }
    }
    for (BenchScene* b : {field, big}) {
        benchmark::RegisterBenchmark(("native/" + b->name + "/").c_str(),
                                     b == field ? one_thread<NativeField> : one_thread<NativeBig>, b)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark(("interpreted/" + b->name + "/").c_str(), one_thread<EvalState>, b)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
    const std::vector<int> copy_counts = cores > 2 ? std::vector<int>{2, cores} : std::vector<int>{cores};
    for (int n : copy_counts) {
        benchmark::RegisterBenchmark(("copies/grazing/threads:" + std::to_string(n) + "/").c_str(), copies, grazing)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Threads(n);
        if (std::find(thread_counts.begin(), thread_counts.end(), n) == thread_counts.end()) {
            benchmark::RegisterBenchmark(("frame/grazing/threads:" + std::to_string(n)).c_str(), frame_benchmark,
                                         grazing, n)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
        }
    }
    benchmark::RegisterBenchmark("many_frames/simple/all_cores", many_frames, simple, cores)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(5);

    benchmark::Initialize(&argc, argv);
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::printf("\n%d cores, %s arithmetic. Per scene: evaluations a frame, opcodes an evaluation, ms a frame by "
                "threads, speed-up / threads.\n",
                cores, EXTENDED_ARITHMETIC);
    for (const BenchScene* b : scenes) {
        const double one = reporter.ms(frame_name(b, 1));
        if (one == 0) continue;
        std::printf("%-12s %9ld evals %4d ops |", b->name.c_str(), b->evaluations, b->ops_per_evaluation);
        for (int n : thread_counts) {
            const double t = reporter.ms(frame_name(b, n));
            if (t != 0) std::printf(" %d: %.2f ms (%.2f)", n, t, one / t / n);
        }
        std::printf("\n");
    }
    std::printf("1 thread, ms a frame: this build (%s), the software extended type, WebAssembly under node:\n",
                EXTENDED_ARITHMETIC);
    for (const BenchScene* b : scenes) {
        const double here = reporter.ms(frame_name(b, 1)), soft = reporter.ms("frame/" + b->name + "/soft/"),
                     node = reporter.ms("frame/" + b->name + "/wasm/");
        if (here == 0) continue;
        std::printf("%-12s %s %9.2f", b->name.c_str(), EXTENDED_ARITHMETIC, here);
        if (soft != 0) std::printf(" | software %9.2f, / %s = %5.2f", soft, EXTENDED_ARITHMETIC, soft / here);
        if (node != 0) std::printf(" | wasm %9.2f, / %s = %5.2f", node, EXTENDED_ARITHMETIC, node / here);
        std::printf("\n");
    }
    for (const BenchScene* b : {field, big}) {
        const double native = reporter.ms("native/" + b->name + "/"), interpreted = reporter.ms("interpreted/" + b->name + "/");
        if (native != 0 && interpreted != 0)
            std::printf("%s, 1 thread: interpreted %.2f ms, native %.2f ms, interpreted / native = %.3f\n",
                        b->name.c_str(), interpreted, native, interpreted / native);
    }
    // With n threads Google Benchmark divides the wall time by the frames
    // of all the copies: the copies' time a frame, against the viewer's.
    for (int n : copy_counts) {
        const double one_viewer = reporter.ms(frame_name(grazing, n)),
                     copies_frame = reporter.ms("copies/grazing/threads:" + std::to_string(n) + "/");
        if (one_viewer != 0 && copies_frame != 0)
            std::printf("grazing on %d threads: %.2f ms a frame; %d one-thread copies side by side: a frame every %.2f ms; "
                        "copies / threads = %.3f\n",
                        n, one_viewer, n, copies_frame, copies_frame / one_viewer);
    }
    std::printf("resident: VmRSS %ld kB, VmHWM %ld kB\n", status_kb("VmRSS"), status_kb("VmHWM"));
    benchmark::Shutdown();
    return 0;
}
