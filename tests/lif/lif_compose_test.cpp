/*
 * Checks composeLifLayers, which turns an indexed LIF image into an RGBA picture for a view mode
 * from 1 to 7, along with the rounding of team0Channel and team1Channel. Each source pixel is four
 * bytes, and only the first is a palette index. The per-index team0 and team1 strengths choose
 * whether the base or stripe team colour replaces the palette colour. fourPixels gives a 2x2
 * fixture with one pixel per strength combination. The same fixture is reused for the mode table,
 * tie rounding, rejected input and reuse of the output buffer.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>

#include "lif/lif_compose.h"

namespace skelvar {
namespace {

using Rgb = std::array<int, 3>;

// Four pixels, one per combination of team strengths: none, team 0 only,
// team 1 only, both.
LifImage fourPixels()
{
    LifImage image;
    image.width = 2;
    image.height = 2;
    image.pixelCount = 4;
    // Pixel i's first byte is i, so pixel (0,0) reads palette 0 and pixel (1,1) reads palette 3;
    // the other three bytes of each pixel stay zero.
    image.pixels = {0, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0};
    image.palette[0] = {10, 20, 30, 40};
    image.palette[1] = {50, 60, 70, 80};
    image.palette[2] = {90, 100, 110, 120};
    image.palette[3] = {130, 140, 150, 160};
    image.team0[1] = 51;  // (255 - 51) / 255 = 0.8
    image.team1[2] = 51;  // 51 / 255 = 0.2
    image.team0[3] = 255; // black base team colour
    image.team1[3] = 255; // full stripe colour
    return image;
}

// Only the first three bytes are returned, so comparisons ignore alpha, which the mode-table test
// checks on its own.
Rgb at(const RgbaImage& picture, int x, int y)
{
    const auto* p = picture.pixel(x, y);
    return {p[0], p[1], p[2]};
}

TEST(LifCompose, EachViewModeFollowsTheLayerTable)
{
    LifComposeOptions options;
    options.baseTeamColour = {100, 200, 255};
    options.stripeTeamColour = {255, 50, 10};
    options.background = {1, 2, 3};
    const Rgb bg{1, 2, 3};
    const Rgb team0{80, 160, 204};  // base team colour x 0.8
    // 255 x 0.2 = 51, 50 x 0.2 = 10 and 10 x 0.2 = 2.
    const Rgb team1{51, 10, 2};     // stripe colour x 0.2
    const Rgb black{0, 0, 0};       // team 0 at 255
    const Rgb stripe{255, 50, 10};  // team 1 at 255
    const Rgb c0{10, 20, 30}, c1{50, 60, 70}, c2{90, 100, 110}, c3{130, 140, 150};

    struct Row {
        int mode;
        std::array<Rgb, 4> expected; // pixels (0,0) (1,0) (0,1) (1,1)
    };
    // Mode 2 shows the palette's fourth byte as grey. Modes 3 and 4 put one team layer over the
    // background. In mode 7, pixel (1,1) has both strengths at 255 and shows the stripe colour
    // rather than black.
    const Row table[] = {
        {1, {c0, c1, c2, c3}},
        {2, {Rgb{40, 40, 40}, Rgb{80, 80, 80}, Rgb{120, 120, 120}, Rgb{160, 160, 160}}},
        {3, {bg, team0, bg, black}},
        {4, {bg, bg, team1, stripe}},
        {5, {c0, team0, c2, black}},
        {6, {c0, c1, team1, stripe}},
        {7, {c0, team0, team1, stripe}},
    };
    const LifImage image = fourPixels();
    for (const Row& row : table) {
        const RgbaImage picture = composeLifLayers(image, row.mode, options);
        ASSERT_EQ(picture.width, 2);
        ASSERT_EQ(picture.height, 2);
        ASSERT_EQ(picture.rgba.size(), 16u);
        EXPECT_EQ(at(picture, 0, 0), row.expected[0]) << "mode " << row.mode;
        EXPECT_EQ(at(picture, 1, 0), row.expected[1]) << "mode " << row.mode;
        EXPECT_EQ(at(picture, 0, 1), row.expected[2]) << "mode " << row.mode;
        EXPECT_EQ(at(picture, 1, 1), row.expected[3]) << "mode " << row.mode;
        // Alpha sits at every fourth byte from index 3 and must be opaque in every mode.
        for (std::size_t i = 3; i < picture.rgba.size(); i += 4)
            EXPECT_EQ(picture.rgba[i], 255);
    }
}

TEST(LifCompose, TeamChannelsRoundHalvesToEven)
{
    // 127.5 x k / 255 = k / 2: odd k gives an exact half.
    EXPECT_EQ(team0Channel(127.5f, 254), 0); // 0.5
    EXPECT_EQ(team0Channel(127.5f, 252), 2); // 1.5
    EXPECT_EQ(team0Channel(127.5f, 250), 2); // 2.5
    EXPECT_EQ(team1Channel(127.5f, 1), 0);
    EXPECT_EQ(team1Channel(127.5f, 3), 2);
    EXPECT_EQ(team1Channel(127.5f, 7), 4); // 3.5
    EXPECT_EQ(team0Channel(100, 55), 78); // 78.43
    // 100 x 200 / 255 = 78.43, the same value team0Channel gives for 55.
    EXPECT_EQ(team1Channel(100, 200), 78);
    // A zero team0 strength keeps the full base colour, while a zero team1 strength contributes
    // nothing.
    EXPECT_EQ(team0Channel(255, 0), 255);
    EXPECT_EQ(team1Channel(255, 0), 0);

    LifImage image = fourPixels();
    LifComposeOptions options;
    options.baseTeamColour = {127.5f, 127.5f, 127.5f};
    image.team0[1] = 252;
    // 127.5 x (255 - 252) / 255 = 1.5 rounds to 2 through the whole compose path as well as the
    // helper.
    EXPECT_EQ(at(composeLifLayers(image, 3, options), 1, 0), (Rgb{2, 2, 2}));
}

TEST(LifCompose, RefusesUnknownModesAndImagesWithoutPixels)
{
    const LifImage image = fourPixels();
    // Only modes 1 to 7 are accepted; 0 and 8 sit just outside that range.
    EXPECT_THROW(composeLifLayers(image, 0), std::invalid_argument);
    EXPECT_THROW(composeLifLayers(image, 8), std::invalid_argument);
    LifImage header = image;
    header.pixels.clear();
    EXPECT_THROW(composeLifLayers(header, 1), std::invalid_argument);
}

// Wide pictures go through the look-up many pixels at a time; every pixel,
// the last partial run included, must still take its own index's colour.
TEST(LifCompose, EveryPixelOfAWidePictureTakesItsIndexColour)
{
    LifImage image;
    image.width = 97;
    image.height = 13;
    // A width of 97 is odd, so rows do not split into whole runs and the last run of each pass is
    // partial.
    image.pixelCount = 97 * 13;
    image.pixels.assign(static_cast<std::size_t>(image.pixelCount) * 4, 0);
    std::uint32_t state = 12345;
    for (std::size_t p = 0; p < image.pixels.size(); p += 4) {
        // A fixed linear congruential sequence makes the indices repeatable; the top byte becomes
        // the index.
        state = state * 1664525u + 1013904223u;
        image.pixels[p] = static_cast<std::uint8_t>(state >> 24);
        image.pixels[p + 1] = static_cast<std::uint8_t>(state >> 16); // bytes beside the index are not colour
    }
    for (int i = 0; i < 256; ++i)
        image.palette[i] = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i),
                            static_cast<std::uint8_t>(i * 7), static_cast<std::uint8_t>(i / 2)};
    for (int mode : {1, 2}) {
        // Empty options are enough because modes 1 and 2 use no team colour or background.
        const RgbaImage picture = composeLifLayers(image, mode, {});
        int wrong = 0;
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x) {
                const std::uint8_t index = image.pixels[static_cast<std::size_t>(y * image.width + x) * 4];
                const auto& c = image.palette[index];
                const std::array<std::uint8_t, 4> expected =
                    mode == 1 ? std::array<std::uint8_t, 4>{c[0], c[1], c[2], 255}
                              : std::array<std::uint8_t, 4>{c[3], c[3], c[3], 255};
                const std::uint8_t* p = picture.pixel(x, y);
                if (!std::equal(expected.begin(), expected.end(), p))
                    ++wrong;
            }
        EXPECT_EQ(wrong, 0) << "mode " << mode;
    }
}

TEST(LifCompose, ReusesTheOutputBufferAcrossSizes)
{
    RgbaImage out;
    out.width = 9;
    out.height = 9;
    // The buffer starts larger than needed and filled with 7, so a stale size or stale bytes would
    // show in the checks below.
    out.rgba.assign(9 * 9 * 4, 7);
    composeLifLayers(fourPixels(), 1, {}, out);
    EXPECT_EQ(out.width, 2);
    EXPECT_EQ(out.rgba.size(), 16u);
    EXPECT_EQ(at(out, 1, 1), (Rgb{130, 140, 150}));
}

} // namespace
} // namespace skelvar
