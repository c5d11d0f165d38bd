#include "tools/sample_textures.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

#include "lif/lif_image.h"
#include "lif/lif_writer.h"
#include "tools/sample_geometry.h"

namespace skelvar {

namespace {

using Rgba = std::array<std::uint8_t, 4>;

std::uint8_t clampByte(double v) { return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L)); }

// Small repeatable grain, 0 .. 7, so plating does not look flat.
int grain(int x, int y)
{
    std::uint32_t h = static_cast<std::uint32_t>(x) * 73856093u ^ static_cast<std::uint32_t>(y) * 19349663u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return static_cast<int>(h & 7u);
}

LifImage blankImage(int width, int height)
{
    LifImage image;
    std::memcpy(image.magic.data(), kSampleLifMagic, sizeof kSampleLifMagic);
    image.version = kSampleLifVersion;
    image.width = width;
    image.height = height;
    image.pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 0);
    return image;
}

// A paletted texture with both team tables; indexOf gives each pixel's
// palette index, row by row from the top.
LifImage palettedImage(int width, int height, const std::function<int(int, int)>& indexOf)
{
    LifImage image = blankImage(width, height);
    image.hasPalette = image.hasTeam0 = image.hasTeam1 = true;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.pixels[4 * (static_cast<std::size_t>(y) * width + x)] =
                static_cast<std::uint8_t>(std::clamp(indexOf(x, y), 0, 255));
    return image;
}

// Palette layout shared by the plated textures: 0-31 a ramp of the base
// colour, 32-39 panel seams, 40-55 the base team colour, 56-71 the stripe
// team colour, 72-79 lit windows.
constexpr int kRamp = 0, kSeam = 32, kTeamBase = 40, kTeamStripe = 56, kWindow = 72;

void platedPalette(LifImage& image, Rgba low, Rgba high)
{
    for (int k = 0; k < 32; ++k) {
        const double f = k / 31.0;
        image.palette[static_cast<std::size_t>(kRamp + k)] = {clampByte(low[0] + f * (high[0] - low[0])),
                                                             clampByte(low[1] + f * (high[1] - low[1])),
                                                             clampByte(low[2] + f * (high[2] - low[2])), 255};
    }
    for (int k = 0; k < 8; ++k)
        image.palette[static_cast<std::size_t>(kSeam + k)] = {clampByte(low[0] * 0.45 + 3 * k),
                                                             clampByte(low[1] * 0.45 + 3 * k),
                                                             clampByte(low[2] * 0.45 + 3 * k), 255};
    for (int k = 0; k < 16; ++k) {
        const auto i = static_cast<std::size_t>(kTeamBase + k);
        image.palette[i] = {clampByte(120 + 4 * k), clampByte(130 + 4 * k), clampByte(150 + 4 * k), 255};
        // Team 0 darkens the base team colour by its value: keep it light.
        image.team0[i] = static_cast<std::uint8_t>(24 + 4 * k);
    }
    for (int k = 0; k < 16; ++k) {
        const auto i = static_cast<std::size_t>(kTeamStripe + k);
        image.palette[i] = {clampByte(190 - 3 * k), 60, 40, 255};
        // Team 1 scales the stripe team colour by its value: keep it strong.
        image.team1[i] = static_cast<std::uint8_t>(255 - 6 * k);
    }
    for (int k = 0; k < 8; ++k)
        image.palette[static_cast<std::size_t>(kWindow + k)] = {clampByte(225 + 3 * k), clampByte(215 + 3 * k), 150,
                                                               255};
}

LifImage hullImage()
{
    LifImage image = palettedImage(64, 64, [](int x, int y) {
        const int n = grain(x, y);
        if (y >= 26 && y < 33)
            return kTeamStripe + (n + x / 4) % 16;
        if (x % 16 == 0 || y % 16 == 0)
            return kSeam + n;
        if (x >= 36 && x < 60 && y >= 4 && y < 20)
            return kTeamBase + 2 * n;
        if (y == 44 && x % 6 < 2)
            return kWindow + n;
        return kRamp + 10 + n + ((x / 16 + y / 16) % 2) * 8;
    });
    platedPalette(image, {70, 72, 80, 255}, {210, 212, 220, 255});
    return image;
}

LifImage turretImage()
{
    LifImage image = palettedImage(32, 32, [](int x, int y) {
        const int n = grain(x, y);
        if (y >= 12 && y < 16)
            return kTeamStripe + (n + x) % 16;
        if (x % 8 == 0 || y % 8 == 0)
            return kSeam + n;
        if (x >= 20 && y >= 20)
            return kTeamBase + 2 * n;
        return kRamp + 12 + n + ((x / 8) % 2) * 6;
    });
    platedPalette(image, {60, 72, 60, 255}, {180, 200, 178, 255});
    return image;
}

LifImage nacelleImage()
{
    LifImage image = palettedImage(64, 32, [](int x, int y) {
        const int n = grain(x, y);
        if (x >= 44 && x < 50)
            return kTeamStripe + (n + y) % 16;
        if (x % 12 == 0)
            return kSeam + n;
        return kRamp + 8 + n + (y % 8 < 4 ? 4 : 0);
    });
    platedPalette(image, {40, 44, 62, 255}, {150, 160, 200, 255});
    return image;
}

LifImage glowImage()
{
    LifImage image = palettedImage(16, 16, [](int x, int y) {
        const double dx = x - 7.5, dy = y - 7.5;
        return static_cast<int>(std::clamp(255.0 - std::sqrt(dx * dx + dy * dy) * 24.0, 0.0, 255.0));
    });
    // Dark red at the rim through orange to white at the centre; no team
    // colour (both tables present, all zero).
    for (int k = 0; k < 256; ++k) {
        const double f = k / 255.0;
        image.palette[static_cast<std::size_t>(k)] = {clampByte(90 + 165 * std::min(1.0, f * 1.6)),
                                                     clampByte(20 + 235 * f * f), clampByte(10 + 245 * f * f * f),
                                                     255};
    }
    return image;
}

// Four colour bytes per pixel: a swept plate with a stripe, its edge half
// transparent and two slots cut out.
LifImage finImage()
{
    const int w = 32, h = 32;
    LifImage image = blankImage(w, h);
    image.hasAlpha = true;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = &image.pixels[4 * (static_cast<std::size_t>(y) * w + x)];
            const int n = grain(x, y);
            const bool stripe = x >= 18 && x < 22;
            p[0] = stripe ? 200 : static_cast<std::uint8_t>(150 + 4 * n);
            p[1] = stripe ? 50 : static_cast<std::uint8_t>(155 + 4 * n);
            p[2] = stripe ? 40 : static_cast<std::uint8_t>(168 + 4 * n);
            const bool slot = (y >= 8 && y < 11 && x >= 6 && x < 14) || (y >= 16 && y < 19 && x >= 6 && x < 14);
            const bool edge = x == 0 || y == 0 || x == w - 1 || y == h - 1;
            p[3] = slot ? 0 : edge ? 128 : 255;
        }
    }
    return image;
}

// Three colour bytes per pixel straight after the header, no palette and a
// flags word of 0: the layout an old converter left behind, which the
// editor warns about and repairs into the standard one. A hazard plate:
// yellow and black stripes across a scorched grey panel with a red lamp.
LifImage damagedImage()
{
    const int w = 32, h = 32;
    LifImage image = blankImage(w, h);
    image.rgbData = true;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = &image.pixels[4 * (static_cast<std::size_t>(y) * w + x)];
            const int n = grain(x, y);
            Rgba c{static_cast<std::uint8_t>(96 + 6 * n), static_cast<std::uint8_t>(98 + 6 * n),
                   static_cast<std::uint8_t>(104 + 6 * n), 0};
            if (y >= 20 && y < 28)
                c = ((x + y) / 4) % 2 == 0 ? Rgba{230, 190, 30, 0} : Rgba{30, 30, 30, 0};
            const double dx = x - 9.5, dy = y - 9.5;
            const double r = std::sqrt(dx * dx + dy * dy);
            if (r < 6)
                c = {static_cast<std::uint8_t>(255 - 12 * static_cast<int>(r)), 40, 30, 0};
            else if (r < 7)
                c = {50, 50, 56, 0};
            if (x + y > 52 && (x * 3 + y) % 5 == 0)
                c = {60, 52, 44, 0}; // scorch marks
            std::memcpy(p, c.data(), 4);
        }
    }
    return image;
}

} // namespace

std::vector<SampleTexture> buildSampleTextures()
{
    std::vector<SampleTexture> textures;
    textures.push_back({kSampleHullTexture, encodeLifFile(hullImage())});
    textures.push_back({kSampleTurretTexture, encodeLifFile(turretImage())});
    textures.push_back({kSampleFinTexture, encodeLifFile(finImage())});
    textures.push_back({kSampleGlowTexture, encodeLifFile(glowImage())});
    textures.push_back({kSampleNacelleTexture, encodeLifFile(nacelleImage())});
    textures.push_back({kSampleDamagedTexture, encodeLifFile(damagedImage())});
    return textures;
}

} // namespace skelvar
