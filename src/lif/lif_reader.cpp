/*
 * Decodes a texture file from bytes. The header is read first; its layer bits set the has-flags
 * and the offered view modes, and size checks against the standard layouts mark the file damaged
 * and may switch pixels to three colour bytes. Only when pixels are wanted are width and height
 * checked and the pixel block and tables read, with each block's range checked by ByteReader
 * before use. All work goes into a fresh LifImage that is moved into the caller's image only at
 * the return points.
 */
#include "lif/lif_reader.h"

#include <algorithm>
#include <limits>

#include "base/atomic_file.h"
#include "base/event_log.h"
#include "base/number_format.h"

namespace skelvar {

namespace {

void readHeader(ByteReader& in, LifImage& image)
{
    // The eight magic bytes and ten 32-bit fields fill exactly 48 bytes in header order, so the
    // reads line up with the kLif*Offset constants (flags at 12 through team 1 at 44).
    in.requireRecords(0, 1, kLifHeaderSize, "a 48-byte texture header");
    in.bytes(image.magic.data(), image.magic.size(), "the texture magic");
    image.version = in.i32("the texture version");
    image.flags = in.i32("the layer flags");
    image.width = in.i32("the texture width");
    image.height = in.i32("the texture height");
    image.paletteCrc = in.i32("the palette checksum");
    image.imageCrc = in.i32("the image checksum");
    image.dataOffset = in.i32("the pixel data offset");
    image.paletteOffset = in.i32("the palette offset");
    image.team0Offset = in.i32("the team 0 table offset");
    image.team1Offset = in.i32("the team 1 table offset");
}

void readPixels(ByteReader& in, LifImage& image)
{
    const std::int64_t count = image.pixelCount;
    // Alpha wins over rgbData: an image can carry both when the four-bytes-per-pixel test in
    // parseLifFile sets hasAlpha after the damage checks set rgbData.
    const std::int64_t bytesPerPixel = image.hasAlpha ? 4 : image.rgbData ? 3 : 1;
    // The header's offset and size must describe bytes the file holds before
    // anything is sized from them.
    in.requireRecords(image.dataOffset, count, bytesPerPixel, "the pixel data");
    // Every pixel widens to four bytes whatever its width in the file; the zero fill leaves bytes
    // 1 to 3 of an index pixel, and byte 3 of a three-byte pixel, at 0.
    image.pixels.assign(static_cast<std::size_t>(count) * 4, 0);
    const std::uint8_t* src = in.data() + image.dataOffset;
    std::uint8_t* dst = image.pixels.data();
    if (bytesPerPixel == 4) {
        std::copy(src, src + count * 4, dst);
    } else if (bytesPerPixel == 3) {
        for (std::int64_t i = 0; i < count; ++i, src += 3, dst += 4) {
            dst[0] = src[0];
            dst[1] = src[1];
            dst[2] = src[2];
        }
    } else {
        for (std::int64_t i = 0; i < count; ++i, dst += 4)
            dst[0] = src[i];
    }
}

void readTables(ByteReader& in, LifImage& image)
{
    // An offset of 0 (or one that cannot be an offset) marks an absent block.
    if (image.paletteOffset > 0) {
        in.requireRecords(image.paletteOffset, 256, 4, "the 256-entry palette");
        in.seek(image.paletteOffset);
        for (auto& entry : image.palette)
            in.bytes(entry.data(), 4, "a palette entry");
    }
    if (image.team0Offset > 0) {
        in.requireRecords(image.team0Offset, 1, kLifTeamTableSize, "the 256-byte team 0 table");
        in.seek(image.team0Offset);
        in.bytes(image.team0.data(), image.team0.size(), "the team 0 table");
    }
    if (image.team1Offset > 0) {
        in.requireRecords(image.team1Offset, 1, kLifTeamTableSize, "the 256-byte team 1 table");
        in.seek(image.team1Offset);
        in.bytes(image.team1.data(), image.team1.size(), "the team 1 table");
    }
}

} // namespace

std::array<bool, 8> lifViewModesForFlags(std::int32_t flags)
{
    std::array<bool, 8> modes{};
    // Mode 1 is offered for every flags word, and mode 7 needs either team bit. Example: flags 50
    // (palette and both team bits) offers 1, 3, 4, 5, 6 and 7 but not 2.
    modes[1] = true;
    if (flags & kLifFlagAlpha)
        modes[2] = true;
    if (flags & kLifFlagTeam0)
        modes[3] = modes[5] = modes[7] = true;
    if (flags & kLifFlagTeam1)
        modes[4] = modes[6] = modes[7] = true;
    return modes;
}

LifReadResult parseLifFile(const Bytes& data, const std::string& fileName, bool wantPixels, LifImage& image,
                           EventLog* log)
{
    LifReadResult result;
    result.exists = true;
    result.viewModeEnabled[1] = true;
    logAt(log, 2, "Loading Lif " + fileName);

    // Read into a fresh image so that a file which fails half-way leaves the
    // one read before intact.
    LifImage next;
    ByteReader in(data, fileName);
    readHeader(in, next);

    static const struct {
        std::int32_t bit;
        bool LifImage::*layer;
        const char* line;
    } layers[] = {
        {kLifFlagPalette, &LifImage::hasPalette, "  -> Palette"},
        {kLifFlagAlpha, &LifImage::hasAlpha, "  -> Alpha"},
        {kLifFlagTeam0, &LifImage::hasTeam0, "  -> Team0"},
        {kLifFlagTeam1, &LifImage::hasTeam1, "  -> Team1"},
    };
    for (const auto& layer : layers) {
        if (next.flags & layer.bit) {
            next.*(layer.layer) = true;
            logAt(log, 2, layer.line);
        }
    }
    result.viewModeEnabled = lifViewModesForFlags(next.flags);
    logAt(log, 2, "  -> " + formatInt(next.width) + " x " + formatInt(next.height));

    // Damage checks. Sizes are worked out in 64 bits: width x height of a
    // damaged header may not fit 32.
    const std::int64_t fileSize = static_cast<std::int64_t>(data.size());
    const std::int64_t count = static_cast<std::int64_t>(next.width) * next.height;
    // A zero flags word counts as damage on its own, even in a file of standard size.
    if (next.flags == 0)
        result.damaged = true;
    // Example for 16 x 16 (256 pixels): 1840 bytes is standard and undamaged. 1328 bytes (no team
    // tables) is damaged but keeps one index byte per pixel. Any other size, such as 816, is
    // damaged and read as three colour bytes per pixel. A file with the alpha bit set skips this
    // test.
    if (fileSize != count + kLifStandardExtra && !(next.flags & kLifFlagAlpha)) {
        result.damaged = true;
        if (fileSize != count + kLifNoTeamExtra)
            next.rgbData = true;
    }
    if (result.damaged)
        result.warning = kLifCorruptedWarning;

    // A header-only read succeeds without checking width, height or block ranges; the batch repair
    // uses it only to learn whether a file is damaged.
    if (!wantPixels) {
        image = std::move(next);
        result.ok = true;
        return result;
    }

    if (next.width < 0)
        in.fail(kLifWidthOffset, "a texture width that is not negative, found " + formatInt(next.width));
    if (next.height < 0)
        in.fail(kLifHeightOffset, "a texture height that is not negative, found " + formatInt(next.height));
    // Each pixel needs at least one byte, so more pixels than file bytes cannot fit; the second
    // test keeps the narrowing to pixelCount exact.
    if (count > fileSize || count > std::numeric_limits<std::int32_t>::max())
        in.fail(kLifWidthOffset, "a texture size the file can hold (" + formatInt(next.width) + " x " +
                                     formatInt(next.height) + " pixels in " + formatInt(fileSize) + " bytes)");
    next.pixelCount = static_cast<std::int32_t>(count);
    // Exactly four bytes per pixel after the header with palette offset 0 is read as an alpha
    // image even without the alpha bit; 16 x 16 at 1072 bytes qualifies.
    if (fileSize == 4 * count + kLifHeaderSize && next.paletteOffset == 0)
        next.hasAlpha = true;
    // An empty picture still replaces the image but leaves ok false, so callers compose nothing.
    if (count == 0) {
        image = std::move(next);
        return result;
    }
    readPixels(in, next);
    readTables(in, next);
    image = std::move(next);
    result.ok = true;
    return result;
}

LifReadResult readLifFile(const std::string& path, bool wantPixels, LifImage& image, EventLog* log)
{
    // A missing file returns a default result with exists and ok both false, logs nothing and
    // leaves the image untouched.
    if (!fileExists(path))
        return {};
    return parseLifFile(readWholeFile(path), path, wantPixels, image, log);
}

} // namespace skelvar
