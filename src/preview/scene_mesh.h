#pragma once
#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "geometry/math_types.h"
#include "preview/scene_math.h"
#include "preview/scene_resources.h"

namespace skelvar {

struct Polygon;
struct Vertex;

// Render modes: fill (64 wireframe, 128 solid) plus 8 for lit.
inline constexpr int kRenderWireframeUnlit = 64;
inline constexpr int kRenderWireframeLit = 72;
inline constexpr int kRenderSolidUnlit = 128;
inline constexpr int kRenderSolidFlatLit = 136;
inline bool isWireframeMode(int mode) { return (mode & 0xC0) == 64; }
inline bool isLitMode(int mode) { return (mode & 8) != 0; }

struct FaceCorner {
    float x = 0, y = 0, z = 0;
    float u = 0, v = 0;
};

// One face while it is put together; adding it to a mesh copies it.
// Corners are in drawing order; the front side is the one from which they run
// clockwise.
class Face {
public:
    void addCorner(float x, float y, float z) { corners_.push_back({x, y, z, 0, 0}); }
    // Ignored for a corner that does not exist.
    void setTextureCoordinates(int corner, float u, float v);
    void setTexture(TextureHandle t) { texture_ = std::move(t); }
    void setMaterial(MaterialHandle m) { material_ = std::move(m); }
    void setColour(PackedColour c) { colour_ = c; }
    void setColourRgb(float r, float g, float b) { colour_ = packColour(r, g, b); }

    const std::vector<FaceCorner>& corners() const { return corners_; }
    const TextureHandle& texture() const { return texture_; }
    const MaterialHandle& material() const { return material_; }
    PackedColour colour() const { return colour_; }

private:
    std::vector<FaceCorner> corners_;
    TextureHandle texture_;
    MaterialHandle material_;
    PackedColour colour_ = 0xFFFFFF;
};

// The allocator of a mesh's corner and face arrays: as std::allocator, except
// that growing an array (resize) leaves the new elements unwritten, for the
// bulk appending that writes every one of them next. Filling them with their
// defaults first cost as much as the appending itself on a large ship. Only
// for plain values, which any bytes make.
template <typename T>
struct UnfilledOnGrowth : std::allocator<T> {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);
    template <typename U>
    struct rebind {
        using other = UnfilledOnGrowth<U>;
    };
    UnfilledOnGrowth() = default;
    template <typename U>
    UnfilledOnGrowth(const UnfilledOnGrowth<U>&) noexcept
    {
    }
    template <typename U>
    void construct(U*) noexcept
    {
    }
    template <typename U, typename... Args>
    void construct(U* p, Args&&... args)
    {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

// A face as the mesh stores it. Texture and material are slots into the
// mesh's tables (0 = none, k = entry k - 1), so a million faces do not hold a
// million shared references.
struct FaceRecord {
    std::uint32_t firstCorner = 0;
    std::uint32_t cornerCount = 0;
    std::uint32_t textureSlot = 0;
    std::uint32_t materialSlot = 0;
    PackedColour colour = 0xFFFFFF;
};

using CornerArray = std::vector<FaceCorner, UnfilledOnGrowth<FaceCorner>>;
using FaceArray = std::vector<FaceRecord, UnfilledOnGrowth<FaceRecord>>;

struct Bounds {
    Vec3d min{1e300, 1e300, 1e300};
    Vec3d max{-1e300, -1e300, -1e300};
    bool empty() const { return min.x > max.x; }
    void add(const Vec3d& p);
    void add(const Bounds& b);
    // Entry distance of the ray into the box, if it meets it at t >= 0.
    std::optional<double> rayEntry(const Vec3d& origin, const Vec3d& direction) const;
};

class Mesh;
using MeshHandle = std::shared_ptr<Mesh>;

struct MeshRayHit {
    double distance = 0;     // along the ray direction, in its units
    std::size_t faceIndex = 0;
};

// A visual: faces in bulk (one corner array and one face array per mesh).
class Mesh {
public:
    static MeshHandle create();

    void reserve(std::size_t faces, std::size_t corners);
    // A face with fewer than three corners is not added.
    void addFace(const Face& face);
    void addTriangle(const FaceCorner& a, const FaceCorner& b, const FaceCorner& c, const TextureHandle& texture,
                     const MaterialHandle& material, PackedColour colour);
    // Building in bulk: the slots of a texture and a material looked up once
    // for all the faces that use them, triangles appended one call each, and
    // the change marked once, with the pick bounds, by finishAppending. Until
    // then the mesh is not to be read.
    std::uint32_t textureSlot(const TextureHandle& t) { return textureSlotOf(t); }
    std::uint32_t materialSlot(const MaterialHandle& m) { return materialSlotOf(m); }
    // When every face of the mesh came this way, the bounds of its 64-face
    // blocks are gathered as the corners are appended.
    void appendTriangle(const FaceCorner& a, const FaceCorner& b, const FaceCorner& c, std::uint32_t textureSlot,
                        std::uint32_t materialSlot, PackedColour colour);
    class TriangleAppender;
    // The same for many triangles: fill(add) calls add(a, b, c, textureSlot,
    // materialSlot, colour) once for each. Meanwhile the counters and the
    // bounds of the block being gathered live in the appender (in registers
    // as the loop runs), so a million triangles cost no call each.
    template <typename Fill>
    void appendTriangles(Fill&& fill);
    // Appends a face for each polygon from first (and a second, reversed one
    // when twoSided) with the corners' positions from vertices and their
    // texture coordinates from the polygon, as appendTriangle would; a
    // polygon naming a vertex outside the vertexCount vertices (a negative
    // one too) is left out. For a model's run of polygons of one material:
    // it stops at last or at the first polygon of another material than
    // first's, and returns where it stopped. Room is made for a face (two
    // when twoSided) for every polygon up to last, and what the run did not
    // use is given back.
    const Polygon* appendPolygons(const Vertex* vertices, std::size_t vertexCount, const Polygon* first,
                                  const Polygon* last, bool twoSided, std::uint32_t textureSlot,
                                  std::uint32_t materialSlot, PackedColour colour);
    void finishAppending();
    // The same as finishAppending followed by setColour(colour), for a mesh
    // whose faces were all appended in that colour: no pass over the faces.
    void finishAppending(PackedColour colour);
    // Faces from a vertex array and a face list: for each face its corner
    // count, then that many vertex indices; a count of 0 ends the list. The
    // faces are white, untextured. A list that names a vertex outside the
    // array or ends early adds nothing and returns false.
    bool addFaces(const std::vector<Vector3>& vertices, const std::vector<std::int32_t>& faceData);

    int renderMode() const { return renderMode_; }
    void setRenderMode(int mode);
    // Replaces the colour of every face.
    void setColour(PackedColour colour);
    void setColourRgb(float r, float g, float b) { setColour(packColour(r, g, b)); }
    // Set when the last colour change was setColour and no face has been added
    // since: every face then has this colour.
    std::optional<PackedColour> uniformColour() const { return uniform_; }
    void setPerspectiveCorrect(bool on) { perspective_ = on; }
    bool perspectiveCorrect() const { return perspective_; }

    // Building the faces again: whoever built the mesh from documents that
    // outlive it can give it a source that appends the same triangles, in
    // the same order and slots, to an empty mesh. Then the corners and face
    // records need not stay in memory once a renderer holds its own copy:
    // releaseFaces() frees them, and any read of the faces (a pick, a
    // wireframe's outline, a change of the faces) builds them again from the
    // source first. The bounds stay. Should the source no longer give as
    // many faces (the documents changed under the mesh), the mesh takes what
    // it gives as a change of geometry, so copies are sent again.
    using FaceSource = std::function<void(Mesh&)>;
    void setFaceSource(FaceSource source) { source_ = std::move(source); }
    bool hasFaceSource() const { return static_cast<bool>(source_); }
    // Does nothing without a source.
    void releaseFaces();
    bool facesReleased() const { return released_; }

    std::size_t faceCount() const { return released_ ? releasedFaceCount_ : faces_.size(); }
    const CornerArray& corners() const
    {
        restoreFaces();
        return corners_;
    }
    const FaceArray& faces() const
    {
        restoreFaces();
        return faces_;
    }
    const std::vector<TextureHandle>& textureSlots() const { return textures_; }
    const std::vector<MaterialHandle>& materialSlots() const { return materials_; }
    TextureHandle faceTexture(std::size_t face) const;
    MaterialHandle faceMaterial(std::size_t face) const;
    PackedColour faceColour(std::size_t face) const { return faces().at(face).colour; }
    // The corner positions of one face.
    std::vector<Vector3> facePositions(std::size_t face) const;

    // Identity and change counters, for whoever keeps copies of the data
    // (the GPU buffers): the id is unique for the run.
    std::uint64_t id() const { return id_; }
    std::uint64_t geometryRevision() const { return geometryRevision_; }
    std::uint64_t colourRevision() const { return colourRevision_; }

    // Local bounds of all corners.
    const Bounds& bounds() const;
    // Nearest face that the ray (local coordinates) meets in front of its
    // origin, from either side. Blocks of faces are tested by their bounds
    // first, so only the faces near the ray are tested one by one.
    std::optional<MeshRayHit> intersectRay(const Vec3d& origin, const Vec3d& direction) const;

    static constexpr std::size_t kBlockFaces = 64;

    // Bounds of corners in the corners' own precision. Widened at the end,
    // they hold the same values as a Bounds grown corner by corner: the first
    // of the least (greatest) values, none past the empty box's limits, NaN
    // never.
    struct FloatBounds {
        float min[3] = {std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(),
                        std::numeric_limits<float>::infinity()};
        float max[3] = {-std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                        -std::numeric_limits<float>::infinity()};

        void add(const FaceCorner& c)
        {
            min[0] = std::min(min[0], c.x);
            min[1] = std::min(min[1], c.y);
            min[2] = std::min(min[2], c.z);
            max[0] = std::max(max[0], c.x);
            max[1] = std::max(max[1], c.y);
            max[2] = std::max(max[2], c.z);
        }
        Bounds widened() const;
    };

private:
    friend class TriangleAppender;
    Mesh();
    std::uint32_t textureSlotOf(const TextureHandle& t);
    std::uint32_t materialSlotOf(const MaterialHandle& m);
    void geometryChanged();
    void updateBlocks() const;
    void restoreFaces() const
    {
        if (released_)
            rebuildFaces();
    }
    void rebuildFaces() const;
    void dropFaces() const;

    mutable CornerArray corners_;
    mutable FaceArray faces_;
    std::vector<TextureHandle> textures_;
    std::vector<MaterialHandle> materials_;
    int renderMode_ = kRenderSolidFlatLit;
    bool perspective_ = false;
    std::optional<PackedColour> uniform_;
    std::uint64_t id_ = 0;
    // Mutable: faces built again that differ from those released are a change.
    mutable std::uint64_t geometryRevision_ = 1;
    mutable std::uint64_t colourRevision_ = 1;

    // Faces appended from the first one on whose block bounds were gathered
    // as they came (kNotFolding once anything else changed the faces), the
    // finished blocks and the one being filled.
    static constexpr std::size_t kNotFolding = std::numeric_limits<std::size_t>::max() - 1;
    std::size_t foldedFaces_ = 0;
    std::vector<Bounds> foldedBlocks_;
    FloatBounds foldingBlock_;

    FaceSource source_;
    mutable bool released_ = false;
    mutable std::size_t releasedFaceCount_ = 0;

    mutable bool blocksValid_ = false;
    mutable Bounds bounds_;
    mutable std::vector<Bounds> blocks_;
};

class Mesh::TriangleAppender {
public:
    explicit TriangleAppender(Mesh& mesh)
        : mesh_((mesh.restoreFaces(), mesh)), folding_(mesh.foldedFaces_ == mesh.faces_.size()), folded_(mesh.foldedFaces_),
          block_(mesh.foldingBlock_), nextCorner_(static_cast<std::uint32_t>(mesh.corners_.size()))
    {
    }
    ~TriangleAppender()
    {
        if (folding_)
            mesh_.foldedFaces_ = folded_;
        mesh_.foldingBlock_ = block_;
    }
    TriangleAppender(const TriangleAppender&) = delete;
    TriangleAppender& operator=(const TriangleAppender&) = delete;

    // Inline by force: the compiler otherwise calls it once per triangle,
    // which costs more than the appending.
#if defined(__GNUC__)
    [[gnu::always_inline]]
#endif
    void operator()(const FaceCorner& a, const FaceCorner& b, const FaceCorner& c, std::uint32_t textureSlot,
                    std::uint32_t materialSlot, PackedColour colour)
    {
        // Values first: a corner handed in may lie in the mesh's own array.
        const FaceCorner ca = a, cb = b, cc = c;
        mesh_.faces_.push_back(FaceRecord{nextCorner_, 3, textureSlot, materialSlot, colour});
        nextCorner_ += 3;
        mesh_.corners_.push_back(ca);
        mesh_.corners_.push_back(cb);
        mesh_.corners_.push_back(cc);
        if (folding_) {
            block_.add(ca);
            block_.add(cb);
            block_.add(cc);
            if (++folded_ % kBlockFaces == 0) {
                mesh_.foldedBlocks_.push_back(block_.widened());
                block_ = FloatBounds();
            }
        }
    }

private:
    Mesh& mesh_;
    const bool folding_;
    std::size_t folded_;
    FloatBounds block_;
    std::uint32_t nextCorner_;
};

template <typename Fill>
void Mesh::appendTriangles(Fill&& fill)
{
    TriangleAppender add(*this);
    fill(add);
}

inline void Mesh::appendTriangle(const FaceCorner& a, const FaceCorner& b, const FaceCorner& c,
                                 std::uint32_t textureSlot, std::uint32_t materialSlot, PackedColour colour)
{
    TriangleAppender add(*this);
    add(a, b, c, textureSlot, materialSlot, colour);
}

} // namespace skelvar
