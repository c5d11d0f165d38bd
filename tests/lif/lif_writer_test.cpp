/*
 * Checks encodeLifFile, which turns a LifImage into LIF bytes. Paletted images must give the test
 * builder's standard layout byte for byte and read back undamaged. Alpha images are stored four
 * bytes per pixel with no palette. Pixel buffers that do not match width and height are refused.
 */
#include "lif/lif_writer.h"

#include <cstring>

#include <gtest/gtest.h>

#include "base/format_error.h"
#include "lif/lif_reader.h"
#include "support/lif_builder.h"

namespace skelvar {
namespace {

// Builds a blank image carrying the header values the comparisons need, with four pixel bytes per
// pixel as the reader stores them. The memcpy copies 8 bytes, so the magic ends with a zero.
LifImage imageOf(std::int32_t width, std::int32_t height)
{
    LifImage image;
    std::memcpy(image.magic.data(), "Willy 7", 8);
    image.version = 260;
    image.width = width;
    image.height = height;
    image.paletteCrc = 0x1234567;
    image.imageCrc = -99;
    image.pixels.assign(static_cast<std::size_t>(width * height) * 4, 0);
    return image;
}

LifImage palettedImage()
{
    LifImage image = imageOf(3, 2);
    image.hasPalette = image.hasTeam0 = image.hasTeam1 = true;
    // Indices go into the first byte of each four-byte pixel. Entry 7 carries its own alpha 6.
    const std::uint8_t indices[] = {0, 1, 2, 2, 1, 7};
    for (std::size_t i = 0; i < 6; ++i)
        image.pixels[4 * i] = indices[i];
    image.palette[1] = {255, 0, 0, 255};
    image.palette[2] = {0, 200, 10, 255};
    image.palette[7] = {9, 8, 7, 6};
    image.team0[1] = 200;
    image.team1[7] = 40;
    return image;
}

TEST(LifWriter, PalettedTextureHasTheStandardLayoutTheTestBuilderMakes)
{
    const LifImage image = palettedImage();
    test::LifBuilder builder(3, 2);
    // The builder's three-value colours must come out with alpha 255 to equal the image's palette
    // entries.
    builder.indices({0, 1, 2, 2, 1, 7}).colour(1, 255, 0, 0).colour(2, 0, 200, 10).colour(7, 9, 8, 7, 6);
    builder.team0(1, 200).team1(7, 40);
    EXPECT_EQ(encodeLifFile(image), builder.paletted());
}

TEST(LifWriter, PalettedRoundTripReadsUndamaged)
{
    const LifImage image = palettedImage();
    const Bytes data = encodeLifFile(image);
    // One index byte per pixel plus kLifStandardExtra for header, palette and team tables.
    ASSERT_EQ(static_cast<std::int64_t>(data.size()), 6 + kLifStandardExtra);

    LifImage back;
    const LifReadResult result = parseLifFile(data, "t.lif", true, back);
    EXPECT_TRUE(result.ok);
    EXPECT_FALSE(result.damaged);
    // imageOf never sets flags, so these come from the layers present.
    EXPECT_EQ(back.flags, kLifFlagPalette | kLifFlagTeam0 | kLifFlagTeam1);
    EXPECT_EQ(back.pixels, image.pixels);
    EXPECT_EQ(back.palette, image.palette);
    EXPECT_EQ(back.team0, image.team0);
    EXPECT_EQ(back.team1, image.team1);
    EXPECT_EQ(back.magic, image.magic);
    EXPECT_EQ(back.version, 260);
    EXPECT_EQ(back.paletteCrc, image.paletteCrc);
    EXPECT_EQ(back.imageCrc, image.imageCrc);
}

TEST(LifWriter, AlphaTextureHasFourBytesPerPixelAndNoPalette)
{
    LifImage image = imageOf(2, 2);
    image.hasAlpha = true;
    image.flags = 0x100 | kLifFlagPalette; // a stray layer bit goes, other bits stay
    for (std::size_t i = 0; i < image.pixels.size(); ++i)
        image.pixels[i] = static_cast<std::uint8_t>(i * 13 + 1);
    const Bytes data = encodeLifFile(image);
    ASSERT_EQ(data.size(), 4u * 4 + 48);
    // The palette bit is replaced by the alpha bit while 0x100 passes through, and the palette
    // offset field is 0.
    EXPECT_EQ(test::getI32(data, 12), 0x100 | kLifFlagAlpha);
    EXPECT_EQ(test::getI32(data, 36), 0);

    LifImage back;
    const LifReadResult result = parseLifFile(data, "a.lif", true, back);
    EXPECT_TRUE(result.ok);
    EXPECT_FALSE(result.damaged);
    EXPECT_TRUE(back.hasAlpha);
    EXPECT_EQ(back.pixels, image.pixels);
}

TEST(LifWriter, RefusesPixelsThatDoNotMatchTheSize)
{
    LifImage image = palettedImage();
    // Five pixels for a 3 by 2 image, and then a negative width, must each throw SaveError.
    image.pixels.resize(4 * 5);
    EXPECT_THROW(encodeLifFile(image), SaveError);
    image = palettedImage();
    image.width = -3;
    EXPECT_THROW(encodeLifFile(image), SaveError);
}

} // namespace
} // namespace skelvar
