#pragma once
#include <array>
#include <cstdint>
#include <vector>

namespace skelvar {

// Layer bits of a texture header's flags word.
inline constexpr std::int32_t kLifFlagPalette = 2;
inline constexpr std::int32_t kLifFlagAlpha = 8;
inline constexpr std::int32_t kLifFlagTeam0 = 16;
inline constexpr std::int32_t kLifFlagTeam1 = 32;
// Palette with both team tables: what a repaired file without flags gets.
inline constexpr std::int32_t kLifRepairedFlags = kLifFlagPalette | kLifFlagTeam0 | kLifFlagTeam1;

// Byte layout of a texture file.
inline constexpr std::int64_t kLifHeaderSize = 48;
inline constexpr std::int64_t kLifPaletteSize = 256 * 4;
inline constexpr std::int64_t kLifTeamTableSize = 256;
// Header, palette and both team tables: a standard file is this + one byte per pixel.
inline constexpr std::int64_t kLifStandardExtra = kLifHeaderSize + kLifPaletteSize + 2 * kLifTeamTableSize; // 1584
// The same without team tables.
inline constexpr std::int64_t kLifNoTeamExtra = kLifHeaderSize + kLifPaletteSize; // 1072

// Header field offsets.
inline constexpr std::int64_t kLifFlagsOffset = 12;
inline constexpr std::int64_t kLifWidthOffset = 16;
inline constexpr std::int64_t kLifHeightOffset = 20;
inline constexpr std::int64_t kLifPaletteCrcOffset = 24;
inline constexpr std::int64_t kLifImageCrcOffset = 28;
inline constexpr std::int64_t kLifDataOffsetOffset = 32;
inline constexpr std::int64_t kLifPaletteOffsetOffset = 36;
inline constexpr std::int64_t kLifTeam0OffsetOffset = 40;
inline constexpr std::int64_t kLifTeam1OffsetOffset = 44;

// The viewer's warning for a damaged texture file.
inline constexpr const char* kLifCorruptedWarning = "Warning! Corrupted lif detected.  Fix using File -> Fix lif";

// One layered texture as read from its file.
struct LifImage {
    std::array<char, 8> magic{};
    std::int32_t version = 0;
    std::int32_t flags = 0;
    std::int32_t width = 0, height = 0;
    std::int32_t paletteCrc = 0, imageCrc = 0;
    std::int32_t dataOffset = 0, paletteOffset = 0, team0Offset = 0, team1Offset = 0;

    bool hasPalette = false, hasAlpha = false, hasTeam0 = false, hasTeam1 = false;
    // Pixels hold 3 bytes of colour each in the file (not the standard layout).
    bool rgbData = false;
    std::int32_t pixelCount = 0;

    // 4 bytes per pixel, row by row from the top row: a paletted image keeps
    // the palette index in byte 0 (the rest 0); an alpha image red, green,
    // blue, alpha; an rgbData image red, green, blue, 0.
    std::vector<std::uint8_t> pixels;
    // Palette index 0 .. 255: red, green, blue, alpha.
    std::array<std::array<std::uint8_t, 4>, 256> palette{};
    // Team-colour strength per palette index; 0: not a team colour.
    std::array<std::uint8_t, 256> team0{}, team1{};
};

} // namespace skelvar
