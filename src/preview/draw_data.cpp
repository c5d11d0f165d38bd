#include "preview/draw_data.h"

#include <algorithm>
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

MeshDrawData buildMeshFillData(const Mesh& mesh)
{
    const auto& corners = mesh.corners();
    MeshDrawData data;
    data.vertices.resize(corners.size());
    for (std::size_t i = 0; i < corners.size(); ++i)
        data.vertices[i] = {corners[i].x, corners[i].y, corners[i].z, corners[i].u, corners[i].v, 0, 0, 0};

    // Faces by texture and material, so each pair is one draw; a face without
    // area draws nothing when filled and is left to the outline.
    std::map<std::uint64_t, std::vector<std::uint32_t>> groups;
    std::uint64_t lastKey = ~std::uint64_t{0};
    std::vector<std::uint32_t>* lastList = nullptr; // faces come in runs of one material
    for (const FaceRecord& f : mesh.faces()) {
        const Vec3d normal = faceNormal(corners, f);
        for (std::uint32_t k = 0; k < f.cornerCount; ++k) {
            DrawVertex& v = data.vertices[f.firstCorner + k];
            v.nx = static_cast<float>(normal.x);
            v.ny = static_cast<float>(normal.y);
            v.nz = static_cast<float>(normal.z);
        }
        if (length(normal) == 0)
            continue;
        const std::uint64_t key = (static_cast<std::uint64_t>(f.textureSlot) << 32) | f.materialSlot;
        if (key != lastKey) {
            lastKey = key;
            lastList = &groups[key];
        }
        for (std::uint32_t k = 1; k + 1 < f.cornerCount; ++k) {
            lastList->push_back(f.firstCorner);
            lastList->push_back(f.firstCorner + k);
            lastList->push_back(f.firstCorner + k + 1);
        }
    }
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
    for (const FaceRecord& f : mesh.faces())
        for (std::uint32_t k = 0; k < f.cornerCount; ++k) {
            edges.push_back(f.firstCorner + k);
            edges.push_back(f.firstCorner + (k + 1) % f.cornerCount);
        }
    return edges;
}

MeshDrawData buildMeshDrawData(const Mesh& mesh)
{
    MeshDrawData data = buildMeshFillData(mesh);
    data.edges = buildMeshEdges(mesh);
    return data;
}

PackedMeshBuffers packMeshBuffers(MeshDrawData data)
{
    PackedMeshBuffers b;
    b.groups = std::move(data.groups);
    b.textured = std::any_of(b.groups.begin(), b.groups.end(),
                             [](const DrawGroup& g) { return g.textureSlot != 0; });
    const std::size_t floats = b.textured ? 8 : 6;
    b.vertices.resize(data.vertices.size() * floats);
    float* out = b.vertices.data();
    for (const DrawVertex& v : data.vertices) {
        out[0] = v.x;
        out[1] = v.y;
        out[2] = v.z;
        float* normal = out + 3;
        if (b.textured) {
            out[3] = v.u;
            out[4] = v.v;
            normal = out + 5;
        }
        normal[0] = v.nx;
        normal[1] = v.ny;
        normal[2] = v.nz;
        out += floats;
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
    std::vector<std::uint8_t> colours(mesh.corners().size() * 4, 255);
    for (const FaceRecord& f : mesh.faces())
        for (std::uint32_t k = 0; k < f.cornerCount; ++k) {
            std::uint8_t* c = &colours[(f.firstCorner + k) * 4];
            c[0] = static_cast<std::uint8_t>(packedRed(f.colour));
            c[1] = static_cast<std::uint8_t>(packedGreen(f.colour));
            c[2] = static_cast<std::uint8_t>(packedBlue(f.colour));
        }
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
