/*
 * These tests drive a Workspace through a ScriptedUiHost, which records each message and question
 * and answers questions from a queue filled by the test. Fixture builds a four-object ship with
 * ShipBuilder and writes it as one geometry file. SampleFolder writes the sample file family into
 * a temporary folder and leaves it unopened. Each test opens a file with openChosen and then
 * edits, saves, reloads, backs up, reverts or works on level-of-detail files. It then checks the
 * model, the hierarchy, the panel flags, the host's recorded text or the files on disk.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "app/scripted_ui_host.h"
#include "app/workspace.h"
#include "base/atomic_file.h"
#include "base/byte_io.h"
#include "geometry/geometry_reader.h"
#include "geometry/geometry_writer.h"
#include "support/ship_builder.h"
#include "tools/sample_ship.h"
#include "support/temp_dir.h"

using namespace skelvar;

namespace {

// A workspace with a scripted host over a small ship written to a folder.
struct Fixture {
    // Owns the folder the ship files are written to.
    test::TempDir dir;
    // Collects the text the workspace shows and asks, so tests can check messages and questions.
    ScriptedUiHost host;
    Preferences prefs;
    EventLog log;
    std::unique_ptr<Workspace> ws;
    std::string peo;

    // Objects get indices in creation order (Hull 0, Gun 1, Barrel 2, Engine 3), and the hierarchy
    // items "o0" to "o3" used by the tests follow that order.
    Fixture()
    {
        // Turned off so opening asks no backup questions; BackupsAskAndRevert turns it back on
        // before opening.
        prefs.AlwaysShowBackup = false;
        test::ShipBuilder b;
        b.material();
        // Hull is given parent -1 and becomes the root; every other object hangs below it.
        const int hull = b.object("Hull", -1, 2);
        const int gun = b.object("Gun", hull);
        b.object("Barrel", gun);
        b.object("Engine", hull);
        ShipModel model = b.build();
        peo = dir.file("ship.peo");
        saveGeometryFile(model, peo, false, NormalsOptions{}, log);
        // The info sink is set only after the ship is written, and it forwards log text to the
        // host, where tests read it from host.messages.
        log.setInfoSink([this](const std::string& t) { host.info(t); });
        ws = std::make_unique<Workspace>(host, prefs, log);
    }

    // Reads a saved file independently of the workspace, using a fresh log with no sink so nothing
    // read here reaches host.messages.
    ShipModel readBack(const std::string& path)
    {
        EventLog quiet;
        return readGeometryFile(path, kVersionFS, GeometryReadOptions{}, quiet);
    }
};

// The sample family in a folder and a workspace not yet holding it.
struct SampleFolder {
    test::TempDir dir;
    EventLog log;
    ScriptedUiHost host;
    Preferences prefs;
    std::unique_ptr<Workspace> ws;

    SampleFolder()
    {
        writeSampleFamily(dir.path().string(), SampleOptions{}, log);
        prefs.AlwaysShowBackup = false;
        ws = std::make_unique<Workspace>(host, prefs, log);
    }
};

} // namespace

TEST(Workspace, OpenDragSaveAndReload)
{
    Fixture f;
    // Every .peo file in these tests is opened with 1 as the second value; the .shp ship
    // definition is opened with 2.
    ASSERT_TRUE(f.ws->openChosen({f.peo, 1}));
    Workspace& ws = *f.ws;
    EXPECT_TRUE(ws.shipLoaded);
    EXPECT_EQ(ws.hierarchy.size(), 4u);
    EXPECT_EQ(ws.panels.objectList, (std::vector<std::string>{"Hull", "Gun", "Barrel", "Engine"}));
    // No extension file: a collision sphere and a bounding box from the root.
    ASSERT_EQ(ws.mex.chunks.size(), 2u);
    EXPECT_EQ(ws.mex.chunks[0].name, "Col0");
    EXPECT_EQ(ws.mex.chunks[1].name, "Rct0");
    // The bounding box takes its extent from the root object's size.
    EXPECT_EQ(ws.mex.chunks[1].direction, ws.model.objects[0].size);

    // Engine dropped on Barrel, then everything saved and loaded again.
    const Matrix4 engineMatrix = ws.model.objects[3].localMatrix;
    // Hierarchy items are named "o" plus the object index, so this moves Engine (o3) below Barrel
    // (o2).
    ASSERT_TRUE(ws.hierarchy.move(ws.hierarchy.find("o3"), ws.hierarchy.find("o2")));
    ASSERT_TRUE(ws.saveAll());
    EXPECT_EQ(f.host.messages.back(), "Save done!");
    EXPECT_TRUE(fileExists(f.dir.file("ship.mex")));
    // After the reload, the expected mother value and an unchanged local matrix show the move was
    // saved and that dragging kept Engine's own matrix.
    ASSERT_TRUE(ws.reload());
    EXPECT_EQ(ws.model.objects[3].mother, 3);
    EXPECT_EQ(ws.model.objects[3].localMatrix, engineMatrix);
    EXPECT_EQ(ws.hierarchy.parent(ws.hierarchy.find("o3")), ws.hierarchy.find("o2"));
}

TEST(Workspace, DamagedFileKeepsThePreviousShip)
{
    Fixture f;
    ASSERT_TRUE(f.ws->openChosen({f.peo, 1}));
    const std::string bad = f.dir.file("bad.peo");
    // A copy cut to its first 100 bytes gives a geometry file the reader must refuse.
    Bytes bytes = readWholeFile(f.peo);
    bytes.resize(100);
    writeFileAtomically(bad, bytes);
    // The failed open must name the bad file in its message and keep the ship loaded before it,
    // including its path and all four objects.
    EXPECT_FALSE(f.ws->openChosen({bad, 1}));
    ASSERT_FALSE(f.host.messages.empty());
    EXPECT_NE(f.host.messages.back().find("bad.peo"), std::string::npos);
    EXPECT_EQ(f.ws->currentGeometryPath, f.peo);
    EXPECT_EQ(f.ws->model.objects.size(), 4u);
    EXPECT_TRUE(f.ws->shipLoaded);
}

TEST(Workspace, BackupsAskAndRevert)
{
    Fixture f;
    f.prefs.AlwaysShowBackup = true;
    // The only queued answer declines the backup, so exactly one question may be asked and no
    // backup file made.
    f.host.queueAnswer(false);
    ASSERT_TRUE(f.ws->openChosen({f.peo, 1}));
    ASSERT_EQ(f.host.questions.size(), 1u);
    EXPECT_EQ(f.host.questions[0],
              "No backup of ship.peo exists!\nIt is HIGHLY recommend that you backup now.\n       Backup?");
    EXPECT_FALSE(f.ws->panels.controls.revertFromBackup);
    EXPECT_TRUE(f.ws->panels.controls.createBackup);

    // A backup file named "Backup of ship.peo" appears beside the ship and enables the revert
    // control.
    f.ws->createBackup();
    EXPECT_TRUE(fileExists(f.dir.file("Backup of ship.peo")));
    EXPECT_TRUE(f.ws->panels.controls.revertFromBackup);

    // Damage the ship on disk; reverting brings the backup back.
    f.ws->model.objects[1].name = "Changed";
    f.ws->hierarchy.setText(f.ws->hierarchy.find("o1"), "Changed");
    ASSERT_TRUE(f.ws->savePeoOnly());
    EXPECT_EQ(f.readBack(f.peo).objects[1].name, "Changed");
    ASSERT_TRUE(f.ws->revertFromBackup());
    EXPECT_EQ(f.ws->model.objects[1].name, "Gun");
}

TEST(Workspace, LevelOfDetailEntriesAndApply)
{
    Fixture f;
    ASSERT_TRUE(f.ws->openChosen({f.peo, 1}));
    const std::string other = f.dir.file("ship_lod1.peo");
    // A second geometry file with the same objects, listed as a level-of-detail entry by its full
    // path.
    std::filesystem::copy_file(f.peo, other);
    f.ws->addToFileList({other, 1});
    ASSERT_EQ(f.ws->lodList.size(), 1u);
    EXPECT_TRUE(f.ws->panels.controls.multiFileMenu);

    // A marker value in Barrel's matrix and a moved Engine, both of which applyMatrixToAllFiles
    // must copy into the other file.
    f.ws->model.objects[2].localMatrix[3] = 42.0f;
    ASSERT_TRUE(f.ws->hierarchy.move(f.ws->hierarchy.find("o3"), f.ws->hierarchy.find("o2")));
    ASSERT_TRUE(f.ws->applyMatrixToAllFiles());
    EXPECT_EQ(f.host.messages.back(), "Apply matrix/heirachy operation completed!");
    const ShipModel patched = f.readBack(other);
    EXPECT_EQ(patched.objects[2].localMatrix[3], 42.0f);
    EXPECT_EQ(patched.objects[3].mother, 3);

    // A full path entry is used as it is.
    ASSERT_TRUE(f.ws->switchToLod(0));
    EXPECT_EQ(f.ws->currentGeometryPath, other);
    // Removing the only entry empties the list, which hides the multi-file menu again.
    f.ws->deleteLodItem(0);
    EXPECT_FALSE(f.ws->panels.controls.multiFileMenu);
}

TEST(Workspace, OpensTheSampleShipThroughItsShipDefinition)
{
    SampleFolder s;
    const test::TempDir& dir = s.dir;
    Workspace& ws = *s.ws;
    // Checked before any ship is opened.
    EXPECT_EQ(ws.panels.tools.txtScaleAmount, "6000");

    // Opening the ship definition loads its geometry file and fills the level-of-detail list with
    // relative names, resolved against lodFolder, the definition's folder plus a slash.
    ASSERT_TRUE(ws.openChosen({dir.file("sample.shp"), 2}));
    EXPECT_EQ(ws.currentGeometryPath, dir.file("sample.peo"));
    EXPECT_EQ(ws.lodList, std::vector<std::string>{"sample_lod1.peo"});
    EXPECT_EQ(ws.lodFolder, dir.path().string() + "/");
    EXPECT_TRUE(ws.panels.controls.multiFileMenu);
    EXPECT_TRUE(ws.panels.controls.shpOnly);
    EXPECT_TRUE(ws.mexRead);
    EXPECT_TRUE(ws.madRead);
    EXPECT_FALSE(ws.guns.empty());
    // AlwaysShowBackup is off here, so no backup question was asked.
    EXPECT_TRUE(s.host.questions.empty());

    // Everything saved comes back as it was.
    const ShipModel before = ws.model;
    ASSERT_TRUE(ws.saveAll());
    ASSERT_TRUE(ws.reload());
    ASSERT_EQ(ws.model.objects.size(), before.objects.size());
    for (std::size_t i = 0; i < before.objects.size(); ++i) {
        EXPECT_EQ(ws.model.objects[i].name, before.objects[i].name);
        EXPECT_EQ(ws.model.objects[i].mother, before.objects[i].mother);
        EXPECT_EQ(ws.model.objects[i].localMatrix, before.objects[i].localMatrix);
    }
}

// Default preferences leave backup reminders on, so one question is asked for each of the three
// sample files.
TEST(Workspace, BackupRemindersYesNoYes)
{
    test::TempDir dir;
    EventLog log;
    writeSampleFamily(dir.path().string(), SampleOptions{}, log);
    ScriptedUiHost host;
    Preferences prefs;
    Workspace ws(host, prefs, log);
    // The answers are used in the order the files are checked: geometry yes, extension no,
    // animation yes.
    host.queueAnswer(true);
    host.queueAnswer(false);
    host.queueAnswer(true);
    ASSERT_TRUE(ws.openChosen({dir.file("sample.peo"), 1}));
    ASSERT_EQ(host.questions.size(), 3u);
    // The second question is about the extension file, and only the files answered yes get a
    // backup.
    EXPECT_NE(host.questions[1].find("No backup of sample.mex exists!"), std::string::npos);
    EXPECT_TRUE(fileExists(dir.file("Backup of sample.peo")));
    EXPECT_FALSE(fileExists(dir.file("Backup of sample.mex")));
    EXPECT_TRUE(fileExists(dir.file("Backup of sample.mad")));
    // The animation file, checked last, has a backup now.
    EXPECT_TRUE(ws.panels.controls.revertFromBackup);
    EXPECT_FALSE(ws.panels.controls.createBackup);
}

// A save for Riftfall gives every object vertex normals; saved for Farstead
// again, the ship's geometry file is the one saved for Farstead before.
TEST(Workspace, SavingForRiftfallAndBackForFarsteadWritesTheFarsteadFileAsBefore)
{
    SampleFolder s;
    Workspace& ws = *s.ws;
    ASSERT_TRUE(ws.openChosen({s.dir.file("sample.shp"), 2}));
    const std::string peo = s.dir.file("sample.peo");
    // Saving with false, then true, then false again must give a geometry file byte for byte equal
    // to the first save, so the true format leaves nothing in the model that changes the false
    // format's output.
    ws.setSaveFormat(false);
    ASSERT_TRUE(ws.saveAll());
    const Bytes farstead = readWholeFile(peo);
    ws.setSaveFormat(true);
    ASSERT_TRUE(ws.saveAll());
    ASSERT_TRUE(readWholeFile(peo) != farstead);
    ws.setSaveFormat(false);
    ASSERT_TRUE(ws.saveAll());
    EXPECT_TRUE(readWholeFile(peo) == farstead);
}
