// Composing a 1024 x 1024 paletted texture with both team tables, in the
// load-time view (all layers) and the base view; and the true-colour path.
#include <benchmark/benchmark.h>

#include "lif/lif_compose.h"
#include "bench_models.h"

namespace {

void composeMode(benchmark::State& state, bool trueColour)
{
    const skelvar::LifImage image = skelvar::bench::composeTexture(trueColour);
    const int mode = static_cast<int>(state.range(0));
    skelvar::LifComposeOptions options;
    skelvar::RgbaImage out;
    for (auto _ : state) {
        skelvar::composeLifLayers(image, mode, options, out);
        benchmark::DoNotOptimize(out.rgba.data());
    }
    state.SetItemsProcessed(state.iterations() * image.pixelCount);
}

void BM_ComposePaletted1024(benchmark::State& state) { composeMode(state, false); }
void BM_ComposeTrueColour1024(benchmark::State& state) { composeMode(state, true); }

} // namespace

BENCHMARK(BM_ComposePaletted1024)->Arg(1)->Arg(7)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ComposeTrueColour1024)->Arg(1)->Arg(7)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
