/*
 * Serialises a LifImage as a 48-byte header whose four offsets start as zeros, followed by the
 * pixel data and the tables present; each offset is patched in once its block's position is known.
 * Layer bits are rebuilt from the has-flags, and the bytes per pixel follow the same
 * alpha-then-rgbData rule the reader uses.
 */
#include "lif/lif_writer.h"

#include <limits>

#include "base/atomic_file.h"
#include "base/format_error.h"

namespace skelvar {

namespace {

constexpr std::int32_t kLayerBits = kLifFlagPalette | kLifFlagAlpha | kLifFlagTeam0 | kLifFlagTeam1;

std::int32_t layerFlags(const LifImage& image)
{
    // Bits outside the four layer bits pass through. Example: flags 72 with only hasPalette set
    // gives 66.
    std::int32_t flags = image.flags & ~kLayerBits;
    if (image.hasPalette)
        flags |= kLifFlagPalette;
    if (image.hasAlpha)
        flags |= kLifFlagAlpha;
    if (image.hasTeam0)
        flags |= kLifFlagTeam0;
    if (image.hasTeam1)
        flags |= kLifFlagTeam1;
    return flags;
}

} // namespace

Bytes encodeLifFile(const LifImage& image)
{
    if (image.width < 0 || image.height < 0)
        throw SaveError("A texture cannot have a negative size (" + std::to_string(image.width) + " x " +
                        std::to_string(image.height) + ").");
    const std::int64_t count = std::int64_t{image.width} * image.height;
    if (static_cast<std::int64_t>(image.pixels.size()) != 4 * count)
        throw SaveError("A texture of " + std::to_string(image.width) + " x " + std::to_string(image.height) +
                        " pixels needs " + std::to_string(count) + " pixel entries, it holds " +
                        std::to_string(image.pixels.size() / 4) + ".");
    const std::int64_t bytesPerPixel = image.hasAlpha ? 4 : image.rgbData ? 3 : 1;
    const std::int64_t total = kLifHeaderSize + bytesPerPixel * count + (image.hasPalette ? kLifPaletteSize : 0) +
                               (image.hasTeam0 ? kLifTeamTableSize : 0) + (image.hasTeam1 ? kLifTeamTableSize : 0);
    // Bounding the total here keeps each offset taken from out.pos() within a 32-bit value.
    if (total > std::numeric_limits<std::int32_t>::max())
        throw SaveError("A texture of " + std::to_string(image.width) + " x " + std::to_string(image.height) +
                        " pixels is too large for a texture file.");

    ByteWriter out;
    out.reserve(static_cast<std::size_t>(total));
    out.bytes(image.magic.data(), image.magic.size());
    out.i32(image.version);
    out.i32(layerFlags(image));
    out.i32(image.width);
    out.i32(image.height);
    out.i32(image.paletteCrc);
    out.i32(image.imageCrc);
    // Magic and six fields take 32 bytes, so the offsets start at 32, the data offset field, and
    // the data begins at 48.
    const std::size_t offsetsAt = out.pos();
    out.fill(0, 16); // the four block offsets, set below

    const auto here = [&] { return static_cast<std::int32_t>(out.pos()); };
    out.patchI32(offsetsAt, here());
    const std::uint8_t* p = image.pixels.data();
    // Only the first bytesPerPixel bytes of each four-byte entry are written: byte 0 for an index
    // image, red to blue for an rgbData image.
    for (std::int64_t i = 0; i < count; ++i, p += 4)
        out.bytes(p, static_cast<std::size_t>(bytesPerPixel));
    if (image.hasPalette) {
        out.patchI32(offsetsAt + 4, here());
        for (const auto& entry : image.palette)
            out.bytes(entry.data(), entry.size());
    }
    if (image.hasTeam0) {
        out.patchI32(offsetsAt + 8, here());
        out.bytes(image.team0.data(), image.team0.size());
    }
    if (image.hasTeam1) {
        out.patchI32(offsetsAt + 12, here());
        out.bytes(image.team1.data(), image.team1.size());
    }
    return out.take();
}

void writeLifFile(const std::string& path, const LifImage& image)
{
    writeFileAtomically(path, encodeLifFile(image));
}

} // namespace skelvar
