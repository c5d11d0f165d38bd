#include "geometry/normals.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/event_log.h"
#include "base/number_format.h"
#include "base/prefetch.h"

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace skelvar {

namespace {

// The vertex whose accumulation is traced into the program log, per object.
constexpr std::size_t kTracedVertex = 121;

// Vector arithmetic in single precision, as the scene's vector operations do it.
Vector3 subtract(const Vector3& a, const Vector3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

float lengthOf(const Vector3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

float dot(const Vector3& a, const Vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Division by the length; a zero-length vector has no direction and stays zero
// rather than turning into NaNs that would be written into the file.
Vector3 normalised(const Vector3& v)
{
    const float len = lengthOf(v);
    if (!(len > 0.0f))
        return {0.0f, 0.0f, 0.0f};
    return {v.x / len, v.y / len, v.z / len};
}

std::string joined(const Vector3& v)
{
    return formatSingle(v.x) + "/" + formatSingle(v.y) + "/" + formatSingle(v.z);
}

bool usesSmoothedMaterial(const ShipModel& model, const PolygonObject& object)
{
    for (const Polygon& p : object.polygons) {
        if (p.material >= 0 && static_cast<std::size_t>(p.material) < model.materials.size()
            && model.materials[static_cast<std::size_t>(p.material)].smoothing)
            return true;
    }
    return false;
}

// For every vertex, the polygons that use it, one entry per corner, in polygon
// order and corner order: exactly the visits of a scan over all polygons.
struct CornerIndex {
    std::vector<std::uint32_t> start; // vertex v's entries are [start[v], start[v + 1])
    std::vector<std::int32_t> polygon;

    explicit CornerIndex(const PolygonObject& object)
    {
        const std::size_t vertexCount = object.vertices.size();
        start.assign(vertexCount + 1, 0);
        auto inRange = [&](std::int32_t v) { return v >= 0 && static_cast<std::size_t>(v) < vertexCount; };
        for (const Polygon& p : object.polygons)
            for (std::int32_t v : {p.vertex0, p.vertex1, p.vertex2})
                if (inRange(v))
                    ++start[static_cast<std::size_t>(v) + 1];
        for (std::size_t v = 0; v < vertexCount; ++v)
            start[v + 1] += start[v];
        polygon.resize(start[vertexCount]);
        std::vector<std::uint32_t> next(start.begin(), start.end() - 1);
        for (std::size_t i = 0; i < object.polygons.size(); ++i) {
            const Polygon& p = object.polygons[i];
            for (std::int32_t v : {p.vertex0, p.vertex1, p.vertex2})
                if (inRange(v))
                    polygon[next[static_cast<std::size_t>(v)]++] = static_cast<std::int32_t>(i);
        }
    }
};

// A polygon pointing past the face normal list contributes a zero normal
// instead of reading outside the list.
Vector3 storedFaceNormal(const PolygonObject& object, std::int32_t polygonIndex)
{
    const std::int32_t f = object.polygons[static_cast<std::size_t>(polygonIndex)].faceNormal;
    if (f < 0 || static_cast<std::size_t>(f) >= object.faceNormals.size())
        return {0.0f, 0.0f, 0.0f};
    return object.faceNormals[static_cast<std::size_t>(f)];
}

class VertexNormalBuilder {
public:
    VertexNormalBuilder(const PolygonObject& object, double crease, bool checkExisting, EventLog& log)
        : object_(object), crease_(crease), checkExisting_(checkExisting), log_(log)
    {
    }

    Vector3 normalOf(std::size_t v, const std::int32_t* first, const std::int32_t* last)
    {
        const bool trace = v == kTracedVertex;
        if (trace) {
            const Vertex& p = object_.vertices[v];
            log_.programLogLine("Processing vertex " + std::to_string(v) + " - " + formatSingle(p.x) + "/"
                                + formatSingle(p.y) + "/" + formatSingle(p.z));
        }
        Vector3 sum;
        int n = 0;
        accepted_.clear();
        for (const std::int32_t* it = first; it != last; ++it) {
            const std::int32_t face = *it;
            const Vector3 f = storedFaceNormal(object_, face);
            if (checkExisting_) {
                if (alreadyListed(f, static_cast<std::size_t>(n)))
                    continue;
                // The candidate takes slot n; a rejected one is overwritten by the next.
                accepted_.resize(static_cast<std::size_t>(n) + 1);
                accepted_[static_cast<std::size_t>(n)] = f;
                const float d = dot(accepted_.front(), f);
                if (!(crease_ < d))
                    continue;
                add(sum, f);
                if (trace) {
                    log_.programLogLine("nFace: " + std::to_string(face) + ": total so far: " + std::to_string(n));
                    log_.programLogLine("- Calculated face normal: " + std::to_string(face) + " "
                                        + joined(faceNormalOf(object_, face)));
                    log_.programLogLine("- Actual face normal: " + std::to_string(face) + " " + joined(f));
                    log_.programLogLine("  avg normal: " + joined(sum));
                }
                ++n;
            } else {
                add(sum, f);
                if (trace) {
                    log_.programLogLine("nFace: " + std::to_string(face) + ": total so far: " + std::to_string(n + 1));
                    log_.programLogLine("- Calculated face normal: " + joined(faceNormalOf(object_, face)));
                    log_.programLogLine("- Actual face normal: " + joined(f));
                    log_.programLogLine("- Avg vert normal: " + joined(sum));
                }
                ++n;
            }
        }
        if (n == 0)
            return {0.0f, 0.0f, 0.0f};
        const Vector3 result = normalised(sum);
        if (trace)
            log_.programLogLine("After normalisation: " + joined(result));
        return result;
    }

private:
    static void add(Vector3& sum, const Vector3& f)
    {
        sum.x += f.x;
        sum.y += f.y;
        sum.z += f.z;
    }

    // Only the accepted normals (slots before n) count as listed. A rejected
    // candidate left in slot n would give the same answer anyway: an equal
    // normal has the same dot product with the first and is rejected again.
    bool alreadyListed(const Vector3& f, std::size_t acceptedCount) const
    {
        for (std::size_t i = 0; i < acceptedCount; ++i)
            if (accepted_[i] == f)
                return true;
        return false;
    }

    const PolygonObject& object_;
    double crease_;
    bool checkExisting_;
    EventLog& log_;
    std::vector<Vector3> accepted_;
};

// With the crease check, a vertex's normals are compared with each other, so
// each vertex walks its own polygons.
std::vector<Vector3> creasedVertexNormals(const PolygonObject& object, double crease, EventLog& log)
{
    const std::size_t vertexCount = object.vertices.size();
    const CornerIndex index(object);
    VertexNormalBuilder builder(object, crease, true, log);
    std::vector<Vector3> normals(vertexCount);
    const std::int32_t* entries = index.polygon.data();
    for (std::size_t v = 0; v < vertexCount; ++v)
        normals[v] = builder.normalOf(v, entries + index.start[v], entries + index.start[v + 1]);
    return normals;
}

// Four float lanes, the fourth unused: a vertex's sum of face normals, so
// that a corner's addition is one vector add and one aligned store. Each lane
// adds exactly as a single float would.
typedef float Lanes __attribute__((vector_size(16)));

// A polygon that names a vertex the object does not have, or the traced
// vertex, corner by corner (out of line, so that the loop over the usual
// polygons keeps its pointers in registers).
#if defined(__GNUC__)
[[gnu::noinline]]
#endif
void addToCornersOneByOne(const PolygonObject& object, std::int32_t polygon, Lanes* sums,
                          std::vector<std::int32_t>& polygonsOfTraced)
{
    const Polygon& p = object.polygons[static_cast<std::size_t>(polygon)];
    const std::size_t vertexCount = object.vertices.size();
    const Vector3 n = storedFaceNormal(object, polygon);
    const Lanes f{n.x, n.y, n.z, 0.0f};
    for (const std::int32_t v : {p.vertex0, p.vertex1, p.vertex2}) {
        if (static_cast<std::uint64_t>(v) >= vertexCount) // a negative index is a large unsigned one
            continue;
        if (static_cast<std::size_t>(v) == kTracedVertex)
            polygonsOfTraced.push_back(polygon);
        sums[static_cast<std::size_t>(v)] += f;
    }
}

// The sums normalised into out: a zero sum (a vertex no polygon uses, or
// normals that cancel) gives a zero normal. The same operations as
// normalised(), in the same order; sqrt and division are exact to the last
// bit in the vector unit as in the scalar one, so four normals are taken at
// once, each of x, y and z in a register of its own: three divisions for
// four normals, which the pass waits on more than on its memory.
void normaliseSums(const Lanes* sums, std::size_t count, Vector3* out)
{
    static_assert(sizeof(Vector3) == 3 * sizeof(float), "four normals are twelve floats in a row");
    std::size_t v = 0;
#if defined(__SSE2__)
    for (; v + 4 <= count; v += 4) {
        const float* s = reinterpret_cast<const float*>(sums + v);
        __m128 x = _mm_load_ps(s), y = _mm_load_ps(s + 4), z = _mm_load_ps(s + 8), w = _mm_load_ps(s + 12);
        _MM_TRANSPOSE4_PS(x, y, z, w); // x holds the four normals' x, and so on
        const __m128 length =
            _mm_sqrt_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(x, x), _mm_mul_ps(y, y)), _mm_mul_ps(z, z)));
        const __m128 drawn = _mm_cmpgt_ps(length, _mm_setzero_ps()); // false for zero and NaN
        const __m128 nx = _mm_and_ps(_mm_div_ps(x, length), drawn);
        const __m128 ny = _mm_and_ps(_mm_div_ps(y, length), drawn);
        const __m128 nz = _mm_and_ps(_mm_div_ps(z, length), drawn);
        // Back to x, y, z of each normal in turn: x0 y0 z0 x1 | y1 z1 x2 y2 | z2 x3 y3 z3.
        const __m128 xy01 = _mm_unpacklo_ps(nx, ny); // x0 y0 x1 y1
        const __m128 xy23 = _mm_unpackhi_ps(nx, ny); // x2 y2 x3 y3
        const __m128 z0x1 = _mm_shuffle_ps(nz, nx, _MM_SHUFFLE(1, 1, 0, 0)); // z0 z0 x1 x1
        const __m128 y1z1 = _mm_shuffle_ps(ny, nz, _MM_SHUFFLE(1, 1, 1, 1)); // y1 y1 z1 z1
        const __m128 z2x3 = _mm_shuffle_ps(nz, nx, _MM_SHUFFLE(3, 3, 2, 2)); // z2 z2 x3 x3
        const __m128 y3z3 = _mm_shuffle_ps(ny, nz, _MM_SHUFFLE(3, 3, 3, 3)); // y3 y3 z3 z3
        float* o = &out[v].x;
        _mm_storeu_ps(o, _mm_shuffle_ps(xy01, z0x1, _MM_SHUFFLE(2, 0, 1, 0)));
        _mm_storeu_ps(o + 4, _mm_shuffle_ps(y1z1, xy23, _MM_SHUFFLE(1, 0, 2, 0)));
        _mm_storeu_ps(o + 8, _mm_shuffle_ps(z2x3, y3z3, _MM_SHUFFLE(2, 0, 2, 0)));
    }
#endif
    for (; v < count; ++v)
        out[v] = normalised(Vector3{sums[v][0], sums[v][1], sums[v][2]});
}

// Without it a vertex's normal is the normalised sum of its polygons' normals.
// One pass over the polygons adds each polygon's normal to its corners: every
// vertex receives its terms in polygon order and corner order, the order of
// the per-vertex walk, so the sums come out bit for bit the same. The traced
// vertex still takes the walk, for its log lines. The normals go into out,
// whose room is reused when it already has one entry per vertex (every entry
// is written).
void summedVertexNormals(const PolygonObject& object, double crease, EventLog& log, std::vector<Vector3>& out)
{
    const std::size_t vertexCount = object.vertices.size();
    std::vector<Lanes> sums(vertexCount, Lanes{0.0f, 0.0f, 0.0f, 0.0f});
    std::vector<std::int32_t> polygonsOfTraced;
    const std::size_t polygonCount = object.polygons.size();
    const Polygon* polygons = object.polygons.data();
    const Vector3* faceNormals = object.faceNormals.data();
    const std::size_t faceNormalCount = object.faceNormals.size();
    Lanes* sum = sums.data();
    const auto inside = [&](std::int32_t v) { return static_cast<std::uint64_t>(v) < vertexCount; };
    for (std::size_t i = 0; i < polygonCount; ++i) {
        prefetchAhead(polygons, i, polygonCount, 32);
        prefetchAhead(faceNormals, i, faceNormalCount, 32);
        const Polygon& p = polygons[i];
        // As storedFaceNormal: a polygon pointing past the face normal list
        // contributes a zero normal instead of reading outside the list.
        Lanes f{0.0f, 0.0f, 0.0f, 0.0f};
        if (static_cast<std::uint64_t>(p.faceNormal) < faceNormalCount) {
            const Vector3& n = faceNormals[static_cast<std::size_t>(p.faceNormal)];
            f = Lanes{n.x, n.y, n.z, 0.0f};
        }
        const std::int32_t a = p.vertex0, b = p.vertex1, c = p.vertex2;
        constexpr auto traced = static_cast<std::int32_t>(kTracedVertex);
        if (inside(a) && inside(b) && inside(c) && a != traced && b != traced && c != traced) [[likely]] {
            sum[a] += f;
            sum[b] += f;
            sum[c] += f;
        } else {
            addToCornersOneByOne(object, static_cast<std::int32_t>(i), sum, polygonsOfTraced);
        }
    }
    if (out.size() != vertexCount)
        out = std::vector<Vector3>(vertexCount);
    normaliseSums(sum, vertexCount, out.data());
    if (kTracedVertex < vertexCount) {
        VertexNormalBuilder builder(object, crease, false, log);
        out[kTracedVertex] = builder.normalOf(kTracedVertex, polygonsOfTraced.data(),
                                              polygonsOfTraced.data() + polygonsOfTraced.size());
    }
}

// An object saved without vertex normals may still have vertices pointing
// past its face normals, at the vertex normals an earlier save gave it (it
// was smoothed then, or saved for Riftfall, where every object has them).
// Such a vertex would point past the object's normals in the file; it points
// at the face normal of its first polygon instead, as an imported object's
// vertices do. Vertices that point at a face normal keep it.
void pointVerticesAtFaceNormals(PolygonObject& object)
{
    const auto dangling = [&](std::int32_t v) {
        return v >= 0 && static_cast<std::size_t>(v) < object.vertices.size() &&
               object.vertices[static_cast<std::size_t>(v)].normalIndex >= object.faceNormalCount;
    };
    for (const Polygon& p : object.polygons)
        for (const std::int32_t v : {p.vertex0, p.vertex1, p.vertex2})
            if (dangling(v))
                object.vertices[static_cast<std::size_t>(v)].normalIndex = p.faceNormal;
    for (Vertex& v : object.vertices)
        if (v.normalIndex >= object.faceNormalCount)
            v.normalIndex = 0;
}

} // namespace

Vector3 faceNormalOf(const PolygonObject& object, int polygonIndex)
{
    if (polygonIndex < 0 || static_cast<std::size_t>(polygonIndex) >= object.polygons.size())
        return {0.0f, 0.0f, 0.0f};
    const Polygon& p = object.polygons[static_cast<std::size_t>(polygonIndex)];
    const auto position = [&](std::int32_t v, Vector3& out) {
        if (v < 0 || static_cast<std::size_t>(v) >= object.vertices.size())
            return false;
        const Vertex& vx = object.vertices[static_cast<std::size_t>(v)];
        out = {vx.x, vx.y, vx.z};
        return true;
    };
    Vector3 p0, p1, p2;
    if (!position(p.vertex0, p0) || !position(p.vertex1, p1) || !position(p.vertex2, p2))
        return {0.0f, 0.0f, 0.0f};
    Vector3 a = subtract(p0, p1);
    Vector3 b = subtract(p1, p2);
    const float la = lengthOf(a);
    const float lb = lengthOf(b);
    // A polygon with two equal corners has an edge without direction: no
    // normal. Neither has one whose edge is too long for a float to measure
    // (corners near the ends of its range): it would give infinities or NaN.
    if (!(la > 0.0f) || !(lb > 0.0f) || !std::isfinite(la) || !std::isfinite(lb))
        return {0.0f, 0.0f, 0.0f};
    a = {a.x / la, a.y / la, a.z / la};
    b = {b.x / lb, b.y / lb, b.z / lb};
    const float cx = a.y * b.z - a.z * b.y;
    const float cy = a.z * b.x - a.x * b.z;
    const float cz = a.x * b.y - a.y * b.x;
    return {static_cast<float>(roundHalfEven(cx, 6)), static_cast<float>(roundHalfEven(cy, 6)),
            static_cast<float>(roundHalfEven(cz, 6))};
}

void computeVertexNormals(ShipModel& model, bool allObjects, const NormalsOptions& options, EventLog& log)
{
    LogFlushGuard flushGuard(log);
    const double crease = std::cos(options.creaseAngle * kPi / 180.0);
    log.programLogLine("");
    log.programLogLine("Crease angle: " + std::to_string(options.creaseAngle) + " " + formatDouble(crease));

    for (PolygonObject& object : model.objects) {
        if (!allObjects && !usesSmoothedMaterial(model, object)) {
            object.vertexNormalCount = 0;
            pointVerticesAtFaceNormals(object);
            continue;
        }
        if (options.checkExisting)
            object.vertexNormals = creasedVertexNormals(object, crease, log);
        else
            summedVertexNormals(object, crease, log, object.vertexNormals);
        const std::size_t vertexCount = object.vertices.size();
        Vertex* vertices = object.vertices.data();
        for (std::size_t v = 0; v < vertexCount; ++v) {
            prefetchAhead(vertices, v, vertexCount, 64);
            vertices[v].normalIndex = object.faceNormalCount + static_cast<std::int32_t>(v);
        }
        object.vertexNormalCount = static_cast<std::int32_t>(vertexCount);
    }
}

void smoothAllMaterials(ShipModel& model)
{
    for (ObjectMaterial& m : model.materials)
        m.smoothing = true;
}

void smoothSelectedMaterials(ShipModel& model, int selectedObject)
{
    if (selectedObject < 0 || static_cast<std::size_t>(selectedObject) >= model.objects.size())
        return;
    for (const Polygon& p : model.objects[static_cast<std::size_t>(selectedObject)].polygons)
        if (p.material >= 0 && static_cast<std::size_t>(p.material) < model.materials.size())
            model.materials[static_cast<std::size_t>(p.material)].smoothing = true;
}

} // namespace skelvar
