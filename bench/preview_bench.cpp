// The preview without a GPU: building the scene of a ship of about a million
// triangles, and picking in it (what a click in the canvas costs).

#include <benchmark/benchmark.h>

#include "base/event_log.h"
#include "preview/navigation.h"
#include "preview/pick_target.h"
#include "preview/preview_scene.h"
#include "bench_models.h"
#include "ship_preview.h"

namespace skelvar {
namespace {

constexpr std::int64_t kMillion = 1'000'000;

TextureHandle benchTexture()
{
    std::vector<std::uint8_t> rgba(64 * 64 * 4, 200);
    return Texture::fromRgba(64, 64, std::move(rgba));
}

struct BuiltShip {
    ShipModel model = bench::largeShip(kMillion);
    PreviewScene preview;
    MouseDragState drag;
    EventLog log;

    BuiltShip()
    {
        initScene(preview, 1);
        preview.scene.viewport().setSize(800, 600);
        build();
    }

    void build() { bench::buildShipPreview(preview, drag, model, log, {benchTexture()}); }
};

// One object of a million triangles: the mesh, its faces in bulk.
void BM_BuildMillionTriangleObject(benchmark::State& state)
{
    ShipModel model = bench::largeShip(kMillion);
    EventLog log;
    PreviewScene preview;
    initScene(preview, 1);
    createPreviewMaterials(preview, model);
    setPreviewTexture(preview, 0, benchTexture());
    for (auto _ : state) {
        buildObjectItem(preview, model, 0, log);
        benchmark::DoNotOptimize(preview.objectItems[0].mesh->faceCount());
    }
    state.counters["triangles"] = static_cast<double>(model.objects[0].polygons.size());
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(model.objects[0].polygons.size()));
}
BENCHMARK(BM_BuildMillionTriangleObject)->Unit(benchmark::kMillisecond);

// The whole load-time scene: every object, attached and placed, light and view.
void BM_BuildShipScene(benchmark::State& state)
{
    BuiltShip ship;
    for (auto _ : state)
        ship.build();
}
BENCHMARK(BM_BuildShipScene)->Unit(benchmark::kMillisecond);

// A click: 0 on the hull alone, 1 on a gun over the hull, 2 on empty space.
void BM_PickInMillionTriangleShip(benchmark::State& state)
{
    BuiltShip ship;
    const Viewport& viewport = ship.preview.scene.viewport();
    const Vec3d targets[3] = {viewport.project({0, 0, 0}), viewport.project({20, 0, 30}), {2, 2, 0}};
    const Vec3d at = targets[state.range(0)];
    // The first pick works out the block bounds of the meshes; a click after
    // a load pays that once.
    const auto first = objectUnderPoint(ship.preview, at.x, at.y);
    const char* expected[3] = {"Hull", "Gun4", nullptr};
    if ((expected[state.range(0)] == nullptr) != !first.has_value() ||
        (first && (*first < 0 || ship.preview.objectItem(*first).name != expected[state.range(0)]))) {
        state.SkipWithError("the pick did not find what the benchmark aims at");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(objectUnderPoint(ship.preview, at.x, at.y));
}
BENCHMARK(BM_PickInMillionTriangleShip)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// The first click after a load, bounds included.
void BM_FirstPickAfterBuild(benchmark::State& state)
{
    BuiltShip ship;
    for (auto _ : state) {
        state.PauseTiming();
        ship.build();
        state.ResumeTiming();
        benchmark::DoNotOptimize(objectUnderPoint(ship.preview, 400, 300));
    }
}
BENCHMARK(BM_FirstPickAfterBuild)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
} // namespace skelvar

BENCHMARK_MAIN();
