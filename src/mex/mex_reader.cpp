/*
 * Turns the bytes of an extension file into a MexDocument: a 12-byte header, then as many chunks
 * as the header counts, each a 16-byte header followed by its stated number of data bytes.
 * MexParser walks one ByteReader from start to end. parse resets the tree, reads and checks the
 * header and sizes the chunk array, and readChunk then fills each record in order, giving known
 * kinds a tree node and a group count. readMexFile adds the file-existence check, the status text
 * and the log flush around parseMexFile. It assigns doc only after parsing returns, so a
 * FormatError leaves doc as it was.
 */
#include <optional>
#include <string>

#include "base/atomic_file.h"
#include "base/event_log.h"
#include "base/number_format.h"
#include "base/status.h"
#include "mex/mex_file.h"
#include "mex/mex_tree.h"

namespace skelvar {

namespace {

// 8 magic bytes, the u16 variant and the i16 chunk count.
constexpr std::int64_t kHeaderSize = 12;
// 4 type bytes, 8 name bytes and the i32 data size.
constexpr std::int64_t kChunkHeaderSize = 16;

// The data bytes each known type needs; a chunk may be longer (a Riftfall
// engine or light carries 32 more), never shorter.
std::int64_t minimumDataSize(std::string_view kind)
{
    // An empty kind becomes a space so it reaches default without indexing an empty string. The
    // sizes add up as follows: sphere 4 + 12 + 4 = 20; oriented point 12 + 12 + 4 + 4 = 32; box 4
    // + 12 + 12 = 28; docking or salvage 32 + 20 = 52; light 12 + 4 + 20 = 36.
    switch (kind.empty() ? ' ' : kind[0]) {
    case 'c': return 20;
    case 'g': case 'd': case 'e': return 32;
    case 'r': return 28;
    case 'k': case 's': return 52;
    case 'n': return 36;
    default: return 0;
    }
}

std::string vectorText(const Vector3& v)
{
    return formatSingle(v.x) + "/" + formatSingle(v.y) + "/" + formatSingle(v.z);
}

Vector3 readVector(ByteReader& r, const char* what)
{
    Vector3 v;
    v.x = r.f32(what);
    v.y = r.f32(what);
    v.z = r.f32(what);
    return v;
}

// Keeps every byte of a fixed field that is not a terminator or a filler, in
// order: a 0 byte in the middle does not end the text.
std::string filteredText(ByteReader& r, std::size_t width, std::uint8_t filler, const char* what)
{
    // All width bytes are consumed whatever they hold, so the reader ends at the field's end. With
    // filler 0xAB the name bytes 'g','u','n',0,0xAB,0xAB,0xAB,0xAB give "gun".
    std::string text;
    for (std::size_t i = 0; i < width; ++i) {
        const std::uint8_t b = r.u8(what);
        if (b != 0 && b != filler)
            text.push_back(static_cast<char>(b));
    }
    return text;
}

class MexParser {
public:
    MexParser(const Bytes& data, const std::string& fileName, const MexReadOptions& options)
        : r_(data, fileName), options_(options)
    {
    }

    MexDocument parse()
    {
        MexDocument doc;
        resetMexTree(doc.tree);

        r_.skip(8, "the 8-byte magic of an extension file");
        // Other variant numbers are kept in doc.variant without an information line.
        doc.variant = r_.u16("the variant number");
        if (doc.variant == kMexVariantFarstead)
            info("Farstead MEX file");
        else if (doc.variant == kMexVariantRiftfall)
            info("Farstead: Riftfall MEX file");
        // Read signed, so a value over 32767 shows up as negative and fails at offset 10, where
        // the count field starts (8 magic bytes plus 2 variant bytes).
        const std::int16_t count = r_.i16("the number of chunks");
        if (count < 0)
            r_.fail(10, "a chunk count of 0 or more (found " + std::to_string(count) + ")");
        info("Number of chunks: " + std::to_string(count));
        // Checked before resize, so the array is sized only from a count the file's 16-byte
        // headers after offset 12 can hold.
        r_.requireRecords(kHeaderSize, count, kChunkHeaderSize, "the chunk headers the header counts");
        // Default records stay blank (empty kind) for chunks of an unknown type.
        doc.chunks.resize(static_cast<std::size_t>(count));

        for (int i = 0; i < count; ++i)
            readChunk(doc, i);
        return doc;
    }

private:
    void info(const std::string& text)
    {
        if (options_.log)
            options_.log->infoLine(text);
    }

    void readChunk(MexDocument& doc, int index)
    {
        MexChunk& chunk = doc.chunks[static_cast<std::size_t>(index)];
        // The type uses filler 0, so only zero bytes are dropped; the name's 8 bytes drop both 0
        // and 0xAB.
        const std::string type = filteredText(r_, 4, 0, "a chunk type");
        std::string name = filteredText(r_, 8, 0xAB, "a chunk name");
        // Recorded so every size failure below names the offset of the size field rather than the
        // data.
        const auto sizeOffset = static_cast<std::int64_t>(r_.pos());
        const std::int32_t size = r_.i32("a chunk size");
        info(type + "    " + name + " (" + std::to_string(size) + ")");

        const auto dataStart = static_cast<std::int64_t>(r_.pos());
        if (size < 0)
            r_.fail(sizeOffset, "a chunk size of 0 or more (found " + std::to_string(size) + ")");
        // Compared in 64 bits against the bytes left after the size field, so a size that overruns
        // the file fails here instead of at the seek.
        if (static_cast<std::int64_t>(size) > static_cast<std::int64_t>(r_.remaining()))
            r_.fail(sizeOffset, "a chunk size that fits in the file (" + std::to_string(size) + " bytes stated, " +
                                    std::to_string(r_.remaining()) + " left)");

        // Empty for an unknown type; such a chunk keeps only its name, and its data is skipped by
        // the seek below.
        const std::string kind(mexKindOfType(type));
        chunk.name = std::move(name);
        if (kind.empty()) {
            info("  Unknown chunk type!");
        } else {
            const std::int64_t needed = minimumDataSize(kind);
            // Only known kinds are checked. A Gun chunk stating 28 bytes fails, while 32 or a
            // longer 64 reads, and the extra bytes are skipped.
            if (size < needed)
                r_.fail(sizeOffset, "at least " + std::to_string(needed) + " data bytes for a " + type +
                                        " chunk (found " + std::to_string(size) + ")");
            chunk.kind = kind;
            readData(chunk);
            // The tree was reset in parse, so every group node exists. The node is added before
            // the group count changes, which means a throw leaves the count untouched.
            addMexChunkNode(doc.tree, chunk, index);
            changeMexGroupCount(doc.tree, kind, 1);
        }
        // The stated size, not the variant, says where the next chunk starts:
        // a file whose variant field disagrees with its chunk sizes still reads.
        r_.seek(dataStart + size, "the end of a chunk");
    }

    // Reads 32 bytes: position, orientation and the two angles.
    void readOrientedPoint(MexChunk& c)
    {
        c.position = readVector(r_, "a position");
        c.direction = readVector(r_, "an orientation");
        c.coneAngle = r_.f32("a cone angle");
        c.edgeAngle = r_.f32("an edge angle");
        info("  Position: " + vectorText(c.position));
        info("  Orientation: " + vectorText(c.direction));
        info("  coneAngle: " + formatSingle(c.coneAngle));
        info("  edgeAngle: " + formatSingle(c.edgeAngle));
    }

    void readLongName(MexChunk& c)
    {
        // A 20-byte field: up to 19 characters, then a terminator and 0xCD fillers.
        c.longName = filteredText(r_, 20, 0xCD, "a long name");
        info("  Name: " + c.longName);
    }

    void readData(MexChunk& c)
    {
        // Non-empty here: readData runs only for a kind that mexKindOfType recognised.
        switch (c.kind[0]) {
        case 'c':
            // The sphere's radius goes into coneAngle, and the box below puts its dimensions in
            // direction.
            c.level = r_.i32("a level");
            c.position = readVector(r_, "a centre");
            c.coneAngle = r_.f32("a radius");
            info("  Level: " + std::to_string(c.level));
            info("  Center: " + vectorText(c.position));
            info("  Radius: " + formatSingle(c.coneAngle));
            break;
        case 'g':
        case 'd':
        case 'e':
            readOrientedPoint(c);
            break;
        case 'r':
            c.level = r_.i32("a level");
            c.position = readVector(r_, "a corner");
            c.direction = readVector(r_, "dimensions");
            info("  Level: " + std::to_string(c.level));
            info("  Corner: " + vectorText(c.position));
            info("  Dimensions: " + vectorText(c.direction));
            break;
        case 'k':
        case 's':
            readOrientedPoint(c);
            readLongName(c);
            break;
        case 'n': {
            c.position = readVector(r_, "a position");
            info("  Position: " + vectorText(c.position));
            // Stored red, blue, green.
            const std::uint8_t red = r_.u8("a red component");
            const std::uint8_t blue = r_.u8("a blue component");
            const std::uint8_t green = r_.u8("a green component");
            // Reordered into red, green, blue. For example, bytes 10, 20, 30 give red 10, green
            // 30, blue 20.
            c.colour = MexColour{static_cast<float>(red), static_cast<float>(green), static_cast<float>(blue)};
            info("  Colours: " + std::to_string(red) + "/" + std::to_string(green) + "/" + std::to_string(blue));
            // The pad byte brings the light's data to 16 bytes before its 20-byte long name.
            r_.skip(1, "a pad byte");
            readLongName(c);
            // The file stores no light size; every light read gets the size from the options.
            c.coneAngle = options_.navLightSize;
            break;
        }
        default:
            break;
        }
    }

    ByteReader r_;
    // Held by reference; the parser lives only inside parseMexFile, so the options outlive it.
    const MexReadOptions& options_;
};

} // namespace

MexDocument parseMexFile(const Bytes& data, const std::string& fileName, const MexReadOptions& options)
{
    return MexParser(data, fileName, options).parse();
}

bool readMexFile(const std::string& path, MexDocument& doc, const MexReadOptions& options)
{
    if (options.status)
        options.status->setStatusPanel(2, "MEX");
    if (!fileExists(path))
        return false;
    // The guard exists only with a log and stays alive until the call ends, a throwing parse
    // included.
    std::optional<LogFlushGuard> flush;
    if (options.log)
        flush.emplace(*options.log);
    // Assigned only after the parse has returned, so a throw leaves doc as it was.
    doc = parseMexFile(readWholeFile(path), path, options);
    return true;
}

} // namespace skelvar
