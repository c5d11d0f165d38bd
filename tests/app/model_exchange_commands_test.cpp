/*
 * Exercises importing small glTF and Collada files into an open ship, and exporting the ship as
 * binary glTF, through the workspace, the file chooser and the script runner. An import adds the
 * file's nodes under the base object with their materials and textures. It also writes an alpha
 * texture file beside the ship and records everything as one undo step that save and reload keep.
 * A file with too many nodes, or a workspace with no ship, leaves the model, panels, history,
 * scene and folder unchanged and reports one message.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "app/import_commands.h"
#include "app/model_exchange_commands.h"
#include "app/script_runner.h"
#include "base/atomic_file.h"
#include "lif/lif_reader.h"
#include "support/model_files.h"
#include "edit_fixture.h"

namespace skelvar {
namespace {

using ::testing::HasSubstr;
using test::EditFixture;

// Lists only the ".lif" file names directly inside the folder, without descending into subfolders.
std::vector<std::string> lifFilesIn(const std::filesystem::path& folder)
{
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        if (e.path().extension() == ".lif")
            out.push_back(e.path().filename().string());
    // Directory iteration order is unspecified, so the names are sorted to make two listings
    // comparable with ==.
    std::sort(out.begin(), out.end());
    return out;
}

TEST(ModelImportCommand, BringsTheNodesUnderTheBaseObjectAsOneUndoStep)
{
    EditFixture f;
    Workspace& ws = *f.ws;
    // Counts are taken before the import so the checks below test growth rather than absolute
    // sizes.
    const std::size_t materialsBefore = ws.model.materials.size(), texturesBefore = ws.model.textures.size();
    const std::size_t materialRowsBefore = ws.panels.materialList.size();
    const std::string file = test::writeSmallGltf(f.dir);

    ModelImportReport report;
    // Two objects are imported, matching the report's list {4, 5} below.
    ASSERT_EQ(importModelIntoWorkspace(ws, file, &report), 2);
    EXPECT_TRUE(f.host.messages.empty());
    // The fixture ship has 4 objects, as undo shows below, so 4 + 2 = 6.
    ASSERT_EQ(ws.model.objects.size(), 6u);
    // "Hull" is taken by the ship's base: the file's hull is numbered.
    EXPECT_EQ(f.object(4).name, "Hull_2");
    EXPECT_EQ(f.object(5).name, "Fin");
    // Mother and daughter are 1-based object numbers: 1 is index 0, the base object, and Fin's
    // mother 5 is index 4, "Hull_2".
    EXPECT_EQ(f.object(4).mother, 1);
    EXPECT_EQ(f.object(5).mother, 5);
    EXPECT_FLOAT_EQ(f.object(4).localMatrix[11], 3);
    EXPECT_EQ(ws.hierarchy.parent(f.node("o4")), f.node("o0"));
    EXPECT_EQ(ws.hierarchy.parent(f.node("o5")), f.node("o4"));
    // Daughter 6 is index 5, Fin, Hull_2's only child in the hierarchy.
    EXPECT_EQ(f.object(4).daughter, 6); // the links come from the tree
    for (int i : {4, 5}) {
        EXPECT_TRUE(f.scene->called("added", i)) << i;
        EXPECT_TRUE(f.scene->called("attach", i)) << i;
    }
    EXPECT_EQ(report.objects, (std::vector<int>{4, 5}));

    // The materials, the lists and the alpha texture written beside the ship.
    EXPECT_EQ(ws.model.materials.size(), materialsBefore + 2);
    EXPECT_EQ(ws.panels.materialList.size(), materialRowsBefore + 2);
    const int skin = ws.model.findTexture("skin");
    ASSERT_GE(skin, 0);
    EXPECT_TRUE(ws.model.textures[static_cast<std::size_t>(skin)].loaded);
    EXPECT_EQ(ws.panels.textureList.back().name, ws.model.textures.back().name);
    // Two materials but one new texture: the second material points at the existing no-texture
    // entry, as the read-back check at the end confirms.
    EXPECT_EQ(ws.model.textures.size(), texturesBefore + 1); // the no-texture entry was there
    ASSERT_EQ(report.textureFiles, std::vector<std::string>{f.dir.file("skin.lif")});
    LifImage lif;
    ASSERT_TRUE(readLifFile(f.dir.file("skin.lif"), true, lif).ok);
    EXPECT_TRUE(lif.hasAlpha);
    EXPECT_EQ(lif.width, 2);
    EXPECT_TRUE(ws.textureImages.count("skin"));
    bool announced = false;
    for (const WorkspaceChange& c : f.scene->changes)
        announced = announced || (c.what == Change::MaterialsAdded && c.index == static_cast<int>(materialsBefore));
    EXPECT_TRUE(announced);

    // One step; undo takes the objects and materials back, the file stays.
    ASSERT_NE(ws.history().undoStep(), nullptr);
    EXPECT_EQ(ws.history().undoStep()->name, "Import 3D Model");
    EXPECT_FALSE(ws.history().undoStep()->note.empty());
    ASSERT_TRUE(ws.undo());
    EXPECT_EQ(ws.model.objects.size(), 4u);
    EXPECT_EQ(ws.model.materials.size(), materialsBefore);
    EXPECT_EQ(ws.history().undoStep(), nullptr);
    // Undo removes the objects and materials but does not delete the texture file the import
    // wrote.
    EXPECT_TRUE(fileExists(f.dir.file("skin.lif")));
    ASSERT_TRUE(ws.redo());
    EXPECT_EQ(ws.model.objects.size(), 6u);

    // The ship saves and reads back with the new objects.
    ASSERT_TRUE(ws.savePeoOnly());
    const ShipModel back = EditFixture::readBack(f.peo);
    ASSERT_EQ(back.objects.size(), 6u);
    EXPECT_EQ(back.objects[5].name, "Fin");
    EXPECT_EQ(back.objects[5].mother, 5);
    // The last material read back still references the no-texture entry by name.
    EXPECT_EQ(back.textures[static_cast<std::size_t>(back.materials.back().texture)].name, kNoTextureName);
}

TEST(ModelImportCommand, AFileWithTooManyNodesChangesNothing)
{
    EditFixture f;
    Workspace& ws = *f.ws;
    // A full copy of the model, taken so counts can be compared after the refused import.
    const ShipModel before = ws.model;
    const auto rowsBefore = ws.panels.textureList.size();
    // A snapshot of the folder's texture files, used to prove the refused import wrote none.
    const auto filesBefore = lifFilesIn(f.dir.path());
    // 40000 nodes is more than the 32767-object limit the message names.
    const std::string file = test::writeManyNodesGltf(f.dir, 40000);
    // Cleared so that the empty check below sees only what the refused import announced.
    f.scene->changes.clear();

    EXPECT_EQ(importModelIntoWorkspace(ws, file), -1);
    ASSERT_EQ(f.host.messages.size(), 1u);
    EXPECT_THAT(f.host.messages[0], HasSubstr("Cannot import"));
    EXPECT_THAT(f.host.messages[0], HasSubstr("many.gltf"));
    EXPECT_THAT(f.host.messages[0], HasSubstr("at most 32767 objects"));
    EXPECT_EQ(ws.model.objects.size(), before.objects.size());
    EXPECT_EQ(ws.model.materials.size(), before.materials.size());
    EXPECT_EQ(ws.model.textures.size(), before.textures.size());
    EXPECT_EQ(ws.panels.textureList.size(), rowsBefore);
    EXPECT_EQ(ws.history().undoStep(), nullptr);
    EXPECT_TRUE(f.scene->changes.empty());
    EXPECT_EQ(lifFilesIn(f.dir.path()), filesBefore);
}

// A workspace with no ship loaded: both import and export refuse, each with its own message.
TEST(ModelImportCommand, NeedsAnOpenShip)
{
    test::TempDir dir;
    ScriptedUiHost host;
    Preferences prefs;
    EventLog log;
    Workspace ws(host, prefs, log);
    EXPECT_EQ(importModelIntoWorkspace(ws, test::writeSmallGltf(dir)), -1);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0], kImportNeedsShipMessage);
    EXPECT_TRUE(ws.model.objects.empty());
    EXPECT_FALSE(chooseAndExportGltf(ws));
    EXPECT_EQ(host.messages.back(), kExportNeedsShipMessage);
}

TEST(ModelImportCommand, TheChooserAndTheScriptLineImportTheChosenFile)
{
    EditFixture f;
    f.host.queueFile({test::writeSmallCollada(f.dir), 1});
    EXPECT_TRUE(chooseAndImportModel(*f.ws));
    EXPECT_EQ(f.ws->model.objects.size(), 6u);
    // With nothing queued the chooser acts as cancelled, returns false and imports nothing.
    EXPECT_FALSE(chooseAndImportModel(*f.ws)); // cancelled: no file queued
    EXPECT_EQ(f.ws->model.objects.size(), 6u);

    ScriptRunner runner(*f.ws, f.host);
    // A successful script line returns an empty string; a failed one returns the error text.
    EXPECT_EQ(runner.runLine("import model " + test::writeSmallGltf(f.dir)), "");
    // The second import adds two more objects: 6 + 2 = 8.
    EXPECT_EQ(f.ws->model.objects.size(), 8u);
    EXPECT_THAT(runner.runLine("import model " + f.dir.file("missing.gltf")), HasSubstr("the import failed"));
}

TEST(GltfExportCommand, WritesTheChosenFileAndOffersTheShipsName)
{
    EditFixture f;
    const std::string out = f.dir.file("out.glb");
    f.host.saveFiles.push_back({out, 1});
    EXPECT_TRUE(chooseAndExportGltf(*f.ws));
    ASSERT_EQ(f.host.saveRequests.size(), 1u);
    // The suggested file name is the ship's name with the ".glb" extension.
    EXPECT_EQ(f.host.saveRequests[0].fileName, "ship.glb");
    EXPECT_EQ(f.host.saveRequests[0].filter, kGltfFileFilter);
    // A binary glTF file begins with the four bytes "glTF".
    EXPECT_EQ(test::readText(out).substr(0, 4), "glTF");
    EXPECT_TRUE(f.host.messages.empty());

    // Cancelled: nothing written; a folder that cannot take the file: a message.
    EXPECT_FALSE(chooseAndExportGltf(*f.ws));
    EXPECT_FALSE(exportGltfFile(*f.ws, f.dir.file("no/such/folder/x.glb")));
    // Only the unwritable folder produces a message; the cancelled export added none.
    ASSERT_EQ(f.host.messages.size(), 1u);
    EXPECT_THAT(f.host.messages[0], HasSubstr("Cannot export to"));
}

} // namespace
} // namespace skelvar
