/*
 * Tests for the material window and the commands behind it. They cover filling the window from a
 * material row and stepping between rows, and choosing swatch colours. They check that
 * applyMaterial patches only its record's bytes in the ship file and finds the record itself, and
 * that it refuses records that do not match. They also check the geometry inspector's vertex and
 * normal rows, undo and redo of an apply, and the smoothing buttons. Each test builds a fresh
 * EditFixture, whose Workspace holds the loaded model and whose host records messages and queued
 * colour choices.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "app/edits.h"
#include "app/material_commands.h"
#include "base/atomic_file.h"
#include "base/number_format.h"
#include "base/text.h"
#include "edit_fixture.h"

using namespace skelvar;
using test::EditFixture;

namespace {

// Reads a 4-byte integer in host byte order; memcpy avoids alignment and aliasing trouble on the
// raw buffer. The caller must keep offset + 4 within the buffer.
std::int32_t i32At(const Bytes& b, std::size_t offset)
{
    std::int32_t v;
    std::memcpy(&v, b.data() + offset, 4);
    return v;
}

// Offset of material record `index` by the file's own header.
std::size_t recordOffset(const Bytes& file, int index) { return static_cast<std::size_t>(i32At(file, 32) + 32 * index); }

} // namespace

TEST(MaterialCommands, WindowFieldsNavigationAndSwatches)
{
    EditFixture f;
    Workspace& ws = *f.ws;
    const MaterialWindow& mw = ws.panels.material;
    // Opening row 0 disables "previous". The face list shows "object face" pairs for every polygon
    // using the material.
    ASSERT_TRUE(openMaterialWindow(ws, 0));
    EXPECT_FALSE(mw.previousEnabled);
    EXPECT_TRUE(mw.nextEnabled);
    EXPECT_EQ(mw.mtrLifName, "Material 0 name: hull");
    // The boxes come in threes, and swatch i takes boxes 3i to 3i+2, so swatches[1] is built from
    // "40", "50", "60".
    const std::array<std::string, 12> colours{"10", "20", "30", "40", "50", "60", "70", "80", "90", "0", "0", "0"};
    EXPECT_EQ(mw.txtColours, colours);
    EXPECT_EQ(mw.txtMtrKAlpha, "0.5");
    EXPECT_EQ(mw.txtFullAmbient, "1");
    EXPECT_EQ(mw.lstMatFaces, (std::vector<std::string>{"0 0", "0 1", "2 0", "3 0"}));
    EXPECT_EQ(mw.swatches[1], colourValue(40, 50, 60));

    showNextMaterial(ws);
    EXPECT_EQ(mw.mtrLifName, "Material 1 name: RMF99ba");
    EXPECT_TRUE(mw.lstMatFaces.empty()); // used by no polygon
    EXPECT_TRUE(mw.previousEnabled && mw.nextEnabled);
    showNextMaterial(ws);
    EXPECT_FALSE(mw.nextEnabled);
    EXPECT_TRUE(mw.chkFlags[0]);
    EXPECT_EQ(mw.lstMatFaces, (std::vector<std::string>{"1 0"}));
    // Stepping past the last row leaves current at 2 rather than wrapping or moving.
    showNextMaterial(ws); // past the last row: nothing
    EXPECT_EQ(mw.current, 2);
    showPreviousMaterial(ws);
    EXPECT_EQ(mw.current, 1);

    // The colour dialog: a choice fills the row; cancelling keeps it.
    f.host.colours.push_back(colourValue(1, 2, 250));
    // Swatch 2 fills boxes 6 to 8, so the queued colour (1, 2, 250) lands in txtColours[6] and
    // [8].
    chooseSwatchColour(ws, 2);
    EXPECT_EQ(mw.txtColours[6], "1");
    EXPECT_EQ(mw.txtColours[8], "250");
    EXPECT_EQ(mw.swatches[2], colourValue(1, 2, 250));
    // No further colour is queued for this second call, and the row keeps its values.
    chooseSwatchColour(ws, 2);
    EXPECT_EQ(mw.txtColours[8], "250");

    // "Swap" exchanges the shown counts only.
    ws.panels.txtPublic = "3";
    ws.panels.txtLocal = "0";
    swapMaterialCounts(ws);
    EXPECT_EQ(ws.panels.txtPublic, "0");
    EXPECT_EQ(ws.panels.txtLocal, "3");
    // The model's public count stays 3 after the swap.
    EXPECT_EQ(ws.model.publicMaterialCount, 3);

    // With a single row left, the window enables neither neighbour button.
    ws.model.materials.resize(1);
    ASSERT_TRUE(openMaterialWindow(ws, 0));
    EXPECT_FALSE(mw.previousEnabled || mw.nextEnabled);
}

TEST(MaterialCommands, ApplyPatchesOnlyItsBytes)
{
    EditFixture f;
    Workspace& ws = *f.ws;
    // The whole file is kept so that every byte outside the patched ranges can be compared
    // afterwards.
    const Bytes before = readWholeFile(f.peo);
    ASSERT_TRUE(openMaterialWindow(ws, 2));
    MaterialWindow& mw = ws.panels.material;
    f.host.colours.push_back(colourValue(200, 150, 100));
    chooseSwatchColour(ws, 0);
    mw.chkFlags[1] = true;
    mw.txtFullAmbient = "-7";
    ASSERT_TRUE(applyMaterial(ws));

    const Bytes after = readWholeFile(f.peo);
    ASSERT_EQ(after.size(), before.size());
    // Records are 32 bytes long, and the list starts at the offset stored in header bytes 32 to
    // 35. Apply writes record bytes 4 to 15, which hold three 4-byte colour rows, and bytes 24 to
    // 27.
    const std::size_t at = recordOffset(before, 2);
    // The first twelve bytes are the colour rows, each RGB with a zero pad byte; row 0 holds the
    // chosen 200, 150, 100. The last two bytes are -7 from txtFullAmbient as a little-endian
    // 16-bit 0xFFF9 at record byte 26.
    const std::vector<std::uint8_t> expected{200, 150, 100, 0, 46, 50, 60, 0, 76, 80, 90, 0, 6, 0, 0xF9, 0xFF};
    EXPECT_EQ(std::vector<std::uint8_t>(after.begin() + static_cast<long>(at + 4), after.begin() + static_cast<long>(at + 16)),
              std::vector<std::uint8_t>(expected.begin(), expected.begin() + 12));
    EXPECT_EQ(std::vector<std::uint8_t>(after.begin() + static_cast<long>(at + 24), after.begin() + static_cast<long>(at + 28)),
              std::vector<std::uint8_t>(expected.begin() + 12, expected.end()));
    // Every other byte of the file, bytes 0-3, 16-23 and 28-31 of the record
    // among them, keeps its value.
    for (std::size_t i = 0; i < before.size(); ++i) {
        const bool patched = (i >= at + 4 && i < at + 16) || (i >= at + 24 && i < at + 28);
        if (!patched) {
            EXPECT_EQ(after[i], before[i]) << "byte " << i;
        }
    }
    // Apply also updates the in-memory material, not only the file.
    EXPECT_TRUE(ws.model.materials[2].flatShaded);
    EXPECT_EQ(ws.model.materials[2].fullAmbient, -7);

    // The window refills from the model: an unapplied tick is lost once the
    // geometry inspector has been open.
    mw.chkFlags[5] = true;
    ASSERT_TRUE(openGeometryInspector(ws, 0));
    closeGeometryInspector(ws);
    EXPECT_FALSE(mw.chkFlags[5]);

    // Reloading from disk shows that the patch persisted and that the flags read back as applied.
    ASSERT_TRUE(ws.reload());
    EXPECT_EQ(ws.model.materials[2].ambient, (ColourBytes{200, 150, 100, 0}));
    EXPECT_TRUE(ws.model.materials[2].flatShaded);
    EXPECT_TRUE(ws.model.materials[2].smoothing);
}

TEST(MaterialCommands, ApplyFindsTheRecordAfterASaveMovedIt)
{
    EditFixture f;
    Workspace& ws = *f.ws;
    f.click("Engine");
    ASSERT_TRUE(deleteSelectedObject(ws));
    ASSERT_TRUE(ws.savePeoOnly()); // one object record less: the materials move up
    // filePosition is compared one-based with the fresh header offset, and here it no longer
    // matches. Apply therefore has to locate the record in the current file rather than trust the
    // stored position.
    ASSERT_NE(recordOffset(readWholeFile(f.peo), 0) + 1, static_cast<std::size_t>(ws.model.materials[0].filePosition));
    ASSERT_TRUE(openMaterialWindow(ws, 0));
    ws.panels.material.txtFullAmbient = "321";
    ASSERT_TRUE(applyMaterial(ws));
    // Reading back shows that only material 0 changed, while material 1 keeps its value 2. The
    // saved object list has lost Engine, so Barrel is third.
    const ShipModel back = EditFixture::readBack(f.peo);
    EXPECT_EQ(back.materials[0].fullAmbient, 321);
    EXPECT_EQ(back.materials[1].fullAmbient, 2);
    ASSERT_EQ(back.objects.size(), 3u);
    EXPECT_EQ(back.objects[2].name, "Barrel");
}

TEST(MaterialCommands, AnImportedMaterialWaitsForASave)
{
    EditFixture f;
    Workspace& ws = *f.ws;
    ObjectMaterial imported = ws.model.materials[0];
    imported.filePosition = 0; // its record belongs to another file
    imported.fullAmbient = 9;
    ws.model.materials.push_back(imported);
    // Both counts are raised to four, so index 3 is within the material list.
    ws.model.materialCount = ws.model.publicMaterialCount = 4;
    const Bytes before = readWholeFile(f.peo);

    ASSERT_TRUE(openMaterialWindow(ws, 3));
    ws.panels.material.txtFullAmbient = "55";
    // Apply is refused with one message, and neither the file nor the model's value 9 changes.
    EXPECT_FALSE(applyMaterial(ws));
    ASSERT_EQ(f.host.messages.size(), 1u);
    EXPECT_NE(f.host.messages[0].find("added by an import"), std::string::npos);
    EXPECT_EQ(readWholeFile(f.peo), before);
    EXPECT_EQ(ws.model.materials[3].fullAmbient, 9);

    // After the save the imported material is written into the file, and the same apply succeeds.
    ASSERT_TRUE(ws.savePeoOnly());
    ASSERT_TRUE(applyMaterial(ws));
    EXPECT_EQ(EditFixture::readBack(f.peo).materials[3].fullAmbient, 55);
}

TEST(MaterialCommands, RecordsThatAreNotTheMaterialAreRefused)
{
    EditFixture f;
    const Bytes good = readWholeFile(f.peo);
    const ObjectMaterial m = f.ws->model.materials[1];
    const std::size_t at = recordOffset(good, 1);
    std::string why;
    // On a match locateMaterialRecord returns the record's offset; on a refusal it returns zero
    // and explains the reason in why.
    ASSERT_EQ(locateMaterialRecord(good, 1, m, "RMF99ba", why), at);

    struct Case {
        const char* what;
        std::function<void(Bytes&)> damage;
        int index;
        std::string texture;
    };
    // Each case damages a copy of the good file or asks with wrong arguments. Header byte 24 holds
    // the material count, so lowering it to 1 puts index 1 out of range. Byte 32 starts the list
    // offset, and 8 would place the records inside the header. The last case keeps the bytes but
    // expects the texture "hull".
    const Case cases[] = {
        {"shorter than its header", [](Bytes& b) { b.resize(60); }, 1, "RMF99ba"},
        {"index past the count", [](Bytes&) {}, 3, "RMF99ba"},
        {"count lowered", [](Bytes& b) { b[24] = 1; }, 1, "RMF99ba"},
        {"list inside the header", [](Bytes& b) { b[32] = 8; b[33] = b[34] = b[35] = 0; }, 1, "RMF99ba"},
        {"record past the end", [at](Bytes& b) { b.resize(at + 20); }, 1, "RMF99ba"},
        {"another kAlpha", [at](Bytes& b) { b[at + 19] ^= 0x40; }, 1, "RMF99ba"},
        {"another texture", [](Bytes&) {}, 1, "hull"},
    };
    for (const Case& c : cases) {
        Bytes bytes = good;
        c.damage(bytes);
        why.clear();
        // Every refusal must also fill why, because the window shows it to the user.
        EXPECT_FALSE(locateMaterialRecord(bytes, c.index, m, c.texture, why)) << c.what;
        EXPECT_FALSE(why.empty()) << c.what;
    }

    // Through the window: a file changed since it was loaded is left alone.
    Bytes changed = good;
    // Flipping one bit of the record's kAlpha bytes makes the file disagree with the loaded
    // material.
    changed[at + 19] ^= 0x40;
    writeFileAtomically(f.peo, changed);
    ASSERT_TRUE(openMaterialWindow(*f.ws, 1));
    EXPECT_FALSE(applyMaterial(*f.ws));
    EXPECT_NE(f.host.messages.back().find("holds another material"), std::string::npos);
    // The refused apply must not write anything to the file.
    EXPECT_EQ(readWholeFile(f.peo), changed);
}

TEST(MaterialCommands, GeometryInspectorRows)
{
    EditFixture f;
    Workspace& ws = *f.ws;
    const GeometryInspectorWindow& gi = ws.panels.inspector;
    ASSERT_TRUE(openMaterialWindow(ws, 2)); // smoothed: Gun has vertex normals
    // Opening the inspector twice must rebuild the rows rather than append to them, so the sizes
    // stay 3.
    for (int twice = 0; twice < 2; ++twice) {
        // Argument 0 picks the first entry of the face list, which for material 2 is "1 0". That
        // gives object 1 and face 0.
        ASSERT_TRUE(openGeometryInspector(ws, 0));
        EXPECT_EQ(gi.lblObjNo, "1");
        EXPECT_EQ(gi.lblFaceNo, "0");
        ASSERT_EQ(gi.listView1.size(), 3u);
        ASSERT_EQ(gi.listView2.size(), 3u);
    }
    const PolygonObject& gun = ws.model.objects[1];
    const Vertex& v = gun.vertices[static_cast<std::size_t>(gun.polygons[0].vertex1)];
    // Each vertex row holds the corner number, x, y and z through formatSingle, and the vertex's
    // normal index.
    EXPECT_EQ(gi.listView1[1], (std::array<std::string, 5>{"1", formatSingle(v.x), formatSingle(v.y), formatSingle(v.z),
                                                            std::to_string(v.normalIndex)}));
    // Vertex normal indices follow the face normals, so subtracting faceNormalCount gives the
    // index into vertexNormals. For example, normalIndex 5 with 3 face normals is
    // vertexNormals[2].
    const std::int32_t k = v.normalIndex - gun.faceNormalCount;
    ASSERT_GE(k, 0);
    EXPECT_EQ(gi.listView2[1][0], std::to_string(k));
    EXPECT_EQ(gi.listView2[1][1], formatSingle(gun.vertexNormals[static_cast<std::size_t>(k)].x));

    // An object without vertex normals: the number with empty components.
    ASSERT_TRUE(openMaterialWindow(ws, 0));
    ASSERT_TRUE(openGeometryInspector(ws, 0));
    ASSERT_EQ(gi.listView2.size(), 3u);
    EXPECT_EQ(gi.listView2[0][1], "");
}

TEST(MaterialCommands, UndoAndRedoOfApplyPutTheRecordBytesBack)
{
    EditFixture f;
    Workspace& ws = *f.ws;
    const Bytes original = readWholeFile(f.peo);
    ASSERT_TRUE(openMaterialWindow(ws, 0));
    // The flag is toggled so that the apply changes the record whatever its starting value.
    ws.panels.material.chkFlags[2] = !ws.panels.material.chkFlags[2];
    ws.panels.material.txtFullAmbient = "12";
    ASSERT_TRUE(applyMaterial(ws));
    const Bytes applied = readWholeFile(f.peo);
    ASSERT_NE(applied, original);

    ASSERT_TRUE(ws.undo());
    EXPECT_EQ(readWholeFile(f.peo), original);
    // Undo also rereads the material, so the model matches the restored file.
    EXPECT_EQ(ws.model.materials[0].fullAmbient, EditFixture::readBack(f.peo).materials[0].fullAmbient);
    ASSERT_TRUE(ws.redo());
    EXPECT_EQ(readWholeFile(f.peo), applied);
    EXPECT_EQ(ws.model.materials[0].fullAmbient, 12);

    // A file that changed since (here: the record's bytes were written over
    // by another program) is left as it is by the undo.
    Bytes other = applied;
    // Record byte 26 is one of the bytes the apply wrote, so the undo no longer finds the bytes it
    // left there.
    other[recordOffset(other, 0) + 26] ^= 0x55;
    writeFileAtomically(f.peo, other);
    // Undo still succeeds as a step, but it leaves the foreign bytes in the file.
    ASSERT_TRUE(ws.undo());
    EXPECT_EQ(readWholeFile(f.peo), other);
}

TEST(MaterialCommands, SmoothingButtonsSetTheFlagsAsOneUndoStep)
{
    EditFixture f;
    Workspace& ws = *f.ws;
    // All smoothing flags are cleared first so that each step's effect shows as a "0" or "1" per
    // material.
    for (ObjectMaterial& m : ws.model.materials)
        m.smoothing = false;
    const auto flags = [&] {
        std::string s;
        for (const ObjectMaterial& m : ws.model.materials)
            s += m.smoothing ? '1' : '0';
        return s;
    };
    ws.selectedObject = -1;
    // A false argument smooths only the selected object's materials, so with no selection there is
    // nothing to do and no undo step.
    EXPECT_FALSE(smoothMaterials(ws, false)) << "nothing selected: nothing changes";
    EXPECT_FALSE(ws.modified());

    ws.selectedObject = 1; // Gun: its polygons use the third material
    ASSERT_TRUE(smoothMaterials(ws, false));
    EXPECT_EQ(flags(), "001");
    EXPECT_EQ(ws.undoText(), "Undo Smooth Selected");
    // A true argument smooths every material.
    ASSERT_TRUE(smoothMaterials(ws, true));
    EXPECT_EQ(flags(), "111");
    // A call that changes nothing pushes no step, so the single undo below reverts Smooth All back
    // to "001".
    EXPECT_FALSE(smoothMaterials(ws, true)) << "already smooth: no step";
    ASSERT_TRUE(ws.undo());
    EXPECT_EQ(flags(), "001");
}

// A save rebuilds the vertex normals of every object with a smoothed
// material and points its vertices at them. Undoing a step that smoothed a
// material must take those back too: saved again, the file is the one saved
// before the step, byte for byte.
TEST(MaterialCommands, UndoingASmoothingStepAfterASaveGivesBackTheFileSavedBeforeIt)
{
    const struct {
        const char* what;
        std::function<bool(Workspace&)> smooth;
    } cases[] = {
        {"Smooth All", [](Workspace& ws) { return smoothMaterials(ws, true); }},
        {"Smooth Selected",
         [](Workspace& ws) {
             ws.selectedObject = 0; // Hull: its polygons use the first material
             return smoothMaterials(ws, false);
         }},
        {"Apply with the smoothing box ticked",
         [](Workspace& ws) {
             ObjectMaterial m = ws.model.materials[0];
             m.smoothing = true;
             return setMaterial(ws, 0, m);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a fresh fixture. The first save normalises the file so that before
        // is what a save writes.
        EditFixture f;
        Workspace& ws = *f.ws;
        // Material 0 starts unsmoothed, so every case really changes it.
        ASSERT_FALSE(ws.model.materials[0].smoothing);
        ASSERT_TRUE(ws.savePeoOnly());
        const Bytes before = readWholeFile(f.peo);
        ASSERT_TRUE(c.smooth(ws));
        ASSERT_TRUE(ws.savePeoOnly());
        ASSERT_TRUE(readWholeFile(f.peo) != before) << "the smoothed ship saves other normals";
        ASSERT_TRUE(ws.undo());
        ASSERT_TRUE(ws.savePeoOnly());
        EXPECT_TRUE(readWholeFile(f.peo) == before) << "saved after undo";
    }
}
