/*
 * Checks the gizmo builders in two layers. The first is pure shape functions that turn a position,
 * direction, angles and view scale into a GizmoShape: vertex lists and faces of vertex indices,
 * compared point by point. The second is the scene layer, where GizmoStage builds a two-object
 * preview and chunk items are made, rebuilt, recoiled or given normal lines. In GizmoStage each
 * object item is built and then attached before any chunk item exists. The chunk tests need this
 * order because chunk frames hang under object 0's frame.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "base/event_log.h"
#include "base/number_format.h"
#include "geometry/matrix_math.h"
#include "preview/gizmo_shapes.h"
#include "preview/gizmos.h"
#include "preview/preview_fixtures.h"

namespace skelvar {
namespace {

using test::expectNear;
using test::modelOf;
using test::squareObject;

// Works in double and widens each difference before squaring, so float rounding stays well under
// the 1e-4 to 1e-6 tolerances used below.
double distance(const Vector3& a, const Vector3& b)
{
    return std::sqrt(double(a.x - b.x) * (a.x - b.x) + double(a.y - b.y) * (a.y - b.y) + double(a.z - b.z) * (a.z - b.z));
}

TEST(GizmoShapes, RotateToDirectionTurnsPlusZOntoTheDirection)
{
    // (3, 4, 12) has length 13, so +Z lands on its unit vector; a zero direction leaves the point
    // unturned.
    expectNear(rotateToDirection({0, 0, 1}, {3, 4, 12}), {3.0f / 13, 4.0f / 13, 12.0f / 13});
    expectNear(rotateToDirection({0, 0, 1}, {0, 0, -2}), {0, 0, -1});
    expectNear(rotateToDirection({1, 2, 3}, {0, 0, 0}), {1, 2, 3});
    // Lengths are kept: a point one unit off the axis stays one unit off it.
    const Vector3 d{1, -2, 0.5f};
    const Vector3 axis = rotateToDirection({0, 0, 1}, d);
    const Vector3 side = rotateToDirection({1, 0, 0}, d);
    EXPECT_NEAR(distance(side, {0, 0, 0}), 1, 1e-6);
    EXPECT_NEAR(side.x * axis.x + side.y * axis.y + side.z * axis.z, 0, 1e-6);
}

TEST(GizmoShapes, SphereHasItsEighteenVerticesAndThirtyTwoTriangles)
{
    // Centre (1, 2, 3), radius 2: vertex 0 is the top (1, 4, 3), vertex 17 the bottom (1, 0, 3),
    // and e = 2 * cos 45° ≈ 1.414 is the offset of the rings between them.
    const GizmoShape s = sphereShape({1, 2, 3}, 2);
    ASSERT_EQ(s.vertices.size(), 18u);
    ASSERT_EQ(s.faces.size(), 32u);
    const float e = 0.707106781f * 2;
    expectNear(s.vertices[0], {1, 4, 3});
    expectNear(s.vertices[2], {1, 2 + e, 3 + e});
    expectNear(s.vertices[12], {1 - e, 2, 3 - e});
    expectNear(s.vertices[17], {1, 0, 3});
    EXPECT_EQ(s.faces[0], (std::vector<int>{0, 2, 1}));
    EXPECT_EQ(s.faces[15], (std::vector<int>{1, 5, 12}));
    EXPECT_EQ(s.faces[27], (std::vector<int>{13, 12, 5}));
    EXPECT_EQ(s.faces[31], (std::vector<int>{17, 13, 14}));
}

TEST(GizmoShapes, ConeWithoutDirectionPointsAlongPlusZWithTheViewScaleLength)
{
    const double vs = 30;
    const GizmoShape s = coneShape({1, 1, 1}, {0, 0, 0}, 10, 5, vs);
    // Each angle is turned to radians and rounded to float on its own before the sum, as here, so
    // the expected length matches to 1e-9: 30 / 1.5 * cos 15° ≈ 19.32, rim ≈ 19.32 * tan 15° ≈
    // 5.18.
    const double c = static_cast<double>(static_cast<float>(10 * kPi / 180)) + static_cast<float>(5 * kPi / 180);
    const double length = vs / 1.5 * std::cos(c);
    ASSERT_EQ(s.vertices.size(), 9u);
    expectNear(s.vertices[0], {1, 1, 1});
    const double rim = length * std::tan(15 * kPi / 180);
    expectNear(s.vertices[1], {static_cast<float>(1 + rim), 1, static_cast<float>(1 + length)}, 1e-4);
    expectNear(s.vertices[3], {1, static_cast<float>(1 + rim), static_cast<float>(1 + length)}, 1e-4);
    const ConeMeasure m = coneMeasure({0, 0, 0}, 10, 5, vs);
    EXPECT_NEAR(m.length, length, 1e-9);
    EXPECT_NEAR(m.rimRadius, rim, 1e-5);
}

TEST(GizmoShapes, ConeFacesRunRoundTheRimBothWays)
{
    const GizmoShape s = coneShape({0, 0, 0}, {0, 0, -1}, 20, 0, 5);
    // Eight faces wind one way round the eight rim points, with face 7 wrapping from 8 back to 1,
    // then eight wind the other way so the cone shows from both sides.
    ASSERT_EQ(s.faces.size(), 16u);
    EXPECT_EQ(s.faces[0], (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(s.faces[6], (std::vector<int>{0, 7, 8}));
    EXPECT_EQ(s.faces[7], (std::vector<int>{0, 8, 1}));
    EXPECT_EQ(s.faces[8], (std::vector<int>{0, 2, 1}));
    EXPECT_EQ(s.faces[15], (std::vector<int>{0, 1, 8}));
    // A unit direction longer than a tenth of the view scale is the length;
    // (0, 0, -1) opens along -Z.
    for (int k = 1; k <= 8; ++k) {
        EXPECT_NEAR(s.vertices[static_cast<std::size_t>(k)].z, -1, 1e-6);
        const Vector3& p = s.vertices[static_cast<std::size_t>(k)];
        EXPECT_NEAR(std::hypot(p.x, p.y), std::tan(20 * kPi / 180), 1e-5);
    }
}

TEST(GizmoShapes, GunConeRimIsLengthTimesTanOfTheSummedAngle)
{
    // The tip sits at the direction's end, so every rim point is 10 * tan 15° ≈ 2.68 from (0, 6,
    // 8).
    const Vector3 d{0, 6, 8}; // length 10, well over a tenth of the view scale
    const GizmoShape s = coneShape({0, 0, 0}, d, 10, 5, 20);
    const Vector3 axisEnd{0, 6, 8};
    for (int k = 1; k <= 8; ++k) {
        const Vector3& p = s.vertices[static_cast<std::size_t>(k)];
        EXPECT_NEAR(distance(p, axisEnd), 10 * std::tan(15 * kPi / 180), 1e-4) << k;
    }
}

TEST(GizmoShapes, QuarterTurnConesAreDrawnFlat)
{
    // 60° + 30° is a quarter turn: the rim lies in the plane z = 0, each point 4 from the apex,
    // the length of the direction.
    const GizmoShape s = coneShape({0, 0, 0}, {0, 0, 4}, 60, 30, 1);
    for (int k = 1; k <= 8; ++k) {
        EXPECT_NEAR(s.vertices[static_cast<std::size_t>(k)].z, 0, 1e-6);
        EXPECT_NEAR(distance(s.vertices[static_cast<std::size_t>(k)], {0, 0, 0}), 4, 1e-5);
    }
}

TEST(GizmoShapes, DamageLineLengths)
{
    const double vs = 12;
    // View scale 12 puts a unit direction's tip 12 / 3 = 4 away; the line is one triangle whose
    // first and last vertices are the same point.
    const GizmoShape unit = lineShape({1, 2, 3}, {1, 0, 0}, vs);
    ASSERT_EQ(unit.vertices.size(), 3u);
    EXPECT_EQ(unit.faces, (std::vector<std::vector<int>>{{0, 1, 2}}));
    expectNear(unit.vertices[1], {1 + 4, 2, 3});
    EXPECT_EQ(unit.vertices[0], unit.vertices[2]);
    // A direction not of unit length is used as it is: (2, 0, 0) puts the tip 2 along x, not 8.
    const GizmoShape twice = lineShape({1, 2, 3}, {2, 0, 0}, vs);
    expectNear(twice.vertices[1], {3, 2, 3});
}

TEST(GizmoShapes, BoxFacesAreTheSixGivenQuads)
{
    // Corner (1, 2, 3) and size (10, 20, 30) give the far corner (11, 22, 33); faces 0, 3 and 5
    // are the +X, +Z and -Z sides.
    const GizmoShape s = boxShape({1, 2, 3}, {10, 20, 30});
    ASSERT_EQ(s.faces.size(), 6u);
    auto face = [&](int f) {
        std::vector<Vector3> out;
        for (int i : s.faces[static_cast<std::size_t>(f)])
            out.push_back(s.vertices[static_cast<std::size_t>(i)]);
        return out;
    };
    EXPECT_EQ(face(0), (std::vector<Vector3>{{11, 2, 3}, {11, 22, 3}, {11, 22, 33}, {11, 2, 33}}));
    EXPECT_EQ(face(3), (std::vector<Vector3>{{11, 2, 33}, {11, 22, 33}, {1, 22, 33}, {1, 2, 33}}));
    EXPECT_EQ(face(5), (std::vector<Vector3>{{1, 2, 3}, {1, 22, 3}, {11, 22, 3}, {11, 2, 3}}));
}

TEST(GizmoShapes, TurretFieldFollowsTheLimitsAndMirrorsForANegativeTurn)
{
    const TurretLimits limits{-30, 30, -10, 20};
    const double k = kPi / 180;
    // Rim radius is 3 / 1.5 = 2. q puts elevation on x and azimuth on y: q(-10, -30) is the first
    // rim corner, and the apex stays at the origin.
    const double r = static_cast<float>(3 / 1.5);
    auto q = [&](double e, double a) {
        return Vector3{static_cast<float>(r * std::sin(e * k)), static_cast<float>(r * std::sin(a * k)),
                       static_cast<float>(r * std::cos(a * k) * std::cos(e * k))};
    };
    const GizmoShape upright = turretFieldShape({0, 0, 5}, limits, {0, 0, 0}, 3);
    ASSERT_EQ(upright.vertices.size(), 5u);
    expectNear(upright.vertices[0], {0, 0, 0});
    expectNear(upright.vertices[1], q(-10, -30));
    expectNear(upright.vertices[2], q(-10, 30));
    expectNear(upright.vertices[3], q(20, 30));
    expectNear(upright.vertices[4], q(20, -30));
    // Each of the four triangles round the apex appears in both windings, so the field has 8
    // faces.
    EXPECT_EQ(upright.faces, (std::vector<std::vector<int>>{{0, 1, 2}, {0, 2, 1}, {0, 2, 3}, {0, 3, 2}, {0, 3, 4},
                                                            {0, 4, 3}, {0, 4, 1}, {0, 1, 4}}));

    // A -90° turn about Z mirrors the field: the corner at (-10, -30) and the one at (20, 30) swap
    // places.
    const GizmoShape turned = turretFieldShape({0, 0, 5}, limits, {0, 0, static_cast<float>(-90 * k)}, 3);
    expectNear(turned.vertices[1], q(20, 30));
    expectNear(turned.vertices[3], q(-10, -30));

    // A barrel pointing along +X: elevation a quarter turn, azimuth from arcCosine.
    const GizmoShape sideways = turretFieldShape({2, 0, 0}, {0, 0, 0, 0}, {0, 0, 0}, 3);
    expectNear(sideways.vertices[1], {static_cast<float>(r), 0, 0}, 1e-5);
}

// Hull and turret are squares of side 12 and 2; the guns vector stays empty unless a test fills
// it, and then it is indexed by gun number.
struct GizmoStage {
    PreviewScene preview;
    ShipModel model;
    std::vector<MexChunk> chunks;
    std::vector<GunInfo> guns;
    EventLog log;

    GizmoStage()
    {
        model = modelOf({squareObject("hull", 0, 6), squareObject("turret", 1, 1)});
        initScene(preview, 1);
        preview.rig.viewScale = 0;
        for (int i = 0; i < 2; ++i) {
            buildObjectItem(preview, model, i, log);
            attachObjectItem(preview, model, i);
        }
    }

    // Gives every chunk direction +Z and a 10° cone, so cone kinds build without further setup;
    // the returned reference is only valid until the next add grows the vector.
    MexChunk& add(const std::string& kind, const std::string& name)
    {
        MexChunk c;
        c.kind = kind;
        c.name = name;
        c.direction = {0, 0, 1};
        c.coneAngle = 10;
        chunks.push_back(c);
        return chunks.back();
    }
};

TEST(Gizmos, KindStylesColoursAndModes)
{
    GizmoStage s;
    for (const char* kind : {"c", "g", "d", "e", "r", "k", "s", "n"})
        s.add(kind, std::string("X") + kind);
    s.chunks.back().colour = {10, 20, 30};
    // For the last chunk, of kind "n", the colour and mode come from its own colour; for every
    // kind, the colour that buildChunkItems writes back into the chunk is checked against the
    // mesh.
    buildChunkItems(s.preview, s.chunks, s.guns, s.model);
    const struct {
        PackedColour colour;
        int mode;
    } expected[] = {{0xFFFFFF, 64}, {0xFF0000, 64}, {0xFFFF7F, 64}, {0xFFFF00, 64},
                    {0xFFFFFF, 64}, {0xFFFF00, 64}, {0x0000FF, 64}, {packColour255(10, 20, 30), 136}};
    for (std::size_t i = 0; i < 8; ++i) {
        const SceneItem& item = s.preview.chunkItems[i];
        EXPECT_EQ(item.mesh->uniformColour(), expected[i].colour) << s.chunks[i].kind;
        EXPECT_EQ(item.mesh->renderMode(), expected[i].mode) << s.chunks[i].kind;
        EXPECT_EQ(packColour255(s.chunks[i].colour.red, s.chunks[i].colour.green, s.chunks[i].colour.blue),
                  expected[i].colour);
        EXPECT_EQ(item.frame->name(), "mex_X" + s.chunks[i].kind);
        // Items are built hidden, frames parented to object 0's frame, meshes not yet attached as
        // visuals.
        EXPECT_EQ(item.frame->parent(), s.preview.objectItems[0].frame);
        EXPECT_FALSE(item.shown);
        EXPECT_FALSE(item.frame->hasVisual(item.mesh));
    }
    EXPECT_EQ(s.preview.chunkItems[0].mesh->faceCount(), 32u); // sphere
    EXPECT_EQ(s.preview.chunkItems[1].mesh->faceCount(), 16u); // cone
    EXPECT_EQ(s.preview.chunkItems[2].mesh->faceCount(), 1u);  // line
    EXPECT_EQ(s.preview.chunkItems[4].mesh->faceCount(), 6u);  // box
    EXPECT_EQ(s.preview.chunkItems[4].mesh->faceMaterial(0)->emissive(), (SceneColour{1, 1, 1}));
}

TEST(Gizmos, NewItemModeFollowsTheNameUntilTheKindStyleDecides)
{
    GizmoStage s;
    // Before buildChunkItems applies the kind style, the name alone decides: "Nav1" gets solid
    // unlit, "Gun1" wireframe unlit.
    createChunkItem(s.preview, "Nav1", 0);
    createChunkItem(s.preview, "Gun1", 1);
    EXPECT_EQ(s.preview.chunkItems[0].mesh->renderMode(), kRenderSolidUnlit);
    EXPECT_EQ(s.preview.chunkItems[1].mesh->renderMode(), kRenderWireframeUnlit);
}

TEST(Gizmos, TurretedGunGetsTheFieldPlacedByItsFrame)
{
    GizmoStage s;
    // Gun slots 0 to 2; "Gun2" reads slot 2, a new gimble bound to "turret", so it draws the
    // 8-face turret field at the chunk's position.
    s.guns.resize(3);
    s.guns[2].gunType = kGunTypeNewGimble;
    s.guns[2].boundObject = "turret";
    s.guns[2].minTurnAngle = -45;
    s.guns[2].maxTurnAngle = 45;
    s.guns[1].gunType = kGunTypeGimble;
    MexChunk& turreted = s.add("g", "Gun2");
    turreted.position = {1, 2, 3};
    s.add("g", "Gun1"); // a fixed gun: cone
    // Slot 7 does not exist, so like the gimble in slot 1 it falls back to the 16-face cone.
    s.add("g", "Gun7"); // no such gun: cone
    buildChunkItems(s.preview, s.chunks, s.guns, s.model);
    const SceneItem& field = s.preview.chunkItems[0];
    EXPECT_EQ(field.mesh->faceCount(), 8u);
    EXPECT_EQ(field.frame->position(field.frame->parent().get()), (Vector3{1, 2, 3}));
    EXPECT_EQ(s.preview.chunkItems[1].mesh->faceCount(), 16u);
    EXPECT_EQ(s.preview.chunkItems[2].mesh->faceCount(), 16u);

    // Rebuilt as a cone after a rescale, the gizmo is back in the root frame.
    s.preview.chunkItems[0].shown = false;
    showChunkItem(s.preview, 0);
    buildChunkGizmo(s.preview, s.chunks, 0, GizmoBuild::AfterRescale, s.guns, s.model);
    const SceneItem& cone = s.preview.chunkItems[0];
    EXPECT_EQ(cone.mesh->faceCount(), 16u);
    EXPECT_EQ(cone.frame->position(cone.frame->parent().get()), (Vector3{0, 0, 0}));
    EXPECT_TRUE(cone.shown);
    EXPECT_TRUE(cone.frame->hasVisual(cone.mesh));
    EXPECT_EQ(cone.frame->visuals().size(), 1u);
}

TEST(Gizmos, EnginesBecomeLinesAfterARescale)
{
    GizmoStage s;
    // Direction (2, 0, 0): first a 16-face cone, then after the rescale a single line whose tip is
    // exactly (2, 0, 0).
    s.add("e", "Eng0").direction = {2, 0, 0};
    buildChunkItems(s.preview, s.chunks, s.guns, s.model);
    EXPECT_EQ(s.preview.chunkItems[0].mesh->faceCount(), 16u);
    buildChunkGizmo(s.preview, s.chunks, 0, GizmoBuild::AfterRescale, s.guns, s.model);
    ASSERT_EQ(s.preview.chunkItems[0].mesh->faceCount(), 1u);
    EXPECT_EQ(s.preview.chunkItems[0].mesh->facePositions(0)[1], (Vector3{2, 0, 0}));
}

TEST(Gizmos, RecoilMovesTheGunBackAlongItsParentsZAndBack)
{
    GizmoStage s;
    test::setTranslation(s.model.objects[1], 1, 2, 3);
    s.guns.resize(2);
    // Gun 1 is bound to "turret", so moving object 1 takes its 0.5 recoil: z goes from 3 to 2.5
    // and comes back when recoil is turned off.
    s.guns[0].recoilLength = 9;
    s.guns[1].boundObject = "turret";
    s.guns[1].recoilLength = 0.5f;
    showGunRecoil(s.preview, s.model, s.guns, 1, true);
    const auto& f = s.preview.objectItems[1].frame;
    EXPECT_EQ(f->position(f->parent().get()), (Vector3{1, 2, 2.5f}));
    showGunRecoil(s.preview, s.model, s.guns, 1, false);
    EXPECT_EQ(f->position(f->parent().get()), (Vector3{1, 2, 3}));
    // An object no gun is bound to takes gun 0's recoil.
    showGunRecoil(s.preview, s.model, s.guns, 0, true);
    const auto& hull = s.preview.objectItems[0].frame;
    EXPECT_EQ(hull->position(hull->parent().get()), (Vector3{0, 0, -9}));
}

TEST(Gizmos, NormalLinesGoOnTheObjectsOwnMesh)
{
    GizmoStage s;
    PolygonObject& o = s.model.objects[1];
    // Polygon 1 gets normal (0, 0, 2) and vertex 3 a vertex normal; the three lines added are the
    // two face normals and the one vertex normal.
    o.faceNormals = {{0, 0, 1}, {0, 0, 2}};
    o.faceNormalCount = 2;
    o.polygons[1].faceNormal = 1;
    o.vertexNormals = {{1, 0, 0}};
    o.vertexNormalCount = 1;
    o.vertices[3].normalIndex = 2; // only vertex 3 has a vertex normal
    const std::size_t before = s.preview.objectItems[1].mesh->faceCount();
    addNormalLines(s.preview, s.model, true, true);
    const MeshHandle& mesh = s.preview.objectItems[1].mesh;
    ASSERT_EQ(mesh->faceCount(), before + 3);
    EXPECT_EQ(mesh->renderMode(), kRenderWireframeUnlit);
    EXPECT_FALSE(s.preview.textured);
    const float third = s.preview.rig.viewScale / 3;
    // Vertex 3 of the turret square is at (1, -1, 0), and its line reaches a third of the view
    // scale along +X.
    EXPECT_EQ(mesh->facePositions(before)[1], (Vector3{1 + third, -1, 0}));
    // The second polygon's normal is not of unit length: drawn as it is.
    const auto last = mesh->facePositions(before + 2);
    EXPECT_NEAR(last[1].z - last[0].z, 2, 1e-6);
}

} // namespace
} // namespace skelvar
