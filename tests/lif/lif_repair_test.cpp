/*
 * Tests the LIF repair. buildRepairedLif rebuilds damaged or non-standard data into the standard
 * paletted layout, and repairLifFile does the same for a file on disk, writing the result beside
 * it with .new appended. True-colour and alpha pixels are reduced to palette indices with
 * first-seen colours first. Blocks of standard files are put into standard order, and missing team
 * tables are zero-filled. Zero flags become 50 and the alpha bit is dropped. repairDamagedLifs
 * runs this over a texture list, and repaired data is parsed again to prove it reads.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "base/atomic_file.h"
#include "base/event_log.h"
#include "lif/lif_compose.h"
#include "lif/lif_reader.h"
#include "lif/lif_repair.h"
#include "support/lif_builder.h"
#include "support/temp_dir.h"

namespace skelvar {
namespace {

using test::getI32;
using test::LifBuilder;
using test::putI32;
using Entry = std::array<std::uint8_t, 4>;

// Finds the palette through the offset stored at header byte 36, then takes four bytes per entry.
// at() throws rather than reading past the end.
Entry paletteEntry(const Bytes& data, int index)
{
    const std::size_t at = static_cast<std::size_t>(getI32(data, 36)) + static_cast<std::size_t>(index) * 4;
    return {data.at(at), data.at(at + 1), data.at(at + 2), data.at(at + 3)};
}

TEST(LifRepair, ThreeBytePixelsBecomeAStandardPalettedFile)
{
    test::TempDir dir;
    const std::string path = dir.file("hull.lif");
    LifBuilder b(2, 2);
    b.flags(0).crcs(4321, -8);
    // Four three-byte pixels: red, red, green, blue. The old file is 48 + 4 × 3 = 60 bytes.
    const Bytes old = b.trueColour({255, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255});
    ASSERT_EQ(old.size(), 60u);
    writeFileAtomically(path, old);

    EventLog log;
    log.setLogLevel(2);
    log.startShipLog(dir.file("ship.peo"));
    // Writes path.new and returns the same bytes in repair.data. The log captures the steps
    // checked below.
    const LifRepair repair = repairLifFile(path, &log);
    log.flush();

    EXPECT_EQ(repair.newPath, path + ".new");
    EXPECT_EQ(test::readText(path), std::string(old.begin(), old.end())); // the old file never changes
    const Bytes fresh = readWholeFile(path + ".new");
    EXPECT_EQ(fresh, repair.data);
    // 1588 = 48-byte header + 4 index bytes + 1024 palette bytes + 256 + 256 team bytes.
    ASSERT_EQ(fresh.size(), 1588u);
    EXPECT_TRUE(std::equal(old.begin(), old.begin() + 12, fresh.begin())); // magic, version
    // The zero flags become 50, while width and both checksums carry over unchanged.
    EXPECT_EQ(getI32(fresh, 12), 50);
    EXPECT_EQ(getI32(fresh, 16), 2);
    EXPECT_EQ(getI32(fresh, 24), 4321);
    EXPECT_EQ(getI32(fresh, 28), -8);
    EXPECT_EQ(getI32(fresh, 32), 48);
    EXPECT_EQ(getI32(fresh, 36), 52);
    EXPECT_EQ(getI32(fresh, 40), 1076);
    EXPECT_EQ(getI32(fresh, 44), 1332);
    // Distinct colours get indices in order of first appearance (red 0, green 1, blue 2), with
    // alpha 255 in the palette.
    EXPECT_EQ(Bytes(fresh.begin() + 48, fresh.begin() + 52), (Bytes{0, 0, 1, 2}));
    EXPECT_EQ(paletteEntry(fresh, 0), (Entry{255, 0, 0, 255}));
    EXPECT_EQ(paletteEntry(fresh, 1), (Entry{0, 255, 0, 255}));
    EXPECT_EQ(paletteEntry(fresh, 2), (Entry{0, 0, 255, 255}));
    // Beyond the three used entries, the palette and both team tables are zeros.
    EXPECT_TRUE(std::all_of(fresh.begin() + 52 + 12, fresh.end(), [](std::uint8_t v) { return v == 0; }));

    const std::string text = test::readText(log.shipLogPath());
    for (const char* line : {"Writing LiF ", "-- 3dex lif?", "-- Adding entry 0: 255/0/0/255", "++ Adding entry 1: 0/255/0/255",
                             "++ Adding entry 2: 0/0/255/255", "-- Writing pallete", "-- Writing Team0",
                             "-- Writing Team1", "-- Writing flags", "-- Writing offsets",
                             "-- Data: 48 Palette: 52 Team0: 1076 Team1: 1332", "Fix Lif done!"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;

    // Round trip: the repaired file reads as a sound paletted file with the same picture.
    LifImage before, after;
    // The old and repaired data must compose to the same mode 1 picture, and the new file must
    // read as undamaged.
    parseLifFile(old, "old", true, before);
    const LifReadResult check = parseLifFile(fresh, "new", true, after);
    EXPECT_TRUE(check.ok);
    EXPECT_FALSE(check.damaged);
    EXPECT_EQ(composeLifLayers(after, 1).rgba, composeLifLayers(before, 1).rgba);
}

TEST(LifRepair, AlphaPixelsOfOneColourShareTheFirstPixelsAlpha)
{
    LifBuilder b(3, 1);
    b.flags(0);
    // Pixels 0 and 1 share the colour 5, 6, 7 with alphas 100 and 200. The third pixel is another
    // colour.
    const Bytes old = b.trueColour({5, 6, 7, 100, 5, 6, 7, 200, 9, 9, 9, 0});
    ASSERT_EQ(old.size(), 4u * 3 + 48);
    const LifRepair repair = buildRepairedLif(old, "a.lif");
    // Pixel 1 reuses index 0, and the entry keeps the alpha 100 seen first.
    EXPECT_EQ(Bytes(repair.data.begin() + 48, repair.data.begin() + 51), (Bytes{0, 0, 1}));
    EXPECT_EQ(paletteEntry(repair.data, 0), (Entry{5, 6, 7, 100}));
    EXPECT_EQ(paletteEntry(repair.data, 1), (Entry{9, 9, 9, 0}));
    EXPECT_EQ(repair.flags, 50);
}

TEST(LifRepair, AlphaBitIsDroppedWhenPixelsBecomeIndices)
{
    // Left set, the alpha bit would make the reader take the new index bytes
    // as 4-byte colours.
    LifBuilder b(3, 1);
    // Flags 8 lose bit 8 and become 0, which the repair turns into 50 as it does for any zero
    // flags. 8 | 16 keeps only 16.
    for (auto [flags, expected] : {std::pair{8, 50}, std::pair{8 | 16, 16}}) {
        b.flags(flags);
        const LifRepair repair = buildRepairedLif(b.trueColour({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}), "a.lif");
        EXPECT_EQ(repair.flags, expected);
        LifImage image;
        EXPECT_TRUE(parseLifFile(repair.data, "n", true, image).ok);
        EXPECT_FALSE(image.hasAlpha);
        // The result must parse as paletted rather than alpha, and draw the original colours with
        // alpha 255.
        EXPECT_EQ(composeLifLayers(image, 1).rgba, (Bytes{1, 2, 3, 255, 5, 6, 7, 255, 9, 10, 11, 255}));
    }
}

TEST(LifRepair, ColoursAfterTheFirst256AreWrittenAs255)
{
    std::vector<std::uint8_t> pixels;
    // Each colour is stored as low byte, high byte, 3, so colours 0 to 299 are all distinct.
    auto add = [&](int colour) {
        pixels.push_back(static_cast<std::uint8_t>(colour));
        pixels.push_back(static_cast<std::uint8_t>(colour >> 8));
        pixels.push_back(3);
    };
    for (int c = 0; c < 300; ++c)
        add(c);
    add(1);   // seen early: its own index
    add(280); // seen late: 255
    LifBuilder b(302, 1);
    const LifRepair repair = buildRepairedLif(b.trueColour(pixels), "many.lif");
    // One index byte per pixel plus 1584 bytes for header, palette and team tables.
    ASSERT_EQ(repair.data.size(), 302u + 1584u);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(repair.data[48 + static_cast<std::size_t>(i)], i);
    for (int i = 256; i < 300; ++i)
        ASSERT_EQ(repair.data[48 + static_cast<std::size_t>(i)], 255) << i;
    EXPECT_EQ(repair.data[48 + 300], 1);
    EXPECT_EQ(repair.data[48 + 301], 255);
    EXPECT_EQ(paletteEntry(repair.data, 255), (Entry{255, 0, 3, 255})); // the 256th colour keeps entry 255
    EXPECT_EQ(repair.flags, 50); // the builder's flags stay
}

TEST(LifRepair, StandardFileIsCopiedWithZerosForAMissingTeamTable)
{
    LifBuilder b(2, 2);
    b.flags(18).indices({3, 2, 1, 0}).colour(2, 9, 8, 7, 6).team0(3, 99).team1(1, 44);
    Bytes old = b.paletted();
    // Zeroing the team 1 offset removes that table while the file keeps its standard size.
    putI32(old, 44, 0); // standard size, but no team 1 table
    const LifRepair repair = buildRepairedLif(old, "s.lif");
    ASSERT_EQ(repair.data.size(), 1588u);
    EXPECT_EQ(repair.flags, 18); // flags stay unless they were 0
    EXPECT_EQ(getI32(repair.data, 44), 1332);
    // The header is copied up to the team 1 offset field, which is rewritten to 1332.
    EXPECT_EQ(Bytes(repair.data.begin(), repair.data.begin() + 44), Bytes(old.begin(), old.begin() + 44));
    EXPECT_EQ(Bytes(repair.data.begin() + 48, repair.data.begin() + 1332), Bytes(old.begin() + 48, old.begin() + 1332))
        << "pixels, palette and team 0 copied";
    // The team 1 table that replaces the missing one is all zeros.
    EXPECT_TRUE(std::all_of(repair.data.begin() + 1332, repair.data.end(), [](std::uint8_t v) { return v == 0; }));

    putI32(old, 12, 0);
    // With zero flags, the same file comes back with 50.
    EXPECT_EQ(buildRepairedLif(old, "s.lif").flags, 50);
}

TEST(LifRepair, BlocksOfAStandardFileMayLieAnywhere)
{
    // Palette first, then the team tables, then the pixels: the repair puts
    // them into the standard order.
    LifBuilder b(2, 1);
    b.indices({1, 0}).colour(1, 1, 2, 3, 4).team0(1, 5).team1(0, 6);
    const Bytes standard = b.paletted();
    Bytes shuffled;
    shuffled.reserve(standard.size());
    shuffled.assign(standard.begin(), standard.begin() + 48);
    // After reordering: header, palette at 48, team 0 at 1072, team 1 at 1328, pixels at 1584. The
    // offsets set below point to these.
    shuffled.insert(shuffled.end(), standard.begin() + 50, standard.end());     // palette + tables
    shuffled.insert(shuffled.end(), standard.begin() + 48, standard.begin() + 50); // pixels
    putI32(shuffled, 32, 48 + 1024 + 512);
    putI32(shuffled, 36, 48);
    putI32(shuffled, 40, 48 + 1024);
    putI32(shuffled, 44, 48 + 1024 + 256);
    // The repair must restore the exact bytes of the standard file.
    EXPECT_EQ(buildRepairedLif(shuffled, "x.lif").data, standard);
}

TEST(LifRepair, PalettedFileWithoutTeamTablesGetsZeroTablesNotAConversion)
{
    LifBuilder b(4, 4);
    b.flags(2).indices(std::vector<std::uint8_t>(16, 7)).colour(7, 70, 71, 72, 73);
    const Bytes old = b.paletted(false, false);
    // 16 index bytes plus 48 + 1024 = 1072 for header and palette, with no team tables.
    ASSERT_EQ(old.size(), 16u + 1072u);
    const LifRepair repair = buildRepairedLif(old, "p.lif");
    // Two zero team tables are appended, and the existing indices are kept rather than converted
    // again.
    ASSERT_EQ(repair.data.size(), 16u + 1584u);
    LifImage image;
    ASSERT_TRUE(parseLifFile(repair.data, "n", true, image).ok);
    EXPECT_EQ(image.pixels[0], 7);
    EXPECT_EQ(image.palette[7], (Entry{70, 71, 72, 73}));
}

TEST(LifRepair, FilesThatCannotHoldTheirPixelsAreRefusedAndNothingIsWritten)
{
    test::TempDir dir;
    struct Case {
        const char* name;
        Bytes data;
        std::int64_t offset;
    };
    LifBuilder small(4, 4);
    // header() gives only the 48 header bytes of a 4 by 4 texture, with no pixel data.
    Bytes negative = small.header();
    putI32(negative, 20, -4);
    Bytes hugeSize = small.header();
    putI32(hugeSize, 16, 1 << 20);
    putI32(hugeSize, 20, 1 << 20);
    Bytes badData = LifBuilder(2, 2).paletted();
    // A data offset of 1586 leaves only 2 of the 4 pixel bytes inside the 1588-byte file.
    putI32(badData, 32, 1586);
    // Each case expects the offset at fault: 48 where short pixel data starts, the height or width
    // field, or the bad data offset itself.
    const Case cases[] = {
        {"three bytes", {1, 2, 3}, 0},
        {"pixels cut short", small.trueColour({1, 2, 3, 4, 5, 6}), 48},
        {"negative height", negative, 20},
        {"size past the file", hugeSize, 16},
        {"data block past the end", badData, 1586},
    };
    for (const Case& c : cases) {
        const std::string path = dir.file("bad.lif");
        writeFileAtomically(path, c.data);
        try {
            repairLifFile(path);
            ADD_FAILURE() << c.name;
        } catch (const FormatError& e) {
            EXPECT_EQ(e.offset(), c.offset) << c.name << ": " << e.what();
        }
        // A refused repair must leave no .new file behind.
        EXPECT_FALSE(std::filesystem::exists(path + ".new")) << c.name;
    }
}

TEST(LifRepair, FixAllRepairsOnlyDamagedFilesAndGoesOnPastBadOnes)
{
    test::TempDir dir;
    const std::string folder = dir.path().string() + "/";
    LifBuilder b(2, 2);
    writeFileAtomically(folder + "good.lif", b.paletted());
    writeFileAtomically(folder + "zero.lif", LifBuilder(2, 2).flags(0).paletted());
    writeFileAtomically(folder + "broken.lif", Bytes{1, 2, 3});
    writeFileAtomically(folder + "rgb.lif", LifBuilder(1, 1).trueColour({1, 2, 3}));
    std::vector<TextureEntry> textures(6);
    textures[0].name = "good";
    textures[1].name = "zero";
    textures[2].name = "missing";
    textures[3].name = "broken";
    textures[4].name = "../good";
    textures[5].name = "rgb";

    // Only the zero-flag and true-colour files are rewritten, and the sound file is left alone.
    // The missing file is not reported, while broken and ../good fail without stopping the batch.
    const LifBatchResult result = repairDamagedLifs(folder, textures);
    EXPECT_EQ(result.written, (std::vector<std::string>{folder + "zero.lif.new", folder + "rgb.lif.new"}));
    ASSERT_EQ(result.failures.size(), 2u);
    EXPECT_EQ(result.failures[0].path, folder + "broken.lif");
    EXPECT_EQ(result.failures[1].path, "../good");
    EXPECT_FALSE(std::filesystem::exists(folder + "good.lif.new"));
}

} // namespace
} // namespace skelvar
