// Vertex normals of one large object: the corner index keeps this linear.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstdint>

#include "base/event_log.h"
#include "geometry/normals.h"
#include "bench_models.h"

namespace {

using namespace skelvar;

void computeNormals(benchmark::State& state, bool checkExisting)
{
    // 199712 is 2 x 316², so the grid is 316 cells square, with 317² vertices.
    ShipModel model = bench::gridModel(199712); // 100 489 vertices
    EventLog log;
    const NormalsOptions options{90, checkExisting};
    for (auto _ : state) {
        // Each iteration recomputes the normals of the same unchanged model, so every pass does
        // the same work; the two benchmarks differ only in the flag passed in the options.
        computeVertexNormals(model, true, options, log);
        benchmark::DoNotOptimize(model.objects[0].vertexNormals.data());
    }
    // Throughput is counted in vertices, not triangles.
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(model.objects[0].vertices.size()));
}

void BM_VertexNormals(benchmark::State& state) { computeNormals(state, false); }
void BM_VertexNormalsCheckExisting(benchmark::State& state) { computeNormals(state, true); }

} // namespace

BENCHMARK(BM_VertexNormals)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VertexNormalsCheckExisting)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
