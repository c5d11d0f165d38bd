// A ship taken out as glTF and brought back in, and the animations the
// export writes.
#include <gtest/gtest.h>

#include <assimp/Importer.hpp>
#include <assimp/anim.h>
#include <assimp/scene.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "exchange/gltf_export.h"
#include "exchange/model_import.h"
#include "lif/lif_compose.h"
#include "support/gltf_check.h"
#include "support/ship_builder.h"
#include "support/temp_dir.h"

namespace skelvar {
namespace {

// A picture of few colours (a paletted texture keeps them exactly).
RgbaImage tiles(int w, int h, std::uint8_t shade)
{
    RgbaImage p;
    p.width = w;
    p.height = h;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            p.rgba.insert(p.rgba.end(), {static_cast<std::uint8_t>(x * 40), static_cast<std::uint8_t>(y * 30), shade, 255});
    return p;
}

// A rotation about a slanted axis with a translation; the bottom row is the
// affine one glTF requires.
Matrix4 placement(float angle, float tx, float ty, float tz)
{
    const float c = std::cos(angle), s = std::sin(angle);
    Matrix4 m = Matrix4::identity();
    m[0] = c;
    m[1] = -s;
    m[4] = s;
    m[5] = c;
    m[3] = tx;
    m[7] = ty;
    m[11] = tz;
    return m;
}

struct Ship {
    ShipModel model;
    std::map<std::string, RgbaImage> textures;
};

Ship sampleShip()
{
    test::ShipBuilder b;
    const int hull = b.material("hull");
    const int glass = b.material("glass", 8);
    const int plain = b.material();
    const int root = b.object("Root", -1, 3, hull);
    const int arm = b.object("Arm", root, 2, glass);
    b.object("Hand", arm, 4, plain);
    b.object("Gone", root, 1, plain);
    b.object("Fin", root, 2, hull);
    b.deleteObject(3);
    Ship ship{b.build(), {{"hull", tiles(4, 3, 90)}, {"glass", tiles(2, 2, 200)}}};
    float angle = 0.3f;
    for (PolygonObject& o : ship.model.objects) {
        o.localMatrix = placement(angle, o.localMatrix[3], o.localMatrix[7], o.localMatrix[11] + 0.5f);
        angle += 0.4f;
    }
    // One object mixes two materials.
    ship.model.objects[0].polygons[1].material = plain;
    return ship;
}

using Corner = std::array<float, 5>; // x, y, z, s, t
using Triangle = std::array<Corner, 3>;

// The triangles of an object in a fixed order, with the picture each shows.
std::vector<std::pair<Triangle, std::string>> trianglesOf(const ShipModel& model, const PolygonObject& o)
{
    std::vector<std::pair<Triangle, std::string>> out;
    for (const Polygon& p : o.polygons) {
        Triangle t{};
        const std::int32_t vs[3] = {p.vertex0, p.vertex1, p.vertex2};
        const float ss[3] = {p.s0, p.s1, p.s2}, ts[3] = {p.t0, p.t1, p.t2};
        for (int k = 0; k < 3; ++k) {
            const Vertex& v = o.vertices[static_cast<std::size_t>(vs[k])];
            // Texture positions go through "1 - t" twice on the way.
            t[static_cast<std::size_t>(k)] = {v.x, v.y, v.z, std::round(ss[k] * 1e5f) / 1e5f,
                                              std::round(ts[k] * 1e5f) / 1e5f};
        }
        const ObjectMaterial& m = model.materials[static_cast<std::size_t>(p.material)];
        out.emplace_back(t, model.textures[static_cast<std::size_t>(m.texture)].name);
    }
    std::sort(out.begin(), out.end());
    return out;
}

std::string motherName(const ShipModel& model, const PolygonObject& o)
{
    return o.mother > 0 ? model.objects[static_cast<std::size_t>(o.mother - 1)].name : std::string();
}

class GltfRoundTrip : public ::testing::TestWithParam<bool> {};

// With an animation the exporter writes each node's matrix as translation,
// rotation and scale instead of the matrix itself: both come back.
TEST_P(GltfRoundTrip, AShipComesBackWithItsObjectsMatricesTrianglesAndPictures)
{
    Ship ship = sampleShip();
    AnimationSet animations;
    if (GetParam()) {
        animations.animations = {{"wave", 0, 1, 0}};
        Keyframe a, b;
        b.time = 1;
        b.rotZ = 1;
        animations.tracks = {{"Arm", 0, {a, a, b, b}}};
        animations.tracks[0].keys[0].time = -1;
        animations.tracks[0].keys[3].time = 2;
        ship.model.objects[1].animationIndex = 0;
    }
    GltfExportSource source;
    source.model = &ship.model;
    source.textures = &ship.textures;
    source.animations = &animations;
    test::TempDir dir;
    const std::string path = dir.file("ship.glb");
    EXPECT_EQ(writeGlbFile(path, source).animations, GetParam() ? 1 : 0);

    ShipModel back;
    ModelImport im = readModelFile(path, back);
    EXPECT_TRUE(im.warnings.empty());
    appendModelImport(back, im);

    std::vector<std::string> names, backNames;
    for (const PolygonObject& o : ship.model.objects)
        if (!o.isDeleted())
            names.push_back(o.name);
    for (const PolygonObject& o : back.objects)
        backNames.push_back(o.name);
    EXPECT_EQ(backNames, names);
    EXPECT_EQ(back.objects[0].name, "Root"); // the ship's base is the base again

    for (const PolygonObject& o : ship.model.objects) {
        if (o.isDeleted())
            continue;
        SCOPED_TRACE(o.name);
        const int i = back.findObject(o.name);
        ASSERT_GE(i, 0);
        const PolygonObject& b = back.objects[static_cast<std::size_t>(i)];
        EXPECT_EQ(motherName(back, b), motherName(ship.model, o));
        for (int k = 0; k < 16; ++k)
            EXPECT_NEAR(b.localMatrix[k], o.localMatrix[k], 1e-5f) << "element " << k;
        EXPECT_EQ(trianglesOf(back, b), trianglesOf(ship.model, o));
    }

    // Every picture comes back as a texture of the same name and pixels.
    for (const auto& entry : ship.textures) {
        const std::string& name = entry.first;
        SCOPED_TRACE(name);
        const auto t = std::find_if(im.textures.begin(), im.textures.end(),
                                    [&](const ModelTexture& m) { return m.name == name; });
        ASSERT_NE(t, im.textures.end());
        EXPECT_EQ(composeLifLayers(t->image, 1).rgba, entry.second.rgba);
    }
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutAnimations, GltfRoundTrip, ::testing::Bool());

// ---- Animations ----

Keyframe key(float time, float x, float rotY)
{
    Keyframe k;
    k.time = time;
    k.x = x;
    k.rotY = rotY;
    return k;
}

struct AnimatedShip {
    ShipModel model;
    AnimationSet animations;
};

AnimatedShip animatedShip()
{
    test::ShipBuilder b;
    b.material();
    const int root = b.object("Root", -1, 1, 0);
    b.object("Arm", root, 1, 0);
    b.object("Lamp", root, 1, 0);
    AnimatedShip s{b.build(), {}};
    s.animations.animations = {{"open", 0, 2, 0}, {"idle", 10, 12, 1}, {"still", 20, 21, 0}};
    AnimationTrack arm{"Arm", 0, {key(-1, 0, 0), key(0, 0, 0), key(1, 2, 0.5f), key(2, 2, 3.7f), key(10, 1, 0),
                                  key(11, 1, 1), key(13, 1, 1)}};
    // One key in "still": nothing moves there, so that animation is left out.
    AnimationTrack lamp{"Lamp", 0, {key(-1, 0, 0), key(10, 0, 0), key(12, 3, 0), key(20.5f, 1, 0), key(21.5f, 1, 0)}};
    s.animations.tracks = {arm, lamp};
    s.model.objects[1].animationIndex = 0;
    s.model.objects[2].animationIndex = 1;
    return s;
}

const aiNodeAnim* channelOf(const aiAnimation& a, const std::string& node)
{
    for (unsigned c = 0; c < a.mNumChannels; ++c)
        if (node == a.mChannels[c]->mNodeName.C_Str())
            return a.mChannels[c];
    return nullptr;
}

double seconds(const aiAnimation& a, double time) { return time / (a.mTicksPerSecond > 0 ? a.mTicksPerSecond : 1); }

TEST(GltfAnimations, MoveEachObjectAsThePreviewDoes)
{
    const AnimatedShip ship = animatedShip();
    GltfExportSource source;
    source.model = &ship.model;
    source.animations = &ship.animations;
    GltfExportSummary summary;
    const Bytes glb = encodeGlb(source, &summary);
    EXPECT_EQ(summary.animations, 2);

    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFileFromMemory(glb.data(), glb.size(), 0, "glb");
    ASSERT_NE(scene, nullptr) << importer.GetErrorString();
    ASSERT_EQ(scene->mNumAnimations, 2u);
    const aiAnimation& open = *scene->mAnimations[0];
    const aiAnimation& idle = *scene->mAnimations[1];
    EXPECT_STREQ(open.mName.C_Str(), "open");
    EXPECT_STREQ(idle.mName.C_Str(), "idle");
    EXPECT_EQ(open.mNumChannels, 1u); // the lamp has no key in "open"
    EXPECT_EQ(idle.mNumChannels, 2u);

    const aiNodeAnim* arm = channelOf(open, "Arm");
    ASSERT_NE(arm, nullptr);
    // The arm's keys in "open" (0 to 2 s): rotY 0 at 0 s, 0.5 at 1 s, 3.7 at
    // 2 s, x 0, 2 and 2. The turn of 3.2 radians between the last two is more
    // than half a turn, so the preview feeds it in three pieces of 3.2 / 3
    // (each under a quarter turn): keys at 4/3 and 5/3 s.
    struct Expected {
        double time;
        float x, rotY;
    };
    const Expected keys[] = {{0, 0, 0}, {1, 2, 0.5f}, {4.0 / 3, 2, 0.5f + 3.2f / 3},
                             {5.0 / 3, 2, 0.5f + 6.4f / 3}, {2, 2, 3.7f}};
    ASSERT_EQ(arm->mNumPositionKeys, 5u);
    ASSERT_EQ(arm->mNumRotationKeys, 5u);
    for (unsigned k = 0; k < 5; ++k) {
        const Expected& e = keys[k];
        SCOPED_TRACE(testing::Message() << "key at " << e.time << " s");
        EXPECT_NEAR(seconds(open, arm->mPositionKeys[k].mTime), e.time, 1e-5);
        EXPECT_NEAR(seconds(open, arm->mRotationKeys[k].mTime), e.time, 1e-5);
        EXPECT_FLOAT_EQ(arm->mPositionKeys[k].mValue.x, e.x);
        // A key's Y angle t makes the quaternion (cos t/2, 0, 0, sin t/2); the
        // preview turns the frame by its conjugate, a turn of -t about Z,
        // whose matrix (acting on columns) is below.
        const double c = std::cos(e.rotY), s = std::sin(e.rotY);
        const double expected[3][3] = {{c, s, 0}, {-s, c, 0}, {0, 0, 1}};
        const aiMatrix3x3 r = arm->mRotationKeys[k].mValue.GetMatrix();
        const float got[3][3] = {{r.a1, r.a2, r.a3}, {r.b1, r.b2, r.b3}, {r.c1, r.c2, r.c3}};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                EXPECT_NEAR(got[i][j], expected[i][j], 1e-5) << i << "," << j;
    }

    // "idle" starts at its own start: the lamp's keys at 10 and 12 play at 0 and 2.
    const aiNodeAnim* lamp = channelOf(idle, "Lamp");
    ASSERT_NE(lamp, nullptr);
    ASSERT_EQ(lamp->mNumPositionKeys, 2u);
    EXPECT_NEAR(seconds(idle, lamp->mPositionKeys[1].mTime), 2, 1e-6);
    EXPECT_FLOAT_EQ(lamp->mPositionKeys[1].mValue.x, 3);
}

TEST(GltfAnimations, TheValidatorFindsNoError)
{
    const AnimatedShip ship = animatedShip();
    GltfExportSource source;
    source.model = &ship.model;
    source.animations = &ship.animations;
    test::TempDir dir;
    const auto run = test::validateExport(dir, source, "animated.glb");
    SKELVAR_NEED(run.available, run.why);
    EXPECT_EQ(run.status, 0) << run.out << run.err;
}

} // namespace
} // namespace skelvar
