#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "preview/scene.h"

namespace skelvar {

// What a renderer needs from a scene, worked out on the CPU: the vertex and
// index lists of each mesh and the list of meshes to draw with their world
// placement and the light. Plain data, so it is tested without a GPU; the
// renderer (src/render) only uploads and draws it.

// One vertex as the vertex buffer holds it: position, texture coordinates and
// the normal of its face (all corners of a face share it: flat shading).
struct DrawVertex {
    float x = 0, y = 0, z = 0;
    float u = 0, v = 0;
    float nx = 0, ny = 0, nz = 0;
};
static_assert(sizeof(DrawVertex) == 8 * sizeof(float), "the vertex buffer's layout");

// A run of triangle indices that share one texture and one material slot
// (0 = none, k = entry k - 1 of the mesh's tables): one draw call.
struct DrawGroup {
    std::uint32_t textureSlot = 0;
    std::uint32_t materialSlot = 0;
    std::uint32_t firstIndex = 0;
    std::uint32_t indexCount = 0;
};

struct MeshDrawData {
    // The corners in face order, a corner equal to one of the face before
    // (same position, texture coordinates and normal, faces of one colour)
    // sharing its vertex; triangles, edges and cornerColours index them.
    std::vector<DrawVertex> vertices;
    // Fans of the faces with area, grouped by (texture, material) in slot
    // order; each group a contiguous run.
    std::vector<std::uint32_t> triangles;
    std::vector<DrawGroup> groups;
    // Pairs of vertex indices: the outline of every face, faces without area
    // included (a gizmo line is such a face and shows only as an outline).
    std::vector<std::uint32_t> edges;
};

// The normal of a face: the unit normal of its first fan triangle that has
// area (a triangle whose cross product is tiny next to its sides' lengths has
// none); zero for a face without area.
Vec3d faceNormal(const CornerArray& corners, const FaceRecord& face);

MeshDrawData buildMeshDrawData(const Mesh& mesh);
// Its two halves: everything but the edges (left empty), which a mesh drawn
// filled needs alone, and the edges, for when it is drawn as wireframe.
MeshDrawData buildMeshFillData(const Mesh& mesh);
std::vector<std::uint32_t> buildMeshEdges(const Mesh& mesh);

// A mesh's fill buffers as the driver gets them, packed from its draw data.
// The normal goes as three signed 10-bit fields of one word (the shaders
// only light with it, and a step of 1/511 is below a colour's last bit); a
// mesh none of whose groups is textured leaves the texture coordinates out
// of its vertices, since its shaders never read them (16 bytes a corner
// instead of 24), and a mesh of at most 65 536 vertices has 16-bit triangle
// indices: for a large ship, a good part less that the driver keeps.
struct PackedMeshBuffers {
    // Per vertex, in 32-bit words: x y z, then u v when textured (floats),
    // then the normal (packNormal).
    std::vector<std::uint32_t> vertices;
    bool textured = false;
    // One of the two holds the triangles, as MeshDrawData::triangles.
    std::vector<std::uint16_t> shortTriangles;
    std::vector<std::uint32_t> triangles;
    bool shortIndices = false;
    std::vector<DrawGroup> groups;

    std::size_t vertexStride() const { return (textured ? 6 : 4) * sizeof(std::uint32_t); }
    std::size_t uvOffset() const { return 3 * sizeof(std::uint32_t); }
    std::size_t normalOffset() const { return (textured ? 5 : 3) * sizeof(std::uint32_t); }
    std::size_t indexSize() const { return shortIndices ? 2 : 4; }
    std::size_t indexCount() const { return shortIndices ? shortTriangles.size() : triangles.size(); }
    const void* indexData() const
    {
        return shortIndices ? static_cast<const void*>(shortTriangles.data()) : triangles.data();
    }
};

// A normal as OpenGL's signed normalised 2-10-10-10 word (x in the low bits,
// the two top bits zero): each component clamped to [-1, 1] and rounded to
// the nearest of 1/511 steps.
std::uint32_t packNormal(float x, float y, float z);

PackedMeshBuffers packMeshBuffers(MeshDrawData data);

// The face colours per vertex of the draw data as red, green, blue, alpha
// bytes (alpha 255).
std::vector<std::uint8_t> cornerColours(const Mesh& mesh);

// A mesh to draw and where its frame puts it in the world.
struct DrawItem {
    MeshHandle mesh;
    RigidTransform world;
};

struct DrawList {
    // Every visual of every frame, frames depth first from the root, a
    // frame's visuals before its children's.
    std::vector<DrawItem> items;
    // The first light met in that order: its frame's world position and colour.
    bool hasLight = false;
    Vec3d lightPosition;
    PackedColour lightColour = 0;
};

DrawList collectDrawList(const Scene& scene);

// A rigid transform as a 4 x 4 matrix, 16 floats in column order as OpenGL
// takes them.
std::array<float, 16> columnMajorMatrix(const RigidTransform& t);

} // namespace skelvar
