/*
 * Tests the number format of ship files, and encodeShpFile and writeShpFile, which rewrite the
 * Type, BarrelLength and RecoilLength lines of GUN blocks from a gun table and keep every other
 * byte. parseShpFile reads text without a file and marks guns the text never gave a block as
 * blank. A round trip through the file checks that reading returns what was written.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "shp/shp_number_format.h"
#include "shp/shp_reader.h"
#include "shp/shp_writer.h"
#include "support/temp_dir.h"

using namespace skelvar;
using skelvar::test::TempDir;
using skelvar::test::readText;
using skelvar::test::writeText;

namespace {

// Builds a non-blank gun with only the three fields the writer rewrites.
GunInfo gun(std::int32_t type, float barrel, float recoil)
{
    GunInfo g;
    g.gunType = type;
    g.barrelLength = barrel;
    g.recoilLength = recoil;
    return g;
}

} // namespace

// Two decimals with halves rounded away from zero: 0.125 gives 0.13 and -0.125 gives -0.13. A
// negative that rounds to zero prints without a sign, 9.995 carries to 10.00, and large values get
// no grouping. A second argument of 0 gives no decimals, so 2.5 gives 3.
TEST(ShpNumberFormat, HashZeroPointZeroZero)
{
    struct Case { float value; const char* text; };
    const Case cases[] = {
        {2.5f, "2.50"},    {0.125f, "0.13"},    {-0.125f, "-0.13"},  {2.675f, "2.68"},
        {0.0f, "0.00"},    {-0.001f, "0.00"},   {9.995f, "10.00"},   {12.0f, "12.00"},
        {1e-8f, "0.00"},   {0.005f, "0.01"},    {123456.7f, "123456.70"},
        {1e10f, "10000000000.00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatShpNumber(c.value), c.text) << c.value;
    EXPECT_EQ(formatShpNumber(2.5f, 0), "3");
}

// Rewritten lines pad the key with spaces to 36 characters: Type plus 32, BarrelLength plus 24.
// Each line keeps its own ending, and the file may end without one.
TEST(ShpWriter, RewritesOnlyTheGunLinesAndKeepsEveryOtherByte)
{
    const std::string original = "; ship\r\n"
                                 "LODFile ship.lod\r\n"
                                 "GUN 0\r\n"
                                 "Type GUN_NewGimble\r\n"
                                 "BarrelLength 1\r\n"
                                 "RecoilLength 1\n"
                                 "maxturnangle 45\r\n"
                                 "  Type GUN_Gimble\r\n"
                                 "Type\tGUN_Gimble\r\n"
                                 "}\r\n"
                                 "Type GUN_Gimble\r\n"
                                 "GUN 1\n"
                                 "Type GUN_Laser\n"
                                 "BarrelLength 3\n"
                                 "}\n"
                                 "GUN 7\n"
                                 "BarrelLength 4\n"
                                 "}\n"
                                 "\n"
                                 "BindGun Hull Gun0,x";
    // Only guns 0 and 1 have entries, so the GUN 7 block keeps its values. Gun 1's type is none,
    // so its Type line stays GUN_Laser while its barrel length is rewritten.
    const std::vector<GunInfo> guns = {gun(kGunTypeGimble, 2.5f, 0.125f), gun(kGunTypeNone, 0.5f, 0)};
    const std::string expected = "; ship\r\n"
                                 "LODFile ship.lod\r\n"
                                 "GUN 0\r\n"
                                 "Type" + std::string(32, ' ') + "GUN_Gimble\r\n"
                                 "BarrelLength" + std::string(24, ' ') + "2.50\r\n"
                                 "RecoilLength" + std::string(24, ' ') + "0.13\n"
                                 "maxturnangle 45\r\n"
                                 "  Type GUN_Gimble\r\n"
                                 "Type\tGUN_Gimble\r\n"
                                 "}\r\n"
                                 "Type GUN_Gimble\r\n"            // outside any block
                                 "GUN 1\n"
                                 "Type GUN_Laser\n"               // gun 1 has no known type
                                 "BarrelLength" + std::string(24, ' ') + "0.50\n"
                                 "}\n"
                                 "GUN 7\n"
                                 "BarrelLength 4\n"               // no gun 7 in the table
                                 "}\n"
                                 "\n"
                                 "BindGun Hull Gun0,x";
    EXPECT_EQ(encodeShpFile(original, guns), expected);
}

// A table that never read a block (a ship opened by its geometry file, then
// given a chunk and with it a blank gun) must not write its zeros over the
// block's values; numbers the file skipped are blank too.
TEST(ShpWriter, ABlankGunLeavesItsBlockAsTheFileHasIt)
{
    const std::string text = "GUN 0\r\nType GUN_Gimble\r\nBarrelLength 17\r\nRecoilLength 3\r\n}\r\n"
                             "GUN 2\r\nType GUN_Gimble\r\nBarrelLength 4\r\n}\r\n";
    // A table holding one blank gun changes no byte, so its zeros never replace 17 and 3.
    EXPECT_EQ(encodeShpFile(text, {blankGun()}), text);

    FixedShpAnswers never(false);
    // GUN 2 makes a table of three, and gun 1, which has no block, is blank.
    const auto shp = parseShpFile(text, "ship.shp", never);
    ASSERT_EQ(shp.guns.size(), 3u);
    EXPECT_FALSE(shp.guns[0].blank);
    EXPECT_TRUE(shp.guns[1].blank);
    EXPECT_FALSE(shp.guns[2].blank);
    const std::string other = "GUN 1\nType GUN_MineLauncher\nBarrelLength 9\n}\n";
    // Here gun 1 is blank, so its block in the other text is kept even though its type and barrel
    // differ.
    EXPECT_EQ(encodeShpFile(other, shp.guns), other);
    // Settings the user gives a blank gun are written like any other.
    std::vector<GunInfo> guns = shp.guns;
    // The new gun is not blank, so its barrel is written as 2.50. Its type none leaves the Type
    // line, and the block has no RecoilLength line for the zero recoil to rewrite.
    guns[1] = gun(kGunTypeNone, 2.5f, 0);
    EXPECT_EQ(encodeShpFile(other, guns),
              "GUN 1\nType GUN_MineLauncher\nBarrelLength" + std::string(24, ' ') + "2.50\n}\n");
}

TEST(ShpWriter, ReplacesTheFileAndRoundTrips)
{
    TempDir dir;
    const std::string path = dir.file("ship.shp");
    const std::string longLine(1000000, 'q');
    writeText(path, "GUN 0\nType GUN_Gimble\nBarrelLength 1\nRecoilLength 2\n}\n" + longLine +
                        "\nGUN 1\nType GUN_MineLauncher\nBarrelLength 1\nRecoilLength 2\n}\n");
    FixedShpAnswers never(false);
    auto shp = readShpFile(path, never);
    shp.guns[0].gunType = kGunTypeMissileLauncher;
    shp.guns[0].barrelLength = 3.25f;
    shp.guns[1].recoilLength = 0.75f;
    // writeShpFile returns true when it has replaced the file; the checks below read it again and
    // compare with the edited table.
    ASSERT_TRUE(writeShpFile(path, shp.guns));

    const auto back = readShpFile(path, never);
    EXPECT_EQ(back.guns, shp.guns);
    EXPECT_NE(readText(path).find("\n" + longLine + "\n"), std::string::npos);
    // Nothing is left beside the file.
    int files = 0;
    // Only one regular file in the folder means nothing written on the way is left beside
    // ship.shp.
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        files += e.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 1);
}

TEST(ShpWriter, MissingFileIsLeftMissing)
{
    TempDir dir;
    const std::string path = dir.file("ship.shp");
    // With no existing file, writing returns false and creates none.
    EXPECT_FALSE(writeShpFile(path, {gun(kGunTypeGimble, 1, 1)}));
    EXPECT_FALSE(std::filesystem::exists(path));
}
