/*
 * Drives the preview navigation through mousePress, mouseMove and mouseRelease and checks how each
 * drag turns the orbit, moves the dolly, or counts as a click. It also tests resetView, zooming to
 * an object or chunk, and picking. Viewer builds a hull and gun, attaches both items, places the
 * gun, then resets the view, so every test starts looking down -Z with turn totals at zero. The
 * MouseDragState passed to these calls carries the running turn totals from one drag to the next.
 * The renderHook counter records which calls redraw.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "base/event_log.h"
#include "base/number_format.h"
#include "preview/gizmo_shapes.h"
#include "preview/navigation.h"
#include "preview/pick_target.h"
#include "preview/preview_fixtures.h"

namespace skelvar {
namespace {

using test::modelOf;
using test::squareObject;

// A loaded ship: a hull square of side 20 and a gun square of side 2 on it,
// the view reset so the camera looks down -Z at the origin.
struct Viewer {
    PreviewScene preview;
    MouseDragState drag;
    EventLog log;
    ShipModel model;
    int renders = 0;

    // gunZ puts the gun square in front of the hull (positive) or behind it (negative); the hull
    // stays at z = 0.
    explicit Viewer(float gunZ = 0.5f)
    {
        model = modelOf({squareObject("hull", 0, 10), squareObject("gun", 1, 1)});
        initScene(preview, 1);
        preview.scene.viewport().setSize(200, 200);
        preview.renderHook = [this] { ++renders; };
        preview.rig.viewScale = 0;
        for (int i = 0; i < 2; ++i)
            buildObjectItem(preview, model, i, log);
        for (int i = 0; i < 2; ++i)
            attachObjectItem(preview, model, i);
        setItemPosition(preview.objectItems[1], {0, 0, gunZ});
        resetView(preview, drag, -1, -1, {});
    }

    // One press, one move and a release at the moved point, from the viewport centre (100, 100);
    // returns what the move reported.
    MouseMoveResult dragBy(int buttons, float dx, float dy, int shift = 0, int mouseControl = 0)
    {
        mousePress(preview, drag, 100, 100);
        auto r = mouseMove(preview, drag, mouseControl, buttons, shift, 100 + dx, 100 + dy);
        mouseRelease(preview, drag, buttons, 100 + dx, 100 + dy);
        return r;
    }
};

// Compares each component on its own without normalising, since some expected rotations below are
// not of unit length.
void expectQuaternion(const Quaternion& q, double s, double x, double y, double z)
{
    EXPECT_NEAR(q.s, s, 1e-6);
    EXPECT_NEAR(q.x, x, 1e-6);
    EXPECT_NEAR(q.y, y, 1e-6);
    EXPECT_NEAR(q.z, z, 1e-6);
}

TEST(Navigation, LeftDragOfFiftyPixelsTurnsByOneAndTheNextDragContinues)
{
    Viewer v;
    // 50 pixels: a turn total of 10, p = -1; (cos 0.5, -sin 0.5, 0, 0).
    const auto first = v.dragBy(kMouseLeft, 50, 0);
    expectQuaternion(first.rotation, 0.8775826, -0.4794255, 0, 0);
    // The orbit frame's rotation relative to the pivot is the quaternion the move reported.
    EXPECT_EQ(v.preview.rig.orbit->rotation(v.preview.rig.pivot.get()), first.rotation);
    EXPECT_EQ(first.readout, " rX:" + formatSingle(first.rotation.x) + " rY:0 rZ:0 rS:" + formatSingle(first.rotation.s));
    // The totals add up: 20, p = -2; (cos 1, -sin 1, 0, 0).
    const auto second = v.dragBy(kMouseLeft, 50, 0);
    expectQuaternion(second.rotation, 0.5403023, -0.8414710, 0, 0);
}

TEST(Navigation, TurnFormulasWithBothAxesAndWithShift)
{
    Viewer v;
    // 50 right and 100 down: totals 10 and 20, p = -1, q = -2, and
    // (cos -2 * cos -0.5, sin -0.5, sin -2, 0) = (-0.4161468 * 0.8775826,
    // -0.4794255, -0.9092974, 0): not of unit length.
    const auto both = v.dragBy(kMouseLeft, 50, 100);
    expectQuaternion(both.rotation, -0.3652032, -0.4794255, -0.9092974, 0);
    // A fresh viewer, so the turn totals start again from zero.
    Viewer w;
    // Shift alone: only the vertical total turns, about the view axis:
    // r = -2, (1, 0, 0, sin -1).
    const auto shifted = w.dragBy(kMouseLeft, 50, 100, kShiftMask);
    expectQuaternion(shifted.rotation, 1, 0, 0, -0.8414710);
}

TEST(Navigation, ZoomAndPanMoveTheDollyByTheViewScale)
{
    Viewer v; // viewScale 20
    ASSERT_EQ(v.preview.rig.viewScale, 20);
    const auto zoom = v.dragBy(kMouseRight, 0, 30);
    EXPECT_FALSE(zoom.turned);
    EXPECT_EQ(zoom.readout, " rX:0 rY:0 rZ:0 rS:0");
    Vector3 d = v.preview.rig.dolly->position(v.preview.rig.orbit.get());
    // 30 down with a view scale of 20: 30 / 5 * 20 / 6 = 20 away.
    EXPECT_FLOAT_EQ(d.z, 20.0f);
    v.dragBy(kMouseLeft | kMouseRight, 25, 10);
    d = v.preview.rig.dolly->position(v.preview.rig.orbit.get());
    // 10 down moves along x by 10 / 5 / 20 * 20 = 2; 25 right along y by
    // -(25 / 5 / 20 * 20) / 5 = -1; the zoom stays.
    EXPECT_FLOAT_EQ(d.x, 2.0f);
    EXPECT_FLOAT_EQ(d.y, -1.0f);
    EXPECT_FLOAT_EQ(d.z, 20.0f);
}

// Control 0 turns with left, zooms with right, pans with both; control 1 turns with right, zooms
// with left and right, pans with left and middle. A zoom shows as a nonzero dolly z, a pan as a
// nonzero dolly x.
TEST(Navigation, ButtonMasksOfTheTwoControlSystems)
{
    struct Case {
        int control, buttons;
        bool turns, zooms, pans;
    };
    const Case cases[] = {
        {0, kMouseLeft, true, false, false},
        {0, kMouseRight, false, true, false},
        {0, kMouseLeft | kMouseRight, false, false, true},
        {0, kMouseMiddle, false, false, false},
        {1, kMouseRight, true, false, false},
        {1, kMouseLeft | kMouseRight, false, true, false},
        {1, kMouseLeft | kMouseMiddle, false, false, true},
        {1, kMouseLeft, false, false, false},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh viewer, so no earlier zoom or pan leaks into the check.
        Viewer v;
        const auto r = v.dragBy(c.buttons, 20, 20, 0, c.control);
        const Vector3 d = v.preview.rig.dolly->position(v.preview.rig.orbit.get());
        EXPECT_EQ(r.turned, c.turns) << c.control << "/" << c.buttons;
        EXPECT_EQ(d.z != 0, c.zooms) << c.control << "/" << c.buttons;
        EXPECT_EQ(d.x != 0, c.pans) << c.control << "/" << c.buttons;
    }
}

TEST(Navigation, OnlyAStillReleaseClicks)
{
    Viewer v;
    mousePress(v.preview, v.drag, 10, 10);
    EXPECT_EQ(mouseRelease(v.preview, v.drag, kMouseLeft, 10, 10), ReleaseAction::Pick);
    mousePress(v.preview, v.drag, 10, 10);
    // Even a one-pixel move makes the release no click.
    mouseMove(v.preview, v.drag, 0, kMouseLeft, 0, 11, 10);
    EXPECT_EQ(mouseRelease(v.preview, v.drag, kMouseLeft, 11, 10), ReleaseAction::None);
    mousePress(v.preview, v.drag, 10, 10);
    EXPECT_EQ(mouseRelease(v.preview, v.drag, kMouseRight, 10, 10), ReleaseAction::ContextMenu);
    mousePress(v.preview, v.drag, 10, 10);
    EXPECT_EQ(mouseRelease(v.preview, v.drag, kMouseRight, 10, 40), ReleaseAction::None);
    EXPECT_FALSE(v.drag.dragging);
    // Moves without a press do nothing.
    const auto idle = mouseMove(v.preview, v.drag, 0, kMouseLeft, 0, 90, 90);
    EXPECT_FALSE(idle.turned);
    // Every release redraws, even one that only clicks or does nothing, so four releases plus the
    // reset give 5.
    EXPECT_EQ(v.renders, 1 + 4); // the reset and each release
}

TEST(Navigation, ResetViewPlacesTheCameraAndClearsTheTurn)
{
    Viewer v;
    v.dragBy(kMouseLeft, 50, 0);
    v.dragBy(kMouseRight, 0, 30);
    v.preview.objectItems[1].mesh->setRenderMode(kRenderSolidUnlit);
    v.preview.objectItems[1].mesh->setColour(0xFF0000);
    attachAxesIndicator(v.preview, 1);
    // Object 1 selected: after the earlier turn and zoom, the camera sits at z = 40 looking down
    // -Z, with its +Y along world +X, and the saved turn is cleared.
    resetView(v.preview, v.drag, 1, -1, {});

    const auto& camera = v.preview.rig.camera;
    const Vector3 at = camera->position(nullptr);
    EXPECT_EQ(at.z, 40);
    EXPECT_EQ(at.x, 0);
    const RigidTransform w = camera->worldTransform();
    EXPECT_NEAR(w.applyToDirection({0, 0, 1}).z, -1, 1e-9);
    EXPECT_NEAR(w.applyToDirection({0, 1, 0}).x, 1, 1e-9);
    EXPECT_EQ(v.drag.savedRotX, 0);
    // The selected object gets its own look back and loses its axes.
    const auto& gun = v.preview.objectItems[1];
    EXPECT_EQ(gun.mesh->renderMode(), kRenderSolidFlatLit);
    EXPECT_EQ(gun.mesh->uniformColour(), packColour(gun.baseColour[0], gun.baseColour[1], gun.baseColour[2]));
    EXPECT_FALSE(gun.frame->hasVisual(v.preview.axesItem.mesh));
    EXPECT_TRUE(v.preview.axesItem.name.empty());

    // A plain click after the reset, then a drag, turns from the reset view.
    mousePress(v.preview, v.drag, 5, 5);
    mouseRelease(v.preview, v.drag, kMouseLeft, 5, 5);
    expectQuaternion(v.dragBy(kMouseLeft, 50, 0).rotation, 0.8775826, -0.4794255, 0, 0);
}

TEST(Navigation, ResetViewGivesTheSelectedChunkItsOwnColour)
{
    Viewer v;
    MexChunk chunk;
    chunk.colour = {255, 255, 0};
    SceneItem item;
    item.mesh = Mesh::create();
    item.mesh->setColour(0xFFFFFF);
    // The vector holds a copy of item, but the copy shares the same mesh, so the colour set
    // through chunk 0 shows on item.mesh.
    v.preview.chunkItems = {item};
    resetView(v.preview, v.drag, -1, 0, {chunk});
    EXPECT_EQ(item.mesh->uniformColour(), PackedColour{0xFFFF00});
}

TEST(Navigation, ZoomPlacesTheCameraFiftyInFrontOnlyWithASelection)
{
    Viewer v;
    test::setTranslation(v.model.objects[1], 3, 4, 5);
    const Vector3 before = v.preview.rig.camera->position(nullptr);
    zoomToObject(v.preview, v.model, -1);
    EXPECT_EQ(v.preview.rig.camera->position(nullptr), before);
    // The camera goes 50 along +Z from the object's position (3, 4, 5), measured in the orbit
    // frame; with no selection (-1) it stays.
    zoomToObject(v.preview, v.model, 1);
    EXPECT_EQ(v.preview.rig.camera->position(v.preview.rig.orbit.get()), (Vector3{3, 4, 55}));
    MexChunk chunk;
    chunk.position = {1, 2, 3};
    zoomToChunk(v.preview, chunk);
    EXPECT_EQ(v.preview.rig.camera->position(v.preview.rig.orbit.get()), (Vector3{1, 2, 53}));
}

TEST(Picking, GunOnTheHullWinsFromEitherSide)
{
    for (const float gunZ : {0.5f, -0.5f}) { // in front of the hull and behind it
        Viewer v(gunZ);
        // A hit's path runs root, pivot, model root, object frame: depth 3 is the hull, 4 the gun
        // beneath it.
        const auto hits = v.preview.scene.viewport().pick(100, 100);
        ASSERT_EQ(hits.size(), 2u);
        // Each hit knows its object; the gun hangs one frame deeper than the hull.
        const auto targets = pickTargets(v.preview, hits);
        const PickTarget hull = PickTarget::ofObject(0, 3), gun = PickTarget::ofObject(1, 4);
        ASSERT_EQ(targets.size(), 2u);
        EXPECT_TRUE((targets[0] == gun && targets[1] == hull) || (targets[0] == hull && targets[1] == gun));
        // The deeper gun wins whether it is in front of the hull or behind it, so frame depth
        // decides, not distance.
        EXPECT_EQ(objectUnderPoint(v.preview, 100, 100), std::optional<int>(1));
    }
    Viewer v;
    // Away from the gun only the hull is under the point.
    const Vec3d p = v.preview.scene.viewport().project({5, 5, 0});
    EXPECT_EQ(objectUnderPoint(v.preview, p.x, p.y), std::optional<int>(0));
}

TEST(Picking, EmptySpaceHitsNothing)
{
    Viewer v;
    // The viewport corner (0, 0) is outside the ship: no hit, so nullopt rather than -1.
    EXPECT_EQ(objectUnderPoint(v.preview, 0, 0), std::nullopt);
    EXPECT_TRUE(pickTargetsAt(v.preview, 0, 0).empty());
}

TEST(Picking, AGizmoAloneNamesNoObject)
{
    Viewer v;
    // A collision sphere beside the ship, hanging under the root object's frame.
    auto frame = Frame::create(v.preview.objectItems[0].frame);
    frame->setName("mex_c1");
    auto mesh = Mesh::create();
    addShapeToMesh(*mesh, sphereShape({15, 15, 0}, 2));
    frame->addVisual(mesh);
    const Vec3d p = v.preview.scene.viewport().project({15, 15, 0});
    const auto hits = v.preview.scene.viewport().pick(p.x, p.y);
    ASSERT_FALSE(hits.empty());
    // Something was hit but it is no object's frame, so the result is -1, not nullopt.
    EXPECT_EQ(pickedObject(pickTargets(v.preview, hits)), -1);
    EXPECT_EQ(objectUnderPoint(v.preview, p.x, p.y), std::optional<int>(-1));

    // As chunk 0's gizmo the hit names the chunk, and still no object.
    SceneItem item;
    item.mesh = mesh;
    item.frame = frame;
    v.preview.chunkItems.push_back(item);
    const auto targets = pickTargets(v.preview, hits);
    ASSERT_FALSE(targets.empty());
    // Listed in chunkItems, the same frame becomes chunk 0's target at depth 4, one below the
    // hull's frame.
    EXPECT_EQ(targets.front(), PickTarget::ofChunk(0, 4));
    EXPECT_EQ(pickedObject(targets), -1);
}

TEST(Picking, TheOriginAxesAreTheirOwnTargetAndSelectNothing)
{
    Viewer v;
    addOriginAxes(v.preview);
    ASSERT_EQ(v.preview.originAxes.size(), 3u);
    PickHit hit;
    // The axis frame sits fifth on the path, so its target has depth 4.
    hit.frames = {v.preview.scene.root(), v.preview.rig.pivot, v.preview.rig.modelRoot, v.preview.objectItems[0].frame,
                  v.preview.originAxes[1]};
    const auto targets = pickTargets(v.preview, {hit});
    EXPECT_EQ(targets, (std::vector<PickTarget>{PickTarget::ofOriginAxis(4)}));
    EXPECT_EQ(pickedObject(targets), -1);
    clearScene(v.preview);
    EXPECT_TRUE(v.preview.originAxes.empty());
}

TEST(Picking, DeepestObjectWinsAndTheFirstFoundAmongEquals)
{
    const auto hull = PickTarget::ofObject(0, 3);
    const auto gun = PickTarget::ofObject(1, 4);
    const auto other = PickTarget::ofObject(2, 4);
    const auto notAnObject = PickTarget::ofNothing(4);
    // The greatest depth wins; between equal depths the first listed wins; targets that are not
    // objects are passed over.
    EXPECT_EQ(pickedObject({hull, gun}), 1);
    EXPECT_EQ(pickedObject({gun, other}), 1);
    EXPECT_EQ(pickedObject({notAnObject, hull}), 0);
}

} // namespace
} // namespace skelvar
