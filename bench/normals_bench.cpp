// Vertex normals of one large object: the corner index keeps this linear.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstdint>

#include "base/event_log.h"
#include "geometry/normals.h"

namespace {

using namespace skelvar;

// A closed-ish grid of side x side vertices, two triangles per cell, one face
// normal per triangle; every inner vertex is shared by six triangles.
ShipModel gridModel(int side)
{
    ShipModel model;
    PolygonObject o;
    o.name = "Grid";
    o.vertices.reserve(static_cast<std::size_t>(side) * static_cast<std::size_t>(side));
    for (int r = 0; r < side; ++r)
        for (int c = 0; c < side; ++c) {
            Vertex v;
            v.x = static_cast<float>(c);
            v.y = static_cast<float>(r);
            v.z = std::sin(0.05f * static_cast<float>(r * c));
            o.vertices.push_back(v);
        }
    for (int r = 0; r + 1 < side; ++r)
        for (int c = 0; c + 1 < side; ++c) {
            const int a = r * side + c, b = a + 1, d = a + side, e = d + 1;
            for (auto [v0, v1, v2] : {std::array<int, 3>{a, b, d}, std::array<int, 3>{b, e, d}}) {
                Polygon p;
                p.vertex0 = v0;
                p.vertex1 = v1;
                p.vertex2 = v2;
                p.faceNormal = static_cast<std::int32_t>(o.polygons.size());
                o.polygons.push_back(p);
                const float t = 0.001f * static_cast<float>(o.faceNormals.size() % 997);
                o.faceNormals.push_back(Vector3{t, 0.0f, std::sqrt(1.0f - t * t)});
            }
        }
    o.faceNormalCount = static_cast<std::int32_t>(o.faceNormals.size());
    model.objects.push_back(std::move(o));
    return model;
}

void computeNormals(benchmark::State& state, bool checkExisting)
{
    ShipModel model = gridModel(317); // 100 489 vertices, 199 712 triangles
    EventLog log;
    const NormalsOptions options{90, checkExisting};
    for (auto _ : state) {
        computeVertexNormals(model, true, options, log);
        benchmark::DoNotOptimize(model.objects[0].vertexNormals.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(model.objects[0].vertices.size()));
}

void BM_VertexNormals(benchmark::State& state) { computeNormals(state, false); }
void BM_VertexNormalsCheckExisting(benchmark::State& state) { computeNormals(state, true); }

} // namespace

BENCHMARK(BM_VertexNormals)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VertexNormalsCheckExisting)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
