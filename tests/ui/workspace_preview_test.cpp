/*
 * Tests that loading a two-object ship through the workspace's load pipeline, with a
 * PreviewWorkspaceScene as its scene, fills the preview's scene items. They also check that the
 * scene's highlight, pick, rename, delete and clear calls change those items. Each test makes its
 * own LoadedShip, whose constructor writes the geometry file, hands the scene to a fresh Workspace
 * and runs the pipeline. Tests then reach the model through `ws` and the scene through the raw
 * `scene` pointer.
 */
#include <gtest/gtest.h>

#include "app/scripted_ui_host.h"
#include "app/workspace.h"
#include "geometry/geometry_writer.h"
#include "support/ship_builder.h"
#include "support/temp_dir.h"
#include "ui/workspace_preview.h"

namespace skelvar {
namespace {

// The ship Root -> Gun written to a temp folder and loaded through the
// workspace's load pipeline with the preview as its scene.
struct LoadedShip {
    test::TempDir dir;
    Preferences prefs;
    EventLog log;
    ScriptedUiHost host;
    PreviewScene preview;
    MouseDragState drag;
    // Not owning: after setScene the workspace owns this object, so it is valid as long as `ws`
    // is.
    PreviewWorkspaceScene* scene = nullptr;
    // Declared last, so it is destroyed before `preview` and `drag`, which were handed to its
    // scene.
    std::unique_ptr<Workspace> ws;

    LoadedShip()
    {
        test::ShipBuilder b;
        b.material();
        const int root = b.object("Root", -1, 4, 0);
        // The second argument is the mother's index, so Gun hangs under Root.
        b.object("Gun", root, 2, 0);
        ShipModel model = b.build();
        const std::string path = dir.file("ship.peo");
        writeGeometryFile(model, path, false, NormalsOptions{}, log);

        prefs.AlwaysShowBackup = false;
        initScene(preview, 1);
        ws = std::make_unique<Workspace>(host, prefs, log);
        auto owned = std::make_unique<PreviewWorkspaceScene>(preview, drag);
        // The pointer is taken before the move, because `owned` is empty afterwards.
        scene = owned.get();
        ws->setScene(std::move(owned));
        ws->currentGeometryPath = path;
        // The result is kept rather than asserted here, so each test can stop with ASSERT before
        // it touches the items.
        loaded = ws->runLoadPipeline();
    }

    const SceneItem& object(int i) const { return preview.objectItems.at(static_cast<std::size_t>(i)); }
    bool loaded = false;
};

TEST(WorkspacePreview, LoadBuildsFramesUnderTheirMothersAtTheirMatrices)
{
    LoadedShip s;
    // On failure, the last message the host was shown is printed.
    ASSERT_TRUE(s.loaded) << (s.host.messages.empty() ? "" : s.host.messages.back());
    ASSERT_EQ(s.preview.objectItems.size(), 2u);
    EXPECT_EQ(s.object(0).frame->parent(), s.preview.rig.modelRoot);
    EXPECT_EQ(s.object(1).frame->parent(), s.object(0).frame);
    EXPECT_EQ(s.object(1).frame->name(), "peo_Gun");
    EXPECT_TRUE(s.object(1).shown);
    // The translation sits at entries 3, 7 and 11, so Gun's position relative to Root must match
    // them.
    const Matrix4& m = s.ws->model.objects[1].localMatrix;
    const Vector3 at = s.object(1).frame->position(s.object(0).frame.get());
    EXPECT_NEAR(at.x, m[3], 1e-4);
    EXPECT_NEAR(at.y, m[7], 1e-4);
    EXPECT_NEAR(at.z, m[11], 1e-4);
    EXPECT_FLOAT_EQ(s.ws->viewScale, static_cast<float>(s.preview.rig.viewScale));

    // The view light, the reset camera, the two default chunks (hidden) and
    // the origin needles on the root object.
    EXPECT_EQ(s.preview.rig.lightHolder->lights().size(), 1u);
    // The reset camera sits at twice the view scale on z; for example, a scale of 10 puts it at
    // 20.
    EXPECT_FLOAT_EQ(s.preview.rig.camera->position(nullptr).z, static_cast<float>(2 * s.preview.rig.viewScale));
    ASSERT_EQ(s.preview.chunkItems.size(), 2u);
    EXPECT_EQ(s.preview.chunkItems[0].frame->name(), "mex_Col0");
    EXPECT_FALSE(s.preview.chunkItems[0].shown);
    int needles = 0;
    // Needles are counted as the unnamed children of Root that carry exactly one visual.
    for (const auto& child : s.object(0).frame->children())
        if (child->name().empty() && child->visuals().size() == 1)
            ++needles;
    EXPECT_EQ(needles, 3);
}

TEST(WorkspacePreview, SelectionLookAndBack)
{
    LoadedShip s;
    ASSERT_TRUE(s.loaded);
    s.scene->highlightObject(*s.ws, 1);
    const MeshHandle& mesh = s.object(1).mesh;
    EXPECT_EQ(mesh->uniformColour(), PackedColour{0xFF0000});
    EXPECT_EQ(mesh->renderMode(), kRenderSolidUnlit);
    EXPECT_EQ(s.preview.axesItem.name, "Gun");
    EXPECT_TRUE(s.object(1).frame->hasVisual(s.preview.axesItem.mesh));

    s.scene->unhighlightObject(*s.ws, 1);
    const auto& c = s.object(1).baseColour;
    EXPECT_EQ(mesh->uniformColour(), packColour(c[0], c[1], c[2]));
    EXPECT_EQ(mesh->renderMode(), kRenderSolidFlatLit);
    EXPECT_FALSE(s.object(1).frame->hasVisual(s.preview.axesItem.mesh));

    // A hidden object gets no selection look.
    s.scene->setObjectShown(*s.ws, 1, false);
    s.scene->highlightObject(*s.ws, 1);
    // While hidden, highlighting must not turn the mesh red.
    EXPECT_NE(mesh->uniformColour(), PackedColour{0xFF0000});
    s.scene->setObjectShown(*s.ws, 1, true);
    // Showing the object again puts its mesh back on the frame.
    EXPECT_TRUE(s.object(1).frame->hasVisual(mesh));
}

TEST(WorkspacePreview, PickGivesTheFrameNamesOfEveryHit)
{
    LoadedShip s;
    ASSERT_TRUE(s.loaded);
    // With a 400 by 400 viewport, project() gives pixel coordinates that pick() takes once they
    // are rounded.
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
    for (const auto& chain : hits) {
        ASSERT_FALSE(chain.empty());
        EXPECT_EQ(chain.front(), "scene");
        // Every hit chain runs from "scene" down to the frame hit, so Root counts only as the last
        // name.
        rootSeen = rootSeen || chain.back() == "peo_Root";
    }
    EXPECT_TRUE(rootSeen);
    // The corner pixel misses every object.
    EXPECT_TRUE(s.scene->pick(*s.ws, 0, 0).empty());
}

TEST(WorkspacePreview, RenameDeleteAndClear)
{
    LoadedShip s;
    ASSERT_TRUE(s.loaded);
    s.ws->model.objects[1].name = "Cannon";
    s.scene->objectRenamed(*s.ws, 1);
    EXPECT_EQ(s.object(1).frame->name(), "peo_Cannon");
    s.scene->objectDeleted(*s.ws, 1);
    // The deleted object keeps its slot, so later indices still line up, but it is renamed and
    // loses its visuals.
    EXPECT_EQ(s.object(1).name, kDeletedName);
    EXPECT_TRUE(s.object(1).frame->visuals().empty());

    s.ws->clearWorkspace(false);
    // Clearing removes every frame under the model root as well as the item list.
    EXPECT_EQ(s.preview.rig.modelRoot->childCount(), 0u);
    EXPECT_TRUE(s.preview.objectItems.empty());
}

} // namespace
} // namespace skelvar
