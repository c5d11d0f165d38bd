// Drawing the preview with OpenGL, offscreen: frames of a ship of about a
// million triangles. Needs a display for the GL context (xvfb-run -a gives
// one); without one the benchmarks report why and skip.

#include <benchmark/benchmark.h>

#include <optional>
#include <string>
#include <utility>

#include <QGuiApplication>

#include "base/event_log.h"
#include "preview/navigation.h"
#include "preview/preview_scene.h"
#include "bench_models.h"
#include "frame_check.h"
#include "ship_preview.h"
#include "render/offscreen_renderer.h"

namespace skelvar {
namespace {

QGuiApplication* application()
{
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return app;
    chooseGlPlatform();
    static int argc = 1;
    static char name[] = "preview_gl_bench";
    static char* argv[] = {name, nullptr};
    static QGuiApplication app(argc, argv);
    return &app;
}

struct Stage {
    ShipModel model = bench::largeShip(1'000'000);
    PreviewScene preview;
    MouseDragState drag;
    EventLog log;
    std::unique_ptr<OffscreenRenderer> renderer;
    QString why;

    explicit Stage(bool wireframe)
    {
        application();
        // The grid's faces run clockwise seen from below; the reset view
        // looks at it from above, where culling would hide every one.
        for (PolygonObject& o : model.objects)
            for (Polygon& p : o.polygons) {
                std::swap(p.vertex1, p.vertex2);
                std::swap(p.s1, p.s2);
                std::swap(p.t1, p.t2);
            }
        renderer = OffscreenRenderer::create(1024, 768, &why);
        initScene(preview, 1);
        preview.scene.viewport().setSize(1024, 768);
        std::vector<std::uint8_t> rgba(256 * 256 * 4, 180);
        bench::buildShipPreview(preview, drag, model, log, {Texture::fromRgba(256, 256, std::move(rgba))}, !wireframe);
    }

    // Null when the stage can be timed; else why not.
    std::optional<std::string> unusable()
    {
        if (!renderer)
            return "no OpenGL context (" + why.toStdString() + "); run under xvfb-run -a";
        const double share = bench::coveredShare(renderer->render(preview.scene));
        if (share < bench::kMinCoveredShare)
            return "the frame shows almost nothing of the ship (" + std::to_string(share) + " of it covered)";
        return std::nullopt;
    }
};

// One frame while the view turns: matrices change, no mesh is uploaded.
void BM_RenderFrame(benchmark::State& state)
{
    Stage stage(state.range(0) == 1);
    if (const auto why = stage.unusable()) {
        state.SkipWithError(why->c_str());
        return;
    }
    float x = 0;
    for (auto _ : state) {
        mousePress(stage.preview, stage.drag, 0, 0);
        mouseMove(stage.preview, stage.drag, 0, kMouseLeft, 0, x += 1, 0);
        stage.renderer->draw(stage.preview.scene);
    }
    state.counters["uploads"] = stage.renderer->lastStats().uploads;
    state.counters["triangles"] = static_cast<double>(stage.renderer->lastStats().trianglesDrawn);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RenderFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The first frame after a load: every mesh goes to the GPU.
void BM_FirstFrameWithUpload(benchmark::State& state)
{
    Stage stage(false);
    if (const auto why = stage.unusable()) {
        state.SkipWithError(why->c_str());
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        // A new mesh for the hull makes the next frame upload it again.
        buildObjectItem(stage.preview, stage.model, 0, stage.log);
        attachObjectItem(stage.preview, stage.model, 0);
        state.ResumeTiming();
        stage.renderer->draw(stage.preview.scene);
    }
}
BENCHMARK(BM_FirstFrameWithUpload)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
} // namespace skelvar

BENCHMARK_MAIN();
