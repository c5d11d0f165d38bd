/*
 * Rebuilds a damaged texture in the standard layout. The old header is copied as it stands, and
 * then its flags and four offsets are patched. A file whose size matches a paletted layout has its
 * index bytes, palette and team tables copied from the header's offsets. Any other file is read as
 * three or four colour bytes per pixel from offset 48 and turned into indices with a palette built
 * as colours appear. repairLifFile writes the result beside the old file, and repairDamagedLifs
 * runs the header-only damage check over a texture list and repairs each file it finds damaged.
 */
#include "lif/lif_repair.h"

#include <limits>
#include <unordered_map>

#include "base/atomic_file.h"
#include "base/event_log.h"
#include "base/number_format.h"
#include "lif/lif_image.h"
#include "lif/lif_reader.h"
#include "lif/texture_files.h"
#include "base/format_error.h"

namespace skelvar {

namespace {

std::int32_t headerInt(const Bytes& data, std::int64_t offset)
{
    // Callers only read fields inside the 48 bytes that buildRepairedLif has already required, so
    // the reader needs no file name.
    ByteReader in(data, "");
    in.seek(offset);
    return in.i32();
}

// Appends count bytes of the old file from offset, checked against its end.
void copyBlock(ByteWriter& out, const ByteReader& in, std::int64_t offset, std::int64_t count, const char* what)
{
    // The range is checked before any byte is copied, so a block the header places past the end
    // stops the repair instead of reading outside the old file.
    in.requireRecords(offset, count, 1, what);
    if (count > 0)
        out.bytes(in.data() + offset, static_cast<std::size_t>(count));
}

// A team table copied from its offset, or zeros where the file has none.
void copyTeamTable(ByteWriter& out, const ByteReader& in, std::int32_t offset, const char* fixingLine,
                   const char* what, EventLog* log)
{
    // An offset of 0 or below means no table; 256 zeros keep the new file at the standard size.
    if (offset > 0) {
        copyBlock(out, in, offset, kLifTeamTableSize, what);
    } else {
        logAt(log, 1, fixingLine);
        out.fill(0, kLifTeamTableSize);
    }
}

std::string entryText(std::size_t index, const std::uint8_t* colour, std::uint8_t alpha)
{
    return formatInt(static_cast<std::int64_t>(index)) + ": " + formatInt(colour[0]) + "/" + formatInt(colour[1]) +
           "/" + formatInt(colour[2]) + "/" + formatInt(alpha);
}

// Turns true-colour pixels (3 or 4 bytes each, from offset 48) into palette
// indices: the first 256 distinct colours get their own index, in order of
// first appearance; every later colour is written as 255. Colours compare by
// red, green and blue; an entry keeps the alpha of its first pixel.
void convertTrueColour(ByteWriter& out, const ByteReader& in, std::int64_t count, int bytesPerPixel, EventLog* log)
{
    // Colour pixels are always taken from offset 48, whatever the header's data offset says.
    in.requireRecords(kLifHeaderSize, count, bytesPerPixel, "the pixel data after the header");
    const std::uint8_t* src = in.data() + kLifHeaderSize;
    std::array<std::array<std::uint8_t, 4>, 256> palette{};
    std::unordered_map<std::uint32_t, std::size_t> entries;
    const bool logEntries = log && log->wants(2);
    Bytes indices(static_cast<std::size_t>(count));
    for (std::int64_t i = 0; i < count; ++i, src += bytesPerPixel) {
        // Red, green and blue packed into 24 bits form the key, so two pixels that differ only in
        // alpha share one entry.
        const std::uint32_t key = src[0] | (src[1] << 8) | (src[2] << 16);
        const std::uint8_t alpha = bytesPerPixel == 4 ? src[3] : 255;
        // The value offered is the map's size before insertion, so each new colour gets the next
        // number, even past 255. Example: pixels red, blue, red give indices 0, 1, 0. With 300
        // distinct colours, colours 256 to 299 are all written as 255 and share the entry of the
        // 256th colour.
        auto [it, added] = entries.try_emplace(key, entries.size());
        const std::size_t entry = it->second;
        if (added) {
            // Numbers from 256 on have no palette slot; slots never filled stay all zero.
            if (entry < palette.size())
                palette[entry] = {src[0], src[1], src[2], alpha};
            if (logEntries)
                log->logLine(2, std::string(entry == 0 ? "-- Adding entry " : "++ Adding entry ") +
                                    entryText(entry, src, alpha));
        }
        indices[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(entry < 256 ? entry : 255);
    }
    out.bytes(indices.data(), indices.size());
    logAt(log, 1, "-- Writing pallete");
    for (const auto& colour : palette)
        out.bytes(colour.data(), 4);
    logAt(log, 1, "-- Writing Team0");
    out.fill(0, kLifTeamTableSize);
    logAt(log, 1, "-- Writing Team1");
    out.fill(0, kLifTeamTableSize);
}

} // namespace

LifRepair buildRepairedLif(const Bytes& old, const std::string& fileName, EventLog* log)
{
    ByteReader in(old, fileName);
    in.requireRecords(0, 1, kLifHeaderSize, "a 48-byte texture header");
    const std::int32_t width = headerInt(old, kLifWidthOffset);
    const std::int32_t height = headerInt(old, kLifHeightOffset);
    if (width < 0)
        in.fail(kLifWidthOffset, "a texture width that is not negative, found " + formatInt(width));
    if (height < 0)
        in.fail(kLifHeightOffset, "a texture height that is not negative, found " + formatInt(height));
    const std::int64_t count = static_cast<std::int64_t>(width) * height;
    const std::int64_t size = static_cast<std::int64_t>(old.size());
    // The second test keeps every offset set below (team 1 ends up at count + 1328), and the
    // reserve, within 32 bits.
    if (count > size || count + kLifStandardExtra > std::numeric_limits<std::int32_t>::max())
        in.fail(kLifWidthOffset, "a texture size the file can hold (" + formatInt(width) + " x " +
                                     formatInt(height) + " pixels in " + formatInt(size) + " bytes)");

    std::int32_t flags = headerInt(old, kLifFlagsOffset);
    const std::int32_t dataOffset = headerInt(old, kLifDataOffsetOffset);
    const std::int32_t paletteOffset = headerInt(old, kLifPaletteOffsetOffset);
    const std::int32_t team0Offset = headerInt(old, kLifTeam0OffsetOffset);
    const std::int32_t team1Offset = headerInt(old, kLifTeam1OffsetOffset);

    ByteWriter out;
    out.reserve(static_cast<std::size_t>(count + kLifStandardExtra));
    // Magic, version, width, height and both checksums pass through unchanged; flags and offsets
    // are overwritten further down.
    out.bytes(old.data(), static_cast<std::size_t>(kLifHeaderSize));

    // A paletted file that only lacks its team tables is read as paletted,
    // so it is repaired as one: converting its index bytes as colours would
    // destroy it.
    const bool paletted = size == count + kLifStandardExtra ||
                          (size == count + kLifNoTeamExtra && paletteOffset > 0);
    if (paletted) {
        logAt(log, 2, "-- Corvane non-used Lif");
        copyBlock(out, in, dataOffset, count, "the pixel data");
        if (paletteOffset > 0)
            copyBlock(out, in, paletteOffset, kLifPaletteSize, "the 256-entry palette");
        else
            out.fill(0, kLifPaletteSize); // as the reader shows a file without palette
        copyTeamTable(out, in, team0Offset, "-- Fixing Team0", "the 256-byte team 0 table", log);
        copyTeamTable(out, in, team1Offset, "-- Fixing Team1", "the 256-byte team 1 table", log);
    } else {
        logAt(log, 2, "-- 3dex lif?");
        int bytesPerPixel = 3;
        // This is the reader's four-bytes-per-pixel rule without its palette test. Any other size
        // is read as three bytes per pixel and fails only if too short.
        if (size == 4 * count + kLifHeaderSize) {
            logAt(log, 2, "-- This is an Alpha lif");
            bytesPerPixel = 4;
        }
        convertTrueColour(out, in, count, bytesPerPixel, log);
        // The new file holds no alpha block: an alpha bit left set would
        // make it unreadable as the paletted file it now is.
        flags &= ~kLifFlagAlpha;
    }

    logAt(log, 1, "-- Writing flags");
    // A zero flags word, including one left empty once the alpha bit is cleared, becomes palette
    // plus both team bits (50).
    if (flags == 0)
        flags = kLifRepairedFlags;
    out.patchI32(static_cast<std::size_t>(kLifFlagsOffset), flags);

    LifRepair repair;
    repair.flags = flags;
    repair.dataOffset = static_cast<std::int32_t>(kLifHeaderSize);
    // The blocks follow one another: for 16 x 16 the offsets are 48, 304, 1328 and 1584, and the
    // file ends at 1840.
    repair.paletteOffset = static_cast<std::int32_t>(kLifHeaderSize + count);
    repair.team0Offset = static_cast<std::int32_t>(kLifNoTeamExtra + count);
    repair.team1Offset = static_cast<std::int32_t>(kLifNoTeamExtra + kLifTeamTableSize + count);
    logAt(log, 1, "-- Writing offsets");
    logAt(log, 2, "-- Data: " + formatInt(repair.dataOffset) + " Palette: " + formatInt(repair.paletteOffset) +
                      " Team0: " + formatInt(repair.team0Offset) + " Team1: " + formatInt(repair.team1Offset));
    out.patchI32(static_cast<std::size_t>(kLifDataOffsetOffset), repair.dataOffset);
    out.patchI32(static_cast<std::size_t>(kLifPaletteOffsetOffset), repair.paletteOffset);
    out.patchI32(static_cast<std::size_t>(kLifTeam0OffsetOffset), repair.team0Offset);
    out.patchI32(static_cast<std::size_t>(kLifTeam1OffsetOffset), repair.team1Offset);
    repair.data = out.take();
    return repair;
}

LifRepair repairLifFile(const std::string& path, EventLog* log)
{
    // The whole old file is read first. If building throws, no ".new" file is written, though the
    // "Writing LiF" line is already logged.
    const Bytes old = readWholeFile(path);
    const std::string newPath = path + ".new";
    logAt(log, 1, "Writing LiF " + newPath);
    LifRepair repair = buildRepairedLif(old, path, log);
    writeFileAtomically(newPath, repair.data);
    repair.newPath = newPath;
    logAt(log, 1, kFixLifDoneMessage);
    return repair;
}

LifBatchResult repairDamagedLifs(const std::string& folder, const std::vector<TextureEntry>& textures,
                                 EventLog* log)
{
    LifBatchResult result;
    // Entries are handled in list order. An unusable name is reported under the name itself, since
    // no path exists for it; a missing file is skipped with no failure entry.
    for (const TextureEntry& entry : textures) {
        const auto path = textureFilePath(folder, entry.name);
        if (!path) {
            result.failures.push_back({entry.name, "the texture name cannot be used as a file name"});
            continue;
        }
        if (!fileExists(*path))
            continue;
        try {
            LifImage header;
            if (readLifFile(*path, false, header, log).damaged)
                result.written.push_back(repairLifFile(*path, log).newPath);
        } catch (const std::exception&) {
            result.failures.push_back({*path, describeFailure(std::current_exception())});
        }
    }
    return result;
}

} // namespace skelvar
