#include "preview/draw_data.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <map>

namespace skelvar {

namespace {

Vec3d position(const FaceCorner& c) { return Vec3d(c.x, c.y, c.z); }

void collect(const FrameHandle& frame, const RigidTransform& parentWorld, DrawList& list)
{
    const RigidTransform world = parentWorld * frame->localTransform();
    for (const auto& mesh : frame->visuals())
        list.items.push_back({mesh, world});
    if (!list.hasLight && !frame->lights().empty()) {
        list.hasLight = true;
        list.lightPosition = world.translation;
        list.lightColour = frame->lights().front()->colour();
    }
    for (const auto& child : frame->children())
        collect(child, world, list);
}

} // namespace

Vec3d faceNormal(const CornerArray& corners, const FaceRecord& face)
{
    const Vec3d a = position(corners[face.firstCorner]);
    for (std::uint32_t k = 1; k + 1 < face.cornerCount; ++k) {
        const Vec3d ab = position(corners[face.firstCorner + k]) - a;
        const Vec3d ac = position(corners[face.firstCorner + k + 1]) - a;
        const Vec3d n = cross(ab, ac);
        if (length(n) > 1e-9 * length(ab) * length(ac))
            return normalised(n);
    }
    return Vec3d();
}

namespace {

bool sameVertex(const DrawVertex& a, const DrawVertex& b) { return std::memcmp(&a, &b, sizeof(DrawVertex)) == 0; }

// Walks the faces in order and gives each corner its vertex. A corner equal
// bit for bit (position, texture coordinates, face normal) to one of the
// face just before, when both faces have one colour, takes that face's
// vertex: the two triangles of a flat quad share four of their six corners.
// Only the face before is looked at, so the walk stays one pass and the
// result depends on nothing but the faces; the picture is the same, since a
// shared vertex carries exactly what each corner would. onFace(face,
// vertices of its corners, its normal) is called for each face.
template <class OnFace>
std::vector<DrawVertex> shareCorners(const Mesh& mesh, OnFace&& onFace)
{
    const auto& corners = mesh.corners();
    std::vector<DrawVertex> vertices;
    vertices.reserve(corners.size());
    std::vector<std::uint32_t> current, previous;
    PackedColour previousColour = 0;
    for (const FaceRecord& f : mesh.faces()) {
        const Vec3d normal = faceNormal(corners, f);
        const bool neighbour = !previous.empty() && previousColour == f.colour;
        current.clear();
        for (std::uint32_t k = 0; k < f.cornerCount; ++k) {
            const FaceCorner& c = corners[f.firstCorner + k];
            const DrawVertex v{c.x,
                               c.y,
                               c.z,
                               c.u,
                               c.v,
                               static_cast<float>(normal.x),
                               static_cast<float>(normal.y),
                               static_cast<float>(normal.z)};
            std::uint32_t index = static_cast<std::uint32_t>(vertices.size());
            if (neighbour)
                for (const std::uint32_t p : previous)
                    if (sameVertex(vertices[p], v)) {
                        index = p;
                        break;
                    }
            if (index == vertices.size())
                vertices.push_back(v);
            current.push_back(index);
        }
        onFace(f, current.data(), normal);
        std::swap(current, previous);
        previousColour = f.colour;
    }
    return vertices;
}

} // namespace

MeshDrawData buildMeshFillData(const Mesh& mesh)
{
    MeshDrawData data;
    // Faces by texture and material, so each pair is one draw; a face without
    // area draws nothing when filled and is left to the outline.
    std::map<std::uint64_t, std::vector<std::uint32_t>> groups;
    std::uint64_t lastKey = ~std::uint64_t{0};
    std::vector<std::uint32_t>* lastList = nullptr; // faces come in runs of one material
    data.vertices = shareCorners(mesh, [&](const FaceRecord& f, const std::uint32_t* vertex, const Vec3d& normal) {
        if (length(normal) == 0)
            return;
        const std::uint64_t key = (static_cast<std::uint64_t>(f.textureSlot) << 32) | f.materialSlot;
        if (key != lastKey) {
            lastKey = key;
            lastList = &groups[key];
        }
        for (std::uint32_t k = 1; k + 1 < f.cornerCount; ++k) {
            lastList->push_back(vertex[0]);
            lastList->push_back(vertex[k]);
            lastList->push_back(vertex[k + 1]);
        }
    });
    std::size_t indexCount = 0;
    for (const auto& entry : groups)
        indexCount += entry.second.size();
    data.triangles.reserve(indexCount);
    for (auto& [key, list] : groups) {
        DrawGroup d;
        d.textureSlot = static_cast<std::uint32_t>(key >> 32);
        d.materialSlot = static_cast<std::uint32_t>(key & 0xFFFFFFFFu);
        d.firstIndex = static_cast<std::uint32_t>(data.triangles.size());
        d.indexCount = static_cast<std::uint32_t>(list.size());
        data.triangles.insert(data.triangles.end(), list.begin(), list.end());
        std::vector<std::uint32_t>().swap(list); // the copy is made; no need to hold both
        data.groups.push_back(d);
    }
    return data;
}

std::vector<std::uint32_t> buildMeshEdges(const Mesh& mesh)
{
    std::vector<std::uint32_t> edges;
    edges.reserve(mesh.corners().size() * 2);
    shareCorners(mesh, [&](const FaceRecord& f, const std::uint32_t* vertex, const Vec3d&) {
        for (std::uint32_t k = 0; k < f.cornerCount; ++k) {
            edges.push_back(vertex[k]);
            edges.push_back(vertex[(k + 1) % f.cornerCount]);
        }
    });
    return edges;
}

MeshDrawData buildMeshDrawData(const Mesh& mesh)
{
    MeshDrawData data = buildMeshFillData(mesh);
    data.edges = buildMeshEdges(mesh);
    return data;
}

std::uint32_t packNormal(float x, float y, float z)
{
    const auto field = [](float v) {
        const float c = std::clamp(v, -1.0f, 1.0f) * 511.0f;
        const auto n = static_cast<std::int32_t>(std::lround(c));
        return static_cast<std::uint32_t>(n) & 0x3FFu;
    };
    return field(x) | (field(y) << 10) | (field(z) << 20);
}

PackedMeshBuffers packMeshBuffers(MeshDrawData data)
{
    PackedMeshBuffers b;
    b.groups = std::move(data.groups);
    b.textured = std::any_of(b.groups.begin(), b.groups.end(),
                             [](const DrawGroup& g) { return g.textureSlot != 0; });
    const std::size_t words = b.vertexStride() / sizeof(std::uint32_t);
    const std::size_t normalWord = b.normalOffset() / sizeof(std::uint32_t);
    b.vertices.resize(data.vertices.size() * words);
    std::uint32_t* out = b.vertices.data();
    for (const DrawVertex& v : data.vertices) {
        out[0] = std::bit_cast<std::uint32_t>(v.x);
        out[1] = std::bit_cast<std::uint32_t>(v.y);
        out[2] = std::bit_cast<std::uint32_t>(v.z);
        if (b.textured) {
            out[3] = std::bit_cast<std::uint32_t>(v.u);
            out[4] = std::bit_cast<std::uint32_t>(v.v);
        }
        out[normalWord] = packNormal(v.nx, v.ny, v.nz);
        out += words;
    }
    b.shortIndices = data.vertices.size() <= std::size_t{1} << 16;
    if (b.shortIndices)
        b.shortTriangles.assign(data.triangles.begin(), data.triangles.end());
    else
        b.triangles = std::move(data.triangles);
    return b;
}

std::vector<std::uint8_t> cornerColours(const Mesh& mesh)
{
    // Only faces of one colour share a vertex, so each vertex has one.
    std::vector<std::uint8_t> colours;
    colours.reserve(mesh.corners().size() * 4);
    shareCorners(mesh, [&](const FaceRecord& f, const std::uint32_t* vertex, const Vec3d&) {
        for (std::uint32_t k = 0; k < f.cornerCount; ++k) {
            if (vertex[k] * std::size_t{4} < colours.size())
                continue; // shared: its colour is written
            colours.push_back(static_cast<std::uint8_t>(packedRed(f.colour)));
            colours.push_back(static_cast<std::uint8_t>(packedGreen(f.colour)));
            colours.push_back(static_cast<std::uint8_t>(packedBlue(f.colour)));
            colours.push_back(255);
        }
    });
    return colours;
}

DrawList collectDrawList(const Scene& scene)
{
    DrawList list;
    collect(scene.root(), RigidTransform(), list);
    return list;
}

std::array<float, 16> columnMajorMatrix(const RigidTransform& t)
{
    std::array<float, 16> m{};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            m[static_cast<std::size_t>(c * 4 + r)] = static_cast<float>(t.rotation.m[r][c]);
    m[12] = static_cast<float>(t.translation.x);
    m[13] = static_cast<float>(t.translation.y);
    m[14] = static_cast<float>(t.translation.z);
    m[15] = 1;
    return m;
}

} // namespace skelvar
