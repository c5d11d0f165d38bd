// The typed edits called directly, as the window and undo call them, and
// the page reading that comes before them.

#include <gtest/gtest.h>

#include "app/edits.h"
#include "edit_fixture.h"
#include "panels/page_input.h"

namespace skelvar {
namespace {

using test::EditFixture;

// Out-of-range targets (99 and -1) are refused without leaving an undo step; each accepted edit
// leaves exactly one step.
TEST(Edits, TargetsAreCheckedAndEachEditIsOneStep)
{
    EditFixture f;
    Workspace& ws = *f.ws;
    const Matrix4 loaded = f.object(1).localMatrix;
    // Ensures the value differs from 42 before the edit, so the later check proves the change.
    ASSERT_NE(loaded[3], 42);
    Matrix4 m = loaded;
    m[3] = 42;
    EXPECT_FALSE(setLocalMatrix(ws, 99, m));
    EXPECT_FALSE(setLocalMatrix(ws, -1, m));
    EXPECT_FALSE(ws.history().canUndo());
    ASSERT_TRUE(setLocalMatrix(ws, 1, m));
    EXPECT_EQ(f.object(1).localMatrix[3], 42);
    EXPECT_EQ(ws.undoText(), "Undo Edit Matrix of Gun");

    // The hull can't go under its own child; a move keeps the links.
    EXPECT_EQ(reparentObject(ws, 0, 2), ReparentResult::OwnChild);
    EXPECT_EQ(reparentObject(ws, 1, 1), ReparentResult::Invalid);
    EXPECT_EQ(reparentObject(ws, 2, 3), ReparentResult::Moved);
    EXPECT_EQ(f.object(2).mother, 4);

    // Names that would break the links by name are refused.
    EXPECT_FALSE(renameObject(ws, 2, "Engine"));
    EXPECT_FALSE(renameObject(ws, 2, ""));
    ASSERT_TRUE(renameObject(ws, 2, "Muzzle"));
    EXPECT_EQ(ws.hierarchy.text(f.nodeNamed("Muzzle")), "Muzzle");

    // Three steps, undone in turn.
    ASSERT_TRUE(ws.undo());
    EXPECT_EQ(f.object(2).name, "Barrel");
    ASSERT_TRUE(ws.undo());
    EXPECT_EQ(f.object(2).mother, 2);
    ASSERT_TRUE(ws.undo());
    EXPECT_EQ(f.object(1).localMatrix, loaded);
    EXPECT_FALSE(ws.history().canUndo());
}

TEST(PageInput, RefusalsOfWhatThePagesShow)
{
    MatrixPage page;
    // Every box holds a valid number, and only posY is 2.5; it lands in element 7, while the scale
    // of 1 appears in element 0.
    page.posX = page.posY = page.posZ = page.rotX = page.rotY = page.rotZ = "0";
    page.shearX = page.shearY = page.shearZ = "0";
    page.scaleXYZ = "1";
    page.posY = "2.5";
    const PageValue<Matrix4> m = readMatrixPage(page);
    ASSERT_TRUE(m);
    EXPECT_EQ((*m)[7], 2.5f);
    EXPECT_EQ((*m)[0], 1.0f);
    // Empty, a word, a value out of float range and nan are each refused with
    // kNumericInputMessage.
    for (const char* bad : {"", "x", "1e39", "nan"}) {
        page.rotZ = bad;
        const PageValue<Matrix4> refused = readMatrixPage(page);
        EXPECT_FALSE(refused) << bad;
        EXPECT_EQ(refused.refusal, kNumericInputMessage);
    }

    ShipModel model;
    model.objects.resize(2);
    model.objects[0].name = "Hull";
    model.objects[1].name = "Gun";
    // An empty result means accepted. Keeping the current name is accepted; another object's name,
    // the deleted marker and an embedded NUL are refused.
    EXPECT_EQ(objectNameRefusal(model, "Gun", "Gun"), "");
    EXPECT_EQ(objectNameRefusal(model, "Gun", "Cannon"), "");
    EXPECT_NE(objectNameRefusal(model, "Gun", "Hull"), "");
    EXPECT_NE(objectNameRefusal(model, "Gun", kDeletedName), "");
    EXPECT_NE(objectNameRefusal(model, "Gun", std::string("a\0b", 3)), "");

    // Only digits directly after "Gun" count; anything else gives -1.
    EXPECT_EQ(gunNumberOfChunkText("Gun12"), 12);
    EXPECT_EQ(gunNumberOfChunkText("Gun"), -1);
    EXPECT_EQ(gunNumberOfChunkText("Gunx1"), -1);
    ChunkPanel guns;
    // The sign of the recoil is dropped, and an empty barrel box reads as 0.
    guns.txtShpGunInfo = {"-3", ""};
    const PageValue<GunSettings> g = readGunPage(guns);
    ASSERT_TRUE(g);
    EXPECT_EQ((*g).recoilLength, 3.0f);
    EXPECT_EQ((*g).barrelLength, 0.0f);

    MexChunk light;
    light.kind = "n";
    ChunkPanel chunk;
    chunk.txtChunkId.text = "Nav0";
    for (auto* box : {&chunk.txtMexPos[0], &chunk.txtMexPos[1], &chunk.txtMexPos[2], &chunk.txtAngle[0],
                      &chunk.txtAngle[1], &chunk.txtMexOrt[0], &chunk.txtMexOrt[1]})
        box->text = "0";
    // The third vector box is the light's blue value and must stay within 255.
    chunk.txtMexOrt[2].text = "256";
    EXPECT_EQ(readChunkPage(chunk, light, 3).refusal, kLightColourRangeMessage);
    chunk.txtMexOrt[2].text = "255";
    chunk.txtChunkId.text = "TooLongName";
    EXPECT_EQ(readChunkPage(chunk, light, 3).refusal, kChunkNameTooLongMessage);
    chunk.txtChunkId.text = "Nav0";
    // The third argument becomes the light's cone angle, as NavLightSize does in the apply test.
    const PageValue<MexChunk> read = readChunkPage(chunk, light, 3);
    ASSERT_TRUE(read);
    EXPECT_EQ((*read).coneAngle, 3.0f);
    EXPECT_EQ((*read).colour.blue, 255.0f);
}

} // namespace
} // namespace skelvar
