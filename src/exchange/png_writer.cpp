/*
 * Builds a PNG file in memory with zlib alone. The unfiltered pixel rows are deflated in one
 * compress2 call into a single IDAT chunk, framed by the signature, an IHDR chunk and an empty
 * IEND chunk. putChunk writes each chunk as length, type, data and CRC-32, all big-endian as PNG
 * requires.
 */
#include "exchange/png_writer.h"

#include <zlib.h>

#include <string>

#include "base/format_error.h"

namespace skelvar {

namespace {

void putBigEndian32(Bytes& out, std::uint32_t v)
{
    out.push_back(static_cast<std::uint8_t>(v >> 24));
    out.push_back(static_cast<std::uint8_t>(v >> 16));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v));
}

void putChunk(Bytes& out, const char (&type)[5], const Bytes& data)
{
    putBigEndian32(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t typeAt = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    // The CRC covers the four type bytes and the data but not the length field, which is why it
    // starts at typeAt.
    const uLong crc = crc32(0L, out.data() + typeAt, static_cast<uInt>(out.size() - typeAt));
    putBigEndian32(out, static_cast<std::uint32_t>(crc));
}

} // namespace

Bytes encodePng(const RgbaImage& image)
{
    if (image.width <= 0 || image.height <= 0)
        throw SaveError("A texture picture to embed is empty");
    const auto w = static_cast<std::size_t>(image.width), h = static_cast<std::size_t>(image.height);
    // A longer buffer is accepted; only the first width*height*4 bytes are read.
    if (image.rgba.size() < w * h * 4)
        throw SaveError("A texture picture to embed holds fewer pixels than its size says");

    // Each row starts with its filter byte (0: none).
    Bytes raw;
    raw.reserve(h * (w * 4 + 1));
    for (std::size_t y = 0; y < h; ++y) {
        raw.push_back(0);
        const auto* row = image.rgba.data() + y * w * 4;
        raw.insert(raw.end(), row, row + w * 4);
    }
    // compressBound gives the worst-case deflated size, so compress2 cannot run out of room, and
    // packed is then shrunk to the size it reports. For example, a 2x2 picture makes raw 2*(2*4+1)
    // = 18 bytes.
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    Bytes packed(packedSize);
    if (compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), Z_DEFAULT_COMPRESSION) != Z_OK)
        throw SaveError("A texture picture could not be compressed");
    packed.resize(packedSize);

    Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    Bytes header;
    putBigEndian32(header, static_cast<std::uint32_t>(image.width));
    putBigEndian32(header, static_cast<std::uint32_t>(image.height));
    header.insert(header.end(), {8, 6, 0, 0, 0}); // 8 bits, RGBA, deflate, no filter method, no interlace
    putChunk(out, "IHDR", header);
    putChunk(out, "IDAT", packed);
    putChunk(out, "IEND", {});
    return out;
}

} // namespace skelvar
