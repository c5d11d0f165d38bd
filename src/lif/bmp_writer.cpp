/*
 * Turns an RGBA picture into the bytes of an uncompressed 24-bit Windows bitmap and saves them.
 * encodeBmp checks the sizes, writes the 14-byte file header and the 40-byte info header, then
 * fills a zeroed pixel area row by row; writeBmpFile only hands those bytes to the atomic file
 * writer.
 */
#include "lif/bmp_writer.h"

#include <cstdint>
#include <limits>

#include "base/atomic_file.h"
#include "base/format_error.h"

namespace skelvar {

namespace {
constexpr std::uint32_t kFileHeaderSize = 14;
constexpr std::uint32_t kInfoHeaderSize = 40;
} // namespace

Bytes encodeBmp(const RgbaImage& image)
{
    if (image.width <= 0 || image.height <= 0)
        throw SaveError("A bitmap needs at least one pixel");
    // Each row takes 3 bytes per pixel, rounded up to a multiple of 4: a width of 5 gives 15,
    // padded to 16.
    const std::uint64_t rowBytes = (static_cast<std::uint64_t>(image.width) * 3 + 3) & ~std::uint64_t{3};
    const std::uint64_t pixelBytes = rowBytes * static_cast<std::uint64_t>(image.height);
    // Sizes are worked in 64 bits so a very large picture cannot wrap before the limit check.
    const std::uint64_t fileSize = kFileHeaderSize + kInfoHeaderSize + pixelBytes;
    if (fileSize > std::numeric_limits<std::int32_t>::max())
        throw SaveError("The picture is too large for a bitmap file");
    // The copy loop reads 4 bytes per pixel, so a shorter buffer would be read past its end.
    if (image.rgba.size() != static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 4)
        throw SaveError("The picture's pixels do not match its size");

    ByteWriter out;
    out.reserve(static_cast<std::size_t>(fileSize));
    out.u8('B');
    out.u8('M');
    out.u32(static_cast<std::uint32_t>(fileSize));
    out.u32(0); // reserved
    out.u32(kFileHeaderSize + kInfoHeaderSize);
    out.u32(kInfoHeaderSize);
    out.i32(image.width);
    out.i32(image.height); // positive: rows stored bottom-up
    out.u16(1);            // planes
    out.u16(24);           // bits per pixel
    out.u32(0);            // no compression
    out.u32(static_cast<std::uint32_t>(pixelBytes));
    out.i32(2835); // 72 dots per inch, in dots per metre
    out.i32(2835);
    out.u32(0); // colours used
    out.u32(0); // important colours

    Bytes& data = out.data();
    const std::size_t start = data.size();
    // Resizing to the full file size zero-fills the pixel area, which is what leaves the row
    // padding as zeros.
    data.resize(static_cast<std::size_t>(fileSize), 0);
    for (std::int32_t y = 0; y < image.height; ++y) {
        // File row y comes from picture row height - 1 - y, matching the bottom-up order a
        // positive height declares.
        const std::uint8_t* src = image.pixel(0, image.height - 1 - y);
        std::uint8_t* dst = data.data() + start + static_cast<std::size_t>(y) * rowBytes;
        for (std::int32_t x = 0; x < image.width; ++x, src += 4, dst += 3) {
            // Bitmap pixels are stored blue, green, red; the alpha byte src[3] is never read.
            dst[0] = src[2];
            dst[1] = src[1];
            dst[2] = src[0];
        }
    }
    return out.take();
}

void writeBmpFile(const std::string& path, const RgbaImage& image)
{
    writeFileAtomically(path, encodeBmp(image));
}

} // namespace skelvar
