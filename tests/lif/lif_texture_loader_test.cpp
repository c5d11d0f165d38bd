/*
 * Covers the texture loader, which reads LIF files, fills each TextureEntry and keeps a composed
 * RGBA picture keyed by texture name. Its first constructor argument chooses drawing with team
 * colours (mode 7) or without (mode 1). It records unreadable files as failures and tracks whether
 * any loaded file was damaged. Also checked here: the loader plugged into readGeometryFile through
 * GeometryReadOptions, the path helpers for texture and bitmap files, and the BMP encoder.
 */
#include <gtest/gtest.h>

#include "base/atomic_file.h"
#include "base/event_log.h"
#include "geometry/geometry_reader.h"
#include "geometry/geometry_writer.h"
#include "lif/bmp_writer.h"
#include "lif/lif_compose.h"
#include "lif/lif_reader.h"
#include "lif/lif_texture_loader.h"
#include "lif/texture_files.h"
#include "support/lif_builder.h"
#include "support/ship_builder.h"
#include "support/temp_dir.h"

namespace skelvar {
namespace {

using test::LifBuilder;

LifBuilder teamTexture()
{
    LifBuilder b(2, 1);
    // Pixel 0 has no team value and pixel 1 has full team 1 strength, so only pixel 1 changes when
    // team colours are drawn.
    b.indices({0, 1}).colour(0, 10, 20, 30).colour(1, 40, 50, 60).team1(1, 255);
    return b;
}

TEST(LifTextureLoader, ComposesInModeSevenWithTeamColoursAndModeOneWithout)
{
    test::TempDir dir;
    const std::string path = dir.file("hull.lif");
    writeFileAtomically(path, teamTexture().flags(34).paletted());
    LifComposeOptions colours;
    colours.stripeTeamColour = {1, 2, 3};

    for (bool team : {true, false}) {
        LifTextureLoader loader(team, colours);
        TextureEntry entry;
        entry.name = "hull";
        ASSERT_TRUE(loader.load(path, entry));
        EXPECT_EQ(entry.width, 2);
        EXPECT_EQ(entry.height, 1);
        EXPECT_EQ(entry.flags, 34);
        const RgbaImage* picture = loader.image("hull");
        ASSERT_NE(picture, nullptr);
        // At full team 1 strength, pixel 1 becomes the stripe colour 1, 2, 3. Without team colours
        // it keeps its palette colour.
        const Bytes expected = team ? Bytes{10, 20, 30, 255, 1, 2, 3, 255} : Bytes{10, 20, 30, 255, 40, 50, 60, 255};
        EXPECT_EQ(picture->rgba, expected);
        EXPECT_EQ(loader.lastImage().width, 2);
        EXPECT_FALSE(loader.anyDamaged());
    }
}

TEST(LifTextureLoader, MissingEmptyAndBrokenTexturesStayNotLoaded)
{
    test::TempDir dir;
    writeFileAtomically(dir.file("good.lif"), teamTexture().paletted());
    writeFileAtomically(dir.file("empty.lif"), LifBuilder(0, 0).paletted());
    writeFileAtomically(dir.file("broken.lif"), Bytes{1, 2, 3});
    writeFileAtomically(dir.file("damaged.lif"), teamTexture().flags(0).paletted());

    LifTextureLoader loader(true, {});
    TextureEntry entry;
    entry.name = "good";
    ASSERT_TRUE(loader.load(dir.file("good.lif"), entry));
    // Missing and empty textures fail without an entry in failures(); only the unreadable broken
    // file is recorded.
    for (const char* name : {"missing", "empty", "broken"}) {
        TextureEntry other;
        other.name = name;
        EXPECT_FALSE(loader.load(dir.file(std::string(name) + ".lif"), other)) << name;
        EXPECT_EQ(loader.image(name), nullptr) << name;
    }
    EXPECT_FALSE(loader.anyDamaged());
    ASSERT_EQ(loader.failures().size(), 1u);
    EXPECT_EQ(loader.failures()[0].path, dir.file("broken.lif"));

    TextureEntry damaged;
    damaged.name = "damaged";
    // A zero-flag file still loads but sets anyDamaged, and images() now holds good and damaged.
    EXPECT_TRUE(loader.load(dir.file("damaged.lif"), damaged));
    EXPECT_TRUE(loader.anyDamaged());
    EXPECT_EQ(loader.images().size(), 2u);
}

TEST(LifTextureLoader, GeometryReaderLoadsTheTexturesBesideTheShip)
{
    test::TempDir dir;
    test::ShipBuilder b;
    const int hull = b.material("hull");
    b.material("paint");
    b.object("Root", -1, 1, hull);
    ShipModel model = b.build();
    EventLog log;
    const std::string path = dir.file("ship.peo");
    // The ship is saved as a .peo file with the hull texture beside it; paint has no file.
    saveGeometryFile(model, path, false, NormalsOptions{}, log);
    writeFileAtomically(dir.file("hull.lif"), teamTexture().flags(34).paletted());

    LifTextureLoader loader(false, {});
    GeometryReadOptions options;
    options.textureLoader = &loader;
    // Through options.textureLoader, the reader loads each material's texture from the ship's
    // folder and marks which ones loaded.
    const ShipModel read = readGeometryFile(path, kVersionFS, options, log);
    const int hullIndex = read.findTexture("hull");
    const int paintIndex = read.findTexture("paint");
    ASSERT_GE(hullIndex, 0);
    ASSERT_GE(paintIndex, 0);
    EXPECT_TRUE(read.textures[hullIndex].loaded);
    EXPECT_EQ(read.textures[hullIndex].width, 2);
    EXPECT_EQ(read.textures[hullIndex].flags, 34);
    EXPECT_FALSE(read.textures[paintIndex].loaded); // no file
    ASSERT_NE(loader.image("hull"), nullptr);
    // The loader was built without team colours, so pixel 1 keeps 40, 50, 60.
    EXPECT_EQ(loader.image("hull")->rgba, (Bytes{10, 20, 30, 255, 40, 50, 60, 255}));
    EXPECT_EQ(loader.image("paint"), nullptr);
}

TEST(TextureFiles, PathsOfTexturesAndTheirBitmaps)
{
    EXPECT_EQ(textureFilePath("/ships/", "hull"), std::optional<std::string>("/ships/hull.lif"));
    // Names that climb out of the folder, contain a separator or are empty give no path.
    EXPECT_FALSE(textureFilePath("/ships/", "../hull"));
    EXPECT_FALSE(textureFilePath("/ships/", "a/b"));
    EXPECT_FALSE(textureFilePath("/ships/", ""));
    EXPECT_EQ(lifBitmapExportPath("/ships/hull.lif"), "/ships/hull.bmp");
}

TEST(BmpWriter, RowsBottomUpInBlueGreenRedPaddedToFourBytes)
{
    RgbaImage picture;
    picture.width = 3;
    picture.height = 2;
    picture.rgba = {1, 2, 3, 255, 4, 5, 6, 255, 7, 8, 9, 255,           // top row
                    10, 11, 12, 255, 13, 14, 15, 255, 16, 17, 18, 255}; // bottom row
    const Bytes bmp = encodeBmp(picture);
    // Each 3-pixel row takes 9 bytes padded to 12, and two rows follow the 54-byte header. So the
    // file size stored at offset 2 is 54 + 24 = 78.
    ASSERT_EQ(bmp.size(), 54u + 2 * 12);
    EXPECT_EQ(bmp[0], 'B');
    EXPECT_EQ(bmp[1], 'M');
    EXPECT_EQ(test::getI32(bmp, 2), 78);
    EXPECT_EQ(test::getI32(bmp, 10), 54);
    EXPECT_EQ(test::getI32(bmp, 18), 3);
    EXPECT_EQ(test::getI32(bmp, 22), 2);
    EXPECT_EQ(bmp[28], 24);
    // The bottom row comes first, each pixel as blue, green, red, and each row ends with three
    // padding zeros.
    EXPECT_EQ(Bytes(bmp.begin() + 54, bmp.end()),
              (Bytes{12, 11, 10, 15, 14, 13, 18, 17, 16, 0, 0, 0, 3, 2, 1, 6, 5, 4, 9, 8, 7, 0, 0, 0}));
    // An empty picture is refused with SaveError.
    EXPECT_THROW(encodeBmp(RgbaImage{}), SaveError);
}

} // namespace
} // namespace skelvar
