/*
 * Tests the chunk commands of the extension-file editor: adding and cloning, the panel fields each
 * kind shows, ticks, applying and refusing panel edits, deleting with a save and reload, cloning
 * objects, attaching another file, gun settings and the script commands. Each test builds a
 * ChunkFixture, which writes a .mex file of the given chunks beside the fixture ship and reloads
 * the workspace so the chunk tree exists. Tests click a chunk node by key (kind letter plus chunk
 * index, or kind letter plus "Root" for a group) before calling a command, because the commands
 * act on the selected node. ChunkScene writes chunk notices into the same calls list as the object
 * notices, so one list shows their order.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "app/chunk_commands.h"
#include "app/script_runner.h"
#include "base/atomic_file.h"
#include "edit_fixture.h"
#include "mex/mex_file.h"
#include "mex/mex_tree.h"

using namespace skelvar;
using test::EditFixture;

namespace {

// Records the chunk hooks beside the object ones.
class ChunkScene : public test::RecordingScene {
public:
    // RecordingScene::workspaceChanged hands every change kind it does not handle to this hook. An
    // added chunk is recorded by its text, not its index, so tests look for "chunk+ g5" or "chunk+
    // gNewChunk". A load of chunks is recorded as "chunks-removed".
    void chunkChange(const WorkspaceChange& c) override
    {
        switch (c.what) {
        case Change::ChunkAdded: calls.push_back("chunk+ " + c.text); break;
        case Change::ChunkShown: note(c.flag ? "chunk-show" : "chunk-hide", c.index); break;
        case Change::ChunkHighlighted: note(c.flag ? "chunk-lit" : "chunk-unlit", c.index); break;
        case Change::ChunkEdited: note("chunk-edit", c.index); break;
        case Change::ChunkDeleted: note("chunk-deleted", c.index); break;
        case Change::ChunksLoaded: calls.push_back("chunks-removed"); break;
        default: break;
        }
    }
};

// Fixed placement values: position (1,2,3), direction along z, cone angle 10, edge angle 5. A
// clone must carry them, while a chunk added to a group starts at zero, so the tests can tell the
// two apart.
MexChunk chunk(const std::string& kind, const std::string& name, const std::string& longName = {})
{
    MexChunk c;
    c.kind = kind;
    c.name = name;
    c.longName = longName;
    c.position = {1, 2, 3};
    c.direction = {0, 0, 1};
    c.coneAngle = 10;
    c.edgeAngle = 5;
    return c;
}

// Nodes are added in vector order with the vector index, so after a reload node "g3" stands for
// chunks[3]. ASSERT_TRUE inside a void helper returns only from the helper, and the caller goes
// on.
void writeMex(const std::string& path, const std::vector<MexChunk>& chunks)
{
    MexDocument doc;
    resetMexTree(doc.tree);
    doc.chunks = chunks;
    for (std::size_t i = 0; i < chunks.size(); ++i)
        addMexChunkNode(doc.tree, chunks[i], static_cast<int>(i));
    ASSERT_TRUE(writeMexFile(path, doc, false));
}

// The test ship with an extension file of the given chunks, loaded.
struct ChunkFixture : EditFixture {
    // Points into the scene the workspace owns; it stays valid while ws lives.
    ChunkScene* chunkScene = nullptr;

    // The scene is replaced before the file is written and reloaded, so the notices of the load
    // already reach ChunkScene. A failed reload throws, so no test runs on a ship without chunks.
    explicit ChunkFixture(const std::vector<MexChunk>& chunks)
    {
        auto s = std::make_unique<ChunkScene>();
        chunkScene = s.get();
        // The base pointer is set to the same object, so checks made through f.scene also see the
        // chunk notes; both pointers are taken before the move empties s.
        scene = s.get();
        ws->setScene(std::move(s));
        writeMex(dir.file("ship.mex"), chunks);
        if (!ws->reload())
            throw std::runtime_error("the test ship did not reload");
    }

    KeyedTree& tree() { return ws->mex.tree; }
    // Returns KeyedTree::kNone for a key that is not in the tree; click passes that on unchanged.
    KeyedTree::Position mexNode(const std::string& key) { return tree().find(key); }
    void click(const std::string& key) { mexNodeClicked(*ws, mexNode(key)); }
    // .at throws on an index past the end instead of reading out of range.
    MexChunk& at(int i) { return ws->mex.chunks.at(static_cast<std::size_t>(i)); }
    // The group node's text is its caption followed by the count in brackets, e.g. "Guns (4)".
    std::string groupText(const std::string& kind) { return tree().text(mexNode(std::string(mexGroupKey(kind)))); }
};

// Node keys are c0 and g1 to g4, while the names are Gun0 to Gun3, so node gN holds GunN-1.
// Several expectations below rest on that shift.
const std::vector<MexChunk> kGuns = {chunk("c", "Col0"), chunk("g", "Gun0"), chunk("g", "Gun1"), chunk("g", "Gun2"),
                                     chunk("g", "Gun3")};

} // namespace

TEST(ChunkCommands, NewNamesOfAddAndClone)
{
    // Each case gives the chunks of the file, the node clicked before Add/Clone, and the name and
    // long name the new chunk must get.
    struct Case {
        std::vector<MexChunk> chunks;
        std::string select; // node key clicked before "Add/Clone"
        std::string name, longName;
    };
    // A new name is one past the highest number of its kind: a clone of g1 still gives Gun4. The
    // digits after a zero are counted as the number, so Gun08 and Gun09 lead to Gun010. Docks and
    // salvage keep a fixed name and number their long name instead: DOCK with Dock0 in an empty
    // group, Dock1 after Dock0, and Light9 leads to Light10.
    const std::vector<Case> cases = {
        {kGuns, "g4", "Gun4", ""},   // clone of the highest
        {kGuns, "g1", "Gun4", ""},   // clone of a lower one: one past the highest
        {kGuns, "gRoot", "Gun4", ""}, // add to the group
        {{chunk("g", "Gun01"), chunk("g", "Gun02")}, "g0", "Gun03", ""},
        {{chunk("g", "Gun08"), chunk("g", "Gun09")}, "g1", "Gun010", ""},
        {{chunk("g", "Gun0")}, "g0", "Gun1", ""},
        {{chunk("d", "Dmg2"), chunk("d", "Dmg7")}, "dRoot", "Dmg8", ""},
        {{chunk("g", "Gun0")}, "kRoot", "DOCK", "Dock0"},
        {{chunk("k", "DOCK", "Dock0")}, "kRoot", "DOCK", "Dock1"},
        {{chunk("k", "DOCK", "Dock0")}, "k0", "DOCK", "Dock1"},
        {{chunk("g", "Gun0")}, "sRoot", "SALVAGE", "Salvage0"},
        {{chunk("n", "NAV", "Light9")}, "n0", "NAV", "Light10"},
    };
    // Each case builds a fresh fixture, because an add changes the chunk list the next case would
    // start from.
    for (const Case& c : cases) {
        ChunkFixture f(c.chunks);
        SCOPED_TRACE(c.select + " -> " + c.name);
        f.click(c.select);
        // The returned index equals the old chunk count, so the new chunk is always appended.
        const int n = addOrCloneChunk(*f.ws);
        ASSERT_EQ(n, static_cast<int>(c.chunks.size()));
        EXPECT_EQ(f.at(n).name, c.name);
        EXPECT_EQ(f.at(n).longName, c.longName);
        // The kind is the clicked key's first letter: "gRoot" and "g4" both give "g".
        const std::string kind(1, c.select[0]);
        EXPECT_EQ(f.at(n).kind, kind);
        // The node stands under the group, ticked, selected, its gizmo shown.
        const KeyedTree::Position node = f.mexNode(kind + std::to_string(n));
        ASSERT_NE(node, KeyedTree::kNone);
        EXPECT_EQ(f.tree().parent(node), f.mexNode(std::string(mexGroupKey(kind))));
        EXPECT_TRUE(f.tree().tick(node));
        EXPECT_EQ(f.ws->panels.chunk.selectedNode, node);
        // The label keeps the key that was clicked, even though the new node is now the selected
        // one.
        EXPECT_EQ(f.ws->panels.chunk.lblMexKey, c.select);
        // Counts the chunks of this kind before the add; the group caption must show one more.
        int inGroup = 0;
        for (const MexChunk& m : c.chunks)
            inGroup += m.kind == kind;
        EXPECT_EQ(f.groupText(kind), std::string(mexGroupCaption(kind)) + " (" + std::to_string(inGroup + 1) + ")");
        EXPECT_TRUE(f.host.messages.empty());
    }
}

TEST(ChunkCommands, CloneCopiesTheRecordAndAddStartsBlank)
{
    ChunkFixture f(kGuns);
    // Changes chunk 2 (node g2) away from the helper's values, so the clone shows it copied the
    // live record.
    f.at(2).coneAngle = 33;
    f.click("g2");
    const int clone = addOrCloneChunk(*f.ws);
    EXPECT_EQ(f.at(clone).position, (Vector3{1, 2, 3}));
    EXPECT_EQ(f.at(clone).coneAngle, 33);
    EXPECT_EQ(f.at(clone).edgeAngle, 5);
    // chunk() sets no colour, so this is the colour the reloaded record carried, and the clone
    // copies it as well.
    EXPECT_EQ(f.at(clone).colour, (MexColour{255, 0, 0}));
    // The clone's index is 5, and its edit notice is the last one, after the add notice.
    EXPECT_EQ(f.chunkScene->calls.back(), "chunk-edit 5");
    EXPECT_NE(std::find(f.scene->calls.begin(), f.scene->calls.end(), "chunk+ g5"), f.scene->calls.end());

    f.click("gRoot");
    const int added = addOrCloneChunk(*f.ws);
    EXPECT_EQ(f.at(added).position, (Vector3{}));
    EXPECT_EQ(f.at(added).coneAngle, 0);
    EXPECT_NE(std::find(f.scene->calls.begin(), f.scene->calls.end(), "chunk+ gNewChunk"), f.scene->calls.end());
    // Every chunk added brings a blank gun entry.
    EXPECT_EQ(f.ws->gunCount, 2);
    EXPECT_EQ(f.ws->guns.size(), 2u);
}

TEST(ChunkCommands, AddRefusals)
{
    // Gun9999 and Light_with_long_n99 push the next name or long name past the limit, so Add/Clone
    // on them must fail on length.
    ChunkFixture f({chunk("c", "Col0"), chunk("g", "Gun9999"), chunk("n", "NAV", "Light_with_long_n99")});
    // Kept as a copy to show that no refusal changed the chunk list.
    const auto before = f.ws->mex.chunks;

    f.click("Root");
    EXPECT_FALSE(f.ws->panels.chunk.addCloneEnabled);
    EXPECT_EQ(addOrCloneChunk(*f.ws), -1);
    f.click("c0");
    EXPECT_FALSE(f.ws->panels.chunk.addCloneEnabled);
    EXPECT_FALSE(f.ws->panels.controls.mexDelete);
    EXPECT_EQ(addOrCloneChunk(*f.ws), -1);
    EXPECT_FALSE(deleteSelectedChunk(*f.ws));
    // Names the file cannot hold are refused before anything changes.
    f.click("g1");
    EXPECT_EQ(addOrCloneChunk(*f.ws), -1);
    f.click("n2");
    EXPECT_EQ(addOrCloneChunk(*f.ws), -1);
    // Five calls are refused but only three messages are left, in this order: the add refusal,
    // then the two length refusals.
    EXPECT_EQ(f.host.messages, (std::vector<std::string>{kCantAddFromRootMessage, kChunkNameTooLongMessage,
                                                         kChunkLongNameTooLongMessage}));
    EXPECT_EQ(f.ws->mex.chunks, before);
    // The group count is still 1, so nothing was added before a refusal.
    EXPECT_EQ(f.groupText("g"), "Guns (1)");
    EXPECT_EQ(f.ws->gunCount, 0);
}

TEST(ChunkCommands, FieldsShownByKind)
{
    ChunkFixture f({chunk("c", "Col0"), chunk("g", "Gun0"), chunk("r", "Rct0"), chunk("n", "NAV", "Nav0"),
                    chunk("e", "Eng0")});
    const ChunkPanel& p = f.ws->panels.chunk;

    // A collision sphere puts its values in boxes other than a gun's: the third position box shows
    // 10 and the third vector box 3, the helper's cone angle and z position.
    f.click("c0");
    EXPECT_TRUE(p.txtChunkId.visible && p.txtChunkId.enabled);
    EXPECT_EQ(p.txtChunkId.text, "Col0");
    EXPECT_FALSE(p.txtMexName.visible);
    EXPECT_EQ(p.mexLabel[0].text, "Level");
    EXPECT_EQ(p.mexLabel[2].text, "Radius");
    EXPECT_FALSE(p.txtMexPos[1].visible);
    EXPECT_EQ(p.txtMexPos[1].text, "0");
    EXPECT_EQ(p.txtMexPos[2].text, "10");
    EXPECT_EQ(p.mexLabel[3].text, "Center X");
    EXPECT_EQ(p.txtMexOrt[2].text, "3");
    EXPECT_FALSE(p.txtAngle[0].visible || p.txtAngle[1].visible);

    // A gun shown after the sphere: the sphere's fields were hidden by the click.
    f.click("g1");
    EXPECT_TRUE(f.ws->panels.controls.mexDelete);
    EXPECT_EQ(p.mexLabel[0].text, "Pos X");
    EXPECT_EQ(p.mexLabel[5].text, "Normal Z");
    EXPECT_EQ(p.txtAngle[0].text, "10");
    EXPECT_EQ(p.mexLabel[7].text, "edgeAngle");
    EXPECT_TRUE(p.applyEnabled && p.lblChunkIDVisible);
    // Selecting a gun highlights its gizmo; selecting the next chunk turns off that highlight, as
    // the "chunk-unlit 1" check shows.
    EXPECT_TRUE(f.scene->called("chunk-lit", 1));

    f.click("r2");
    EXPECT_FALSE(p.txtAngle[0].visible);
    EXPECT_TRUE(p.txtAngle[1].visible);
    EXPECT_EQ(p.mexLabel[7].text, "Level");
    EXPECT_EQ(p.mexLabel[3].text, "Size X");
    EXPECT_TRUE(f.scene->called("chunk-unlit", 1));

    // Nav lights and engines disable the id box; the light also shows its long name and colour
    // labels.
    f.click("n3");
    EXPECT_FALSE(p.txtChunkId.enabled);
    EXPECT_TRUE(p.txtMexName.visible);
    EXPECT_EQ(p.txtMexName.text, "Nav0");
    EXPECT_EQ(p.mexLabel[3].text, "Colour R");

    f.click("e4");
    EXPECT_FALSE(p.txtChunkId.enabled);
    EXPECT_EQ(p.mexLabel[8].text, "Chunk Name:");

    // A group node allows Add but not Apply or Delete, and hides the chunk id.
    f.click("nRoot");
    EXPECT_FALSE(p.applyEnabled || p.lblChunkIDVisible || p.txtChunkId.visible);
    EXPECT_FALSE(f.ws->panels.controls.mexDelete);
    EXPECT_TRUE(p.addCloneEnabled);
}

TEST(ChunkCommands, TicksShowAndHideGizmos)
{
    ChunkFixture f(kGuns);
    // Clears the notices of the load, so only the tick's notices are counted.
    f.scene->calls.clear();
    mexNodeTicked(*f.ws, f.mexNode("gRoot"), false);
    // Unticking a group hides and unticks each of its chunks but not the sphere in another group.
    // Ticking Root ticks every node.
    for (int i = 1; i <= 4; ++i) {
        EXPECT_TRUE(f.scene->called("chunk-hide", i));
        EXPECT_FALSE(f.tree().tick(f.mexNode("g" + std::to_string(i))));
    }
    EXPECT_FALSE(f.scene->called("chunk-hide", 0));
    mexNodeTicked(*f.ws, f.mexNode("Root"), true);
    for (KeyedTree::Position q : f.tree().collectionOrder())
        EXPECT_TRUE(f.tree().tick(q));
    EXPECT_TRUE(f.scene->called("chunk-show", 0));
    EXPECT_TRUE(f.scene->called("chunk-show", 4));
}

TEST(ChunkCommands, ApplyValidatesEveryBox)
{
    ChunkFixture f({chunk("d", "Dmg0"), chunk("n", "NAV", "Nav0"), chunk("e", "Eng0"), chunk("g", "Gun0")});
    ChunkPanel& p = f.ws->panels.chunk;
    const auto before = f.ws->mex.chunks;
    struct Case {
        std::string key;
        std::function<void(ChunkPanel&)> edit;
        const char* message;
    };
    // Each edit must be refused with exactly one message and leave every record as it was. Both
    // refused names in these tests (Damage01 here, Gun10000 in AddRefusals) have eight characters.
    // The colour box refuses 256, and "a\xAB" holds a byte outside ASCII.
    const std::vector<Case> refusals = {
        // The angle boxes of a damage point are hidden and still checked.
        {"d0", [](ChunkPanel& q) { q.txtAngle[0].text = "word"; }, kInvalidNumericInputMessage},
        {"d0", [](ChunkPanel& q) { q.txtMexPos[1].text = ""; }, kInvalidNumericInputMessage},
        {"d0", [](ChunkPanel& q) { q.txtMexOrt[0].text = "1e39"; }, kInvalidNumericInputMessage},
        {"d0", [](ChunkPanel& q) { q.txtChunkId.text = "Damage01"; }, kChunkNameTooLongMessage},
        {"n1", [](ChunkPanel& q) { q.txtMexName.text = std::string(20, 'x'); }, kChunkLongNameTooLongMessage},
        {"n1", [](ChunkPanel& q) { q.txtMexOrt[1].text = "256"; }, kLightColourRangeMessage},
        {"n1", [](ChunkPanel& q) { q.txtMexName.text = "a\xAB"; }, kChunkNameCharacterMessage},
    };
    for (const Case& c : refusals) {
        // Messages are cleared each time, so the check sees only this case's message.
        f.host.messages.clear();
        // The click fills the panel again from the record, which discards the previous case's edit
        // before this one is made.
        f.click(c.key);
        c.edit(p);
        EXPECT_FALSE(applyChunkChanges(*f.ws));
        EXPECT_EQ(f.host.messages, (std::vector<std::string>{c.message}));
        EXPECT_EQ(f.ws->mex.chunks, before);
    }

    // Accepted: a gun stores both angles and renames its node.
    f.click("g3");
    // An accepted gun edit stores the name, position and second angle, and renames its tree node.
    p.txtChunkId.text = "Gun7";
    p.txtMexPos = {PanelBox{"1.5"}, PanelBox{"-2"}, PanelBox{"3"}};
    p.txtAngle[1].text = "7.25";
    ASSERT_TRUE(applyChunkChanges(*f.ws));
    EXPECT_EQ(f.at(3).name, "Gun7");
    EXPECT_EQ(f.at(3).position, (Vector3{1.5f, -2, 3}));
    EXPECT_EQ(f.at(3).edgeAngle, 7.25f);
    EXPECT_EQ(f.tree().text(f.mexNode("g3")), "Gun7");
    // A light takes its colour from the vector boxes and the light size preference.
    f.click("n1");
    // The colour is kept as a float, unrounded; the cone angle comes from the NavLightSize
    // preference and not from an angle box.
    p.txtMexOrt = {PanelBox{"10"}, PanelBox{"20"}, PanelBox{"254.6"}};
    p.txtMexName.text = "Beacon";
    ASSERT_TRUE(applyChunkChanges(*f.ws));
    EXPECT_EQ(f.at(1).colour, (MexColour{10, 20, 254.6f}));
    EXPECT_EQ(f.at(1).coneAngle, f.prefs.NavLightSize);
    EXPECT_EQ(f.tree().text(f.mexNode("n1")), "Beacon");
    // An engine has no long name in the file: its node keeps showing its name.
    f.click("e2");
    ASSERT_TRUE(applyChunkChanges(*f.ws));
    EXPECT_EQ(f.tree().text(f.mexNode("e2")), "Eng0");
}

TEST(ChunkCommands, DeleteSaveAndReload)
{
    ChunkFixture f(kGuns);
    f.click("gRoot");
    // Clicking gRoot in kGuns appends chunk 5 named Gun4; the apply that follows sets its
    // direction and first angle.
    const int added = addOrCloneChunk(*f.ws);
    ChunkPanel& p = f.ws->panels.chunk;
    p.txtMexOrt = {PanelBox{"0"}, PanelBox{"1"}, PanelBox{"0"}};
    p.txtAngle[0].text = "12.5";
    ASSERT_TRUE(applyChunkChanges(*f.ws));

    f.click("g2");
    // A delete marks the record with kDeletedName but keeps its slot, so later chunks keep their
    // indices and node keys. The group count goes from 5 to 4.
    ASSERT_TRUE(deleteSelectedChunk(*f.ws));
    EXPECT_EQ(f.at(2).name, kDeletedName);
    EXPECT_EQ(f.mexNode("g2"), KeyedTree::kNone);
    EXPECT_NE(f.mexNode("g3"), KeyedTree::kNone); // later chunks keep their keys
    EXPECT_EQ(f.groupText("g"), "Guns (4)");
    EXPECT_TRUE(f.scene->called("chunk-deleted", 2));
    EXPECT_FALSE(f.ws->panels.controls.mexDelete);
    // After a delete the group node is selected, so a second delete has nothing to act on.
    EXPECT_FALSE(deleteSelectedChunk(*f.ws)); // the group is selected now

    // The save drops the deleted record: after the reload the list shifts, Gun2 moves to index 2
    // and the added chunk from index 5 to 4.
    ASSERT_TRUE(f.ws->saveMexOnly());
    ASSERT_TRUE(f.ws->reload());
    std::vector<std::string> names;
    for (const MexChunk& c : f.ws->mex.chunks)
        names.push_back(c.name);
    EXPECT_EQ(names, (std::vector<std::string>{"Col0", "Gun0", "Gun2", "Gun3", "Gun4"}));
    EXPECT_EQ(f.at(4).direction, (Vector3{0, 1, 0}));
    EXPECT_EQ(f.at(4).coneAngle, 12.5f);
    EXPECT_EQ(added, 5);
    EXPECT_EQ(f.groupText("g"), "Guns (4)");
    // After the load the tree's first node is selected and nothing was clicked.
    EXPECT_EQ(p.selectedNode, f.mexNode("Root"));
    EXPECT_TRUE(p.lblMexKey.empty());
}

TEST(ChunkCommands, CloningObjectsAddsGunChunks)
{
    ChunkFixture f(kGuns);
    f.prefs.CreateGunChunkOnClone = true;
    // The qualified call clicks an object in the hierarchy by name; ChunkFixture::click would hide
    // it and click a chunk node instead.
    f.EditFixture::click("Gun");
    // With the preference on, cloning Gun also clones its child Barrel, and each cloned object
    // appends one gun chunk, Gun4 and Gun5 at indices 5 and 6.
    ASSERT_TRUE(cloneSelectedObject(*f.ws)); // Gun and Barrel: two objects, two chunks
    ASSERT_EQ(f.ws->mex.chunkCount(), 7);
    EXPECT_EQ(f.at(5).name, "Gun4");
    EXPECT_EQ(f.at(6).name, "Gun5");
    EXPECT_EQ(f.groupText("g"), "Guns (6)");

    f.prefs.CreateGunChunkOnClone = false;
    ASSERT_TRUE(cloneSelectedObject(*f.ws));
    EXPECT_EQ(f.ws->mex.chunkCount(), 7);
}

TEST(ChunkCommands, AttachReplacesTheChunks)
{
    ChunkFixture f(kGuns);
    f.click("g1");
    const std::string other = f.dir.file("other.mex");
    writeMex(other, {chunk("e", "Eng0"), chunk("s", "SALVAGE", "Salvage0")});
    const std::string missing = f.dir.file("missing.mex");
    // attachMexFile takes its path from the host's queued file choice. A missing file leaves one
    // message and keeps all five chunks.
    f.host.queueFile({missing, 1});
    EXPECT_FALSE(attachMexFile(*f.ws));
    EXPECT_EQ(f.host.messages.size(), 1u);
    EXPECT_EQ(f.ws->mex.chunkCount(), 5);

    // A successful attach replaces the whole chunk list, ticks every node, selects Root and clears
    // the clicked key.
    ASSERT_TRUE(attachMexFileChosen(*f.ws, other));
    EXPECT_NE(std::find(f.scene->calls.begin(), f.scene->calls.end(), "chunks-removed"), f.scene->calls.end());
    ASSERT_EQ(f.ws->mex.chunkCount(), 2);
    EXPECT_EQ(f.at(1).longName, "Salvage0");
    for (KeyedTree::Position q : f.tree().collectionOrder())
        EXPECT_TRUE(f.tree().tick(q));
    EXPECT_EQ(f.ws->panels.chunk.selectedNode, f.mexNode("Root"));
    EXPECT_TRUE(f.ws->panels.chunk.lblMexKey.empty());
    EXPECT_FALSE(f.ws->panels.controls.mexDelete);

    // A file that is not an extension file is reported and changes nothing.
    const std::string bad = f.dir.file("bad.mex");
    // The length argument keeps the bytes after the embedded NUL; the reader must refuse the
    // content and leave the two chunks.
    writeFileAtomically(bad, std::string("mannngo\0\x02\x01\x05\x00", 12));
    f.host.messages.clear();
    EXPECT_FALSE(attachMexFileChosen(*f.ws, bad));
    EXPECT_EQ(f.host.messages.size(), 1u);
    EXPECT_EQ(f.ws->mex.chunkCount(), 2);
}

TEST(ChunkCommands, GunSettingsApply)
{
    ChunkFixture f(kGuns);
    // Four gun entries, so the gun number read from a chunk name can index them.
    f.ws->guns.resize(4);
    f.ws->gunCount = 4;
    ChunkPanel& p = f.ws->panels.chunk;
    // Node g4 holds Gun3, so the settings go to guns[3].
    f.click("g4"); // Gun3
    // The recoil box's sign is dropped (-2.5 is stored as 2.5), and an empty barrel box reads as
    // 0.
    p.txtShpGunInfo = {"-2.5", ""};
    p.txtShpGunAngles = {"-30", "30", "-5", "45", "", ""};
    ASSERT_TRUE(applyGunSettings(*f.ws));
    const GunInfo& g = f.ws->guns[3];
    EXPECT_EQ(g.recoilLength, 2.5f);
    EXPECT_EQ(g.barrelLength, 0);
    EXPECT_EQ(g.minTurnAngle, -30);
    EXPECT_EQ(g.maxDeclination, 45);
    EXPECT_TRUE(f.scene->called("chunk-edit", 4));

    // A bad number is refused and the stored recoil stays 2.5.
    p.txtShpGunInfo = {"x", ""};
    EXPECT_FALSE(applyGunSettings(*f.ws));
    EXPECT_EQ(f.ws->guns[3].recoilLength, 2.5f);
    // The sphere's name carries no gun number, so there is no entry to update; two messages are
    // left, in the order of the two refusals.
    f.click("c0"); // "Collision Sphere" numbers no gun
    EXPECT_FALSE(applyGunSettings(*f.ws));
    EXPECT_EQ(f.host.messages, (std::vector<std::string>{kInvalidNumericInputMessage, kNoGunForChunkMessage}));
}

TEST(ChunkCommands, ScriptCommands)
{
    ChunkFixture f(kGuns);
    ScriptRunner runner(*f.ws, f.host);
    // "chunk add gRoot" appends chunk 5 (Gun4). The apply renames it to Gun9 and takes its first
    // angle as the cone angle. The clone appends Gun10, one past Gun9. Only the fifth line is
    // refused.
    std::istringstream script("chunk add gRoot\n"
                              "chunk apply g5 id=Gun9 pos=1,2,3 angles=15,2\n"
                              "chunk clone g5\n"
                              "chunk delete g1\n"
                              "chunk apply g3 pos0=oops\n");
    std::string error;
    EXPECT_EQ(runner.run(script, error), 5);
    // The refusal message is prefixed with "the changes were refused: ".
    EXPECT_EQ(error, "the changes were refused: Invalid numeric input. Please check and re-enter");
    EXPECT_EQ(f.at(5).name, "Gun9");
    EXPECT_EQ(f.at(5).position, (Vector3{1, 2, 3}));
    EXPECT_EQ(f.at(5).coneAngle, 15);
    EXPECT_EQ(f.at(6).name, "Gun10");
    EXPECT_EQ(f.at(1).name, kDeletedName);
    // runLine returns the error text for an unknown field or node key.
    EXPECT_EQ(runner.runLine("chunk apply g2 colour=1"), "unknown chunk field 'colour'");
    EXPECT_EQ(runner.runLine("chunk select x9"), "there is no chunk node x9");
}
