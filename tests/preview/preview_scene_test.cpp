/*
 * Tests for building the preview scene from a ShipModel. initScene lays out the camera rig and
 * background. createPreviewMaterials, buildObjectItem and attachObjectItem then turn each polygon
 * object into a mesh on a frame under its mother's frame, and each object must be built before it
 * is attached. Other tests cover tints, view scale, status messages, axes indicators, render
 * style, lights, clearing and placement relative to the parent frame. The Built fixture runs the
 * whole build and collects the event log's info lines, which lets a test check the text the build
 * reports.
 */
#include <algorithm>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/event_log.h"
#include "preview/preview_fixtures.h"
#include "preview/preview_scene.h"

namespace skelvar {
namespace {

using test::modelOf;
using test::squareObject;

// Keeps only the texts sent to the Main label, in order, so a test can compare the build's
// sequence of steps exactly.
class RecordingStatus : public StatusReporter {
public:
    void setStatus(StatusLabel label, const std::string& text) override
    {
        if (label == StatusLabel::Main)
            labels.push_back(text);
    }
    std::vector<std::string> labels;
};

struct Built {
    PreviewScene preview;
    EventLog log;
    std::vector<std::string> info;

    // Routes the log's info lines into info so a test can search them.
    Built() { log.setInfoSink([this](const std::string& s) { info.push_back(s); }); }

    void build(ShipModel& model)
    {
        initScene(preview, 1);
        createPreviewMaterials(preview, model);
        // Reset to 0 so that the view scale after the build comes only from the objects just
        // built.
        preview.rig.viewScale = 0;
        for (int i = 0; i < static_cast<int>(model.objects.size()); ++i)
            buildObjectItem(preview, model, i, log);
        for (int i = 0; i < static_cast<int>(model.objects.size()); ++i)
            attachObjectItem(preview, model, i);
    }
};

// Background 2 is 0x7F7F7F and 3 is 0xC4C4C4, while 4 has no colour. An index without a colour,
// such as 9, leaves the root's existing background alone.
TEST(PreviewScene, RigIsBuiltInItsOrderAndBackgroundFollowsThePreference)
{
    PreviewScene p;
    initScene(p, 2);
    EXPECT_EQ(p.rig.pivot->parent(), p.scene.root());
    EXPECT_EQ(p.rig.modelRoot->parent(), p.rig.pivot);
    EXPECT_EQ(p.rig.orbit->parent(), p.rig.pivot);
    EXPECT_EQ(p.rig.dolly->parent(), p.rig.orbit);
    EXPECT_EQ(p.rig.camera, p.scene.viewport().camera());
    EXPECT_EQ(p.rig.camera->parent(), p.rig.dolly);
    EXPECT_EQ(p.rig.lightHolder->parent(), p.rig.camera);
    EXPECT_EQ(p.scene.viewport().backClipping(), 25000);
    EXPECT_EQ(p.rig.viewScale, 1);
    // The start-up grey is the grey of the "Gray" menu entry.
    EXPECT_EQ(p.scene.root()->background(), *backgroundColour(2));
    EXPECT_EQ(*backgroundColour(2), 0x7F7F7Fu);
    EXPECT_EQ(*backgroundColour(3), 0xC4C4C4u);
    EXPECT_FALSE(backgroundColour(4).has_value());

    PreviewScene other;
    other.scene.root()->setBackground(0x123456);
    initScene(other, 9); // no such background: the canvas keeps its own
    EXPECT_EQ(other.scene.root()->background(), 0x123456u);
}

// The texture is set for both cases, so only the entry's loaded flag decides. When it is false,
// the faces get neither a texture nor a material.
TEST(PreviewScene, UnloadedTextureGivesNeitherTextureNorMaterial)
{
    for (const bool loaded : {false, true}) {
        ShipModel model = modelOf({squareObject("hull", 0, 1)}, loaded);
        Built b;
        b.build(model);
        setPreviewTexture(b.preview, 0, Texture::fromRgba(1, 1, {255, 255, 255, 255}));
        buildObjectItem(b.preview, model, 0, b.log); // rebuilt now that the texture exists
        const MeshHandle& mesh = b.preview.objectItems[0].mesh;
        ASSERT_EQ(mesh->faceCount(), 2u);
        EXPECT_EQ(mesh->faceTexture(0) != nullptr, loaded);
        EXPECT_EQ(mesh->faceMaterial(1) != nullptr, loaded);
        if (loaded) {
            EXPECT_EQ(mesh->faceMaterial(0), b.preview.materials[0]);
        }
    }
}

// One two-sided polygon pair gives four faces. Each back face repeats the front's first corner and
// swaps its second and third corners, together with their texture coordinates.
TEST(PreviewScene, TwoSidedMaterialAddsAReversedFaceWithSwappedTextureCoordinates)
{
    ShipModel model = modelOf({squareObject("hull", 0, 1)}, false, true);
    Built b;
    b.build(model);
    const MeshHandle& mesh = b.preview.objectItems[0].mesh;
    ASSERT_EQ(mesh->faceCount(), 4u);
    const auto& c = mesh->corners();
    const auto& front = mesh->faces()[0];
    const auto& back = mesh->faces()[1];
    EXPECT_EQ(c[back.firstCorner].x, c[front.firstCorner].x);
    EXPECT_EQ(c[back.firstCorner + 1].y, c[front.firstCorner + 2].y);
    EXPECT_EQ(c[back.firstCorner + 2].y, c[front.firstCorner + 1].y);
    EXPECT_EQ(c[back.firstCorner + 1].u, c[front.firstCorner + 2].u);
    EXPECT_EQ(c[back.firstCorner + 1].v, c[front.firstCorner + 2].v);
}

// Back faces whose material comes only part way through the polygons, among
// polygons that cannot be drawn: each follows its front face, and the mesh
// never holds room for more corners than its faces need.
TEST(PreviewScene, BackFacesFollowTheirFrontsWhereverTheFirstTwoSidedPolygonComes)
{
    // In the materials list, 5 is past the two materials the model will have.
    struct Case {
        const char* what;
        std::vector<int> materials; // per polygon: 0 one-sided, 1 two-sided, 5 none, -1 undrawable
    };
    const std::vector<Case> cases = {
        {"two-sided first", {1, 0, 0, 1}},
        {"two-sided last", {0, 0, 0, 1}},
        {"after undrawable ones", {-1, 0, -1, 1, 5, 1}},
        {"none two-sided", {0, 5, -1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PolygonObject o = squareObject("hull", 0, 1);
        const Polygon base = o.polygons[0];
        o.polygons.clear();
        std::vector<int> expected; // the polygon behind each face, negative for a back face
        for (std::size_t k = 0; k < c.materials.size(); ++k) {
            Polygon p = base;
            // Undrawable polygons get material 0 here, since only their bad vertex index should
            // make them undrawable.
            p.material = std::max(c.materials[k], 0);
            p.s0 = static_cast<float>(k); // tells the faces apart
            if (c.materials[k] < 0) {
                // The square has vertices 0–3, so -1 and 9 both fall outside them.
                if (k == 0)
                    p.vertex0 = -1; // below the vertices
                else
                    p.vertex2 = 9; // past them
            }
            o.polygons.push_back(p);
            if (c.materials[k] < 0)
                continue;
            expected.push_back(static_cast<int>(k));
            if (c.materials[k] == 1)
                expected.push_back(-static_cast<int>(k) - 1);
        }
        ShipModel model = modelOf({o});
        ObjectMaterial twoSided = model.materials[0];
        twoSided.twoSided = true;
        model.materials.push_back(twoSided);
        model.materialCount = 2;
        Built b;
        b.build(model);
        const MeshHandle& mesh = b.preview.objectItems[0].mesh;
        ASSERT_EQ(mesh->faceCount(), expected.size());
        for (std::size_t f = 0; f < expected.size(); ++f) {
            const int k = expected[f] < 0 ? -expected[f] - 1 : expected[f];
            const FaceRecord& face = mesh->faces()[f];
            EXPECT_EQ(mesh->corners()[face.firstCorner].u, static_cast<float>(k)) << f;
            // A back face runs the other way: its second corner is the front's third.
            EXPECT_EQ(mesh->corners()[face.firstCorner + 1].x, expected[f] < 0 ? 1.0f : -1.0f) << f;
        }
        // Three corners per drawable polygon plus three per two-sided one, bounded by counting
        // every polygon. For the example above, the bound is 3·(6+2) = 24.
        EXPECT_LE(mesh->corners().capacity(), 3 * (c.materials.size() + std::count(c.materials.begin(), c.materials.end(), 1)));
    }
}

// For four objects the tints fit (i/4, i/4, 1 - i/4): object 0 is (0,0,1), object 2 is
// (0.5,0.5,0.5) and object 3 is (0.75,0.75,0.25).
TEST(PreviewScene, TintRunsFromBlueTowardsYellowAndReplacesTheWhiteFaces)
{
    ShipModel model = modelOf({squareObject("a", 0, 1), squareObject("b", 1, 1), squareObject("c", 1, 1),
                               squareObject("d", 1, 1)});
    Built b;
    b.build(model);
    using Tint = std::array<float, 3>;
    EXPECT_EQ(b.preview.objectItems[0].baseColour, (Tint{0, 0, 1}));
    EXPECT_EQ(b.preview.objectItems[2].baseColour, (Tint{0.5f, 0.5f, 0.5f}));
    EXPECT_EQ(b.preview.objectItems[3].baseColour, (Tint{0.75f, 0.75f, 0.25f}));
    // The tint is written into the face colour as a packed value, so object 0's blue reads
    // 0x0000FF.
    EXPECT_EQ(b.preview.objectItems[0].mesh->faceColour(1), 0x0000FFu);
    EXPECT_EQ(b.preview.objectItems[0].mesh->renderMode(), kRenderSolidFlatLit);
    EXPECT_TRUE(b.preview.objectItems[0].mesh->perspectiveCorrect());
}

// Mother 0 hangs a frame on modelRoot, and mother m hangs it on object m-1's frame. Frame names
// take the "peo_" prefix.
TEST(PreviewScene, FramesHangUnderTheirMothersAndCarryThePrefixedName)
{
    ShipModel model = modelOf({squareObject("hull", 0, 1), squareObject("turret", 1, 1), squareObject("gun", 2, 1)});
    Built b;
    b.build(model);
    const auto& items = b.preview.objectItems;
    EXPECT_EQ(items[0].frame->parent(), b.preview.rig.modelRoot);
    EXPECT_EQ(items[1].frame->parent(), items[0].frame);
    EXPECT_EQ(items[2].frame->parent(), items[1].frame);
    EXPECT_EQ(items[2].frame->name(), "peo_gun");
    EXPECT_TRUE(items[2].shown);
    EXPECT_TRUE(items[2].frame->hasVisual(items[2].mesh));

    // A rebuild keeps the frame, so the children stay where they are.
    const FrameHandle before = items[1].frame;
    // Rebuilding an attached item marks it not shown until it is attached again.
    buildObjectItem(b.preview, model, 1, b.log);
    EXPECT_FALSE(b.preview.objectItems[1].shown);
    attachObjectItem(b.preview, model, 1);
    EXPECT_EQ(b.preview.objectItems[1].frame, before);
    EXPECT_EQ(b.preview.objectItems[2].frame->parent(), before);
    // After the rebuild and re-attach, the frame still holds a single mesh, not the old one plus
    // the new.
    EXPECT_EQ(before->visuals().size(), 1u);
}

// The hull has size 10 and "big" has y = -30, so the view scale is the largest absolute component,
// 30. Marking the object deleted afterwards does not lower it.
TEST(PreviewScene, ViewScaleIsTheLargestAbsoluteSizeAndStaysAfterDeletion)
{
    auto big = squareObject("big", 1, 1);
    big.minExtent = {0, 0, 0};
    big.maxExtent = {2, -30, 4}; // a size component may be negative
    refreshObjectSize(big);
    ShipModel model = modelOf({squareObject("hull", 0, 5), big});
    Built b;
    b.build(model);
    EXPECT_EQ(b.preview.rig.viewScale, 30);
    EXPECT_EQ(model.objects[1].size.y, -30);
    EXPECT_EQ(b.preview.objectItems[1].size.y, -30);
    model.objects[1].name = kDeletedName;
    EXPECT_EQ(b.preview.rig.viewScale, 30);
    // The info line keeps the sign of the size and the odd spacing as written.
    EXPECT_THAT(b.info, ::testing::Contains("  Size is: X:2 Y: -30 Z: 4"));
    EXPECT_THAT(b.info, ::testing::Contains("Object #1: big Mother: 1"));
}

// The three status steps arrive in this order. The placement's translation is rounded to four
// decimals, so 1.23456 becomes 1.2346.
TEST(PreviewScene, BuildReportsItsStepsAndRoundsThePlacement)
{
    ShipModel model = modelOf({squareObject("hull", 0, 1)});
    model.objects[0].localMatrix[3] = 1.23456f;
    model.objects[0].localMatrix[7] = 0.00005f; // a half: to even, 0
    PreviewScene p;
    initScene(p, 1);
    EventLog log;
    RecordingStatus status;
    buildObjectItem(p, model, 0, log, status);
    EXPECT_THAT(status.labels, ::testing::ElementsAre("Creating 3d object hull", "Creating 3d preview", "Optimizing mesh"));
    EXPECT_FLOAT_EQ(p.objectItems[0].placement[3], 1.2346f);
    EXPECT_EQ(p.objectItems[0].placement[7], 0.0f);
}

// For scale (1,2,3) each axis ends at twice its component. Every axis is drawn as two degenerate
// triangles running origin→end→origin and end→origin→end. X is 0x0000FF, Y 0x00FF00 and Z
// 0xFF0000.
TEST(PreviewScene, AxesIndicatorIsSixColouredLinesFromTheOrigin)
{
    const MeshHandle axes = buildAxesMesh({1, 2, 3});
    ASSERT_EQ(axes->faceCount(), 6u);
    EXPECT_EQ(axes->renderMode(), kRenderWireframeUnlit);
    const PackedColour colours[3] = {0x0000FF, 0x00FF00, 0xFF0000};
    const Vector3 ends[3] = {{2, 0, 0}, {0, 4, 0}, {0, 0, 6}};
    for (int axis = 0; axis < 3; ++axis) {
        const auto first = axes->facePositions(static_cast<std::size_t>(2 * axis));
        const auto second = axes->facePositions(static_cast<std::size_t>(2 * axis + 1));
        EXPECT_EQ(first, (std::vector<Vector3>{{0, 0, 0}, ends[axis], {0, 0, 0}}));
        EXPECT_EQ(second, (std::vector<Vector3>{ends[axis], {0, 0, 0}, ends[axis]}));
        EXPECT_EQ(axes->faceColour(static_cast<std::size_t>(2 * axis)), colours[axis]);
    }
}

// Attaching to object 1 takes the indicator off object 0, so each frame holds its mesh plus at
// most the indicator.
TEST(PreviewScene, AxesIndicatorMovesFromObjectToObject)
{
    ShipModel model = modelOf({squareObject("hull", 0, 1), squareObject("gun", 1, 1)});
    Built b;
    b.build(model);
    attachAxesIndicator(b.preview, 0);
    EXPECT_EQ(b.preview.axesItem.name, "hull");
    EXPECT_EQ(b.preview.objectItems[0].frame->visuals().size(), 2u);
    attachAxesIndicator(b.preview, 1);
    EXPECT_EQ(b.preview.objectItems[0].frame->visuals().size(), 1u);
    EXPECT_EQ(b.preview.objectItems[1].frame->visuals().size(), 2u);
    removeAxesIndicator(b.preview, 1);
    EXPECT_EQ(b.preview.objectItems[1].frame->visuals().size(), 1u);
}

// addOriginAxes adds three child frames to the root object, X, Y and Z in that order. Each has a
// 16-face wireframe mesh in its axis colour, and the call renders exactly once.
TEST(PreviewScene, OriginAxesAreThreeNeedlesOnTheRootObject)
{
    ShipModel model = modelOf({squareObject("hull", 0, 1)});
    Built b;
    b.build(model);
    int renders = 0;
    b.preview.renderHook = [&] { ++renders; };
    addOriginAxes(b.preview);
    const auto& children = b.preview.objectItems[0].frame->children();
    ASSERT_EQ(children.size(), 3u);
    const PackedColour colours[3] = {0x0000FF, 0x00FF00, 0xFF0000};
    for (int k = 0; k < 3; ++k) {
        const MeshHandle& mesh = children[static_cast<std::size_t>(k)]->visuals().at(0);
        EXPECT_EQ(mesh->renderMode(), kRenderWireframeUnlit);
        EXPECT_EQ(mesh->uniformColour(), colours[k]);
        EXPECT_EQ(mesh->faceCount(), 16u);
    }
    // The X needle's rim lies along +X.
    const MeshHandle& x = children[0]->visuals()[0];
    EXPECT_GT(x->facePositions(0)[1].x, 0.5f);
    EXPECT_EQ(renders, 1);
}

// The switch applies to every object's mesh, here object 1 for wireframe and object 0 for solid,
// and it is recorded in textured.
TEST(PreviewScene, WireframeAndTexturedSwitchEveryObjectMesh)
{
    ShipModel model = modelOf({squareObject("hull", 0, 1), squareObject("gun", 1, 1)});
    Built b;
    b.build(model);
    setRenderStyle(b.preview, false);
    EXPECT_EQ(b.preview.objectItems[1].mesh->renderMode(), kRenderWireframeUnlit);
    EXPECT_FALSE(b.preview.textured);
    setRenderStyle(b.preview, true);
    EXPECT_EQ(b.preview.objectItems[0].mesh->renderMode(), kRenderSolidFlatLit);
}

// The light is 0xC8C8C8 and sits at (-viewScale, -viewScale) from the camera. Here the view scale
// is 2, because each square is two units wide.
TEST(PreviewScene, ClearSceneTakesOutObjectsAndTheLight)
{
    ShipModel model = modelOf({squareObject("hull", 0, 1), squareObject("gun", 1, 1)});
    Built b;
    b.build(model);
    addViewLight(b.preview);
    EXPECT_EQ(b.preview.rig.lightHolder->lights().size(), 1u);
    EXPECT_EQ(b.preview.rig.light->colour(), 0xC8C8C8u);
    const Vector3 lightAt = b.preview.rig.lightHolder->position(b.preview.rig.camera.get());
    EXPECT_EQ(lightAt.x, -2); // viewScale 2: the squares are 2 wide
    EXPECT_EQ(lightAt.y, -2);

    clearScene(b.preview);
    EXPECT_EQ(b.preview.rig.modelRoot->childCount(), 0u);
    EXPECT_TRUE(b.preview.rig.lightHolder->lights().empty());
    EXPECT_TRUE(b.preview.objectItems.empty());
}

// The gun's world x of 10 comes from the hull's offset, because positions are set relative to the
// parent frame.
TEST(PreviewScene, ItemPlacementIsRelativeToTheParentFrame)
{
    ShipModel model = modelOf({squareObject("hull", 0, 1), squareObject("gun", 1, 1)});
    Built b;
    b.build(model);
    setItemPosition(b.preview.objectItems[0], {10, 0, 0});
    setItemPosition(b.preview.objectItems[1], {0, 1, 0});
    const Vector3 world = b.preview.objectItems[1].frame->position(nullptr);
    EXPECT_EQ(world.x, 10);
    EXPECT_EQ(world.y, 1);
    setItemRotation(b.preview.objectItems[1], {0, 1, 0, 0});
    EXPECT_EQ(b.preview.objectItems[1].frame->rotation(b.preview.objectItems[0].frame.get()), (Quaternion{0, 1, 0, 0}));
    test::setTranslation(model.objects[1], 4, 5, 6);
    // objectTranslation reads elements 3, 7 and 11 of the local matrix, the ones setTranslation
    // writes.
    EXPECT_EQ(objectTranslation(model, 1), (Vector3{4, 5, 6}));
}

} // namespace
} // namespace skelvar

namespace skelvar {
namespace {

// Column 0 is (m[0], m[4], m[8]) = (0, 1, 0), so the local X direction maps to the parent's Y, as
// the check below shows.
TEST(PreviewScene, RefreshedFrameShowsTheLocalMatrix)
{
    // A quarter turn about Z (the local X axis becomes the parent's Y) and a
    // translation that the record keeps rounded to 4 decimals.
    ShipModel model = test::modelOf({test::squareObject("hull", 0, 1), test::squareObject("gun", 1, 1)});
    Matrix4& m = model.objects[1].localMatrix;
    m = Matrix4::identity();
    m[0] = 0, m[1] = -1, m[4] = 1, m[5] = 0;
    test::setTranslation(model.objects[1], 1.23456f, 2, 3);
    PreviewScene p;
    initScene(p, 1);
    EventLog log;
    for (int i = 0; i < 2; ++i) {
        buildObjectItem(p, model, i, log);
        attachObjectItem(p, model, i);
    }
    refreshObjectFrame(p, model, 1);
    const SceneItem& gun = p.objectItems[1];
    EXPECT_FLOAT_EQ(gun.placement[3], 1.2346f);
    const FrameHandle& parent = p.objectItems[0].frame;
    EXPECT_EQ(gun.frame->position(parent.get()), (Vector3{1.2346f, 2, 3}));
    const Vec3d x = gun.frame->transformTo(parent.get()).applyToDirection({1, 0, 0});
    EXPECT_NEAR(x.y, 1, 1e-6);
    EXPECT_NEAR(x.x, 0, 1e-6);

    // Moving the mother moves the frame along; reparenting keeps the mesh shown.
    model.objects[1].mother = 0;
    // With mother 0 the frame moves to modelRoot, and the mesh stays on it.
    reparentObjectFrame(p, model, 1);
    EXPECT_EQ(gun.frame->parent(), p.rig.modelRoot);
    EXPECT_TRUE(gun.frame->hasVisual(gun.mesh));
}

} // namespace
} // namespace skelvar
