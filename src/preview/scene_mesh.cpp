#include "preview/scene_mesh.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>

#include "geometry/model.h"

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace skelvar {

namespace {

std::atomic<std::uint64_t> nextMeshId{1};

Vec3d cornerPoint(const FaceCorner& c) { return {c.x, c.y, c.z}; }

// Two-sided ray and triangle test; the distance when the ray meets it at t >= 0.
std::optional<double> rayTriangle(const Vec3d& o, const Vec3d& d, const Vec3d& a, const Vec3d& b, const Vec3d& c)
{
    const Vec3d e1 = b - a;
    const Vec3d e2 = c - a;
    const Vec3d p = cross(d, e2);
    const double det = dot(e1, p);
    const double scale = length(e1) * length(e2) * length(d);
    // Every test is written to fail on NaN: a ship file may hold infinities,
    // and a face or frame made of them must not catch every click.
    if (!(std::abs(det) > 1e-12 * scale) || scale == 0)
        return std::nullopt; // parallel to the face, or a face without area
    const double inv = 1.0 / det;
    const Vec3d s = o - a;
    const double u = dot(s, p) * inv;
    if (!(u >= 0 && u <= 1))
        return std::nullopt;
    const Vec3d q = cross(s, e1);
    const double v = dot(d, q) * inv;
    if (!(v >= 0 && u + v <= 1))
        return std::nullopt;
    const double t = dot(e2, q) * inv;
    if (!(t >= 0 && std::isfinite(t)))
        return std::nullopt;
    return t;
}

} // namespace

void Face::setTextureCoordinates(int corner, float u, float v)
{
    if (corner < 0 || static_cast<std::size_t>(corner) >= corners_.size())
        return;
    corners_[static_cast<std::size_t>(corner)].u = u;
    corners_[static_cast<std::size_t>(corner)].v = v;
}

void Bounds::add(const Vec3d& p)
{
    min = {std::min(min.x, p.x), std::min(min.y, p.y), std::min(min.z, p.z)};
    max = {std::max(max.x, p.x), std::max(max.y, p.y), std::max(max.z, p.z)};
}

void Bounds::add(const Bounds& b)
{
    if (b.empty())
        return;
    add(b.min);
    add(b.max);
}

std::optional<double> Bounds::rayEntry(const Vec3d& origin, const Vec3d& direction) const
{
    if (empty())
        return std::nullopt;
    double tMin = 0, tMax = std::numeric_limits<double>::infinity();
    const double o[3] = {origin.x, origin.y, origin.z};
    const double d[3] = {direction.x, direction.y, direction.z};
    const double lo[3] = {min.x, min.y, min.z};
    const double hi[3] = {max.x, max.y, max.z};
    for (int i = 0; i < 3; ++i) {
        // A small margin keeps flat boxes (a face in a plane) hittable.
        const double margin = 1e-9 * (1 + std::abs(lo[i]) + std::abs(hi[i]));
        if (d[i] == 0) {
            if (!(o[i] >= lo[i] - margin && o[i] <= hi[i] + margin))
                return std::nullopt; // outside, or a box or ray of NaN
            continue;
        }
        double t1 = (lo[i] - margin - o[i]) / d[i];
        double t2 = (hi[i] + margin - o[i]) / d[i];
        if (std::isnan(t1) || std::isnan(t2))
            return std::nullopt;
        if (t1 > t2)
            std::swap(t1, t2);
        tMin = std::max(tMin, t1);
        tMax = std::min(tMax, t2);
        if (tMin > tMax)
            return std::nullopt;
    }
    return tMin;
}

Mesh::Mesh() : id_(nextMeshId.fetch_add(1)) {}

MeshHandle Mesh::create() { return MeshHandle(new Mesh()); }

void Mesh::reserve(std::size_t faces, std::size_t corners)
{
    restoreFaces();
    faces_.reserve(faces);
    corners_.reserve(corners);
}

std::uint32_t Mesh::textureSlotOf(const TextureHandle& t)
{
    if (!t)
        return 0;
    // Faces come in runs of the same texture; look at the latest first.
    for (std::size_t i = textures_.size(); i-- > 0;)
        if (textures_[i] == t)
            return static_cast<std::uint32_t>(i + 1);
    textures_.push_back(t);
    return static_cast<std::uint32_t>(textures_.size());
}

std::uint32_t Mesh::materialSlotOf(const MaterialHandle& m)
{
    if (!m)
        return 0;
    for (std::size_t i = materials_.size(); i-- > 0;)
        if (materials_[i] == m)
            return static_cast<std::uint32_t>(i + 1);
    materials_.push_back(m);
    return static_cast<std::uint32_t>(materials_.size());
}

void Mesh::geometryChanged()
{
    foldedFaces_ = kNotFolding;
    ++geometryRevision_;
    ++colourRevision_;
    blocksValid_ = false;
    uniform_.reset();
}

void Mesh::addFace(const Face& face)
{
    if (face.corners().size() < 3)
        return;
    restoreFaces();
    FaceRecord r;
    r.firstCorner = static_cast<std::uint32_t>(corners_.size());
    r.cornerCount = static_cast<std::uint32_t>(face.corners().size());
    r.textureSlot = textureSlotOf(face.texture());
    r.materialSlot = materialSlotOf(face.material());
    r.colour = face.colour();
    corners_.insert(corners_.end(), face.corners().begin(), face.corners().end());
    faces_.push_back(r);
    geometryChanged();
}

void Mesh::addTriangle(const FaceCorner& a, const FaceCorner& b, const FaceCorner& c, const TextureHandle& texture,
                       const MaterialHandle& material, PackedColour colour)
{
    restoreFaces();
    FaceRecord r;
    r.firstCorner = static_cast<std::uint32_t>(corners_.size());
    r.cornerCount = 3;
    r.textureSlot = textureSlotOf(texture);
    r.materialSlot = materialSlotOf(material);
    r.colour = colour;
    corners_.push_back(a);
    corners_.push_back(b);
    corners_.push_back(c);
    faces_.push_back(r);
    geometryChanged();
}

bool Mesh::addFaces(const std::vector<Vector3>& vertices, const std::vector<std::int32_t>& faceData)
{
    // Check the whole list before adding anything.
    std::size_t pos = 0;
    bool ended = false;
    while (pos < faceData.size()) {
        const std::int32_t count = faceData[pos++];
        if (count == 0) {
            ended = true;
            break;
        }
        if (count < 0 || static_cast<std::size_t>(count) > faceData.size() - pos)
            return false;
        for (std::int32_t k = 0; k < count; ++k) {
            const std::int32_t index = faceData[pos++];
            if (index < 0 || static_cast<std::size_t>(index) >= vertices.size())
                return false;
        }
    }
    if (!ended)
        return false;
    pos = 0;
    while (true) {
        const std::int32_t count = faceData[pos++];
        if (count == 0)
            break;
        Face f;
        for (std::int32_t k = 0; k < count; ++k) {
            const Vector3& v = vertices[static_cast<std::size_t>(faceData[pos++])];
            f.addCorner(v.x, v.y, v.z);
        }
        addFace(f);
    }
    return true;
}

void Mesh::setRenderMode(int mode) { renderMode_ = mode; }

void Mesh::setColour(PackedColour colour)
{
    // Released faces take the colour when they are built again.
    for (auto& f : faces_)
        f.colour = colour;
    uniform_ = colour;
    ++colourRevision_;
}

TextureHandle Mesh::faceTexture(std::size_t face) const
{
    const auto slot = faces().at(face).textureSlot;
    return slot == 0 ? TextureHandle() : textures_[slot - 1];
}

MaterialHandle Mesh::faceMaterial(std::size_t face) const
{
    const auto slot = faces().at(face).materialSlot;
    return slot == 0 ? MaterialHandle() : materials_[slot - 1];
}

std::vector<Vector3> Mesh::facePositions(std::size_t face) const
{
    const FaceRecord& r = faces().at(face);
    std::vector<Vector3> out;
    out.reserve(r.cornerCount);
    for (std::uint32_t k = 0; k < r.cornerCount; ++k) {
        const FaceCorner& c = corners_[r.firstCorner + k];
        out.push_back({c.x, c.y, c.z});
    }
    return out;
}

void Mesh::finishAppending()
{
    restoreFaces();
    const bool folded = foldedFaces_ == faces_.size();
    if (folded && foldedFaces_ % kBlockFaces != 0)
        foldedBlocks_.push_back(foldingBlock_.widened());
    geometryChanged();
    // A click right after a load should not pay for the bounds: they were
    // gathered with the corners, or are built now.
    if (folded) {
        blocks_ = std::move(foldedBlocks_);
        bounds_ = Bounds();
        for (const auto& b : blocks_)
            bounds_.add(b);
        blocksValid_ = true;
    } else {
        updateBlocks();
    }
    foldedBlocks_ = {};
    foldingBlock_ = FloatBounds();
}

void Mesh::finishAppending(PackedColour colour)
{
    finishAppending();
    uniform_ = colour;
    ++colourRevision_;
}

namespace {

// A triangle's three corners as the appending holds them: where the
// processor has the vector unit, the first 16 of a corner's 20 bytes (x, y,
// z, u) in one register and v on its own, read straight from the vertex and
// the polygon; else the corners themselves.
#if defined(__SSE2__)
struct TriangleCorners {
    __m128 xyzu[3];
    float v[3];
};

// x, y, z of the vertex and the corner's u (lane Lane of uvs) in the fourth lane.
template <int Lane>
__m128 cornerLanes(const Vertex& vertex, __m128 uvs)
{
    static_assert(sizeof(Vertex) == 16 && offsetof(Vertex, x) == 0 && offsetof(Vertex, z) == 8);
    const __m128 position = _mm_loadu_ps(&vertex.x);                                    // x y z (index)
    const __m128 zu = _mm_shuffle_ps(position, uvs, _MM_SHUFFLE(Lane, Lane, 2, 2)); // z z u u
    return _mm_shuffle_ps(position, zu, _MM_SHUFFLE(2, 0, 1, 0));                  // x y z u
}

TriangleCorners cornersOf(const Vertex* vertices, const Polygon& p)
{
    static_assert(offsetof(Polygon, t1) == offsetof(Polygon, s0) + 12 &&
                  offsetof(Polygon, t2) == offsetof(Polygon, s0) + 20);
    const auto* uv = reinterpret_cast<const float*>(reinterpret_cast<const char*>(&p) + offsetof(Polygon, s0));
    const __m128 uv01 = _mm_loadu_ps(uv);                                                   // s0 t0 s1 t1
    const __m128 uv2 = _mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(uv + 4))); // s2 t2
    return {{cornerLanes<0>(vertices[p.vertex0], uv01), cornerLanes<2>(vertices[p.vertex1], uv01),
             cornerLanes<0>(vertices[p.vertex2], uv2)},
            {p.t0, p.t1, p.t2}};
}

void putCorner(unsigned char* out, const TriangleCorners& c, int k)
{
    static_assert(sizeof(FaceCorner) == 20 && offsetof(FaceCorner, u) == 12 && offsetof(FaceCorner, v) == 16);
    _mm_storeu_ps(reinterpret_cast<float*>(out), c.xyzu[k]);
    std::memcpy(out + 16, &c.v[k], 4);
}

// The bounds of a block of faces, as FloatBounds keeps them, with x, y and z
// in three lanes of one register each for the least and the greatest: a
// corner takes two instructions instead of six, and the comparisons are the
// same lane by lane (a corner replaces a bound only when it lies strictly
// beyond it, so the first of equal values stays and NaN never enters).
struct BlockBounds {
    __m128 least, greatest;

    explicit BlockBounds(const Mesh::FloatBounds& b)
        : least(_mm_setr_ps(b.min[0], b.min[1], b.min[2], 0.0f)),
          greatest(_mm_setr_ps(b.max[0], b.max[1], b.max[2], 0.0f))
    {
    }
    // The fourth lane (the corner's u) is never read.
    void add(const TriangleCorners& c)
    {
        for (int k = 0; k < 3; ++k) {
            least = _mm_min_ps(c.xyzu[k], least);       // corner < least ? corner : least
            greatest = _mm_max_ps(c.xyzu[k], greatest); // corner > greatest ? corner : greatest
        }
    }
    Mesh::FloatBounds bounds() const
    {
        alignas(16) float lo[4], hi[4];
        _mm_store_ps(lo, least);
        _mm_store_ps(hi, greatest);
        Mesh::FloatBounds b;
        for (int i = 0; i < 3; ++i) {
            b.min[i] = lo[i];
            b.max[i] = hi[i];
        }
        return b;
    }
};
#else
struct TriangleCorners {
    FaceCorner corner[3];
};

TriangleCorners cornersOf(const Vertex* vertices, const Polygon& p)
{
    const auto at = [&](std::int32_t v, float s, float t) {
        const Vertex& x = vertices[v];
        return FaceCorner{x.x, x.y, x.z, s, t};
    };
    return {{at(p.vertex0, p.s0, p.t0), at(p.vertex1, p.s1, p.t1), at(p.vertex2, p.s2, p.t2)}};
}

void putCorner(unsigned char* out, const TriangleCorners& c, int k) { std::memcpy(out, &c.corner[k], sizeof(FaceCorner)); }

struct BlockBounds {
    Mesh::FloatBounds b;
    explicit BlockBounds(const Mesh::FloatBounds& f) : b(f) {}
    void add(const TriangleCorners& c)
    {
        for (const FaceCorner& k : c.corner)
            b.add(k);
    }
    Mesh::FloatBounds bounds() const { return b; }
};
#endif

} // namespace

const Polygon* Mesh::appendPolygons(const Vertex* vertices, std::size_t vertexCount, const Polygon* first,
                                    const Polygon* last, bool twoSided, std::uint32_t textureSlot,
                                    std::uint32_t materialSlot, PackedColour colour)
{
    // The arrays grow once for the whole run, unfilled, and the faces are
    // written in place through plain pointers; what the left-out polygons
    // did not use is dropped at the end. Counters and bounds are locals that
    // no store can reach, so they stay in registers: push_back per corner
    // kept the arrays' ends in memory and checked their room every time.
    const std::size_t firstFace = faces_.size(), firstCorner = corners_.size();
    const std::size_t most = static_cast<std::size_t>(last - first) * (twoSided ? 2 : 1);
    const bool folding = foldedFaces_ == firstFace;
    if (folding)
        foldedBlocks_.reserve(foldedBlocks_.size() + most / kBlockFaces + 1); // no push_back below can fail
    faces_.resize(firstFace + most);
    corners_.resize(firstCorner + 3 * most);
    FaceRecord* face = faces_.data() + firstFace;
    auto* corner = reinterpret_cast<unsigned char*>(corners_.data() + firstCorner);
    auto nextCorner = static_cast<std::uint32_t>(firstCorner);
    std::size_t folded = foldedFaces_;
    BlockBounds block(foldingBlock_);
    const auto addFace = [&](const TriangleCorners& corners, int a, int b, int c) {
        *face++ = FaceRecord{nextCorner, 3, textureSlot, materialSlot, colour};
        putCorner(corner, corners, a);
        putCorner(corner + sizeof(FaceCorner), corners, b);
        putCorner(corner + 2 * sizeof(FaceCorner), corners, c);
        corner += 3 * sizeof(FaceCorner);
        nextCorner += 3;
        if (folding) {
            block.add(corners);
            if (++folded % kBlockFaces == 0) {
                foldedBlocks_.push_back(block.bounds().widened());
                block = BlockBounds(FloatBounds());
            }
        }
    };
    const auto outside = [&](std::int32_t v) { return static_cast<std::uint64_t>(v) >= vertexCount; };
    const std::int32_t material = first != last ? first->material : 0;
    const Polygon* p = first;
    for (; p != last; ++p) {
        if (p->material != material)
            break;
        if (outside(p->vertex0) || outside(p->vertex1) || outside(p->vertex2))
            continue;
        const TriangleCorners corners = cornersOf(vertices, *p);
        addFace(corners, 0, 1, 2);
        if (twoSided)
            addFace(corners, 0, 2, 1);
    }
    faces_.resize(static_cast<std::size_t>(face - faces_.data())); // shrinking: allocates nothing
    corners_.resize(nextCorner);
    if (folding)
        foldedFaces_ = folded;
    foldingBlock_ = block.bounds();
    return p;
}

Bounds Mesh::FloatBounds::widened() const
{
    Bounds b;
    b.min = {std::min(b.min.x, double{min[0]}), std::min(b.min.y, double{min[1]}), std::min(b.min.z, double{min[2]})};
    b.max = {std::max(b.max.x, double{max[0]}), std::max(b.max.y, double{max[1]}), std::max(b.max.z, double{max[2]})};
    return b;
}

void Mesh::updateBlocks() const
{
    if (blocksValid_)
        return;
    restoreFaces();
    bounds_ = Bounds();
    blocks_.assign((faces_.size() + kBlockFaces - 1) / kBlockFaces, Bounds());
    for (std::size_t block = 0; block < blocks_.size(); ++block) {
        FloatBounds b;
        const std::size_t end = std::min(faces_.size(), (block + 1) * kBlockFaces);
        for (std::size_t i = block * kBlockFaces; i < end; ++i) {
            const FaceRecord& r = faces_[i];
            for (std::uint32_t k = 0; k < r.cornerCount; ++k)
                b.add(corners_[r.firstCorner + k]);
        }
        blocks_[block] = b.widened();
    }
    for (const auto& b : blocks_)
        bounds_.add(b);
    blocksValid_ = true;
}

const Bounds& Mesh::bounds() const
{
    updateBlocks();
    return bounds_;
}

void Mesh::releaseFaces()
{
    if (source_ && !released_)
        dropFaces();
}

void Mesh::dropFaces() const
{
    updateBlocks();
    releasedFaceCount_ = faces_.size();
    CornerArray().swap(corners_);
    FaceArray().swap(faces_);
    released_ = true;
}

void Mesh::rebuildFaces() const
{
    Mesh fresh;
    source_(fresh);
    corners_ = std::move(fresh.corners_);
    faces_ = std::move(fresh.faces_);
    released_ = false;
    if (uniform_)
        for (auto& f : faces_)
            f.colour = *uniform_;
    if (faces_.size() != releasedFaceCount_) {
        ++geometryRevision_;
        ++colourRevision_;
        blocksValid_ = false;
    }
}

std::optional<MeshRayHit> Mesh::intersectRay(const Vec3d& origin, const Vec3d& direction) const
{
    updateBlocks();
    std::optional<MeshRayHit> best;
    if (!bounds_.rayEntry(origin, direction))
        return best;
    // A pick needs released faces only for the moment: they go again after.
    const bool released = released_;
    restoreFaces();
    updateBlocks();
    struct ReleaseAgain {
        const Mesh& mesh;
        bool again;
        ~ReleaseAgain()
        {
            if (again && !mesh.released_)
                mesh.dropFaces();
        }
    } releaseAgain{*this, released};
    for (std::size_t block = 0; block < blocks_.size(); ++block) {
        const auto entry = blocks_[block].rayEntry(origin, direction);
        if (!entry || (best && *entry > best->distance))
            continue;
        const std::size_t end = std::min(faces_.size(), (block + 1) * kBlockFaces);
        for (std::size_t i = block * kBlockFaces; i < end; ++i) {
            const FaceRecord& r = faces_[i];
            const Vec3d a = cornerPoint(corners_[r.firstCorner]);
            for (std::uint32_t k = 1; k + 1 < r.cornerCount; ++k) {
                const auto t = rayTriangle(origin, direction, a, cornerPoint(corners_[r.firstCorner + k]),
                                           cornerPoint(corners_[r.firstCorner + k + 1]));
                if (t && (!best || *t < best->distance))
                    best = MeshRayHit{*t, i};
            }
        }
    }
    return best;
}

} // namespace skelvar
