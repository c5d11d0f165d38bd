/*
 * Turns a MexDocument back into file bytes: the header, then one chunk for each tree node that is
 * not the root or a group, in collection order. Each node's key supplies the chunk index and the
 * kind letter. Every check throws SaveError while the bytes are still in memory, and writeMexFile
 * writes the file only after encoding has succeeded. The variant decides the stated sizes of
 * engines and lights, which get a 32-byte tail in Riftfall.
 */
#include <cmath>
#include <string>

#include "base/atomic_file.h"
#include "base/event_log.h"
#include "base/format_error.h"
#include "base/number_format.h"
#include "mex/mex_file.h"
#include "mex/mex_tree.h"

namespace skelvar {

namespace {

constexpr std::uint8_t kNameFiller = 0xAB;
constexpr std::uint8_t kDataFiller = 0xCD;

bool isGroupOrRootKey(const std::string& key)
{
    // Chunk keys are a kind letter plus digits, so only the root and group keys contain "Root".
    return key.find("Root") != std::string::npos;
}

void writeVector(ByteWriter& w, const Vector3& v)
{
    w.f32(v.x);
    w.f32(v.y);
    w.f32(v.z);
}

// A light's colour component as its stored byte: rounded, halves to even.
std::uint8_t colourByte(float component, const MexChunk& c, const std::string& key)
{
    // A non-finite value becomes -1 so the range check rejects it. Rounding halves to even: 254.5
    // gives 254, while 255.6 gives 256 and fails.
    const double rounded = std::isfinite(component) ? static_cast<double>(roundToInteger(component)) : -1.0;
    if (!(rounded >= 0.0 && rounded <= 255.0))
        throw SaveError("Cannot save the extensions: the colour of navigation light \"" + c.longName + "\" (node " +
                        key + ") has the component " + formatSingle(component) +
                        ", outside 0-255; correct it and save again");
    return static_cast<std::uint8_t>(rounded);
}

void writeLongName(ByteWriter& w, const MexChunk& c, const std::string& key)
{
    if (c.longName.size() > kMexLongNameMax)
        throw SaveError("Cannot save the extensions: the name \"" + c.longName + "\" of chunk " + c.name + " (node " +
                        key + ") is longer than 19 characters; shorten it and save again");
    w.bytes(c.longName.data(), c.longName.size());
    w.u8(0);
    // Always 20 bytes. A long name of 5 characters takes 5 bytes, a terminator and 14 fillers.
    w.fill(kDataFiller, kMexLongNameMax - c.longName.size());
}

// The 32 bytes that Riftfall adds to engines and lights.
void writeRiftfallTail(ByteWriter& w)
{
    // A terminator and 31 fillers make up the 32 bytes.
    w.u8(0);
    w.fill(kDataFiller, 31);
}

void writeOrientedPoint(ByteWriter& w, const MexChunk& c)
{
    writeVector(w, c.position);
    writeVector(w, c.direction);
    w.f32(c.coneAngle);
    w.f32(c.edgeAngle);
}

void writeChunk(ByteWriter& w, const MexChunk& c, char kind, const std::string& key, bool isRiftfall)
{
    if (c.name.size() > kMexNameMax)
        throw SaveError("Cannot save the extensions: the chunk name \"" + c.name + "\" (node " + key +
                        ") is longer than 7 characters; shorten it and save again");
    // Only known kinds reach here, because parseMexChunkKey accepts only known letters, so the
    // type text is never empty.
    const std::string_view type = mexTypeOfKind(std::string_view(&kind, 1));
    w.bytes(type.data(), type.size());
    w.u8(0);
    w.bytes(c.name.data(), c.name.size());
    w.u8(0);
    // Always 8 bytes. The name "gun" takes 3 bytes, a terminator and 4 fillers.
    w.fill(kNameFiller, kMexNameMax - c.name.size());

    switch (kind) {
    case 'g':
    case 'd':
        // The stated sizes match minimumDataSize in the reader. Riftfall's 64 and 68 are those
        // sizes plus the 32-byte tail.
        w.i32(32);
        writeOrientedPoint(w, c);
        break;
    case 'e':
        w.i32(isRiftfall ? 64 : 32);
        writeOrientedPoint(w, c);
        if (isRiftfall)
            writeRiftfallTail(w);
        break;
    case 'c':
        w.i32(20);
        w.i32(c.level);
        writeVector(w, c.position);
        w.f32(c.coneAngle);
        break;
    case 'r':
        w.i32(28);
        w.i32(c.level);
        writeVector(w, c.position);
        writeVector(w, c.direction);
        break;
    case 'k':
    case 's':
        w.i32(52);
        writeOrientedPoint(w, c);
        writeLongName(w, c, key);
        break;
    case 'n': {
        w.i32(isRiftfall ? 68 : 36);
        writeVector(w, c.position);
        // Each component is converted before its byte is written; a SaveError here discards the
        // whole buffer, so the file is never touched.
        const std::uint8_t red = colourByte(c.colour.red, c, key);
        const std::uint8_t green = colourByte(c.colour.green, c, key);
        const std::uint8_t blue = colourByte(c.colour.blue, c, key);
        // Stored red, blue, green.
        w.u8(red);
        w.u8(blue);
        w.u8(green);
        // The pad byte, which the reader skips.
        w.u8(kDataFiller);
        writeLongName(w, c, key);
        if (isRiftfall)
            writeRiftfallTail(w);
        break;
    }
    default:
        break;
    }
}

} // namespace

int mexWrittenChunkCount(const KeyedTree& tree)
{
    int count = 0;
    for (const auto p : tree.collectionOrder())
        if (!isGroupOrRootKey(tree.key(p)))
            ++count;
    return count;
}

Bytes encodeMexFile(const MexDocument& doc, bool isRiftfall)
{
    const int count = mexWrittenChunkCount(doc.tree);
    // The count field is a signed 16-bit value.
    if (count > 0x7FFF)
        throw SaveError("Cannot save the extensions: " + std::to_string(count) +
                        " chunks are more than an extension file can hold (32767)");

    ByteWriter w;
    // Seven characters and a zero fill the 8 magic bytes that the reader skips.
    w.bytes("mannngo", 7);
    w.u8(0);
    w.u16(isRiftfall ? kMexVariantRiftfall : kMexVariantFarstead);
    w.i16(static_cast<std::int16_t>(count));

    // Collection order (the order the nodes were added), not the order the
    // tree shows: this is the order the game's files have always had.
    for (const auto p : doc.tree.collectionOrder()) {
        const std::string& key = doc.tree.key(p);
        if (isGroupOrRootKey(key))
            continue;
        std::string kind;
        int index = 0;
        // Deleted chunks keep their index, so their nodes still encode. With 5 chunks, the key
        // "g5" fails here.
        if (!parseMexChunkKey(key, kind, index) || index >= doc.chunkCount())
            throw SaveError("Cannot save the extensions: the tree node \"" + key + "\" names no chunk");
        // The kind letter comes from the key, not from chunk.kind.
        writeChunk(w, doc.chunks[static_cast<std::size_t>(index)], kind[0], key, isRiftfall);
    }
    return w.take();
}

bool writeMexFile(const std::string& path, const MexDocument& doc, bool isRiftfall, EventLog* log)
{
    // A document whose chunks all lack nodes still writes a header with count 0.
    if (doc.chunkCount() == 0)
        return false;
    // Everything is checked and laid out in memory before the file is touched.
    const Bytes bytes = encodeMexFile(doc, isRiftfall);
    if (log) {
        LogFlushGuard flush(*log);
        log->clearInfo();
        // The total includes deleted and unknown chunks; the active count is the tree's chunk
        // nodes, which is what the header holds.
        log->infoLine(std::to_string(doc.chunkCount()) + " total objects found");
        log->infoLine(std::to_string(mexWrittenChunkCount(doc.tree)) + " active objects found");
    }
    writeFileAtomically(path, bytes);
    return true;
}

} // namespace skelvar
