/*
 * Tests renameTexture on the edit fixture's ship. A rename moves the texture's .lif file on disk
 * and renames the entry in the model, in the texture list and in every material row that uses it;
 * the geometry file picks up the new name at the next save. A name that is not a plain file name
 * is refused with one message and leaves the files and every list as they were.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "app/texture_commands.h"
#include "base/atomic_file.h"
#include "edit_fixture.h"
#include "support/lif_builder.h"

using namespace skelvar;
using test::EditFixture;
using ::testing::HasSubstr;

namespace {

// The fixture ship's textures: 0 "hull", 1 "RMF99ba", 2 "guns"; materials
// 0 "hull", 1 none, 2 "guns".
Bytes lifBytes(int width) { return test::LifBuilder(width, 1).indices(std::vector<std::uint8_t>(static_cast<std::size_t>(width), 1)).paletted(); }

} // namespace

TEST(TextureRename, MovesTheFileAndRenamesTheEntry)
{
    EditFixture f;
    Workspace& ws = *f.ws;
    const Bytes hull = lifBytes(2);
    writeFileAtomically(f.dir.file("hull.lif"), hull);
    // A width in the row, to show that a rename keeps the row's other fields.
    ws.panels.textureList[0].width = "2";

    ASSERT_TRUE(renameTexture(ws, 0, "plating"));
    EXPECT_FALSE(std::filesystem::exists(f.dir.file("hull.lif")));
    EXPECT_EQ(readWholeFile(f.dir.file("plating.lif")), hull);
    EXPECT_EQ(ws.model.textures[0].name, "plating");
    EXPECT_EQ(ws.model.textures[1].name, kNoTextureName);
    EXPECT_EQ(ws.panels.textureList[0].name, "plating");
    EXPECT_EQ(ws.panels.textureList[0].width, "2");
    EXPECT_EQ(ws.panels.materialList[0], "plating");
    EXPECT_EQ(ws.panels.materialList[2], "guns");
    // lastLif holds the renamed file read back, and lifBytes(2) is 2 pixels wide.
    EXPECT_EQ(ws.lastLif.width, 2);

    // Renaming onto a file that exists leaves both files alone.
    const Bytes other = lifBytes(3);
    // Both guns.lif and armour.lif exist: guns.lif is not moved and armour.lif keeps its bytes,
    // yet the entry still takes the new name and armour.lif's width (3) is what gets read.
    writeFileAtomically(f.dir.file("guns.lif"), lifBytes(1));
    writeFileAtomically(f.dir.file("armour.lif"), other);
    ASSERT_TRUE(renameTexture(ws, 2, "armour"));
    EXPECT_TRUE(std::filesystem::exists(f.dir.file("guns.lif")));
    EXPECT_EQ(readWholeFile(f.dir.file("armour.lif")), other);
    EXPECT_EQ(ws.model.textures[2].name, "armour");
    EXPECT_EQ(ws.panels.materialList[2], "armour");
    EXPECT_EQ(ws.lastLif.width, 3);

    // The geometry file takes the names at the next save.
    ASSERT_TRUE(ws.savePeoOnly());
    const ShipModel back = EditFixture::readBack(f.peo);
    EXPECT_EQ(back.textures[static_cast<std::size_t>(back.materials[0].texture)].name, "plating");
    EXPECT_EQ(back.textures[static_cast<std::size_t>(back.materials[2].texture)].name, "armour");
}

TEST(TextureRename, RefusesNamesThatAreNotFileNames)
{
    EditFixture f;
    Workspace& ws = *f.ws;
    writeFileAtomically(f.dir.file("hull.lif"), lifBytes(2));
    std::filesystem::create_directories(f.dir.path() / "sub");
    for (const std::string& name :
         std::vector<std::string>{"../hull", "sub/hull", "sub\\hull", "c:hull", "..", "a..b", "x\ty", ""}) {
        f.host.messages.clear();
        EXPECT_FALSE(renameTexture(ws, 0, name)) << name;
        ASSERT_EQ(f.host.messages.size(), 1u) << name;
        // The message names the old name, which stays in use.
        EXPECT_THAT(f.host.messages[0], HasSubstr("\"hull\" was kept")) << name;
        EXPECT_EQ(ws.model.textures[0].name, "hull");
        EXPECT_EQ(ws.panels.textureList[0].name, "hull");
        EXPECT_EQ(ws.panels.materialList[0], "hull");
        EXPECT_TRUE(std::filesystem::exists(f.dir.file("hull.lif"))) << name;
    }
    // No refused name moved hull.lif into the parent folder or into "sub".
    EXPECT_FALSE(std::filesystem::exists(f.dir.path().parent_path() / "hull.lif"));
    EXPECT_TRUE(std::filesystem::is_empty(f.dir.path() / "sub"));
    // Row 7 does not exist in the fixture's three textures, so the rename refuses.
    EXPECT_FALSE(renameTexture(ws, 7, "x"));
}
