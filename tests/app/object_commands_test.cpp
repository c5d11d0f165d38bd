#include <gtest/gtest.h>

#include "app/object_commands.h"
#include "base/atomic_file.h"
#include "edit_fixture.h"
#include "geometry/geometry_records.h"

using namespace skelvar;
using test::EditFixture;

namespace {

std::vector<std::string> names(const ShipModel& model)
{
    std::vector<std::string> out;
    for (const auto& o : model.objects)
        out.push_back(o.name);
    return out;
}

std::string nameOf(const ShipModel& model, int number)
{
    return number == 0 ? "-" : model.objects.at(static_cast<std::size_t>(number - 1)).name;
}

} // namespace

TEST(ObjectCommands, CloneSubtreeDeleteSaveAndReload)
{
    EditFixture f;
    Workspace& ws = *f.ws;
    // After a load the tree's first node is selected: the base object.
    EXPECT_FALSE(cloneSelectedObject(ws));
    EXPECT_FALSE(deleteSelectedObject(ws));
    EXPECT_EQ(f.host.messages, (std::vector<std::string>{"Can't clone base object!", "Can't delete base object!"}));

    f.click("Gun");
    ASSERT_TRUE(cloneSelectedObject(ws));
    // Gun2 is Hull's last child; Barrel2 hangs under it; consecutive indices.
    ASSERT_EQ(names(ws.model), (std::vector<std::string>{"Hull", "Gun", "Barrel", "Engine", "Gun2", "Barrel2"}));
    EXPECT_EQ(ws.model.objectCount, 6);
    EXPECT_EQ(ws.hierarchy.lastChild(f.node("o0")), f.node("o4"));
    EXPECT_EQ(ws.hierarchy.parent(f.node("o5")), f.node("o4"));
    EXPECT_EQ(f.object(5).mother, 5);
    EXPECT_EQ(f.object(4).daughter, 6);
    EXPECT_EQ(f.object(4).sharedWith, 1);
    EXPECT_EQ(f.object(4).localMatrix, f.object(1).localMatrix);
    EXPECT_EQ(ws.panels.objectList.back(), "Barrel2");
    EXPECT_EQ(ws.panels.gunObjectList.size(), 6u);
    EXPECT_TRUE(f.scene->called("added", 5));
    EXPECT_TRUE(f.scene->called("attach", 3));

    // Cloning the original again continues the numbering.
    ASSERT_TRUE(cloneSelectedObject(ws));
    EXPECT_EQ(f.object(6).name, "Gun3");
    EXPECT_EQ(f.object(7).name, "Barrel3");
    EXPECT_EQ(f.object(7).mother, 7);

    // Deleting Gun2 takes Barrel2 with it; indices stay, the count does not drop.
    f.click("Gun2");
    ASSERT_TRUE(deleteSelectedObject(ws));
    EXPECT_TRUE(f.object(4).isDeleted());
    EXPECT_TRUE(f.object(5).isDeleted());
    EXPECT_FALSE(ws.hierarchy.contains(ws.hierarchy.find("o5")));
    EXPECT_EQ(ws.panels.objectList, (std::vector<std::string>{"Hull", "Gun", "Barrel", "Engine", "Gun3", "Barrel3"}));
    EXPECT_TRUE(f.scene->called("deleted", 5));
    // The deleted object can't stay selected.
    EXPECT_EQ(ws.selectedObject, -1);
    EXPECT_FALSE(ws.panels.controls.applyButtons);
    // The next clone still gets index objectCount.
    f.click("Barrel");
    ASSERT_TRUE(cloneSelectedObject(ws));
    EXPECT_EQ(f.object(8).name, "Barrel4");
    EXPECT_EQ(f.object(8).mother, 2);

    ASSERT_TRUE(ws.saveAll());
    ASSERT_TRUE(ws.reload());
    ASSERT_EQ(names(ws.model),
              (std::vector<std::string>{"Hull", "Gun", "Barrel", "Engine", "Gun3", "Barrel3", "Barrel4"}));
    EXPECT_EQ(nameOf(ws.model, ws.model.objects[5].mother), "Gun3");
    EXPECT_EQ(nameOf(ws.model, ws.model.objects[6].mother), "Gun");
    EXPECT_EQ(nameOf(ws.model, ws.model.objects[4].mother), "Hull");
    // The copies hold the geometry of their sources.
    EXPECT_EQ(ws.model.objects[5].polygons, ws.model.objects[2].polygons);
    EXPECT_EQ(ws.model.objects[5].vertices.size(), ws.model.objects[2].vertices.size());
}

TEST(ObjectCommands, CloneRunsTheChunkEditorHooks)
{
    EditFixture f;
    Workspace& ws = *f.ws;
    int selects = 0, chunks = 0;
    ws.hooks.selectChunkForClone = [&](Workspace&) { ++selects; };
    ws.hooks.createGunChunkOnClone = [&](Workspace&) { ++chunks; };
    f.click("Gun");
    ASSERT_TRUE(cloneSelectedObject(ws));
    EXPECT_EQ(selects, 1);
    EXPECT_EQ(chunks, 2); // one per new object
    f.prefs.CreateGunChunkOnClone = false;
    ASSERT_TRUE(cloneSelectedObject(ws));
    EXPECT_EQ(chunks, 2);
}

TEST(ObjectCommands, DragAndDrop)
{
    EditFixture f;
    Workspace& ws = *f.ws;
    HierarchyPanel& hp = ws.panels.hierarchy;

    // A drag starts only after the button is held more than a second.
    f.click("Engine");
    hierarchyMouseDown(ws, 100.0);
    EXPECT_EQ(hp.nodX, f.node("o3"));
    EXPECT_FALSE(hierarchyMouseMove(ws, 100.9, true));
    EXPECT_TRUE(hierarchyMouseMove(ws, 101.1, true));
    EXPECT_FALSE(hierarchyMouseMove(ws, 101.1, false));
    hierarchyMouseUp(ws);
    EXPECT_FALSE(hierarchyMouseMove(ws, 105.0, true));

    // Same text: nothing. Onto its own subtree (or the base object anywhere):
    // refused with the question; Cancel keeps the highlight, OK clears it.
    EXPECT_FALSE(dropHierarchyNode(ws, f.node("o3"), f.node("o3")));
    f.host.queueAnswer(false);
    EXPECT_FALSE(dropHierarchyNode(ws, f.node("o0"), f.node("o2")));
    EXPECT_EQ(hp.dropHighlight, f.node("o2"));
    f.host.queueAnswer(true);
    EXPECT_FALSE(dropHierarchyNode(ws, f.node("o1"), f.node("o2")));
    EXPECT_EQ(hp.dropHighlight, KeyedTree::kNone);
    EXPECT_EQ(f.host.questions,
              std::vector<std::string>(2, "A node can't be made a child of its own children."));
    EXPECT_EQ(ws.hierarchy.parent(f.node("o2")), f.node("o1"));

    // Engine onto Barrel: last child, links rebuilt, matrix kept, frame moved.
    const Matrix4 matrix = f.object(3).localMatrix;
    ASSERT_TRUE(dropHierarchyNode(ws, f.node("o3"), f.node("o2")));
    EXPECT_EQ(f.object(3).mother, 3);
    EXPECT_EQ(f.object(2).daughter, 4);
    EXPECT_EQ(f.object(0).daughter, 2);
    EXPECT_EQ(f.object(3).localMatrix, matrix);
    EXPECT_TRUE(f.scene->called("attach", 3));
    ASSERT_TRUE(ws.savePeoOnly());
    const ShipModel back = EditFixture::readBack(f.peo);
    EXPECT_EQ(back.objects[3].mother, 3);
    EXPECT_EQ(back.objects[3].localMatrix, matrix);
}

TEST(ObjectCommands, RenameFollowsEveryLinkAndRefusesClashes)
{
    EditFixture f;
    Workspace& ws = *f.ws;
    ws.guns.resize(2);
    ws.guns[1].boundObject = "Gun";
    ws.animations.tracks.push_back(AnimationTrack{"Gun", 0, {}});
    f.object(1).animationIndex = 0;

    ASSERT_TRUE(renameHierarchyNode(ws, f.node("o1"), "Turret"));
    EXPECT_EQ(f.object(1).name, "Turret");
    EXPECT_EQ(ws.hierarchy.text(f.node("o1")), "Turret");
    EXPECT_EQ(ws.guns[1].boundObject, "Turret");
    EXPECT_EQ(ws.animations.tracks[0].name, "Turret");
    EXPECT_EQ(ws.panels.matrixObjectList[1], "Turret");
    EXPECT_EQ(ws.panels.lblObjectName, "Turret");
    EXPECT_TRUE(f.scene->called("renamed", 1));

    // The base object: every list entry follows.
    ASSERT_TRUE(renameHierarchyNode(ws, f.node("o0"), "Ship"));
    EXPECT_EQ(ws.panels.objectList[0], "Ship");
    EXPECT_EQ(ws.panels.matrixObjectList[0], "Ship");
    EXPECT_EQ(ws.panels.gunObjectList[0], "Ship");

    // Names find objects: empty, reserved and taken names are refused.
    for (const std::string bad : {"", "**DELETED**", "Engine"}) {
        const std::size_t before = f.host.messages.size();
        EXPECT_FALSE(renameHierarchyNode(ws, f.node("o2"), bad)) << bad;
        EXPECT_EQ(f.host.messages.size(), before + 1) << bad;
        EXPECT_EQ(f.object(2).name, "Barrel");
        EXPECT_EQ(ws.hierarchy.text(f.node("o2")), "Barrel");
    }
    EXPECT_NE(f.host.messages.back().find("already named \"Engine\""), std::string::npos);

    ASSERT_TRUE(ws.savePeoOnly());
    EXPECT_EQ(EditFixture::readBack(f.peo).objects[1].name, "Turret");
}

TEST(ObjectCommands, SelectionAndPicking)
{
    EditFixture f;
    Workspace& ws = *f.ws;
    ws.guns.resize(1);
    ws.guns[0].boundObject = "Barrel";

    f.click("Barrel");
    EXPECT_EQ(ws.selectedObject, 2);
    EXPECT_EQ(ws.panels.lblKey, "o2");
    EXPECT_EQ(ws.panels.dxLabel1, "Selected object: Barrel");
    EXPECT_TRUE(ws.panels.controls.applyButtons);
    EXPECT_TRUE(ws.panels.controls.showGunRecoil);
    EXPECT_EQ(ws.panels.matrix.posX, "2");
    EXPECT_EQ(ws.panels.matrix.shearX, "0.5");
    EXPECT_TRUE(f.scene->called("highlight", 2));
    f.click("Gun");
    EXPECT_TRUE(f.scene->called("unhighlight", 2));
    EXPECT_FALSE(ws.panels.controls.showGunRecoil);

    // The deepest object frame wins, the first found among equals.
    using Target = PickTarget;
    EXPECT_EQ(pickedObject({Target::ofNothing(3), Target::ofObject(2, 4), Target::ofObject(3, 4)}), 2);
    EXPECT_EQ(pickedObject({Target::ofObject(0, 0), Target::ofNothing(1)}), -1);
    // A gizmo hangs under the root object's frame; hitting it names no object.
    EXPECT_EQ(pickedObject({Target::ofChunk(0, 3)}), -1);

    // A click on a gun mounted on the hull picks the gun and shows the matrix page.
    ws.panels.mainTab = kTabTools;
    f.scene->hits = {Target::ofObject(0, 2), Target::ofObject(3, 3)};
    pickObjectAt(ws, 10.4, 20.6);
    EXPECT_EQ(f.scene->pickedX, 10);
    EXPECT_EQ(f.scene->pickedY, 21);
    EXPECT_EQ(ws.selectedObject, 3);
    EXPECT_EQ(ws.panels.lblKey, "o3");
    EXPECT_EQ(ws.panels.dxLabel1, "Selected object: Engine");
    EXPECT_EQ(ws.panels.mainTab, kTabObjects);
    EXPECT_EQ(ws.panels.objectPage, kPageMatrix);
    EXPECT_EQ(ws.panels.hierarchy.selectedNode, f.node("o3"));

    // Only gizmos under the point: no name, the selection stays.
    ws.panels.mainTab = kTabShipInfo;
    pickObjectFromHits(ws, {Target::ofChunk(0, 2)});
    EXPECT_EQ(ws.panels.dxLabel1, "Selected object: ");
    EXPECT_EQ(ws.selectedObject, 3);
    EXPECT_TRUE(ws.panels.controls.applyButtons);
    EXPECT_EQ(ws.panels.mainTab, kTabShipInfo);

    // Empty space deselects; the tree keeps its node.
    f.scene->calls.clear();
    pickObjectFromHits(ws, {});
    EXPECT_EQ(ws.panels.dxLabel1, "Nothing selected");
    EXPECT_EQ(ws.selectedObject, -1);
    EXPECT_EQ(ws.panels.lblKey, "");
    EXPECT_FALSE(ws.panels.controls.applyButtons);
    EXPECT_TRUE(f.scene->called("unhighlight", 3));
    EXPECT_EQ(ws.panels.hierarchy.selectedNode, f.node("o3"));

    // Only gizmos hit with nothing selected: the Apply buttons stay off.
    pickObjectFromHits(ws, {PickTarget::ofChunk(0, 1)});
    EXPECT_FALSE(ws.panels.controls.applyButtons);
}

TEST(ObjectCommands, TicksAndTheAnimatedFilter)
{
    EditFixture f;
    Workspace& ws = *f.ws;
    hierarchyNodeTicked(ws, f.node("o2"), false);
    EXPECT_FALSE(ws.hierarchy.tick(f.node("o2")));
    EXPECT_TRUE(f.scene->called("hide", 2));
    hierarchyNodeTicked(ws, f.node("o2"), true);
    EXPECT_TRUE(ws.hierarchy.tick(f.node("o2")));

    ws.animations.tracks.push_back(AnimationTrack{"Gun", 0, {}});
    f.object(1).animationIndex = 0;
    hideObject(ws, 1);
    setOnlyShowAnimated(ws, true);
    for (int i : {0, 2, 3})
        EXPECT_FALSE(ws.hierarchy.tick(f.node("o" + std::to_string(i)))) << i;
    EXPECT_TRUE(ws.hierarchy.tick(f.node("o1")));
    setOnlyShowAnimated(ws, false);
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(ws.hierarchy.tick(f.node("o" + std::to_string(i)))) << i;
}

namespace {

// The object records of a geometry file as they lie in it.
std::vector<ObjectRecord> fileRecords(const Bytes& file)
{
    ByteReader r(file, "ship.peo");
    const GeometryHeader h = readGeometryHeader(r);
    std::vector<ObjectRecord> records;
    for (std::int32_t i = 0; i < h.objectCount; ++i)
        records.push_back(readObjectRecord(r, h.version == kVersionFSR));
    return records;
}

bool sameLists(const ObjectRecord& a, const ObjectRecord& b)
{
    return a.polygonOffset == b.polygonOffset && a.vertexOffset == b.vertexOffset &&
           a.normalOffset == b.normalOffset && a.vertexNormalOffset == b.vertexNormalOffset;
}

} // namespace

// An unedited clone is saved as one more record pointing at its source's
// lists; once its vertices change it is saved with lists of its own.
TEST(ObjectCommands, ACloneSharesItsSourcesListsUntilItIsEdited)
{
    struct Case {
        const char* source; // the object cloned
        std::vector<std::string> clones;
    };
    // Engine's material is not smoothed, so its vertices keep the normal
    // indices of the file; Gun's is, so they are rebuilt on every save.
    for (const Case& c : {Case{"Engine", {"Engine2"}}, Case{"Gun", {"Gun2", "Barrel2"}}}) {
        SCOPED_TRACE(c.source);
        EditFixture f;
        Workspace& ws = *f.ws;
        // Engine takes Hull's two triangles, whose vertices point at both
        // face normals.
        PolygonObject& engine = f.object(3);
        engine.polygons = f.object(0).polygons;
        engine.vertices = f.object(0).vertices;
        engine.faceNormals = f.object(0).faceNormals;
        engine.faceNormalCount = f.object(0).faceNormalCount;
        ASSERT_NE(engine.vertices.back().normalIndex, 0);
        ASSERT_TRUE(ws.savePeoOnly());
        const Bytes before = readWholeFile(f.peo);

        f.click(c.source);
        ASSERT_TRUE(cloneSelectedObject(ws));
        ASSERT_TRUE(ws.savePeoOnly());
        const Bytes after = readWholeFile(f.peo);
        std::size_t namesLength = 0;
        for (const std::string& name : c.clones)
            namesLength += name.size() + 1;
        EXPECT_EQ(after.size(), before.size() + c.clones.size() * 112 + namesLength)
            << "only the records and the names are new";
        const std::vector<ObjectRecord> records = fileRecords(after);
        ASSERT_EQ(records.size(), 4 + c.clones.size());
        for (std::size_t k = 0; k < c.clones.size(); ++k) {
            const int clone = static_cast<int>(4 + k);
            const int source = f.object(clone).sharedWith;
            ASSERT_GE(source, 0);
            EXPECT_TRUE(sameLists(records[static_cast<std::size_t>(clone)], records[static_cast<std::size_t>(source)]))
                << c.clones[k] << " points at the lists of " << f.object(source).name;
        }
        const ShipModel back = EditFixture::readBack(f.peo);
        EXPECT_EQ(back.objects[4].vertices.size(), f.object(4).vertices.size());
        EXPECT_EQ(back.objects[4].polygons, f.object(4).polygons);

        // Scaling the clone's vertices gives it lists of its own.
        for (Vertex& v : f.object(4).vertices) {
            v.x *= 2;
            v.y *= 2;
            v.z *= 2;
        }
        ASSERT_TRUE(ws.savePeoOnly());
        const std::vector<ObjectRecord> edited = fileRecords(readWholeFile(f.peo));
        const int source = f.object(4).sharedWith;
        EXPECT_FALSE(sameLists(edited[4], edited[static_cast<std::size_t>(source)]));
        const ShipModel scaled = EditFixture::readBack(f.peo);
        ASSERT_EQ(scaled.objects[4].vertices.size(), f.object(4).vertices.size());
        for (std::size_t v = 0; v < f.object(4).vertices.size(); ++v)
            EXPECT_EQ(scaled.objects[4].vertices[v].x, f.object(4).vertices[v].x);
        EXPECT_EQ(scaled.objects[static_cast<std::size_t>(source)].vertices[0].x,
                  f.object(source).vertices[0].x) << "the source keeps its own data";
    }
}
