#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <utility>

#include "geometry/model.h"
#include "preview/frame_keys.h"
#include "preview/preview_fixtures.h"
#include "preview/scene.h"

namespace skelvar {
namespace {

using test::expectNear;

// A unit square facing the camera, as two triangles, at depth z.
MeshHandle squareMesh(float z, float half = 1.0f)
{
    auto mesh = Mesh::create();
    std::vector<Vector3> v{{-half, -half, z}, {-half, half, z}, {half, half, z}, {half, -half, z}};
    EXPECT_TRUE(mesh->addFaces(v, {3, 0, 1, 2, 3, 0, 2, 3, 0}));
    return mesh;
}

TEST(SceneFrame, ReparentingKeepsLocalPlacementAndMovesWorldPosition)
{
    auto a = Frame::create();
    auto b = Frame::create(a);
    auto c = Frame::create(b);
    a->setPosition(nullptr, {10, 0, 0});
    c->setPosition(b.get(), {1, 2, 3});
    expectNear(c->position(nullptr), {11, 2, 3});

    auto other = Frame::create();
    other->setPosition(nullptr, {0, 100, 0});
    other->addChild(c);
    EXPECT_EQ(b->childCount(), 0u);
    EXPECT_EQ(c->parent(), other);
    expectNear(c->position(nullptr), {1, 102, 3});

    // A frame cannot be put under its own descendant.
    c->addChild(other);
    EXPECT_EQ(other->parent(), nullptr);
}

TEST(SceneFrame, PositionRelativeToAnotherFrameAndRotationReadBack)
{
    auto root = Frame::create();
    auto parent = Frame::create(root);
    auto reference = Frame::create(root);
    auto f = Frame::create(parent);
    parent->setPosition(nullptr, {5, 0, 0});
    reference->setPosition(nullptr, {0, 0, 7});
    // Half a turn about X for the reference: its +Y is the world's -Y.
    reference->setRotation(root.get(), {0, 1, 0, 0});
    f->setPosition(reference.get(), {0, 1, 0});
    expectNear(f->position(nullptr), {0, -1, 7});
    expectNear(f->position(parent.get()), {-5, -1, 7});
    expectNear(f->position(reference.get()), {0, 1, 0});

    // A quaternion set relative to the parent reads back as given, even when
    // it is not of unit length; the frame itself turns by the unit rotation.
    const Quaternion q{0.5f, 0.3f, 0.2f, 0.0f};
    f->setRotation(parent.get(), q);
    EXPECT_EQ(f->rotation(parent.get()), q);
    const Quaternion world = f->rotation(nullptr);
    const double n = std::sqrt(0.25 + 0.09 + 0.04);
    EXPECT_NEAR(world.s, 0.5 / n, 1e-5);
    EXPECT_NEAR(world.x, 0.3 / n, 1e-5);
}

TEST(SceneFrame, QuaternionTurnsLikeTheConjugateOfTheUsualRotation)
{
    // A frame given (cos t/2, 0, 0, -sin t/2) turns its contents by +t about Z,
    // which is how object orientation quaternions show a local matrix.
    const double t = 0.3;
    auto f = Frame::create();
    f->setRotation(nullptr, {float(std::cos(t / 2)), 0, 0, float(-std::sin(t / 2))});
    const Vec3d x = f->worldTransform().applyToDirection({1, 0, 0});
    EXPECT_NEAR(x.x, std::cos(t), 1e-6);
    EXPECT_NEAR(x.y, std::sin(t), 1e-6);
}

TEST(SceneFrame, OrientationFromDirectionAndUp)
{
    auto f = Frame::create();
    f->setOrientation(nullptr, {0, 0, -1}, {1, 0, 0});
    const RigidTransform w = f->worldTransform();
    const Vec3d forward = w.applyToDirection({0, 0, 1});
    const Vec3d up = w.applyToDirection({0, 1, 0});
    const Vec3d right = w.applyToDirection({1, 0, 0});
    EXPECT_NEAR(forward.z, -1, 1e-12);
    EXPECT_NEAR(up.x, 1, 1e-12);
    EXPECT_NEAR(right.y, 1, 1e-12); // world +Y shows to the right
}

TEST(SceneMesh, FaceListIsCheckedBeforeAnythingIsAdded)
{
    auto mesh = Mesh::create();
    const std::vector<Vector3> v{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    EXPECT_FALSE(mesh->addFaces(v, {3, 0, 1, 2, 3, 0, 1, 5, 0})); // vertex 5 does not exist
    EXPECT_FALSE(mesh->addFaces(v, {3, 0, 1, 2}));                // no end mark
    EXPECT_FALSE(mesh->addFaces(v, {4, 0, 1, 2}));                // list ends inside a face
    EXPECT_EQ(mesh->faceCount(), 0u);
    EXPECT_TRUE(mesh->addFaces(v, {3, 0, 1, 2, 3, 2, 1, 0, 0}));
    EXPECT_EQ(mesh->faceCount(), 2u);
    expectNear(mesh->facePositions(1)[0], {0, 1, 0});
}

TEST(SceneMesh, WholeMeshColourReplacesFaceColoursUntilAFaceIsAdded)
{
    auto mesh = Mesh::create();
    auto tex = Texture::fromRgba(1, 1, {1, 2, 3, 4});
    auto mat = Material::create(0);
    Face f;
    f.addCorner(0, 0, 0);
    f.addCorner(1, 0, 0);
    f.addCorner(0, 1, 0);
    f.setTexture(tex);
    f.setMaterial(mat);
    f.setColourRgb(1, 1, 1);
    mesh->addFace(f);
    mesh->addFace(f);
    EXPECT_EQ(mesh->textureSlots().size(), 1u);
    EXPECT_EQ(mesh->faceTexture(1), tex);
    EXPECT_EQ(mesh->faceMaterial(0), mat);

    mesh->setColourRgb(0, 0, 1);
    EXPECT_EQ(mesh->uniformColour(), PackedColour{0x0000FF});
    EXPECT_EQ(mesh->faceColour(0), 0x0000FFu);
    mesh->addFace(f);
    EXPECT_FALSE(mesh->uniformColour().has_value());
    EXPECT_EQ(mesh->faceColour(2), 0xFFFFFFu);
}

// A model's vertices and polygons for appendPolygons: three vertices for
// each triangle of corners (the fourth float of each vertex a NaN that must
// not reach the bounds), and a polygon naming them with the corners' texture
// coordinates.
struct PolygonsOfCorners {
    std::vector<Vertex> vertices;
    std::vector<Polygon> polygons;

    explicit PolygonsOfCorners(const std::vector<FaceCorner>& corners)
    {
        for (std::size_t i = 0; i + 2 < corners.size(); i += 3) {
            Polygon p;
            const auto first = static_cast<std::int32_t>(vertices.size());
            p.vertex0 = first;
            p.vertex1 = first + 1;
            p.vertex2 = first + 2;
            p.s0 = corners[i].u, p.t0 = corners[i].v;
            p.s1 = corners[i + 1].u, p.t1 = corners[i + 1].v;
            p.s2 = corners[i + 2].u, p.t2 = corners[i + 2].v;
            polygons.push_back(p);
            for (std::size_t k = i; k < i + 3; ++k)
                vertices.push_back(Vertex{corners[k].x, corners[k].y, corners[k].z, 0x7FC00001});
        }
    }
};

bool sameBits(const FaceCorner& a, const FaceCorner& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Triangles appended in bulk, one by one or as a model's polygons: slots as
// faces added one by one get them, the same corners to the bit, and bounds
// (built with the mesh) equal to growing a Bounds corner by corner, whatever
// the corners hold.
TEST(SceneMesh, BulkTrianglesMatchFacesAddedOneByOne)
{
    constexpr float kInf = std::numeric_limits<float>::infinity();
    constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        std::vector<FaceCorner> corners; // three per triangle
    };
    const std::vector<Case> cases = {
        {"plain", {{0, 0, 0, 0.25f, 0.5f}, {1, 2, 3, 0.75f, 1}, {-1, 5, 0.5f, -2, 3}}},
        {"signed zeros", {{0.0f, -0.0f, 0.0f}, {-0.0f, 0.0f, -0.0f}, {0, 0, 0}}},
        {"infinite", {{kInf, -kInf, 1}, {kInf, 2, 1}, {kInf, 3, -kInf}}},
        {"not a number", {{kNan, 1, 2}, {kNan, kNan, 2}, {kNan, 3, kNan}}},
        {"large", {{3e38f, -3e38f, 1}, {1, 1, 1}, {2, 2, 2}}},
    };
    for (const Case& c : cases) {
        auto tex = Texture::fromRgba(1, 1, {1, 2, 3, 4});
        auto mat = Material::create(0);
        auto bulk = Mesh::create();
        auto single = Mesh::create();
        const std::uint32_t texSlot = bulk->textureSlot(tex);
        const std::uint32_t matSlot = bulk->materialSlot(mat);
        // Enough triangles for more than one block of pick bounds.
        const std::size_t triangles = Mesh::kBlockFaces + 5;
        for (std::size_t t = 0; t < triangles; ++t) {
            const auto& k = c.corners;
            bulk->appendTriangle(k[0], k[1], k[2], texSlot, matSlot, 0x123456);
            single->addTriangle(k[0], k[1], k[2], tex, mat, 0x123456);
        }
        // The same triangles as polygons, in two runs, with one that names a
        // vertex the model does not have between them (left out).
        auto polygons = Mesh::create();
        polygons->textureSlot(tex);
        polygons->materialSlot(mat);
        PolygonsOfCorners model(c.corners);
        std::vector<Polygon> run(triangles, model.polygons[0]);
        run.insert(run.begin() + 3, model.polygons[0])->vertex1 = 3;
        polygons->appendPolygons(model.vertices.data(), 3, run.data(), run.data() + 10, false, texSlot, matSlot,
                                 0x123456);
        polygons->appendPolygons(model.vertices.data(), 3, run.data() + 10, run.data() + run.size(), false, texSlot,
                                 matSlot, 0x123456);
        polygons->finishAppending();
        ASSERT_EQ(polygons->faceCount(), triangles) << c.what;
        for (std::size_t f = 0; f < triangles; ++f) {
            EXPECT_EQ(polygons->faces()[f].firstCorner, 3 * f) << c.what;
            EXPECT_EQ(polygons->faceTexture(f), tex) << c.what;
            EXPECT_EQ(polygons->faceMaterial(f), mat) << c.what;
            EXPECT_EQ(polygons->faceColour(f), 0x123456u) << c.what;
            for (std::size_t k = 0; k < 3; ++k)
                EXPECT_TRUE(sameBits(polygons->corners()[3 * f + k], c.corners[k])) << c.what << " face " << f;
        }

        const std::uint64_t before = bulk->geometryRevision();
        bulk->finishAppending();
        EXPECT_NE(bulk->geometryRevision(), before) << c.what;
        ASSERT_EQ(bulk->faceCount(), triangles) << c.what;
        EXPECT_EQ(bulk->faceTexture(triangles - 1), tex) << c.what;
        EXPECT_EQ(bulk->faceMaterial(0), mat) << c.what;
        EXPECT_EQ(bulk->faceColour(3), 0x123456u) << c.what;

        // Every block holds the same triangle; the whole mesh joins the
        // blocks (an empty one, as all-NaN corners make, adds nothing).
        Bounds block;
        for (const FaceCorner& k : c.corners)
            block.add(Vec3d{k.x, k.y, k.z});
        Bounds whole;
        whole.add(block);
        for (const Mesh* m : {bulk.get(), single.get(), polygons.get()}) {
            const Bounds& b = m->bounds();
            for (auto [got, want] : {std::pair{b.min.x, whole.min.x}, std::pair{b.min.y, whole.min.y},
                                     std::pair{b.min.z, whole.min.z}, std::pair{b.max.x, whole.max.x},
                                     std::pair{b.max.y, whole.max.y}, std::pair{b.max.z, whole.max.z}})
                EXPECT_TRUE(got == want && std::signbit(got) == std::signbit(want))
                    << c.what << ": " << got << " instead of " << want;
        }
    }
}

// Each face in a place of its own, over whole blocks and a part block: a
// pick straight down onto a face finds that face, so every block's bounds
// hold its own faces, whether gathered while appending or built afterwards
// (a mesh that also took a face another way).
// A run ends at the first polygon of another material (an undrawable one of
// the same material stays inside it and is left out), and says where.
TEST(SceneMesh, AppendingPolygonsStopsAtTheFirstOfAnotherMaterial)
{
    const PolygonsOfCorners model({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    std::vector<Polygon> polygons(6, model.polygons[0]);
    polygons[2].vertex1 = 7; // undrawable, same material
    polygons[4].material = 3;
    polygons[5].material = 3;
    auto mesh = Mesh::create();
    const Polygon* stopped =
        mesh->appendPolygons(model.vertices.data(), 3, polygons.data(), polygons.data() + 6, false, 0, 0, 0xFFFFFF);
    EXPECT_EQ(stopped, polygons.data() + 4);
    EXPECT_EQ(mesh->faceCount(), 3u);
    stopped = mesh->appendPolygons(model.vertices.data(), 3, stopped, polygons.data() + 5, true, 0, 0, 0xFFFFFF);
    EXPECT_EQ(stopped, polygons.data() + 5);
    mesh->finishAppending();
    EXPECT_EQ(mesh->faceCount(), 5u);
    EXPECT_EQ(mesh->corners().size(), 15u);
}

TEST(SceneMesh, BlockBoundsGatheredWhileAppendingPickEveryFace)
{
    const std::size_t faces = 2 * Mesh::kBlockFaces + 5;
    const auto corner = [](std::size_t i, float dx, float dy) {
        return FaceCorner{static_cast<float>(i) * 2 + dx, static_cast<float>(i % 7) + dy, -static_cast<float>(i), 0, 0};
    };
    auto folded = Mesh::create();
    auto mixed = Mesh::create();
    mixed->addTriangle(corner(0, 0, 0), corner(0, 0.9f, 0), corner(0, 0, 0.9f), nullptr, nullptr, 0);
    for (std::size_t i = 0; i < faces; ++i) {
        folded->appendTriangle(corner(i, 0, 0), corner(i, 0.9f, 0), corner(i, 0, 0.9f), 0, 0, 0x102030);
        if (i > 0)
            mixed->appendTriangle(corner(i, 0, 0), corner(i, 0.9f, 0), corner(i, 0, 0.9f), 0, 0, 0x102030);
    }
    // The same in batches that end part way through a block: the block being
    // gathered carries over from one batch to the next.
    auto batched = Mesh::create();
    for (const auto& range : {std::pair<std::size_t, std::size_t>{0, 70}, {70, 71}, {71, faces}})
        batched->appendTriangles([&](Mesh::TriangleAppender& add) {
            for (std::size_t i = range.first; i < range.second; ++i)
                add(corner(i, 0, 0), corner(i, 0.9f, 0), corner(i, 0, 0.9f), 0, 0, 0x102030);
        });
    batched->finishAppending();
    // As a model's polygons, in runs that end part way through a block, and
    // twice over with back faces: a back face lies where its front does.
    std::vector<FaceCorner> corners;
    for (std::size_t i = 0; i < faces; ++i)
        for (const FaceCorner& c : {corner(i, 0, 0), corner(i, 0.9f, 0), corner(i, 0, 0.9f)})
            corners.push_back(c);
    const PolygonsOfCorners model(corners);
    auto runs = Mesh::create();
    auto twoSided = Mesh::create();
    for (const auto& range : {std::pair<std::size_t, std::size_t>{0, 70}, {70, 71}, {71, faces}}) {
        for (Mesh* m : {runs.get(), twoSided.get()})
            m->appendPolygons(model.vertices.data(), model.vertices.size(), model.polygons.data() + range.first,
                              model.polygons.data() + range.second, m == twoSided.get(), 0, 0, 0x102030);
    }
    runs->finishAppending();
    twoSided->finishAppending();
    ASSERT_EQ(twoSided->faceCount(), 2 * faces);
    for (std::size_t i = 0; i < faces; ++i) {
        const FaceCorner c = corner(i, 0.2f, 0.2f);
        const auto hit = twoSided->intersectRay(Vec3d{c.x, c.y, 10.0}, Vec3d{0, 0, -1});
        ASSERT_TRUE(hit.has_value()) << "face " << i;
        EXPECT_EQ(hit->faceIndex / 2, i);
        const auto& back = twoSided->corners()[twoSided->faces()[2 * i + 1].firstCorner + 1];
        EXPECT_TRUE(sameBits(back, corners[3 * i + 2])) << "the back face's second corner is the front's third";
    }
    const std::uint64_t colourBefore = folded->colourRevision();
    folded->finishAppending(0x102030);
    mixed->finishAppending();
    EXPECT_EQ(folded->uniformColour(), std::optional<PackedColour>(0x102030));
    EXPECT_GT(folded->colourRevision(), colourBefore + 1) << "the geometry and the colour both changed";
    EXPECT_EQ(mixed->uniformColour(), std::nullopt);
    for (const Mesh* m : {folded.get(), mixed.get(), batched.get(), runs.get()}) {
        ASSERT_EQ(m->faceCount(), faces);
        for (std::size_t i = 0; i < faces; ++i) {
            const FaceCorner c = corner(i, 0.2f, 0.2f);
            const auto hit = m->intersectRay(Vec3d{c.x, c.y, 10.0}, Vec3d{0, 0, -1});
            ASSERT_TRUE(hit.has_value()) << "face " << i;
            EXPECT_EQ(hit->faceIndex, i);
            EXPECT_DOUBLE_EQ(hit->distance, 10.0 + static_cast<double>(i));
        }
        EXPECT_EQ(m->bounds().min.z, -static_cast<double>(faces - 1));
        EXPECT_EQ(m->bounds().max.x, static_cast<double>(corner(faces - 1, 0.9f, 0).x));
    }
}

// A mesh whose faces can be built again gives them up once drawn and gets
// them back unchanged when read: the same corners and records, the same
// pick, the colour set meanwhile; a pick leaves them given up; a source
// that no longer gives as many faces counts as a change of geometry; a mesh
// without a source keeps its faces.
TEST(SceneMesh, ReleasedFacesComeBackTheSameWhenRead)
{
    const std::size_t faces = 2 * Mesh::kBlockFaces + 5;
    std::size_t built = faces;
    const auto fill = [&](Mesh& m) {
        m.appendTriangles([&](Mesh::TriangleAppender& add) {
            for (std::size_t i = 0; i < built; ++i) {
                const float x = static_cast<float>(i) * 2, y = static_cast<float>(i % 5), z = -static_cast<float>(i);
                add(FaceCorner{x, y, z, 0.5f, 0.25f}, FaceCorner{x, y + 0.9f, z, 1, 0}, FaceCorner{x + 0.9f, y, z, 0, 1},
                    1, 0, 0x102030);
            }
        });
    };
    auto tex = Texture::fromRgba(1, 1, {1, 2, 3, 4});
    auto mesh = Mesh::create();
    ASSERT_EQ(mesh->textureSlot(tex), 1u);
    fill(*mesh);
    mesh->finishAppending(0x102030);
    const CornerArray corners = mesh->corners();
    const FaceArray records = mesh->faces();
    const auto pickAt = [&](std::size_t i) {
        return mesh->intersectRay(Vec3d{static_cast<double>(i) * 2 + 0.2, static_cast<double>(i % 5) + 0.2, 10.0},
                                  Vec3d{0, 0, -1});
    };
    const auto samePicks = [&] {
        for (std::size_t i = 0; i < faces; ++i) {
            const auto hit = pickAt(i);
            if (!hit || hit->faceIndex != i || std::abs(hit->distance - (10.0 + static_cast<double>(i))) > 1e-9)
                return false;
        }
        return true;
    };
    ASSERT_TRUE(samePicks());

    mesh->releaseFaces();
    EXPECT_FALSE(mesh->facesReleased()) << "without a source nothing is given up";

    mesh->setFaceSource(fill);
    const std::uint64_t geometry = mesh->geometryRevision();
    mesh->releaseFaces();
    ASSERT_TRUE(mesh->facesReleased());
    EXPECT_EQ(mesh->faceCount(), faces);
    EXPECT_TRUE(samePicks());
    EXPECT_TRUE(mesh->facesReleased()) << "a pick reads the faces only for the moment";
    EXPECT_EQ(mesh->bounds().min.z, -static_cast<double>(faces - 1));

    mesh->setColour(0xABCDEF);
    ASSERT_TRUE(mesh->facesReleased());
    EXPECT_EQ(mesh->faceColour(3), 0xABCDEFu);
    EXPECT_FALSE(mesh->facesReleased());
    EXPECT_EQ(mesh->faceTexture(0), tex);
    ASSERT_EQ(mesh->corners().size(), corners.size());
    for (std::size_t k = 0; k < corners.size(); ++k) {
        const FaceCorner &a = mesh->corners()[k], &b = corners[k];
        EXPECT_TRUE(a.x == b.x && a.y == b.y && a.z == b.z && a.u == b.u && a.v == b.v) << "corner " << k;
    }
    for (std::size_t f = 0; f < records.size(); ++f) {
        const FaceRecord &a = mesh->faces()[f], &b = records[f];
        EXPECT_TRUE(a.firstCorner == b.firstCorner && a.cornerCount == b.cornerCount &&
                    a.textureSlot == b.textureSlot && a.materialSlot == b.materialSlot)
            << "face " << f;
    }
    EXPECT_EQ(mesh->geometryRevision(), geometry) << "the same faces: nothing to send again";

    // The documents lost faces under the mesh: what the source gives now
    // is what the mesh holds, and its copies are stale.
    mesh->releaseFaces();
    built = faces - 10;
    EXPECT_EQ(mesh->faces().size(), built);
    EXPECT_EQ(mesh->faceCount(), built);
    EXPECT_GT(mesh->geometryRevision(), geometry);
    EXPECT_FALSE(pickAt(faces - 1).has_value());
    ASSERT_TRUE(pickAt(built - 1).has_value());
    EXPECT_EQ(pickAt(built - 1)->faceIndex, built - 1);
}

TEST(SceneColours, PackingSaturates)
{
    EXPECT_EQ(packColour(1, 0.5, 0), 0xFF8000u);
    EXPECT_EQ(packColour(2, -1, 255), 0xFF00FFu);
    EXPECT_EQ(packColour255(0, 255, 127), 0x00FF7Fu);
    EXPECT_FALSE(Texture::fromRgba(2, 2, {0, 0, 0, 0}));
}

TEST(ScenePick, HitsAreNearestFirstWithTheirFrameChain)
{
    Scene scene;
    auto& vp = scene.viewport();
    vp.setSize(100, 100);
    vp.camera()->setPosition(nullptr, {0, 0, -10});
    auto outer = Frame::create(scene.root());
    outer->setName("outer");
    auto inner = Frame::create(outer);
    inner->setName("inner");
    auto far = squareMesh(5);
    auto near = squareMesh(0);
    outer->addVisual(far);
    inner->addVisual(near);
    inner->setPosition(nullptr, {0, 0, 1});

    const auto hits = vp.pick(50, 50);
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].visual, near);
    EXPECT_NEAR(hits[0].depth, 11, 1e-9);
    ASSERT_EQ(hits[0].frames.size(), 3u);
    EXPECT_EQ(hits[0].frames[0], scene.root());
    EXPECT_EQ(hits[0].frames[2], inner);
    EXPECT_EQ(hits[1].visual, far);
    EXPECT_EQ(hits[1].frames.back(), outer);

    // Off to the side nothing is hit; behind the back clipping distance neither.
    EXPECT_TRUE(vp.pick(0, 0).empty());
    vp.setBackClipping(10);
    EXPECT_TRUE(vp.pick(50, 50).empty());
}

TEST(ScenePick, ProjectedPointPicksItsFace)
{
    Scene scene;
    auto& vp = scene.viewport();
    vp.setSize(320, 200);
    vp.camera()->setOrientation(nullptr, {0, 0, -1}, {1, 0, 0});
    vp.camera()->setPosition(nullptr, {0, 0, 50});
    auto f = Frame::create(scene.root());
    f->addVisual(squareMesh(0, 2));
    f->setPosition(nullptr, {3, 7, 0});
    const Vec3d p = vp.project({3.5, 6.0, 0});
    ASSERT_EQ(vp.pick(p.x, p.y).size(), 1u);
    const Vec3d outside = vp.project({3, 9.5, 0});
    EXPECT_TRUE(vp.pick(outside.x, outside.y).empty());
    // +Y of the world shows to the right with this camera.
    EXPECT_GT(vp.project({0, 5, 0}).x, vp.project({0, 0, 0}).x);
}

TEST(SceneKeys, OnceHoldsEndsAndLoopingWraps)
{
    auto parent = Frame::create();
    auto f = Frame::create(parent);
    auto keys = FrameKeySet::create();
    keys->setIndex(0);
    keys->addPositionKey(parent, {0, 0, 0});
    keys->addRotationKey(parent, {1, 0, 0, 0});
    keys->setIndex(2);
    keys->addPositionKey(parent, {4, 0, 0});
    keys->addRotationKey(parent, {0, 1, 0, 0});
    keys->setIndex(2); // a second key at the same index replaces the first
    keys->addPositionKey(parent, {8, 0, 0});
    EXPECT_EQ(keys->positionKeys().size(), 2u);
    keys->attach(f);

    keys->evaluate(1, KeyEvaluation::Once);
    expectNear(f->position(parent.get()), {4, 0, 0});
    const Quaternion half = f->rotation(parent.get());
    EXPECT_NEAR(half.s, std::cos(M_PI / 4), 1e-6);
    EXPECT_NEAR(half.x, std::sin(M_PI / 4), 1e-6);

    keys->evaluate(7, KeyEvaluation::Once);
    expectNear(f->position(parent.get()), {8, 0, 0});
    keys->evaluate(-1, KeyEvaluation::Once);
    expectNear(f->position(parent.get()), {0, 0, 0});

    keys->evaluate(5, KeyEvaluation::Looping); // 5 wraps to 1
    expectNear(f->position(parent.get()), {4, 0, 0});
}

TEST(SceneKeys, RotationTakesTheShorterArc)
{
    auto f = Frame::create();
    auto keys = FrameKeySet::create();
    keys->addRotationKey(nullptr, {1, 0, 0, 0});
    keys->setIndex(1);
    // -(cos 0.1, sin 0.1, 0, 0) is the same turn as (cos 0.1, sin 0.1, 0, 0).
    keys->addRotationKey(nullptr, {float(-std::cos(0.1)), float(-std::sin(0.1)), 0, 0});
    keys->attach(f);
    keys->evaluate(0.5, KeyEvaluation::Once);
    const Quaternion q = f->rotation(nullptr);
    EXPECT_NEAR(q.s, std::cos(0.05), 1e-5);
    EXPECT_NEAR(std::abs(q.x), std::sin(0.05), 1e-5);
}

} // namespace
} // namespace skelvar
