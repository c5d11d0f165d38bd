// Composing a 1024 x 1024 paletted texture with both team tables, in the
// load-time view (all layers) and the base view; and the true-colour path.
#include <benchmark/benchmark.h>

#include <random>

#include "lif/lif_compose.h"

namespace {

skelvar::LifImage makeTexture(bool trueColour)
{
    skelvar::LifImage image;
    image.width = 1024;
    image.height = 1024;
    image.pixelCount = image.width * image.height;
    image.rgbData = trueColour;
    image.pixels.resize(static_cast<std::size_t>(image.pixelCount) * 4);
    std::mt19937 rng(7);
    for (std::size_t i = 0; i < image.pixels.size(); ++i)
        image.pixels[i] = static_cast<std::uint8_t>(trueColour || i % 4 == 0 ? rng() : 0);
    for (int i = 0; i < 256; ++i) {
        image.palette[i] = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i),
                            static_cast<std::uint8_t>(i * 7), 255};
        image.team0[i] = static_cast<std::uint8_t>(i % 3 == 0 ? i : 0);
        image.team1[i] = static_cast<std::uint8_t>(i % 5 == 0 ? 255 - i : 0);
    }
    return image;
}

void composeMode(benchmark::State& state, bool trueColour)
{
    const skelvar::LifImage image = makeTexture(trueColour);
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
