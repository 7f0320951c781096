// How moscheck's work grows: --fix on descriptions of more and more
// misspelled keys (each pass one walk over the text, whatever the number
// of fixes), and one language-server change of many edits in the order a
// replace-all sends them and in no order at all.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "checker/fix_scene.h"
#if MOS_HAVE_LSP
#include "checker/lsp_edits.h"
#endif

namespace {

// `keys` misspelled settings inside a union, each fixed by --fix.
std::string misspelled_keys(size_t keys) {
    std::string text = "\"Material\" 2 { \"Union\" { \"Sphere\" 1 (0, 0, 0)\n";
    for (size_t i = 0; i < keys; ++i) text += "\"Backgrond\" 1\n";
    return text + "\"Sphere\" 1 (0, 0, 0) } }\n";
}

void BM_FixMisspelledKeys(benchmark::State& state) {
    std::string text = misspelled_keys(static_cast<size_t>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(fix_scene(text, DEFAULT_FINDINGS).text.size());
    state.SetItemsProcessed(state.range(0) * state.iterations());
}

#if MOS_HAVE_LSP
// 4000 edits on a document of 4 MiB, in the order given.
void lsp_change(benchmark::State& state, bool shuffled) {
    const std::string line = "\"Sphere\" 1 (0, 0, 0)\n";
    std::string text;
    for (size_t i = 0; text.size() < (4u << 20); ++i) text += line;
    size_t lines = text.size() / line.size();
    size_t edits = static_cast<size_t>(state.range(0));
    std::vector<LspEdit> changes;
    for (size_t i = 0; i < edits; ++i) {
        size_t at = i * (lines / edits);
        changes.push_back({false, {at, 1}, {at, 7}, "Sphear"});
    }
    if (shuffled) std::shuffle(changes.begin(), changes.end(), std::mt19937(1));
    else std::reverse(changes.begin(), changes.end());
    for (auto _ : state) benchmark::DoNotOptimize(lsp_edited(text, changes).size());
    state.SetItemsProcessed(state.range(0) * state.iterations());
}

void BM_LspChangeFromTheEndUp(benchmark::State& state) { lsp_change(state, false); }
void BM_LspChangeInNoOrder(benchmark::State& state) { lsp_change(state, true); }
#endif

}  // namespace

BENCHMARK(BM_FixMisspelledKeys)->Arg(40000)->Arg(80000)->Arg(160000)->Arg(320000)->Unit(benchmark::kMillisecond);
#if MOS_HAVE_LSP
BENCHMARK(BM_LspChangeFromTheEndUp)->Arg(1000)->Arg(2000)->Arg(4000)->Arg(8000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LspChangeInNoOrder)->Arg(1000)->Arg(2000)->Arg(4000)->Arg(8000)->Unit(benchmark::kMillisecond);
#endif

BENCHMARK_MAIN();
