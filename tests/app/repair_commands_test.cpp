/*
 * Tests for the repair window's commands, run against a workspace in a temporary folder with a
 * scripted UI host and no real window. Test helpers write each ship file, sometimes with a header
 * that contradicts the data behind it. The commands then fill the window's text fields, object
 * rows and enabled flags. The tests check those fields, the messages the host collected, and what
 * repairing or loading does to the file and the workspace.
 */
#include <gtest/gtest.h>

#include <limits>

#include "app/repair_commands.h"
#include "app/scripted_ui_host.h"
#include "app/workspace.h"
#include "base/atomic_file.h"
#include "geometry/geometry_writer.h"
#include "support/ship_builder.h"
#include "support/material_count_fixture.h"
#include "support/temp_dir.h"

namespace skelvar {
namespace {

// The members are built in the order they are declared, so host, prefs and log already exist when
// ws takes references to them; reordering them would hand ws unbuilt objects.
struct RepairStage {
    test::TempDir dir;
    ScriptedUiHost host;
    Preferences prefs;
    EventLog log;
    Workspace ws{host, prefs, log};
    RepairWindow window;

    RepairStage()
    {
        prefs.AlwaysShowBackup = false;
        log.setLogLevel(-1);
    }
};

TEST(RepairWindow, AHeaderClaimingTwelveMaterialsWithRoomForTenIsShownAndRepaired)
{
    RepairStage s;
    const std::string path = s.dir.file("bad.peo");
    // The data has room for 10 materials while the header claims 12, which is the mismatch that
    // should turn on Repair.
    test::writeShipClaimingMaterials(path, 10, 12);
    // The host hands this entry to the next file dialog; with nothing queued the dialog counts as
    // cancelled, as at the end of the third test.
    s.host.queueFile({path, 2});
    ASSERT_TRUE(chooseRepairFile(s.ws, s.window));
    EXPECT_EQ(s.window.statusText, path);
    EXPECT_EQ(s.window.txtVersion, "1026");
    EXPECT_EQ(s.window.txtNumberOfObjects, "2");
    EXPECT_EQ(s.window.txtMats, "12");
    // The count worked out from the data (10) is shown beside the header's claim (12); that
    // difference is what enables repairMaterialsOfWindow.
    EXPECT_EQ(s.window.lblMatOffset, "Calc Mats: 10");
    EXPECT_EQ(s.window.lblMatSize, "10");
    EXPECT_TRUE(s.window.repairEnabled);
    EXPECT_TRUE(s.window.loadEnabled);
    EXPECT_EQ(s.window.label4, "69");
    ASSERT_EQ(s.window.lstObjects.size(), 2u);
    // Each row reads "object number @ offset", and the first row's offset matches label4.
    EXPECT_EQ(s.window.lstObjects[0], "1 @ 69");
    EXPECT_EQ(s.window.lstObjects[1], "2 @ 181");

    ASSERT_TRUE(repairMaterialsOfWindow(s.ws, s.window));
    // After the repair the header claims exactly the 10 materials there is room for.
    EXPECT_EQ(test::headerMaterialCounts(path), std::make_pair(10, 0));
    EXPECT_EQ(s.window.txtMats, "10");
    EXPECT_FALSE(s.window.repairEnabled);
    // Once the counts agree, Repair is disabled, so a second call refuses and shows no message.
    EXPECT_FALSE(repairMaterialsOfWindow(s.ws, s.window));
    EXPECT_TRUE(s.host.messages.empty());
}

TEST(RepairWindow, ARowShowsItsRecordAndNormals)
{
    RepairStage s;
    const std::string path = s.dir.file("ok.peo");
    test::writeShipClaimingMaterials(path, 2, 2);
    // Inspecting a path directly skips the dialog, and matching counts (2 and 2) leave Repair off.
    ASSERT_TRUE(inspectRepairFile(s.ws, s.window, path));
    EXPECT_FALSE(s.window.repairEnabled);
    // Row 1 is the second object, "Gun"; the fields shown must match that record in the
    // inspection.
    showRepairRecord(s.ws, s.window, 1);
    EXPECT_EQ(s.window.selectedRow, 1);
    EXPECT_EQ(s.window.label5, "Gun");
    const InspectedObjectRecord& r = s.window.inspection.records[1];
    EXPECT_EQ(s.window.txtObjInfo[0], std::to_string(r.vertexOffset));
    EXPECT_EQ(s.window.txtObjInfo[1], std::to_string(r.polygonOffset));
    EXPECT_EQ(s.window.txtObjInfo[4], std::to_string(r.nFaceNormals));
    EXPECT_EQ(s.window.txtObjInfo[5], std::to_string(r.nVertNormals));
    EXPECT_EQ(s.window.txtObjNameOffset, std::to_string(r.nameOffset));
    ASSERT_GT(r.nVertNormals, 0);
    // listView1 holds one row per vertex normal, and column 0 is the row's index.
    ASSERT_EQ(s.window.listView1.size(), static_cast<std::size_t>(r.nVertNormals));
    EXPECT_EQ(s.window.listView1[0][0], "0");
    EXPECT_FALSE(s.window.listView1[0][6].empty());
    showRepairRecord(s.ws, s.window, 7); // no such row: nothing changes
    EXPECT_EQ(s.window.selectedRow, 1);
}

TEST(RepairWindow, FilesThatCannotBeShownSayWhyAndLeaveTheWindow)
{
    RepairStage s;
    const std::string good = s.dir.file("ok.peo");
    test::writeShipClaimingMaterials(good, 2, 2);
    ASSERT_TRUE(inspectRepairFile(s.ws, s.window, good));
    const std::string shortFile = s.dir.file("short.peo");
    {
        // Four bytes, too short to hold a header.
        std::ofstream f(shortFile, std::ios::binary);
        f << "tiny";
    }
    // Whether the file is too short or missing, inspection fails with a message naming the path
    // and leaves the previously shown file in the window.
    for (const std::string& path : {shortFile, s.dir.file("missing.peo")}) {
        EXPECT_FALSE(inspectRepairFile(s.ws, s.window, path)) << path;
        ASSERT_FALSE(s.host.messages.empty());
        EXPECT_NE(s.host.messages.back().find(path), std::string::npos) << s.host.messages.back();
        EXPECT_EQ(s.window.statusText, good);
    }
    // Cancelling the dialog changes nothing.
    EXPECT_FALSE(chooseRepairFile(s.ws, s.window));
    EXPECT_EQ(s.window.statusText, good);
}

TEST(RepairWindow, LoadIntoTheEditorNeedsAShownFile)
{
    RepairStage s;
    // With no file inspected yet there is nothing to load, so the call refuses.
    EXPECT_FALSE(loadRepairFileIntoWorkspace(s.ws, s.window));
    const std::string path = s.dir.file("ok.peo");
    test::writeShipClaimingMaterials(path, 2, 2);
    ASSERT_TRUE(inspectRepairFile(s.ws, s.window, path));
    // A non-empty LOD folder, which loading is expected to clear.
    s.ws.lodFolder = s.dir.file("");
    ASSERT_TRUE(loadRepairFileIntoWorkspace(s.ws, s.window));
    EXPECT_TRUE(s.ws.shipLoaded);
    EXPECT_EQ(s.ws.currentGeometryPath, path);
    EXPECT_TRUE(s.ws.lodFolder.empty());
    EXPECT_EQ(s.ws.model.objects.size(), 2u);
    // Again: the file shown is the ship loaded, read afresh.
    EXPECT_TRUE(loadRepairFileIntoWorkspace(s.ws, s.window));
}

TEST(RepairWindow, AHeaderClaimingMoreObjectsThanFitSaysHowManyDo)
{
    RepairStage s;
    const std::string path = s.dir.file("claims.peo");
    test::writeShipClaimingMaterials(path, 2, 2);
    Bytes bytes = readWholeFile(path);
    bytes[40] = 50; // the object count
    writeFileAtomically(path, bytes);
    // The test needs 0 < fit < 50 so that the header really overclaims and at least one row is
    // still listed.
    const std::size_t fit = inspectGeometryFile(path).records.size();
    ASSERT_GT(fit, 0u);
    ASSERT_LT(fit, 50u);
    ASSERT_TRUE(inspectRepairFile(s.ws, s.window, path));
    EXPECT_EQ(s.window.lstObjects.size(), fit);
    ASSERT_EQ(s.host.messages.size(), 1u);
    EXPECT_EQ(s.host.messages[0],
              path + ": the header claims 50 objects; the file holds only " + std::to_string(fit) + ".");
}

TEST(RepairWindow, NumbersThatAreNotFiniteAreReportedAndTheShipStillLoads)
{
    RepairStage s;
    test::ShipBuilder b;
    b.material("hull");
    const int hull = b.object("Hull", -1, 2);
    b.object("Gun", hull, 1);
    ShipModel model = b.build();
    // Puts negative infinity in the Gun object's first vertex y; the save writes it unchanged.
    model.objects[1].vertices[0].y = -std::numeric_limits<float>::infinity();
    const std::string path = s.dir.file("odd.peo");
    saveGeometryFile(model, path, false, NormalsOptions{}, s.log);

    ASSERT_TRUE(inspectRepairFile(s.ws, s.window, path));
    ASSERT_EQ(s.host.messages.size(), 1u);
    const std::string& message = s.host.messages.back();
    // The report begins with the path; objects are numbered from 1, so Gun (index 1) is "Object
    // 2", and Hull, which has no bad numbers, is not mentioned.
    EXPECT_EQ(message.find(path), 0u) << message;
    EXPECT_NE(message.find("\nObject 2 \"Gun\": 1 vertex position"), std::string::npos) << message;
    EXPECT_NE(message.find("vertex position 0 holds -Infinity"), std::string::npos) << message;
    EXPECT_EQ(message.find("Object 1"), std::string::npos) << message;

    ASSERT_TRUE(loadRepairFileIntoWorkspace(s.ws, s.window));
    EXPECT_EQ(s.ws.model.objects.size(), 2u);
}

} // namespace
} // namespace skelvar
