/*
 * Checks how LIF data is parsed into a LifImage and a LifReadResult. The tests cover header fields
 * and block offsets, and pixels stored four bytes each. They also cover the detection of paletted,
 * three-byte true-colour and four-byte alpha data, the damaged flag with its warning, and which
 * view modes 1 to 7 are enabled. composeLifLayers confirms that the parsed layers draw as
 * expected. Malformed files must raise FormatError carrying the offending offset and the file
 * name, while the image parsed before stays intact.
 */
#include <gtest/gtest.h>

#include "base/atomic_file.h"
#include "base/event_log.h"
#include "lif/lif_compose.h"
#include "lif/lif_reader.h"
#include "support/lif_builder.h"
#include "support/temp_dir.h"

namespace skelvar {
namespace {

using test::LifBuilder;
using test::putI32;

// A 2 by 2 paletted texture with three palette colours and one non-zero entry in each team table,
// shared by several tests.
LifBuilder twoByTwo()
{
    LifBuilder b(2, 2);
    b.indices({0, 1, 2, 1}).colour(0, 10, 20, 30, 40).colour(1, 200, 100, 50, 255).colour(2, 1, 2, 3, 4);
    b.team0(1, 128).team1(2, 255);
    return b;
}

TEST(LifReader, ReadsStandardFileWithItsHeaderLayersAndTables)
{
    test::TempDir dir;
    const std::string path = dir.file("hull.lif");
    writeFileAtomically(path, twoByTwo().crcs(77, -5).paletted());

    EventLog log;
    log.setLogLevel(2);
    log.startShipLog(dir.file("ship.peo"));
    LifImage image;
    // The true argument asks for pixel data as well as the header. The log receives the loading
    // trace checked at the end.
    const LifReadResult result = readLifFile(path, true, image, &log);
    log.flush();

    EXPECT_TRUE(result.ok);
    EXPECT_FALSE(result.damaged);
    EXPECT_EQ(result.warning, "");
    for (int mode = 1; mode <= 7; ++mode)
        EXPECT_EQ(result.viewModeEnabled[mode], mode != 2) << mode; // flags 50: no alpha layer

    EXPECT_EQ(std::string(image.magic.data(), 7), "Willy 7");
    EXPECT_EQ(image.version, 260);
    EXPECT_EQ(image.flags, 50);
    EXPECT_EQ(image.width, 2);
    EXPECT_EQ(image.height, 2);
    EXPECT_EQ(image.paletteCrc, 77);
    EXPECT_EQ(image.imageCrc, -5);
    // In the standard layout, the 48-byte header is followed by one index byte per pixel, the
    // 1024-byte palette and two 256-byte team tables. So the offsets are 48 + 4 = 52, then 52 +
    // 1024 = 1076, then 1076 + 256 = 1332.
    EXPECT_EQ(image.dataOffset, 48);
    EXPECT_EQ(image.paletteOffset, 52);
    EXPECT_EQ(image.team0Offset, 1076);
    EXPECT_EQ(image.team1Offset, 1332);
    EXPECT_TRUE(image.hasPalette);
    EXPECT_FALSE(image.hasAlpha);
    EXPECT_TRUE(image.hasTeam0);
    EXPECT_TRUE(image.hasTeam1);
    EXPECT_FALSE(image.rgbData);
    EXPECT_EQ(image.pixelCount, 4);
    // Paletted pixels are widened to four bytes each, with the index in the first byte. Indices 0,
    // 1, 2, 1 therefore become 16 bytes.
    EXPECT_EQ(image.pixels, (std::vector<std::uint8_t>{0, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0}));
    EXPECT_EQ(image.palette[1], (std::array<std::uint8_t, 4>{200, 100, 50, 255}));
    EXPECT_EQ(image.team0[1], 128);
    EXPECT_EQ(image.team1[2], 255);
    EXPECT_EQ(image.team1[1], 0);

    const std::string text = test::readText(log.shipLogPath());
    EXPECT_NE(text.find("Loading Lif " + path + "\n"), std::string::npos) << text;
    const auto palette = text.find("  -> Palette\n");
    const auto team0 = text.find("  -> Team0\n");
    const auto team1 = text.find("  -> Team1\n");
    // The log names the layers found, in file order, before the size line, and has no Alpha line
    // for this file.
    const auto size = text.find("  -> 2 x 2\n");
    ASSERT_NE(size, std::string::npos) << text;
    EXPECT_LT(palette, team0);
    EXPECT_LT(team0, team1);
    EXPECT_LT(team1, size);
    EXPECT_EQ(text.find("  -> Alpha"), std::string::npos);
}

TEST(LifReader, FlagsZeroWarnButTheFileReadsAndDrawsNormally)
{
    LifImage image;
    // Zero flags mark the file damaged and disable every view except 1, yet parsing succeeds and
    // the pixels stay paletted.
    const auto result = parseLifFile(twoByTwo().flags(0).paletted(), "t.lif", true, image);
    EXPECT_TRUE(result.ok);
    EXPECT_TRUE(result.damaged);
    EXPECT_EQ(result.warning, "Warning! Corrupted lif detected.  Fix using File -> Fix lif");
    EXPECT_FALSE(image.rgbData);
    const RgbaImage picture = composeLifLayers(image, 1);
    // Byte 4 is the red of pixel 1, whose index 1 maps to palette colour 200, 100, 50.
    EXPECT_EQ(picture.rgba[4], 200);
    for (int mode = 2; mode <= 7; ++mode)
        EXPECT_FALSE(result.viewModeEnabled[mode]);
}

TEST(LifReader, PalettedFileWithoutTeamTablesIsDamagedButPaletted)
{
    LifImage image;
    // Passing false twice leaves out both team tables. The file is damaged, but the palette and
    // indices are still read.
    const auto result = parseLifFile(twoByTwo().paletted(false, false), "t.lif", true, image);
    EXPECT_TRUE(result.ok);
    EXPECT_TRUE(result.damaged);
    EXPECT_FALSE(image.rgbData);
    EXPECT_EQ(image.team0[1], 0); // absent tables are zeros
    EXPECT_EQ(image.palette[2], (std::array<std::uint8_t, 4>{1, 2, 3, 4}));
}

TEST(LifReader, ThreeBytePixelsAreTrueColourAndTakeTheTeamValuesOfIndexZero)
{
    std::vector<std::uint8_t> pixels;
    for (int i = 0; i < 64 * 64; ++i) {
        pixels.push_back(static_cast<std::uint8_t>(i));
        pixels.push_back(static_cast<std::uint8_t>(i >> 8));
        pixels.push_back(7);
    }
    LifBuilder b(64, 64);
    b.flags(0);
    const auto plain = b.trueColour(pixels);
    // Header plus 64 × 64 × 3 bytes is the size the reader must classify as three-byte true
    // colour.
    ASSERT_EQ(plain.size(), 48u + 12288u);

    LifImage image;
    auto result = parseLifFile(plain, "t.lif", true, image);
    EXPECT_TRUE(result.ok);
    EXPECT_TRUE(result.damaged);
    EXPECT_TRUE(image.rgbData);
    EXPECT_FALSE(image.hasAlpha);
    LifComposeOptions options;
    options.background = {9, 9, 9};
    RgbaImage base = composeLifLayers(image, 1, options);
    // pixel(1, 4) is column 1 of row 4, so i = 4 × 64 + 1 = 257. Its bytes are 257 truncated to 1,
    // then 257 >> 8 = 1, then the constant 7.
    EXPECT_EQ(base.pixel(1, 4)[0], static_cast<std::uint8_t>(4 * 64 + 1));
    EXPECT_EQ(base.pixel(1, 4)[1], 1);
    EXPECT_EQ(base.pixel(1, 4)[2], 7);
    // Index 0 has no team value: the team view is background, the combined views the pixels.
    EXPECT_EQ(composeLifLayers(image, 3, options).pixel(5, 5)[0], 9);
    EXPECT_EQ(composeLifLayers(image, 7, options).rgba, base.rgba);

    // Team strengths at palette index 0 cover every pixel.
    b.team0(0, 255).team1(0, 0).team1(1, 255);
    result = parseLifFile(b.trueColour(pixels, true), "t.lif", true, image);
    EXPECT_TRUE(image.rgbData);
    const RgbaImage all = composeLifLayers(image, 7, options);
    for (std::size_t i = 0; i < all.rgba.size(); i += 4)
        ASSERT_EQ(all.rgba[i] + all.rgba[i + 1] + all.rgba[i + 2], 0) << i; // team 0 at 255 is black
    EXPECT_EQ(composeLifLayers(image, 6, options).rgba, base.rgba);      // team1[1] is not consulted
}

TEST(LifReader, AlphaFileWithoutAlphaBitIsStillReadAsRgba)
{
    LifBuilder b(2, 1);
    b.flags(2).team0(0, 255);
    // Eight bytes for a 2 by 1 image make four bytes per pixel, even though flags 2 lack the alpha
    // bit.
    const auto data = b.trueColour({10, 20, 30, 40, 50, 60, 70, 80});
    ASSERT_EQ(data.size(), 4u * 2 + 48);
    LifImage image;
    const auto result = parseLifFile(data, "a.lif", true, image);
    EXPECT_TRUE(result.ok);
    EXPECT_TRUE(result.damaged);
    EXPECT_FALSE(result.viewModeEnabled[2]); // the flags lack the bit
    EXPECT_TRUE(image.hasAlpha);
    EXPECT_EQ(image.pixels, (std::vector<std::uint8_t>{10, 20, 30, 40, 50, 60, 70, 80}));
    const RgbaImage base = composeLifLayers(image, 1);
    // The base view forces alpha to 255. The stored alpha shows only in mode 2, as grey taken from
    // each pixel's fourth byte.
    EXPECT_EQ(base.rgba, (std::vector<std::uint8_t>{10, 20, 30, 255, 50, 60, 70, 255}));
    // Team 0 at 255 on index 0 does not darken alpha pixels: every combined mode equals the base.
    for (int mode = 3; mode <= 7; ++mode)
        EXPECT_EQ(composeLifLayers(image, mode).rgba, base.rgba) << mode;
    EXPECT_EQ(composeLifLayers(image, 2).rgba, (std::vector<std::uint8_t>{40, 40, 40, 255, 80, 80, 80, 255}));

    // A header-only read knows nothing of the pixels and keeps the flags' view.
    LifImage header;
    parseLifFile(data, "a.lif", false, header);
    EXPECT_FALSE(header.hasAlpha);
    EXPECT_TRUE(header.pixels.empty());
}

TEST(LifReader, TextureWithoutTeamTablesAfterOneWithThemShowsNoTeamColours)
{
    LifImage image;
    parseLifFile(twoByTwo().paletted(), "a.lif", true, image);
    const RgbaImage withTeams = composeLifLayers(image, 7);
    EXPECT_NE(withTeams.rgba, composeLifLayers(image, 1).rgba);

    // Parsing into the same LifImage must clear the team tables left by a.lif, or mode 7 would
    // still tint b.lif.
    parseLifFile(twoByTwo().paletted(false, false), "b.lif", true, image);
    EXPECT_EQ(composeLifLayers(image, 7).rgba, composeLifLayers(image, 1).rgba);
}

TEST(LifReader, MissingFileAndEmptyPictureReturnFalse)
{
    test::TempDir dir;
    LifImage image;
    parseLifFile(twoByTwo().paletted(), "a.lif", true, image);
    // A missing file returns ok false and exists false, and leaves the image parsed before
    // untouched.
    const LifReadResult missing = readLifFile(dir.file("none.lif"), true, image);
    EXPECT_FALSE(missing.ok);
    EXPECT_FALSE(missing.exists);
    EXPECT_EQ(image.width, 2); // untouched

    LifBuilder empty(0, 5);
    // A zero-width picture fails only when pixels are requested; a header-only read still
    // succeeds.
    EXPECT_FALSE(parseLifFile(empty.paletted(), "e.lif", true, image).ok);
    EXPECT_TRUE(parseLifFile(empty.paletted(), "e.lif", false, image).ok);
}

// Damaged headers that point outside the file: each is refused with the
// offset of the field or block, and the image read before stays.
TEST(LifReader, MalformedFilesRaiseFormatErrorAndKeepThePreviousImage)
{
    const auto good = twoByTwo().paletted();
    struct Case {
        const char* name;
        std::vector<std::uint8_t> data;
        bool pixels;
        std::int64_t offset;
    };
    auto patched = [&](std::size_t at, std::int32_t value) {
        auto d = good;
        putI32(d, at, value);
        return d;
    };
    // 65536 by 65536 fits in the header fields but needs far more pixels than the file holds. The
    // error points at the width field, offset 16.
    auto huge = patched(16, 65536);
    putI32(huge, 20, 65536);
    // The expected offset is the header field at fault or, for a block, the bad offset value
    // itself. Data too short for a header reports 0.
    const std::vector<Case> cases = {
        {"three bytes", {1, 2, 3}, false, 0},
        {"header cut at 47", std::vector<std::uint8_t>(good.begin(), good.begin() + 47), false, 0},
        {"data offset past the end", patched(32, 5000), true, 5000},
        {"data offset negative", patched(32, -4), true, -4},
        {"palette runs off the end", patched(36, static_cast<std::int32_t>(good.size()) - 1000), true,
         static_cast<std::int64_t>(good.size()) - 1000},
        {"team 1 table past the end", patched(44, static_cast<std::int32_t>(good.size()) - 10), true,
         static_cast<std::int64_t>(good.size()) - 10},
        {"negative width", patched(16, -2), true, 16},
        {"negative height", patched(20, -2), true, 20},
        {"size the file cannot hold", huge, true, 16},
    };
    for (const auto& c : cases) {
        LifImage image;
        // A good image is loaded first, so each failed parse can be shown to leave it unchanged.
        parseLifFile(good, "good.lif", true, image);
        try {
            parseLifFile(c.data, "bad.lif", c.pixels, image);
            ADD_FAILURE() << c.name << ": no error";
        } catch (const FormatError& e) {
            EXPECT_EQ(e.offset(), c.offset) << c.name << ": " << e.what();
            EXPECT_EQ(e.file(), "bad.lif");
        }
        EXPECT_EQ(image.width, 2) << c.name;
        EXPECT_EQ(image.pixels.size(), 16u) << c.name;
    }
}

} // namespace
} // namespace skelvar
