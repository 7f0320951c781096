// mosview_bench: what a frame costs. For every bench scene the frame time on
// 1, 2, 4, 8 threads and on every core, scene evaluations per second and
// nanoseconds per executed opcode; the field scene drawn through the
// interpreter and through a hand-written distance function on one thread;
// and the resident size while many frames are drawn.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <thread>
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

std::vector<BenchScene*> load_bench_scenes() {
    std::vector<BenchScene*> out;
    for (const NamedScene& named : bench_scenes()) {
        auto* b = new BenchScene{};
        b->name = named.name;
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
        NativeField native{};
        if (b->name == "field" && march_frame(*b, &native) != picture) {
            std::fprintf(stderr, "bench scene field: the hand-written field draws another picture\n");
            std::exit(1);
        }
        b->ops_per_evaluation = ops_per_evaluation(b->scene.file_buffer);
        out.push_back(b);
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

void field_native(benchmark::State& st, BenchScene* b) {
    fpu_init();
    NativeField field{};
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : st) benchmark::DoNotOptimize(march_frame(*b, &field));
    set_frame_counters(st, b, std::chrono::steady_clock::now() - start);
}

void field_interpreted(benchmark::State& st, BenchScene* b) {
    fpu_init();
    EvalState state = b->state;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : st) benchmark::DoNotOptimize(march_frame(*b, &state));
    set_frame_counters(st, b, std::chrono::steady_clock::now() - start);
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

#ifdef MOS_SOFT_FRAMES
// A frame of the scene on one thread with the core built on the software
// extended type, timed by its own program, which draws for a second.
void soft_frame(benchmark::State& st, BenchScene* b) {
    const std::string command = std::string(MOS_SOFT_FRAMES) + " " + b->name + " 1";
    FILE* out = popen(command.c_str(), "r");
    long frames = 0;
    double ns = 0;
    const bool read = out && std::fscanf(out, "%ld %lf", &frames, &ns) == 2;
    if (out) pclose(out);
    if (!read) {
        st.SkipWithError("mosview_bench_soft_frames gave no figure");
        return;
    }
    for (auto _ : st) st.SetIterationTime(ns * 1e-9);
    st.counters["frames"] = static_cast<double>(frames);
}
#endif

// Keeps every run's time per frame for the summary.
struct SummaryReporter : benchmark::ConsoleReporter {
    std::map<std::string, double> ms;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration)
                ms[run.benchmark_name()] = run.GetAdjustedRealTime() * 1e3 /
                                           benchmark::GetTimeUnitMultiplier(run.time_unit);
        ConsoleReporter::ReportRuns(runs);
    }
};

std::string frame_name(const BenchScene* b, int threads) {
    return "frame/" + b->name + "/threads:" + std::to_string(threads) + "/real_time";
}

} // namespace

int main(int argc, char** argv) {
    fpu_init();
    RasterWorkers frame_workers;
    workers = &frame_workers;
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    std::vector<int> thread_counts{1, 2, 4, 8};
    if (cores > 8) thread_counts.push_back(cores);
    thread_counts.erase(std::remove_if(thread_counts.begin(), thread_counts.end(), [&](int n) { return n > cores; }),
                        thread_counts.end());
    std::vector<BenchScene*> scenes = load_bench_scenes();
    BenchScene* field = nullptr;
    BenchScene* simple = nullptr;
    for (BenchScene* b : scenes) {
        if (b->name == "field") field = b;
        if (b->name == "simple") simple = b;
        for (int n : thread_counts) {
            benchmark::RegisterBenchmark(("frame/" + b->name + "/threads:" + std::to_string(n)).c_str(),
                                         frame_benchmark, b, n)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
#ifdef MOS_SOFT_FRAMES
            if (n == 1)
                benchmark::RegisterBenchmark(("frame/" + b->name + "/soft/threads:1").c_str(), soft_frame, b)
                    ->Unit(benchmark::kMillisecond)
                    ->UseManualTime()
                    ->Iterations(1);
#endif
        }
    }
    benchmark::RegisterBenchmark("field_1_thread/native", field_native, field)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("field_1_thread/interpreted", field_interpreted, field)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("many_frames/simple/all_cores", many_frames, simple, cores)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(5);

    benchmark::Initialize(&argc, argv);
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::printf("\n%d cores. Per scene: evaluations a frame, opcodes an evaluation, ms a frame by threads, "
                "speed-up / threads.\n", cores);
    for (const BenchScene* b : scenes) {
        auto one = reporter.ms.find(frame_name(b, 1));
        if (one == reporter.ms.end()) continue;
        std::printf("%-7s %9ld evals %4d ops |", b->name.c_str(), b->evaluations, b->ops_per_evaluation);
        for (int n : thread_counts) {
            auto it = reporter.ms.find(frame_name(b, n));
            if (it == reporter.ms.end()) continue;
            std::printf(" %d: %.2f ms (%.2f)", n, it->second, one->second / it->second / n);
        }
        std::printf("\n");
    }
    bool soft_heading = false;
    for (const BenchScene* b : scenes) {
        auto x87 = reporter.ms.find(frame_name(b, 1));
        auto soft = reporter.ms.find("frame/" + b->name + "/soft/threads:1/iterations:1/manual_time");
        if (x87 == reporter.ms.end() || soft == reporter.ms.end()) continue;
        if (!soft_heading) std::printf("1 thread, software extended type against the x87:\n");
        soft_heading = true;
        std::printf("%-7s x87 %8.2f ms, software %8.2f ms, software / x87 = %.2f\n", b->name.c_str(), x87->second,
                    soft->second, soft->second / x87->second);
    }
    auto native = reporter.ms.find("field_1_thread/native/real_time");
    auto interpreted = reporter.ms.find("field_1_thread/interpreted/real_time");
    if (native != reporter.ms.end() && interpreted != reporter.ms.end())
        std::printf("field, 1 thread: interpreted %.2f ms, native %.2f ms, interpreted / native = %.3f\n",
                    interpreted->second, native->second, interpreted->second / native->second);
    std::printf("resident: VmRSS %ld kB, VmHWM %ld kB\n", status_kb("VmRSS"), status_kb("VmHWM"));
    benchmark::Shutdown();
    return 0;
}
