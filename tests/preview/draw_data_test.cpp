#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>

#include "preview/draw_data.h"

namespace skelvar {
namespace {

Face faceOf(std::vector<Vector3> corners, TextureHandle texture = nullptr, MaterialHandle material = nullptr,
            PackedColour colour = 0xFFFFFF)
{
    Face f;
    for (const Vector3& c : corners)
        f.addCorner(c.x, c.y, c.z);
    f.setTexture(std::move(texture));
    f.setMaterial(std::move(material));
    f.setColour(colour);
    return f;
}

TextureHandle onePixelTexture() { return Texture::fromRgba(1, 1, {1, 2, 3, 255}); }

void expectNear(const Vec3d& a, const Vec3d& b)
{
    EXPECT_NEAR(a.x, b.x, 1e-6);
    EXPECT_NEAR(a.y, b.y, 1e-6);
    EXPECT_NEAR(a.z, b.z, 1e-6);
}

void expectNormal(const DrawVertex& v, const Vec3d& n) { expectNear(Vec3d(v.nx, v.ny, v.nz), n); }

TEST(MeshDrawData, FacesGroupByTextureAndMaterialInSlotOrder)
{
    auto mesh = Mesh::create();
    const TextureHandle texture = onePixelTexture();
    const MaterialHandle material = Material::create(0);
    const std::vector<Vector3> quad{{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}};
    mesh->addFace(faceOf(quad, texture, material));   // texture slot 1, material slot 1: corners 0-3
    mesh->addFace(faceOf({{0, 0, 1}, {0, 1, 1}, {1, 1, 1}}));    // untextured, no material: 4-6
    mesh->addFace(faceOf({{0, 0, 2}, {0, 1, 2}, {1, 1, 2}}, texture, material)); // back to (1, 1): 7-9
    mesh->addFace(faceOf({{0, 0, 3}, {0, 1, 3}, {1, 1, 3}}, texture));           // (1, 0): 10-12

    const MeshDrawData data = buildMeshDrawData(*mesh);
    ASSERT_EQ(data.groups.size(), 3u);
    struct Expected {
        std::uint32_t texture, material, first, count;
    };
    const Expected expected[] = {{0, 0, 0, 3}, {1, 0, 3, 3}, {1, 1, 6, 9}};
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(data.groups[i].textureSlot, expected[i].texture);
        EXPECT_EQ(data.groups[i].materialSlot, expected[i].material);
        EXPECT_EQ(data.groups[i].firstIndex, expected[i].first);
        EXPECT_EQ(data.groups[i].indexCount, expected[i].count);
    }
    // Each group is the fans of its faces in the order they were added: the
    // quad as two triangles, then the third face.
    EXPECT_EQ(data.triangles, (std::vector<std::uint32_t>{4, 5, 6, 10, 11, 12, 0, 1, 2, 0, 2, 3, 7, 8, 9}));
    ASSERT_EQ(data.vertices.size(), 13u);
    EXPECT_EQ(data.vertices[5].y, 1.0f);
    EXPECT_EQ(data.vertices[5].z, 1.0f);
}

TEST(MeshDrawData, EveryCornerCarriesItsFaceNormalAndTextureCoordinates)
{
    auto mesh = Mesh::create();
    // Clockwise seen from -Z: the cross product of the first fan triangle
    // points to -Z.
    Face f = faceOf({{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}});
    f.setTextureCoordinates(2, 0.25f, 0.75f);
    mesh->addFace(f);
    // A face turned to +X, scaled up: the normal is still of unit length.
    mesh->addFace(faceOf({{5, 0, 0}, {5, 10, 0}, {5, 0, 10}}));

    const MeshDrawData data = buildMeshDrawData(*mesh);
    for (int k = 0; k < 4; ++k)
        expectNormal(data.vertices[k], {0, 0, -1});
    for (int k = 4; k < 7; ++k)
        expectNormal(data.vertices[k], {1, 0, 0});
    EXPECT_EQ(data.vertices[2].u, 0.25f);
    EXPECT_EQ(data.vertices[2].v, 0.75f);
    EXPECT_EQ(data.vertices[6].x, 5.0f);
}

TEST(MeshDrawData, FacesWithoutAreaAreOnlyOutlined)
{
    auto mesh = Mesh::create();
    // A gizmo line: three corners on one line.
    mesh->addFace(faceOf({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}));
    // A quad whose first fan triangle has no area: the normal comes from the
    // second, and both triangles are drawn.
    mesh->addFace(faceOf({{0, 0, 0}, {0, 0, 0}, {0, 1, 0}, {1, 1, 0}}));
    // A sliver far thinner than it is long counts as no area.
    mesh->addFace(faceOf({{0, 0, 0}, {1000, 0, 0}, {2000, 1e-9f, 0}}));

    expectNear(faceNormal(mesh->corners(), mesh->faces()[0]), {0, 0, 0});
    expectNear(faceNormal(mesh->corners(), mesh->faces()[1]), {0, 0, -1});
    expectNear(faceNormal(mesh->corners(), mesh->faces()[2]), {0, 0, 0});
    const MeshDrawData data = buildMeshDrawData(*mesh);
    for (int k = 0; k < 3; ++k)
        expectNormal(data.vertices[k], {0, 0, 0});
    for (int k = 3; k < 7; ++k)
        expectNormal(data.vertices[k], {0, 0, -1});
    ASSERT_EQ(data.groups.size(), 1u);
    EXPECT_EQ(data.triangles, (std::vector<std::uint32_t>{3, 4, 5, 3, 5, 6}));
    // Every face's outline, closed, degenerate faces included.
    EXPECT_EQ(data.edges, (std::vector<std::uint32_t>{0, 1, 1, 2, 2, 0,             //
                                                      3, 4, 4, 5, 5, 6, 6, 3,       //
                                                      7, 8, 8, 9, 9, 7}));
}

// A mesh drawn filled takes everything but the outline, which comes on its
// own when the mesh is drawn as wireframe: together they are the whole data.
TEST(MeshDrawData, FillAndOutlineTogetherAreTheWholeData)
{
    auto mesh = Mesh::create();
    mesh->addFace(faceOf({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {-1, 1, 0}}, onePixelTexture()));
    mesh->addFace(faceOf({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}})); // no area
    const MeshDrawData whole = buildMeshDrawData(*mesh);
    const MeshDrawData fill = buildMeshFillData(*mesh);
    EXPECT_TRUE(fill.edges.empty());
    EXPECT_EQ(fill.triangles, whole.triangles);
    ASSERT_EQ(fill.vertices.size(), whole.vertices.size());
    for (std::size_t i = 0; i < fill.vertices.size(); ++i)
        EXPECT_EQ(std::memcmp(&fill.vertices[i], &whole.vertices[i], sizeof(DrawVertex)), 0) << "corner " << i;
    ASSERT_EQ(fill.groups.size(), whole.groups.size());
    for (std::size_t g = 0; g < fill.groups.size(); ++g) {
        EXPECT_EQ(fill.groups[g].firstIndex, whole.groups[g].firstIndex);
        EXPECT_EQ(fill.groups[g].indexCount, whole.groups[g].indexCount);
        EXPECT_EQ(fill.groups[g].textureSlot, whole.groups[g].textureSlot);
    }
    EXPECT_EQ(buildMeshEdges(*mesh), whole.edges);
    EXPECT_EQ(whole.edges.size(), 2u * (4 + 3));
}

// The buffers as sent: every corner's position and normal as the draw data
// has them, its texture coordinates only in a mesh with a textured group,
// and the triangles in 16 bits up to 65 536 corners, in 32 above.
TEST(MeshDrawData, PackedBuffersKeepWhatTheShadersRead)
{
    struct Case {
        const char* what;
        bool textured;
        std::size_t triangles;
        bool shortIndices;
    };
    const Case cases[] = {
        {"plain", false, 2, true},
        {"textured", true, 2, true},
        {"65 538 corners", false, 65536 / 3 + 1, false},
        {"65 535 corners", false, 65535 / 3, true},
    };
    const TextureHandle texture = onePixelTexture();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto mesh = Mesh::create();
        for (std::size_t t = 0; t < c.triangles; ++t) {
            const auto z = static_cast<float>(t);
            Face f = faceOf({{0, 0, z}, {0, 1, z}, {1, 0, z + 1}}, t == 1 && c.textured ? texture : nullptr);
            f.setTextureCoordinates(1, 0.25f, 0.75f);
            mesh->addFace(f);
        }
        const MeshDrawData data = buildMeshFillData(*mesh);
        const PackedMeshBuffers packed = packMeshBuffers(data);
        EXPECT_EQ(packed.textured, c.textured);
        EXPECT_EQ(packed.shortIndices, c.shortIndices);
        EXPECT_EQ(packed.groups.size(), data.groups.size());
        const std::size_t words = packed.vertexStride() / sizeof(std::uint32_t);
        ASSERT_EQ(packed.vertices.size(), data.vertices.size() * words);
        for (std::size_t i = 0; i < data.vertices.size(); i += 1 + data.vertices.size() / 7) {
            const DrawVertex& v = data.vertices[i];
            const std::uint32_t* p = &packed.vertices[i * words];
            const auto f = [&](std::size_t k) { return std::bit_cast<float>(p[k]); };
            EXPECT_TRUE(f(0) == v.x && f(1) == v.y && f(2) == v.z) << "corner " << i;
            EXPECT_EQ(p[packed.normalOffset() / sizeof(std::uint32_t)], packNormal(v.nx, v.ny, v.nz)) << "corner " << i;
            if (c.textured) {
                EXPECT_TRUE(f(3) == v.u && f(4) == v.v) << "corner " << i;
            }
        }
        ASSERT_EQ(packed.indexCount(), data.triangles.size());
        ASSERT_EQ(packed.indexSize(), c.shortIndices ? 2u : 4u);
        for (std::size_t i = 0; i < data.triangles.size(); ++i) {
            const std::uint32_t index = c.shortIndices ? packed.shortTriangles[i] : packed.triangles[i];
            ASSERT_EQ(index, data.triangles[i]) << "index " << i;
        }
    }
}

// A normal packed into three signed 10-bit fields comes back within half a
// step of 1/511, exactly at -1, 0 and 1, clamped when a component is out of
// range; the top two bits stay clear.
// A word read back as the driver reads it: each field signed, divided by 511,
// -512 taken as -1.
std::array<float, 3> unpackNormal(std::uint32_t word)
{
    const auto field = [&](int shift) {
        auto n = static_cast<std::int32_t>((word >> shift) & 0x3FFu);
        if (n >= 512)
            n -= 1024;
        return std::max(static_cast<float>(n) / 511.0f, -1.0f);
    };
    return {field(0), field(10), field(20)};
}

TEST(MeshDrawData, ANormalPackedIntoOneWordComesBackWithinHalfAStep)
{
    const std::array<float, 3> cases[] = {
        {1, 0, 0}, {0, -1, 0}, {0, 0, 1}, {-1, -1, -1}, {0.6f, -0.8f, 0}, {0.2673f, 0.5345f, -0.8018f},
        {0, 0, 0}, {1.5f, -2.0f, 0.001f}, {-0.00097f, 0.99903f, -0.5f},
    };
    for (const auto& n : cases) {
        SCOPED_TRACE(testing::Message() << n[0] << " " << n[1] << " " << n[2]);
        const std::uint32_t word = packNormal(n[0], n[1], n[2]);
        EXPECT_EQ(word >> 30, 0u);
        const std::array<float, 3> back = unpackNormal(word);
        for (int k = 0; k < 3; ++k) {
            const float want = std::clamp(n[k], -1.0f, 1.0f);
            EXPECT_NEAR(back[k], want, 0.5f / 511 + 1e-6f);
            if (want == -1 || want == 0 || want == 1) {
                EXPECT_EQ(back[k], want);
            }
        }
    }
}

// A corner equal to one of the face before (position, texture coordinates,
// normal; faces of one colour) shares its vertex: the two triangles of a flat
// quad send four vertices, not six. The triangles, the outline and the
// colours all index the shared vertices.
TEST(MeshDrawData, CornersOfTheFaceBeforeShareTheirVertices)
{
    const FaceCorner a{0, 0, 0}, b{0, 1, 0}, c{1, 1, 0}, d{1, 0, 0};
    const FaceCorner bentD{1, 0, 0.5f}; // the second triangle folded: another normal
    FaceCorner cShifted = c;
    cShifted.u = 0.5f; // another texture coordinate at the same place
    struct Case {
        const char* what;
        FaceCorner secondC, secondD;
        PackedColour secondColour;
        std::vector<std::uint32_t> triangles;
    };
    const Case cases[] = {
        {"flat quad", c, d, 0xFFFFFF, {0, 1, 2, 0, 2, 3}},
        {"folded", c, bentD, 0xFFFFFF, {0, 1, 2, 3, 4, 5}},
        {"another texture coordinate", cShifted, d, 0xFFFFFF, {0, 1, 2, 0, 3, 4}},
        {"another colour", c, d, 0x0000FF, {0, 1, 2, 3, 4, 5}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        auto mesh = Mesh::create();
        mesh->addTriangle(a, b, c, nullptr, nullptr, 0xFFFFFF);
        mesh->addTriangle(a, k.secondC, k.secondD, nullptr, nullptr, k.secondColour);
        const MeshDrawData data = buildMeshDrawData(*mesh);
        EXPECT_EQ(data.triangles, k.triangles);
        const std::uint32_t vertexCount = *std::max_element(k.triangles.begin(), k.triangles.end()) + 1;
        ASSERT_EQ(data.vertices.size(), vertexCount);
        const std::vector<std::uint32_t>& t = k.triangles;
        EXPECT_EQ(data.edges,
                  (std::vector<std::uint32_t>{t[0], t[1], t[1], t[2], t[2], t[0], t[3], t[4], t[4], t[5], t[5], t[3]}));
        // Every corner's vertex carries what the corner would.
        for (std::uint32_t i = 0; i < 6; ++i) {
            const FaceCorner& corner = mesh->corners()[i];
            const DrawVertex& v = data.vertices[t[i]];
            EXPECT_TRUE(v.x == corner.x && v.y == corner.y && v.z == corner.z && v.u == corner.u) << "corner " << i;
            expectNormal(v, faceNormal(mesh->corners(), mesh->faces()[i / 3]));
        }
        const auto colours = cornerColours(*mesh);
        ASSERT_EQ(colours.size(), vertexCount * 4u);
        EXPECT_EQ(colours[t[5] * 4 + 0], k.secondColour == 0xFFFFFF ? 0xFF : 0x00);
        EXPECT_EQ(colours[t[5] * 4 + 2], 0xFF);
        EXPECT_EQ(colours[t[1] * 4 + 0], 0xFF);
    }
}

TEST(MeshDrawData, AnEmptyMeshGivesEmptyLists)
{
    const MeshDrawData data = buildMeshDrawData(*Mesh::create());
    EXPECT_TRUE(data.vertices.empty());
    EXPECT_TRUE(data.triangles.empty());
    EXPECT_TRUE(data.groups.empty());
    EXPECT_TRUE(data.edges.empty());
}

TEST(MeshDrawData, CornerColoursFollowTheirFacesAndAreOpaque)
{
    auto mesh = Mesh::create();
    mesh->addFace(faceOf({{0, 0, 0}, {0, 1, 0}, {1, 1, 0}}, nullptr, nullptr, 0x102030));
    mesh->addFace(faceOf({{0, 0, 1}, {0, 1, 1}, {1, 1, 1}, {1, 0, 1}}, nullptr, nullptr, 0xFF0080));
    const auto colours = cornerColours(*mesh);
    ASSERT_EQ(colours.size(), 7u * 4);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(std::vector<std::uint8_t>(colours.begin() + 4 * k, colours.begin() + 4 * k + 4),
                  (std::vector<std::uint8_t>{0x10, 0x20, 0x30, 255}));
    for (int k = 3; k < 7; ++k)
        EXPECT_EQ(std::vector<std::uint8_t>(colours.begin() + 4 * k, colours.begin() + 4 * k + 4),
                  (std::vector<std::uint8_t>{0xFF, 0x00, 0x80, 255}));

    // A whole-mesh colour reaches every corner too.
    mesh->setColour(0x00FF00);
    const auto green = cornerColours(*mesh);
    for (int k = 0; k < 7; ++k)
        EXPECT_EQ(green[4 * k + 1], 0xFF);
}

TEST(DrawList, MeshesDepthFirstWithTheirWorldPlacementAndTheFirstLight)
{
    Scene scene;
    auto meshA = Mesh::create(), meshB = Mesh::create(), meshC = Mesh::create();
    auto a = Frame::create(scene.root());
    a->setPosition(nullptr, {10, 0, 0});
    // Half a turn about Y: the child's +X is the world's -X.
    a->setRotation(scene.root().get(), {0, 0, 1, 0});
    auto b = Frame::create(a);
    b->setPosition(a.get(), {1, 2, 3});
    auto c = Frame::create(scene.root());
    b->addVisual(meshB);
    a->addVisual(meshA);
    c->addVisual(meshC);
    b->addLight(Light::createPoint(0x112233));
    c->addLight(Light::createPoint(0xFFFFFF));

    const DrawList list = collectDrawList(scene);
    ASSERT_EQ(list.items.size(), 3u);
    EXPECT_EQ(list.items[0].mesh, meshA);
    EXPECT_EQ(list.items[1].mesh, meshB);
    EXPECT_EQ(list.items[2].mesh, meshC);
    // b sits at (1, 2, 3) in a, which is turned half about Y and moved to x = 10.
    expectNear(list.items[1].world.apply({0, 0, 0}), {9, 2, -3});
    expectNear(list.items[1].world.apply({1, 0, 0}), {8, 2, -3});
    expectNear(list.items[0].world.apply({0, 0, 0}), {10, 0, 0});
    expectNear(list.items[2].world.apply({0, 0, 0}), {0, 0, 0});
    ASSERT_TRUE(list.hasLight);
    EXPECT_EQ(list.lightColour, 0x112233u);
    expectNear(list.lightPosition, {9, 2, -3});

    EXPECT_FALSE(collectDrawList(Scene()).hasLight);
}

TEST(DrawList, ColumnMajorMatrixMapsPointsAsTheTransformDoes)
{
    auto f = Frame::create();
    f->setRotation(nullptr, {0.5f, 0.5f, 0.5f, 0.5f});
    f->setPosition(nullptr, {4, -5, 6});
    const RigidTransform t = f->localTransform();
    const auto m = columnMajorMatrix(t);
    const Vec3d p(1, 2, 3);
    const Vec3d q = t.apply(p);
    const double in[4] = {p.x, p.y, p.z, 1};
    double out[4] = {0, 0, 0, 0};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            out[r] += m[static_cast<std::size_t>(c * 4 + r)] * in[c];
    EXPECT_NEAR(out[0], q.x, 1e-5);
    EXPECT_NEAR(out[1], q.y, 1e-5);
    EXPECT_NEAR(out[2], q.z, 1e-5);
    EXPECT_EQ(out[3], 1.0);
}

} // namespace
} // namespace skelvar
