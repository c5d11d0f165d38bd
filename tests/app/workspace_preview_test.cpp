/*
 * Loads a two-object ship through the workspace's load pipeline into a PreviewScene and checks how
 * the PreviewWorkspaceScene follows the model. The checks cover object and chunk frames under
 * their mothers, view sizing and camera place, selection and chunk colours, and picking. They also
 * cover meshes that give up and rebuild their faces, and rename, delete and clear. The workspace
 * owns its scene; LoadedShip keeps a plain pointer to call its hooks directly, passing the
 * workspace in. Playback tests give the scene a clock read from a local variable, so time moves
 * only when the test assigns it and then calls tick or followKeySlider.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

#include "app/scripted_ui_host.h"
#include "app/animation_commands.h"
#include "app/edits.h"
#include "app/object_commands.h"
#include "app/tools_commands.h"
#include "app/workspace.h"
#include "geometry/geometry_writer.h"
#include "support/ship_builder.h"
#include "support/temp_dir.h"
#include "app/workspace_preview.h"
#include "geometry/finite_numbers.h"
#include "preview/navigation.h"

namespace skelvar {
namespace {

// The ship Root -> Gun written to a temp folder and loaded through the
// workspace's load pipeline with the preview as its scene.
struct LoadedShip {
    test::TempDir dir;
    Preferences prefs;
    EventLog log;
    ScriptedUiHost host;
    // preview and drag are declared before ws, so ws and the scene it owns are destroyed before
    // the objects that scene was built on.
    PreviewScene preview;
    MouseDragState drag;
    // Non-owning; it points at the scene handed to ws and is valid only while ws lives.
    PreviewWorkspaceScene* scene = nullptr;
    std::unique_ptr<Workspace> ws;

    // alter changes the ship before it is written.
    explicit LoadedShip(const std::function<void(ShipModel&)>& alter = {})
    {
        test::ShipBuilder b;
        b.material();
        // The builder returns the new object's index, which becomes the Gun's mother; -1 makes
        // Root a top object.
        const int root = b.object("Root", -1, 4, 0);
        b.object("Gun", root, 2, 0);
        ShipModel model = b.build();
        if (alter)
            alter(model);
        const std::string path = dir.file("ship.peo");
        // The ship goes through the real geometry writer, so the load reads the same file format
        // any saved ship has.
        saveGeometryFile(model, path, false, NormalsOptions{}, log);

        prefs.AlwaysShowBackup = false;
        initScene(preview, 1);
        ws = std::make_unique<Workspace>(host, prefs, log);
        auto owned = std::make_unique<PreviewWorkspaceScene>(preview, drag);
        // The pointer is taken before the move, after which owned is empty.
        scene = owned.get();
        ws->setScene(std::move(owned));
        ws->currentGeometryPath = path;
        // The result is kept, not asserted, so each test can assert it and show the host's last
        // message on failure.
        loaded = ws->runLoadPipeline();
    }

    // at() throws on a bad index instead of reading past the list.
    const SceneItem& object(int i) const { return preview.objectItems.at(static_cast<std::size_t>(i)); }
    bool loaded = false;
};

TEST(WorkspacePreview, LoadBuildsFramesUnderTheirMothersAtTheirMatrices)
{
    LoadedShip s;
    ASSERT_TRUE(s.loaded) << (s.host.messages.empty() ? "" : s.host.messages.back());
    ASSERT_EQ(s.preview.objectItems.size(), 2u);
    // Root hangs from the rig's model root, and the Gun from Root's frame, following its mother
    // index.
    EXPECT_EQ(s.object(0).frame->parent(), s.preview.rig.modelRoot);
    EXPECT_EQ(s.object(1).frame->parent(), s.object(0).frame);
    // Object frames are named "peo_" plus the object name.
    EXPECT_EQ(s.object(1).frame->name(), "peo_Gun");
    EXPECT_TRUE(s.object(1).shown);
    const Matrix4& m = s.ws->model.objects[1].localMatrix;
    // The place relative to the mother frame equals translation entries 3, 7 and 11 of the local
    // matrix.
    const Vector3 at = s.object(1).frame->position(s.object(0).frame.get());
    EXPECT_NEAR(at.x, m[3], 1e-4);
    EXPECT_NEAR(at.y, m[7], 1e-4);
    EXPECT_NEAR(at.z, m[11], 1e-4);
    // The workspace and the rig agree on one view scale.
    EXPECT_FLOAT_EQ(s.ws->viewScale, static_cast<float>(s.preview.rig.viewScale));

    // The view light, the reset camera, the two default chunks (hidden) and
    // the origin needles on the root object.
    EXPECT_EQ(s.preview.rig.lightHolder->lights().size(), 1u);
    // The reset camera sits on z at twice the view scale.
    EXPECT_FLOAT_EQ(s.preview.rig.camera->position(nullptr).z, static_cast<float>(2 * s.preview.rig.viewScale));
    ASSERT_EQ(s.preview.chunkItems.size(), 2u);
    EXPECT_EQ(s.preview.chunkItems[0].frame->name(), "mex_Col0");
    EXPECT_FALSE(s.preview.chunkItems[0].shown);
    int needles = 0;
    // Needles are the unnamed children of Root's frame with exactly one visual each.
    for (const auto& child : s.object(0).frame->children())
        if (child->name().empty() && child->visuals().size() == 1)
            ++needles;
    EXPECT_EQ(needles, 3);
}

// The format allows infinities and NaN, so such a ship loads; the view is
// sized by the objects it can measure and the camera stays where it can be.
TEST(WorkspacePreview, AShipHoldingInfinitiesLoadsAndTheViewLeavesThemOut)
{
    // Every Gun x becomes infinite and its translation x NaN.
    LoadedShip s([](ShipModel& m) {
        PolygonObject& gun = m.objects[1];
        for (Vertex& v : gun.vertices)
            v.x = std::numeric_limits<float>::infinity();
        gun.localMatrix[3] = std::numeric_limits<float>::quiet_NaN();
    });
    ASSERT_TRUE(s.loaded) << (s.host.messages.empty() ? "" : s.host.messages.back());
    // Infinite vertices give an infinite x size, which the view sizing must leave out.
    EXPECT_FALSE(std::isfinite(s.ws->model.objects[1].size.x));
    const Vector3& root = s.ws->model.objects[0].size;
    // The expected scale is the largest absolute size among the finite ones: every axis of Root,
    // plus the Gun's y and z.
    const float expected = std::max({std::abs(root.x), std::abs(root.y), std::abs(root.z),
                                     std::abs(s.ws->model.objects[1].size.y), std::abs(s.ws->model.objects[1].size.z)});
    ASSERT_GT(expected, 0);
    EXPECT_EQ(s.ws->viewScale, expected);
    EXPECT_EQ(s.preview.rig.viewScale, expected);
    // The camera follows the finite scale, so it stays at a finite place.
    EXPECT_FLOAT_EQ(s.preview.rig.camera->position(nullptr).z, 2 * expected);
    EXPECT_TRUE(isFiniteVector(s.preview.rig.lightHolder->position(nullptr)));

    // The root can still be picked; zooming to the object whose place is
    // unknown leaves the camera be.
    s.preview.scene.viewport().setSize(400, 400);
    const PolygonObject& rootObject = s.ws->model.objects[0];
    const Polygon& first = rootObject.polygons[0];
    Vec3d centre;
    // The centre of Root's first polygon, built by adding a third of each corner.
    for (std::int32_t v : {first.vertex0, first.vertex1, first.vertex2}) {
        const Vertex& corner = rootObject.vertices[static_cast<std::size_t>(v)];
        centre = Vec3d(centre.x + corner.x / 3.0, centre.y + corner.y / 3.0, centre.z + corner.z / 3.0);
    }
    // The centre goes from object space to world through the frame's transform, then to window
    // pixels; the rounded point is picked.
    const Vec3d p = s.preview.scene.viewport().project(s.object(0).frame->worldTransform().apply(centre));
    EXPECT_EQ(pickedObject(s.scene->pick(*s.ws, static_cast<int>(std::lround(p.x)), static_cast<int>(std::lround(p.y)))),
              0);
    const Vector3 before = s.preview.rig.camera->position(nullptr);
    // Zooming to the Gun, whose translation is NaN, must leave the camera where it was.
    zoomToObject(s.preview, s.ws->model, 1);
    EXPECT_EQ(s.preview.rig.camera->position(nullptr), before);
}

TEST(WorkspacePreview, SelectionLookAndBack)
{
    LoadedShip s;
    ASSERT_TRUE(s.loaded);
    // The selection look is uniform red and unlit, with the axes item attached to the frame and
    // named after the object.
    s.scene->highlightObject(*s.ws, 1);
    const MeshHandle& mesh = s.object(1).mesh;
    EXPECT_EQ(mesh->uniformColour(), PackedColour{0xFF0000});
    EXPECT_EQ(mesh->renderMode(), kRenderSolidUnlit);
    EXPECT_EQ(s.preview.axesItem.name, "Gun");
    EXPECT_TRUE(s.object(1).frame->hasVisual(s.preview.axesItem.mesh));

    s.scene->unhighlightObject(*s.ws, 1);
    const auto& c = s.object(1).baseColour;
    // Unhighlighting restores the item's own base colour and flat lit mode, and detaches the axes.
    EXPECT_EQ(mesh->uniformColour(), packColour(c[0], c[1], c[2]));
    EXPECT_EQ(mesh->renderMode(), kRenderSolidFlatLit);
    EXPECT_FALSE(s.object(1).frame->hasVisual(s.preview.axesItem.mesh));

    // A hidden object gets no selection look.
    s.scene->setObjectShown(*s.ws, 1, false);
    // Highlighting a hidden object leaves its colour alone.
    s.scene->highlightObject(*s.ws, 1);
    EXPECT_NE(mesh->uniformColour(), PackedColour{0xFF0000});
    s.scene->setObjectShown(*s.ws, 1, true);
    // Showing it again attaches the mesh back to its frame.
    EXPECT_TRUE(s.object(1).frame->hasVisual(mesh));
}

TEST(WorkspacePreview, PickTellsWhatEveryHitBelongsTo)
{
    LoadedShip s;
    ASSERT_TRUE(s.loaded);
    s.preview.scene.viewport().setSize(400, 400);
    // Straight at the root object's first vertex area.
    const PolygonObject& root = s.ws->model.objects[0];
    const Vertex& a = root.vertices[0];
    const Vertex& b = root.vertices[1];
    const Vertex& c = root.vertices[2];
    const Vec3d centre((a.x + b.x + c.x) / 3.0, (a.y + b.y + c.y) / 3.0, (a.z + b.z + c.z) / 3.0);
    const Vec3d world = s.object(0).frame->worldTransform().apply(centre);
    const Vec3d p = s.preview.scene.viewport().project(world);
    const auto hits = s.scene->pick(*s.ws, static_cast<int>(std::lround(p.x)), static_cast<int>(std::lround(p.y)));
    bool rootSeen = false;
    for (const PickTarget& hit : hits) {
        // Every hit lies below the scene root.
        EXPECT_GT(hit.depth, 0u);
        // Hits may belong to other kinds of item; only an Object hit with index 0 counts here.
        rootSeen = rootSeen || (hit.kind == PickTarget::Kind::Object && hit.object == 0);
    }
    EXPECT_TRUE(rootSeen);
    EXPECT_EQ(pickedObject(hits), 0);
    // The window corner (0,0) hits nothing.
    EXPECT_TRUE(s.scene->pick(*s.ws, 0, 0).empty());
}

// The object meshes of a workspace give up their faces once drawn (as the
// renderer has them do) and build them again from the model when read:
// the same corners and records, two-sided back faces included, the same
// pick; a mesh rebuilt by an edit, and the meshes an undo rebuilds, hold
// what the model then holds.
TEST(WorkspacePreview, ObjectMeshesGiveUpTheirFacesAndBuildThemAgainFromTheModel)
{
    // A two-sided material doubles the root's faces. A gun translation of 2 along x gives the bake
    // below something to move.
    LoadedShip s([](ShipModel& m) {
        m.materials[0].twoSided = true;
        m.objects[1].localMatrix[3] = 2;
    });
    ASSERT_TRUE(s.loaded);
    s.preview.scene.viewport().setSize(400, 400);
    // Five floats per corner (x, y, z, u, v), hence the stride of 5 in the baked copy below.
    const auto cornersOf = [&](int i) {
        std::vector<float> out;
        for (const FaceCorner& c : s.object(i).mesh->corners())
            out.insert(out.end(), {c.x, c.y, c.z, c.u, c.v});
        return out;
    };
    const auto recordsOf = [&](int i) {
        std::vector<std::uint32_t> out;
        for (const FaceRecord& f : s.object(i).mesh->faces())
            out.insert(out.end(), {f.firstCorner, f.cornerCount, f.textureSlot, f.materialSlot, f.colour});
        return out;
    };
    // ASSERT in a void lambda returns only from the lambda: the test is marked failed but goes on.
    const auto releaseAll = [&] {
        for (int i : {0, 1}) {
            s.object(i).mesh->releaseFaces();
            ASSERT_TRUE(s.object(i).mesh->facesReleased()) << "object " << i;
        }
    };
    // Straight at the middle of the root's first polygon.
    const std::vector<Vertex>& v = s.ws->model.objects[0].vertices;
    const Vec3d centre((v[0].x + v[1].x + v[2].x) / 3.0, (v[0].y + v[1].y + v[2].y) / 3.0,
                       (v[0].z + v[1].z + v[2].z) / 3.0);
    const Vec3d p = s.preview.scene.viewport().project(s.object(0).frame->worldTransform().apply(centre));
    const auto pickAt = [&] {
        return pickedObject(s.scene->pick(*s.ws, static_cast<int>(std::lround(p.x)), static_cast<int>(std::lround(p.y))));
    };
    const std::vector<float> rootCorners = cornersOf(0), gunCorners = cornersOf(1);
    const std::vector<std::uint32_t> rootRecords = recordsOf(0);
    // Two-sided means each polygon gets a front and a back face record, so faceCount is twice the
    // polygon count.
    ASSERT_EQ(s.object(0).mesh->faceCount(), 2 * s.ws->model.objects[0].polygons.size()) << "two-sided";
    const int picked = pickAt();

    releaseAll();
    // Picking after release gives the same object, and the faces stay released, so picking works
    // without them.
    EXPECT_EQ(pickAt(), picked);
    EXPECT_TRUE(s.object(0).mesh->facesReleased());
    // Reading corners builds them again from the model, equal to the ones before release.
    EXPECT_EQ(cornersOf(0), rootCorners);
    EXPECT_EQ(recordsOf(0), rootRecords);

    // Baking the gun's place into its vertices rebuilds its mesh.
    releaseAll();
    // Bake acts on the selected object, so the Gun is selected first.
    setSelectedObject(*s.ws, 1);
    const Matrix4 place = s.ws->model.objects[1].localMatrix;
    ASSERT_TRUE(bakeVertices(*s.ws));
    std::vector<float> baked = gunCorners;
    // Each corner's x, y and z gain translation entry 3, 7 or 11; for example x gains the 2 set
    // above.
    for (std::size_t k = 0; k < baked.size(); k += 5)
        for (int axis = 0; axis < 3; ++axis)
            baked[k + static_cast<std::size_t>(axis)] += place[3 + 4 * axis];
    EXPECT_EQ(cornersOf(1), baked);

    releaseAll();
    // The undo brings back the model, and both meshes read afterwards hold the corners from before
    // the bake.
    ASSERT_TRUE(s.ws->undo());
    EXPECT_EQ(cornersOf(1), gunCorners);
    EXPECT_EQ(cornersOf(0), rootCorners);
    EXPECT_EQ(pickAt(), picked);
}

TEST(WorkspacePreview, RenameDeleteAndClear)
{
    LoadedShip s;
    ASSERT_TRUE(s.loaded);
    s.ws->model.objects[1].name = "Cannon";
    // The hook renames the frame to "peo_" plus the new name.
    s.scene->objectRenamed(*s.ws, 1);
    EXPECT_EQ(s.object(1).frame->name(), "peo_Cannon");
    // Deleting marks the item with kDeletedName and strips its frame's visuals, while the item
    // stays in the list.
    s.scene->objectDeleted(*s.ws, 1);
    EXPECT_EQ(s.object(1).name, kDeletedName);
    EXPECT_TRUE(s.object(1).frame->visuals().empty());

    // Clearing empties both the model root's children and the item list.
    s.ws->clearWorkspace(false);
    EXPECT_EQ(s.preview.rig.modelRoot->childCount(), 0u);
    EXPECT_TRUE(s.preview.objectItems.empty());
}

} // namespace
} // namespace skelvar

#include "anim/smd_file.h"
#include "preview/gizmos.h"

namespace skelvar {
namespace {

TEST(WorkspacePreview, ChunkEditorHooks)
{
    LoadedShip s;
    ASSERT_TRUE(s.loaded);
    MexChunk gun;
    // A gun chunk of kind "g" pointing along z with a 10 degree cone.
    gun.kind = "g";
    gun.name = "Gun0";
    gun.direction = {0, 0, 1};
    gun.coneAngle = 10;
    s.ws->mex.chunks.push_back(gun);
    const int i = static_cast<int>(s.ws->mex.chunks.size()) - 1;

    // The hook is called after the chunk is already in the list, with its index and name.
    s.scene->chunkAdded(*s.ws, i, "Gun0");
    const SceneItem& item = s.preview.chunkItems.at(static_cast<std::size_t>(i));
    EXPECT_EQ(item.frame->name(), "mex_Gun0");
    // The new chunk hangs from the root object's frame, shown as a red gizmo of 16 faces.
    EXPECT_EQ(item.frame->parent(), s.object(0).frame);
    EXPECT_TRUE(item.shown);
    EXPECT_EQ(item.mesh->faceCount(), 16u);
    EXPECT_EQ(item.mesh->uniformColour(), PackedColour{0xFF0000});

    // Highlighting turns it white, and unhighlighting turns it red again.
    s.scene->highlightChunk(*s.ws, i, true);
    EXPECT_EQ(item.mesh->uniformColour(), PackedColour{0xFFFFFF});
    s.scene->highlightChunk(*s.ws, i, false);
    EXPECT_EQ(item.mesh->uniformColour(), PackedColour{0xFF0000});

    // Applied fields: a new gizmo drawn as the selected chunk; hidden stays hidden.
    s.scene->setChunkShown(*s.ws, i, false);
    s.ws->mex.chunks[static_cast<std::size_t>(i)].coneAngle = 20;
    // chunkEdited makes a new gizmo that stays hidden and keeps the white of a selected chunk;
    // once shown again it is red.
    s.scene->chunkEdited(*s.ws, i);
    const SceneItem& edited = s.preview.chunkItems.at(static_cast<std::size_t>(i));
    EXPECT_FALSE(edited.shown);
    EXPECT_EQ(edited.mesh->uniformColour(), PackedColour{0xFFFFFF});
    s.scene->setChunkShown(*s.ws, i, true);
    EXPECT_TRUE(edited.frame->hasVisual(edited.mesh));
    EXPECT_EQ(edited.mesh->uniformColour(), PackedColour{0xFF0000});

    // Deleting marks the item with kDeletedName and detaches its mesh.
    s.scene->chunkDeleted(*s.ws, i);
    EXPECT_EQ(edited.name, kDeletedName);
    EXPECT_FALSE(edited.frame->hasVisual(edited.mesh));

    const std::size_t before = s.object(0).frame->childCount();
    s.scene->removeChunks(*s.ws);
    EXPECT_TRUE(s.preview.chunkItems.empty());
    // removeChunks takes every chunk frame off the root's frame, so its child count drops by the
    // number of chunks.
    EXPECT_EQ(s.object(0).frame->childCount(), before - (s.ws->mex.chunks.size()));
}

TEST(WorkspacePreview, SequencePreviewPlaysTheFileRotationsToItsLastFrame)
{
    LoadedShip s;
    ASSERT_TRUE(s.loaded);
    double clock = 100;
    // The lambda reads clock by reference, so assigning clock moves playback time.
    s.scene->setClock([&] { return clock; });

    // The imported animation: one track for the gun, keys at 0 and 1.
    AnimationTrack track;
    track.name = "Gun";
    Keyframe a, b;
    a.time = 0;
    b.time = 1;
    // Four keys: the outer two, at -1 and 2, pad the range, and the inner two, at 0 and 1, carry
    // the animation.
    track.keys = {a, a, b, b};
    track.keys.front().time = -1;
    track.keys.back().time = 2;
    s.ws->animations.animations = {{"import", 0, 1, 0}};
    s.ws->animations.tracks = {track};
    s.ws->model.objects[1].animationIndex = 0;

    SequenceFile sequence;
    SequenceNode node;
    node.objectIndex = 1;
    sequence.nodes = {node};
    for (int f = 0; f <= 1; ++f) {
        SequenceFrame frame;
        frame.frameTime = static_cast<float>(f);
        SequenceBone bone;
        bone.px = 10.0f * static_cast<float>(f);
        // Frame 0 holds the identity and frame 1 a half turn about x, while px goes from 0 to 10.
        bone.fileQuat = f == 0 ? Quaternion{1, 0, 0, 0} : Quaternion{0, 1, 0, 0};
        frame.bones = {bone};
        sequence.frames.push_back(frame);
    }
    // Playing the sequence starts playback with length 1, the last frame time, and the animation
    // button shows Stop.
    s.scene->playSequencePreview(*s.ws, sequence);
    EXPECT_TRUE(s.scene->playback().playing);
    EXPECT_EQ(s.scene->playback().playLength, 1.0f);
    EXPECT_EQ(s.scene->captions().animationPlay, kStopCaption);

    // Half a second in, x is 5, halfway from 0 to 10. The rotation halfway between the two
    // quaternions has an x component of √0.5 ≈ 0.7071.
    clock = 100.5;
    s.scene->tick(*s.ws);
    const auto& gun = s.object(1).frame;
    EXPECT_NEAR(gun->position(gun->parent().get()).x, 5, 1e-4);
    EXPECT_NEAR(gun->rotation(gun->parent().get()).x, std::sqrt(0.5), 1e-5);
    // At 1.5 seconds, past length 1, playback stops and the caption returns to Play.
    clock = 101.5;
    s.scene->tick(*s.ws);
    EXPECT_FALSE(s.scene->playback().playing);
    EXPECT_EQ(s.scene->captions().animationPlay, kPlayCaption);
}

// The gun's track: one animation from 0 to 1 that moves it 4 along X.
void animateGun(LoadedShip& s)
{
    AnimationTrack track;
    track.name = "Gun";
    Keyframe k;
    track.keys = {k, k, k, k};
    track.keys[0].time = -1;
    track.keys[2].time = 1;
    // The key at 0 keeps x = 0 and the key at 1 has x = 4, so at half a second x is 2.
    track.keys[2].x = 4;
    track.keys[3].time = 2;
    s.ws->animations.animations = {{"recoil", 0, 1, 0}};
    s.ws->animations.tracks = {track};
    s.ws->model.objects[1].animationIndex = 0;
    // The gun and animation 0 are selected so the play buttons act on this track.
    s.ws->selectedObject = 1;
    s.ws->panels.keys.selectedAnimation = 0;
}

TEST(WorkspacePreview, OnePlaybackReplacesAnotherAndTheCaptionsFollow)
{
    LoadedShip s;
    ASSERT_TRUE(s.loaded);
    double clock = 10;
    s.scene->setClock([&] { return clock; });
    animateGun(s);
    const PlaybackCaptions& captions = s.scene->captions();

    // The list plays animation 0 from clock 10; at 10.5 the gun is halfway along its move of 4.
    ASSERT_TRUE(s.scene->playAnimationClicked(*s.ws, 0));
    EXPECT_EQ(captions.animationPlay, kStopCaption);
    clock = 10.5;
    s.scene->tick(*s.ws);
    const auto& gun = s.object(1).frame;
    EXPECT_NEAR(gun->position(gun->parent().get()).x, 2, 1e-4);

    // The object's own "Play" takes over: the list's button says "Play" again.
    ASSERT_TRUE(s.scene->playObjectClicked(*s.ws));
    EXPECT_EQ(captions.animationPlay, kPlayCaption);
    EXPECT_EQ(captions.objectPlay, kStopCaption);
    // playTrack 0 is the gun's own track.
    EXPECT_EQ(s.scene->playback().playTrack, 0);
    // The spin takes over from both.
    s.scene->spinClicked(*s.ws);
    // The spin plays under playTrack -2 and sets the object's button back to Play.
    EXPECT_EQ(s.scene->playback().playTrack, -2);
    EXPECT_EQ(captions.objectPlay, kPlayCaption);
    // "Stop" of a button stops what it shows.
    s.scene->spinClicked(*s.ws);
    EXPECT_FALSE(s.scene->playback().playing);

    // "Reset" puts the frame back at its matrix.
    const float rest = s.ws->model.objects[1].localMatrix[3];
    // Reset puts the frame back at the matrix translation x.
    s.scene->resetObjectFrames(*s.ws);
    EXPECT_FLOAT_EQ(gun->position(gun->parent().get()).x, rest);
}

TEST(WorkspacePreview, ALoadAndAnUndoStopWhatPlays)
{
    LoadedShip s;
    ASSERT_TRUE(s.loaded);
    animateGun(s);
    ASSERT_TRUE(s.scene->playAnimationClicked(*s.ws, 0));
    // Running the load pipeline again stops playback and resets the caption.
    ASSERT_TRUE(s.ws->runLoadPipeline());
    EXPECT_FALSE(s.scene->playback().playing);
    EXPECT_EQ(s.scene->captions().animationPlay, kPlayCaption);

    animateGun(s);
    Matrix4 moved = s.ws->model.objects[0].localMatrix;
    moved[3] += 1;
    // A matrix edit leaves an undo step; undoing it stops the object's playback.
    ASSERT_TRUE(setLocalMatrix(*s.ws, 0, moved));
    ASSERT_TRUE(s.scene->playObjectClicked(*s.ws));
    s.ws->undo();
    EXPECT_FALSE(s.scene->playback().playing);
    EXPECT_EQ(s.scene->captions().objectPlay, kPlayCaption);
}

TEST(WorkspacePreview, TheKeySliderFollowsThePlayedKeysOfTheObjectShown)
{
    LoadedShip s;
    ASSERT_TRUE(s.loaded);
    double clock = 10;
    s.scene->setClock([&] { return clock; });
    animateGun(s);
    // These fill the key panel for the gun's animation, with the slider on key 1.
    animationsLoaded(*s.ws, false);
    selectObjectAnimation(*s.ws, 0);
    const KeyPanel& keys = s.ws->panels.keys;
    ASSERT_TRUE(keys.visible);
    ASSERT_EQ(keys.slider.value, 1);
    // Nothing plays: nothing follows.
    EXPECT_FALSE(s.scene->followKeySlider(*s.ws));

    ASSERT_TRUE(s.scene->playObjectClicked(*s.ws));
    clock = 10.5;
    // followKeySlider returns true only when it moves the slider; at 10.5 playback is between keys
    // 1 and 2.
    EXPECT_FALSE(s.scene->followKeySlider(*s.ws)); // still before the second key
    clock = 11;
    // At 11 playback reaches key time 1: the slider goes to 2, the x text reads "4" and the label
    // "2 of 2".
    EXPECT_TRUE(s.scene->followKeySlider(*s.ws));
    EXPECT_EQ(keys.slider.value, 2);
    EXPECT_EQ(keys.txtKeyVal[1], "4");
    EXPECT_EQ(keys.lblkeyfdebug, "2 of 2");
    clock = 30; // past the end: the last key stays
    EXPECT_FALSE(s.scene->followKeySlider(*s.ws));
    EXPECT_EQ(keys.slider.value, 2);
}

} // namespace
} // namespace skelvar
