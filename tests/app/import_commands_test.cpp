/*
 * Tests three ways of adding to the loaded fixture ship: objects from another geometry file
 * through the import window, groups from an OBJ file, and animation from an SMD file.
 * writeOtherShip writes a second ship in a subfolder, with a texture file and a material whose
 * texture name climbs out of that folder. listAndTick drives the window in the order the import
 * needs: activate, list the file, then tick records by name. The tests check the model, tree,
 * panel lists, scene notices, info lines and files on disk, and that a save and read back keep the
 * result. SequenceScene records which nodes the SMD preview played.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "anim/smd_file.h"
#include "anim/smd_import.h"
#include "app/import_commands.h"
#include "app/material_commands.h"
#include "base/atomic_file.h"
#include "edit_fixture.h"
#include "support/lif_builder.h"

using namespace skelvar;
using test::EditFixture;
using ::testing::HasSubstr;

namespace {

// Returns paths relative to root as a set, so a before/after comparison shows exactly which files
// an import created.
std::set<std::string> filesUnder(const std::filesystem::path& root)
{
    std::set<std::string> files;
    for (const auto& e : std::filesystem::recursive_directory_iterator(root))
        if (e.is_regular_file())
            files.insert(std::filesystem::relative(e.path(), root).string());
    return files;
}

// Creates the parent folders first, since the paths may be in a subfolder.
void writeBytes(const std::string& path, const Bytes& bytes)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    writeFileAtomically(path, bytes);
}

// Another ship, other/ship2.peo: six materials, of which 0 ("hull01", whose
// texture file is there) and 5 (a texture name that climbs out of the folder)
// are used by "Turret"; "Mast" uses material 0 only.
struct OtherShip {
    std::string path;
    Bytes hullLif;
};

OtherShip writeOtherShip(const test::TempDir& dir)
{
    test::ShipBuilder b;
    // Materials 0 to 5: hull01, four spares, then "../escape" at 5.
    b.material("hull01");
    for (int i = 1; i < 5; ++i)
        b.material("spare" + std::to_string(i));
    b.material("../escape");
    const int base = b.object("Base", -1, 1, 1);
    const int turret = b.object("Turret", base, 3, 0);
    // The turret's second polygon uses material 5 and the rest material 0, so its materials read
    // 0, 5, 0 and become 3, 4, 3 after the import.
    b.at(turret).polygons[1].material = 5;
    b.object("Mast", turret, 2, 0);
    OtherShip other;
    other.path = dir.file("other/ship2.peo");
    std::filesystem::create_directories(dir.path() / "other");
    EventLog quiet;
    ShipModel model = b.build();
    saveGeometryFile(model, other.path, false, NormalsOptions{}, quiet);
    // A 2 by 2 paletted texture; the import must report its width as "2".
    other.hullLif = test::LifBuilder(2, 2).indices({0, 1, 1, 0}).colour(1, 255, 0, 0).paletted();
    writeBytes(dir.file("other/hull01.lif"), other.hullLif);
    // What the climbing name would reach from the other folder.
    writeBytes(dir.file("escape.lif"), other.hullLif);
    return other;
}

// Lists the other file and ticks the named records.
ImportWindow listAndTick(EditFixture& f, const std::string& path, const std::vector<std::string>& names)
{
    // The window is activated before listing; listing fills the records and tree, and each record
    // whose name matches is ticked by its index.
    ImportWindow window;
    activateImportWindow(window);
    EXPECT_TRUE(listImportFile(*f.ws, window, path));
    for (const std::string& name : names)
        for (std::size_t i = 0; i < window.source.records.size(); ++i)
            if (window.source.records[i].name == name)
                tickImportRecord(window, static_cast<int>(i));
    return window;
}

} // namespace

TEST(ObjectImport, AppendsObjectsWithRenumberedMaterialsAndCopiedTextures)
{
    EditFixture f;
    Workspace& ws = *f.ws;
    const OtherShip other = writeOtherShip(f.dir);
    // A snapshot of the files, so the test can prove the import made only one new file.
    const auto filesBefore = filesUnder(f.dir.path());
    ASSERT_EQ(ws.model.materials.size(), 3u);

    ImportWindow window = listAndTick(f, other.path, {"Turret"});
    EXPECT_EQ(window.statusText, other.path);
    // The tree key "o1" is the record index: Base 0, Turret 1, Mast 2.
    EXPECT_EQ(window.tree.text(window.tree.find("o1")), "Turret");
    ObjectImportReport report;
    ASSERT_TRUE(importSelectedObjects(ws, window, &report));
    EXPECT_FALSE(window.visible);

    // Materials 0 and 5 of the other file became 3 and 4 here; every polygon
    // was renumbered once.
    ASSERT_EQ(report.objects, std::vector<int>{4});
    EXPECT_EQ(report.materials, (std::vector<int>{3, 4}));
    const PolygonObject& turret = f.object(4);
    EXPECT_EQ(turret.name, "Turret");
    EXPECT_EQ(turret.mother, 1);
    std::vector<int> used;
    for (const Polygon& p : turret.polygons)
        used.push_back(p.material);
    EXPECT_EQ(used, (std::vector<int>{3, 4, 3}));
    EXPECT_EQ(ws.model.materialCount, 5);
    EXPECT_EQ(ws.panels.txtPublic, "5");
    // Imported material and texture names are prefixed with the other file's stem, "ship2".
    EXPECT_EQ(ws.panels.materialList.back(), "ship2../escape");
    EXPECT_EQ(ws.panels.materialList[3], "ship2hull01");
    // An imported material is not in the file yet: "Apply" refuses it.
    EXPECT_EQ(ws.model.materials[3].filePosition, 0);
    const Bytes peoBefore = readWholeFile(f.peo);
    ASSERT_TRUE(openMaterialWindow(ws, 3));
    EXPECT_FALSE(applyMaterial(ws));
    EXPECT_THAT(f.host.messages.back(), HasSubstr("added by an import"));
    EXPECT_EQ(readWholeFile(f.peo), peoBefore);

    // The hull texture was copied beside the ship under the prefixed name
    // and read; the climbing name was refused and no file was made for it.
    const std::string copy = f.dir.file("ship2hull01.lif");
    EXPECT_EQ(report.copiedTextures, std::vector<std::string>{copy});
    EXPECT_EQ(readWholeFile(copy), other.hullLif);
    auto expectedFiles = filesBefore;
    expectedFiles.insert("ship2hull01.lif");
    EXPECT_EQ(filesUnder(f.dir.path()), expectedFiles);
    // Both texture entries exist, but only the copied one was loaded; the other has an empty width
    // box.
    const int hull = ws.model.findTexture("ship2hull01");
    const int escape = ws.model.findTexture("ship2../escape");
    ASSERT_GE(hull, 0);
    ASSERT_GE(escape, 0);
    EXPECT_TRUE(ws.model.textures[static_cast<std::size_t>(hull)].loaded);
    EXPECT_FALSE(ws.model.textures[static_cast<std::size_t>(escape)].loaded);
    EXPECT_EQ(ws.panels.textureList.size(), ws.model.textures.size());
    EXPECT_EQ(ws.panels.textureList[static_cast<std::size_t>(hull)].width, "2");
    EXPECT_EQ(ws.panels.textureList[static_cast<std::size_t>(escape)].width, "");
    EXPECT_TRUE(ws.textureImages.count("ship2hull01"));
    // The first message refuses the climbing texture name.
    EXPECT_THAT(f.host.messages.front(), HasSubstr("cannot name a file"));

    // The tree, the lists and the preview know the new object.
    const auto node = ws.hierarchy.find("o4");
    ASSERT_NE(node, KeyedTree::kNone);
    // The imported object hangs under the hull, o0, and is ticked; mother 1 is the one-based link
    // to the hull.
    EXPECT_EQ(ws.hierarchy.parent(node), ws.hierarchy.find("o0"));
    EXPECT_TRUE(ws.hierarchy.tick(node));
    EXPECT_EQ(ws.panels.objectList.back(), "Turret");
    EXPECT_EQ(ws.panels.gunObjectList.back(), "Turret");
    EXPECT_TRUE(f.scene->called("added", 4));
    EXPECT_TRUE(f.scene->called("attach", 4));
    EXPECT_TRUE(f.saw("Added material: 5"));
    EXPECT_TRUE(f.saw("- Material: 4 name: ship2../escape textureNo: 4"));

    // Saved and read back, the ship keeps the import.
    ASSERT_TRUE(ws.savePeoOnly());
    const ShipModel back = EditFixture::readBack(f.peo);
    ASSERT_EQ(back.objects.size(), 5u);
    EXPECT_EQ(back.objects[4].name, "Turret");
    EXPECT_EQ(back.objects[4].mother, 1);
    EXPECT_EQ(back.objects[4].polygons[1].material, 4);
    ASSERT_EQ(back.materials.size(), 5u);
    EXPECT_EQ(back.textures[static_cast<std::size_t>(back.materials[3].texture)].name, "ship2hull01");
}

TEST(ObjectImport, SharedMaterialsAreCopiedPerObjectAndTexturesReused)
{
    EditFixture f;
    Workspace& ws = *f.ws;
    const OtherShip other = writeOtherShip(f.dir);
    // A parent and its child both become children of the base object, in
    // the tree's order.
    ImportWindow window = listAndTick(f, other.path, {"Mast", "Turret"});
    ObjectImportReport first;
    ASSERT_TRUE(importSelectedObjects(ws, window, &first));
    EXPECT_EQ(f.object(4).name, "Turret");
    EXPECT_EQ(f.object(5).name, "Mast");
    EXPECT_EQ(f.object(5).mother, 1);
    // Material 0 is copied once per object: Turret's 0 becomes 3, its 5 becomes 4, and Mast's 0
    // becomes 5; materials 3 and 5 share one texture entry.
    EXPECT_EQ(first.materials, (std::vector<int>{3, 4, 5}));
    EXPECT_EQ(ws.model.materials[3].texture, ws.model.materials[5].texture);
    const std::size_t textures = ws.model.textures.size();

    // A second import finds the prefixed entry: no new entry, no copy.
    std::filesystem::remove(f.dir.file("ship2hull01.lif"));
    ImportWindow again = listAndTick(f, other.path, {"Mast"});
    ObjectImportReport second;
    ASSERT_TRUE(importSelectedObjects(ws, again, &second));
    EXPECT_EQ(ws.model.textures.size(), textures);
    EXPECT_TRUE(second.copiedTextures.empty());
    EXPECT_FALSE(std::filesystem::exists(f.dir.file("ship2hull01.lif")));

    // Nothing ticked: nothing changes, the window hides.
    ImportWindow none = listAndTick(f, other.path, {});
    const std::size_t objects = ws.model.objects.size();
    ASSERT_TRUE(importSelectedObjects(ws, none));
    EXPECT_EQ(ws.model.objects.size(), objects);
    EXPECT_FALSE(none.visible);
}

TEST(ObjectImport, DamagedFileChangesNothing)
{
    EditFixture f;
    Workspace& ws = *f.ws;
    const OtherShip other = writeOtherShip(f.dir);
    ImportWindow window = listAndTick(f, other.path, {"Turret"});
    // The turret's polygon list now points past the end of the bytes.
    window.source.records[1].polygonOffset = static_cast<std::int32_t>(window.source.data.size());
    const std::size_t materials = ws.model.materials.size();
    EXPECT_FALSE(importSelectedObjects(ws, window));
    EXPECT_EQ(ws.model.objects.size(), 4u);
    EXPECT_EQ(ws.model.materials.size(), materials);
    EXPECT_EQ(ws.hierarchy.find("o4"), KeyedTree::kNone);
    EXPECT_THAT(f.host.messages.back(), HasSubstr("Cannot import from"));

    // Without a ship there is nothing to hang objects on, nor a folder for
    // their textures.
    ScriptedUiHost host;
    Preferences prefs;
    EventLog log;
    Workspace empty(host, prefs, log);
    ImportWindow forEmpty;
    // Listing works without a ship, but the import is refused with only kImportNeedsShipMessage.
    ASSERT_TRUE(listImportFile(empty, forEmpty, other.path));
    tickImportRecord(forEmpty, 1);
    EXPECT_FALSE(importSelectedObjects(empty, forEmpty));
    EXPECT_TRUE(empty.model.objects.empty());
    EXPECT_EQ(host.messages, std::vector<std::string>{kImportNeedsShipMessage});

    ImportWindow bad;
    // A 10-byte file of zeros cannot be listed, and the tree stays empty.
    writeBytes(f.dir.file("short.peo"), Bytes(10, 0));
    EXPECT_FALSE(listImportFile(ws, bad, f.dir.file("short.peo")));
    EXPECT_TRUE(bad.tree.empty());
}

// ---- OBJ ----

namespace {

// Two groups of three vertices with one face each. Face indices count across the whole file, so
// the second face uses vertices 4 to 6.
const char* kTwoGroups = "# two groups\n"
                         "mtllib x.mtl\n"
                         "g Left\n"
                         "v 0 0 0\nv 1 0 0\nv 0 1 0\n"
                         "vt 0 0\nvt 1 0\nvt 0 1\n"
                         "f 1/1/1 2/2/2 3/3/3\n"
                         "g Right\n"
                         "v 0 0 2\nv 3 0 2\nv 0 3 2\n"
                         "f 4/1 5/2 6/3\n";

} // namespace

TEST(ObjImport, GroupsJoinTheLoadedShip)
{
    EditFixture f;
    Workspace& ws = *f.ws;
    const std::string obj = f.dir.file("parts.obj");
    writeFileAtomically(obj, std::string(kTwoGroups));
    // The return value is the number of groups imported, each as one object.
    ASSERT_EQ(importObjIntoWorkspace(ws, obj), 2);
    ASSERT_EQ(ws.model.objects.size(), 6u);
    EXPECT_EQ(ws.model.objectCount, 6);
    for (int i : {4, 5}) {
        const PolygonObject& o = f.object(i);
        EXPECT_EQ(o.mother, 1) << i;
        EXPECT_EQ(o.animationIndex, -1);
        ASSERT_EQ(o.polygons.size(), 1u);
        EXPECT_EQ(ws.hierarchy.parent(ws.hierarchy.find("o" + std::to_string(i))), ws.hierarchy.find("o0"));
        EXPECT_TRUE(f.scene->called("added", i));
        EXPECT_TRUE(f.scene->called("attach", i));
    }
    EXPECT_EQ(ws.panels.objectList.back(), "Right");
    EXPECT_TRUE(f.saw("Loading object: Left"));
    // The links come from the tree: the new objects are the base object's
    // last children.
    const auto before = ws.hierarchy.previousSibling(ws.hierarchy.find("o4"));
    ASSERT_NE(before, KeyedTree::kNone);
    EXPECT_EQ(f.object(objectIndexOfKey(ws.hierarchy.key(before))).sister, 5);
    EXPECT_EQ(f.object(4).sister, 6);
    EXPECT_EQ(f.object(5).sister, 0);

    ASSERT_TRUE(ws.savePeoOnly());
    const ShipModel back = EditFixture::readBack(f.peo);
    ASSERT_EQ(back.objects.size(), 6u);
    EXPECT_EQ(back.objects[5].name, "Right");
    EXPECT_EQ(back.objects[5].mother, 1);
    // Right's vertices span x from 0 to 3, so the saved size is 3.
    EXPECT_FLOAT_EQ(back.objects[5].size.x, 3.0f);
}

TEST(ObjImport, EmptyWorkspaceAndBadFiles)
{
    test::TempDir dir;
    ScriptedUiHost host;
    Preferences prefs;
    EventLog log;
    Workspace ws(host, prefs, log);
    const std::string obj = dir.file("parts.obj");
    writeFileAtomically(obj, std::string(kTwoGroups));
    ASSERT_EQ(importObjIntoWorkspace(ws, obj), 2);
    // Without a ship the first group becomes the single root (mother 0) and the second hangs under
    // it (mother 1, one-based).
    EXPECT_EQ(ws.model.objects[0].mother, 0);
    EXPECT_EQ(ws.model.objects[1].mother, 1);
    EXPECT_EQ(ws.hierarchy.roots(), std::vector<KeyedTree::Position>{ws.hierarchy.find("o0")});
    EXPECT_TRUE(ws.panels.controls.allTabs);
    // Every polygon names material 0, so there is one.
    ASSERT_EQ(ws.model.materials.size(), 1u);
    EXPECT_EQ(ws.model.textures.at(static_cast<std::size_t>(ws.model.materials[0].texture)).name, kNoTextureName);

    const std::string bad = dir.file("bad.obj");
    // The face names vertices 2 and 9 when only one exists; the import returns -1 and keeps the
    // two objects.
    writeFileAtomically(bad, std::string("g A\nv 0 0 0\nf 1 2 9\n"));
    EXPECT_EQ(importObjIntoWorkspace(ws, bad), -1);
    EXPECT_EQ(ws.model.objects.size(), 2u);
    EXPECT_THAT(host.messages.back(), HasSubstr("Cannot import"));
}

// ---- SMD ----

namespace {

// Records the sequence the preview was asked to play.
class SequenceScene : public WorkspaceScene {
public:
    // Only nodes matched to an object (objectIndex >= 0) are recorded; here that is Gun and
    // Barrel, not root or Turret.
    std::vector<std::string> played; // node names with an object
    void playSequencePreview(Workspace&, const SequenceFile& sequence) override
    {
        for (const SequenceNode& n : sequence.nodes)
            if (n.objectIndex >= 0)
                played.push_back(n.nodeName);
    }
};

// Three frames at 0, 1, 2 s; "Turret" matches no object, and the gun's
// second pose turns 2.0 about z, which the keys cannot reproduce. Two
// children of the root, so no node takes over the root's movement.
std::string threeFrameSmd()
{
    return "version 1\nnodes\n0 \"root\" -1\n1 \"Gun\" 0\n2 \"Barrel\" 1\n3 \"Turret\" 0\nend\nskeleton\n"
           "time 0\n0 0 0 0 0 0 0\n1 1 2 3 0 0 0\n2 0 0 0 0 0 0\n3 0 0 0 0 0 0\n"
           "time 1\n0 0 0 0 0 0 0\n1 1 2 3 0 0 2.0\n2 0 0 0 0 0 0\n3 0 0 0 0 0 0\n"
           "time 2\n0 0 0 0 0 0 0\n1 4 5 6 0 0 0\n2 0 0 0 0 0 0\n3 0 0 0 0 0 0\nend\n";
}

} // namespace

TEST(SmdImport, QuestionsDecideWhatHappens)
{
    struct Case {
        std::vector<bool> answers;
        SmdImportResult result;
        std::size_t questions;
        bool previewed;
    };
    // Answers are taken in question order: rotation order, bone names, preview. A no to either of
    // the first two stops with Declined after that question; the third answer only decides the
    // preview.
    for (const Case& c : {Case{{true, true, true}, SmdImportResult::Imported, 3, true},
                          Case{{true, true, false}, SmdImportResult::Imported, 3, false},
                          Case{{false}, SmdImportResult::Declined, 1, false},
                          Case{{true, false}, SmdImportResult::Declined, 2, false}}) {
        EditFixture f;
        Workspace& ws = *f.ws;
        auto scene = std::make_unique<SequenceScene>();
        SequenceScene* sequenceScene = scene.get();
        ws.setScene(std::move(scene));
        f.click("Gun");
        // The hull has a track before the import.
        ws.animations.animations.push_back(AnimationEntry{"Old", 0, 4, 1});
        ws.animations.tracks.push_back(AnimationTrack{"Hull", 1, {Keyframe{}, Keyframe{}}});
        f.object(0).animationIndex = 0;
        const std::string smd = f.dir.file("anim.smd");
        writeFileAtomically(smd, threeFrameSmd());
        for (bool a : c.answers)
            f.host.queueAnswer(a);

        EXPECT_EQ(importSmdFile(ws, smd), c.result);
        ASSERT_EQ(f.host.questions.size(), c.questions);
        EXPECT_EQ(f.host.questions[0], kRotationOrderQuestion);
        if (c.questions > 1)
            EXPECT_EQ(f.host.questions[1], kBoneNamesQuestion);
        if (c.questions > 2)
            EXPECT_EQ(f.host.questions[2], kSequencePreviewQuestion);
        EXPECT_EQ(sequenceScene->played, c.previewed ? (std::vector<std::string>{"Gun", "Barrel"})
                                                     : std::vector<std::string>{});
        if (c.result != SmdImportResult::Imported) {
            EXPECT_EQ(ws.animations.animations.at(0).name, "Old");
            EXPECT_EQ(f.object(0).animationIndex, 0);
            EXPECT_TRUE(ws.panels.animationList.lstAnimations.empty());
            continue;
        }
        EXPECT_EQ(ws.panels.animationList.lstAnimations, std::vector<std::string>{"Animation_#1"});
        EXPECT_EQ(ws.panels.keys.cmbObjAnims, std::vector<std::string>{"Animation_#1"});
        EXPECT_EQ(ws.panels.animationList.selected, 0);
        EXPECT_EQ(ws.panels.keys.selectedAnimation, 0);
        // The selected gun's keys are in the panel.
        EXPECT_TRUE(ws.panels.keys.visible);
        EXPECT_TRUE(ws.panels.controls.keyframesTab);
        ASSERT_EQ(ws.animations.animations.size(), 1u);
        EXPECT_EQ(ws.animations.animations[0].name, "Animation_#1");
        EXPECT_EQ(ws.animations.animations[0].endTime, 2.0f);
        // The import clears the hull's old link and leaves one animation and two tracks.
        EXPECT_EQ(f.object(0).animationIndex, -1);
        ASSERT_EQ(ws.animations.tracks.size(), 2u);
        const AnimationTrack& gun = ws.animations.tracks[static_cast<std::size_t>(f.object(1).animationIndex)];
        EXPECT_EQ(gun.name, "Gun");
        std::vector<float> times;
        for (const Keyframe& k : gun.keys)
            times.push_back(k.time);
        // The three frames at 0, 1 and 2 s are bracketed by one key at -1 and one at 3. keys[3] is
        // the frame at 2 s, whose x is 4.
        EXPECT_EQ(times, (std::vector<float>{-1, 0, 1, 2, 3}));
        EXPECT_EQ(gun.keys[3].x, 4.0f);
    }
}

TEST(SmdImport, MissingAndMalformedFiles)
{
    EditFixture f;
    Workspace& ws = *f.ws;
    // A missing file gives Cancelled with no message; a file with no nodes gives Failed with one
    // message.
    EXPECT_EQ(importSmdFile(ws, f.dir.file("none.smd")), SmdImportResult::Cancelled);
    EXPECT_TRUE(f.host.messages.empty());
    const std::string smd = f.dir.file("empty.smd");
    writeFileAtomically(smd, std::string("version 1\nnodes\nend\nskeleton\nend\n"));
    EXPECT_EQ(importSmdFile(ws, smd), SmdImportResult::Failed);
    ASSERT_EQ(f.host.messages.size(), 1u);
    EXPECT_THAT(f.host.messages[0], HasSubstr("Cannot import"));
}
