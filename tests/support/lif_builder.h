/*
 * Builds texture files byte by byte, so tests can make both standard and deliberately altered
 * inputs. Chained setters gather header values, pixel indices, palette and team tables. paletted()
 * or trueColour() then appends each block behind the 48-byte header from header(), writing each
 * block's start into the header's offset fields as it goes. putI32 and getI32 handle the
 * little-endian 32-bit words used for every field.
 */
#pragma once
// Texture files built byte by byte for tests.
//
//   LifBuilder b(2, 2);                       // 2 x 2 pixels, flags 50
//   b.indices({0, 1, 1, 2}).colour(1, 255, 0, 0).team0(1, 200);
//   Bytes standard = b.paletted();            // header, indices, palette, both team tables
//   Bytes noTeams  = b.paletted(false, false);// team tables left out (offsets 0)
//   Bytes rgb      = b.flags(0).trueColour({255,0,0, 0,255,0, ...}); // pixels from offset 48
//
// Header: magic "Willy 7\0", version 260, the CRCs set by crcs().

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace skelvar::test {

// Writes value as four little-endian bytes, lowest first; at() throws when the word would run past
// the end, so the vector must already be long enough.
inline void putI32(std::vector<std::uint8_t>& data, std::size_t offset, std::int32_t value)
{
    const auto u = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        data.at(offset + static_cast<std::size_t>(i)) = static_cast<std::uint8_t>(u >> (8 * i));
}

// Inverse of putI32: the bytes 01 00 00 80 give the bit pattern 0x80000001, which reads as a
// negative int32.
inline std::int32_t getI32(const std::vector<std::uint8_t>& data, std::size_t offset)
{
    std::uint32_t u = 0;
    for (int i = 0; i < 4; ++i)
        u |= static_cast<std::uint32_t>(data.at(offset + static_cast<std::size_t>(i))) << (8 * i);
    return static_cast<std::int32_t>(u);
}

class LifBuilder {
public:
    LifBuilder(std::int32_t width, std::int32_t height)
        : width_(width), height_(height), indices_(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0)
    {
    }

    LifBuilder& flags(std::int32_t value) { flags_ = value; return *this; }
    LifBuilder& version(std::int32_t value) { version_ = value; return *this; }
    LifBuilder& crcs(std::int32_t paletteCrc, std::int32_t imageCrc)
    {
        paletteCrc_ = paletteCrc;
        imageCrc_ = imageCrc;
        return *this;
    }
    // Replaces the indices as given; their count is not checked against width times height, so a
    // test can write too few or too many.
    LifBuilder& indices(std::vector<std::uint8_t> values) { indices_ = std::move(values); return *this; }
    // index must be 0 to 255, because operator[] on the 256-entry arrays does no bounds check;
    // team0 and team1 have the same rule.
    LifBuilder& colour(int index, std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a = 255)
    {
        palette_[static_cast<std::size_t>(index)] = {r, g, b, a};
        return *this;
    }
    LifBuilder& team0(int index, std::uint8_t value) { team0_[static_cast<std::size_t>(index)] = value; return *this; }
    LifBuilder& team1(int index, std::uint8_t value) { team1_[static_cast<std::size_t>(index)] = value; return *this; }

    // The standard paletted layout; a table left out gets offset 0 and no bytes.
    std::vector<std::uint8_t> paletted(bool withTeam0 = true, bool withTeam1 = true) const
    {
        std::vector<std::uint8_t> data = header();
        data.reserve(data.size() + indices_.size() + palette_.size() * 4 + team0_.size() + team1_.size());
        // Pixel data always starts at 48, straight after the header. For 2 x 2 pixels the indices
        // fill 48 to 51, the 1024-byte palette starts at 52, team0 at 1076 and team1 at 1332,
        // giving 1588 bytes in all.
        putI32(data, 32, 48);
        data.insert(data.end(), indices_.begin(), indices_.end());
        putI32(data, 36, static_cast<std::int32_t>(data.size()));
        for (const auto& entry : palette_)
            data.insert(data.end(), entry.begin(), entry.end());
        // A table left out keeps the header's zero offset and the next table moves up: with only
        // team1, its offset is 1076 in the 2 x 2 example.
        if (withTeam0) {
            putI32(data, 40, static_cast<std::int32_t>(data.size()));
            data.insert(data.end(), team0_.begin(), team0_.end());
        }
        if (withTeam1) {
            putI32(data, 44, static_cast<std::int32_t>(data.size()));
            data.insert(data.end(), team1_.begin(), team1_.end());
        }
        return data;
    }

    // Colour bytes (3 or 4 per pixel) straight after the header, data offset
    // 48, no palette; team tables appended (with their offsets) when asked.
    std::vector<std::uint8_t> trueColour(const std::vector<std::uint8_t>& pixelBytes,
                                         bool withTeamTables = false) const
    {
        std::vector<std::uint8_t> data = header();
        data.reserve(data.size() + pixelBytes.size() + team0_.size() + team1_.size());
        putI32(data, 32, 48);
        data.insert(data.end(), pixelBytes.begin(), pixelBytes.end());
        // Offset 36 stays 0 here, and the team tables follow the pixels directly, team1 256 bytes
        // after team0.
        if (withTeamTables) {
            putI32(data, 40, static_cast<std::int32_t>(data.size()));
            data.insert(data.end(), team0_.begin(), team0_.end());
            putI32(data, 44, static_cast<std::int32_t>(data.size()));
            data.insert(data.end(), team1_.begin(), team1_.end());
        }
        return data;
    }

    // The magic takes eight bytes, its seven characters plus the terminating zero copied by
    // memcpy. Offsets 32 to 44 stay zero for the layout methods to fill.
    std::vector<std::uint8_t> header() const
    {
        std::vector<std::uint8_t> data(48, 0);
        std::memcpy(data.data(), "Willy 7", 8);
        putI32(data, 8, version_);
        putI32(data, 12, flags_);
        putI32(data, 16, width_);
        putI32(data, 20, height_);
        putI32(data, 24, paletteCrc_);
        putI32(data, 28, imageCrc_);
        return data;
    }

private:
    std::int32_t width_, height_;
    std::int32_t flags_ = 50;
    std::int32_t version_ = 260;
    std::int32_t paletteCrc_ = 0x1234567;
    std::int32_t imageCrc_ = -99;
    std::vector<std::uint8_t> indices_;
    std::array<std::array<std::uint8_t, 4>, 256> palette_{};
    std::array<std::uint8_t, 256> team0_{}, team1_{};
};

} // namespace skelvar::test
