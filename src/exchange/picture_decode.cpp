/*
 * Turns an in-memory picture file into an RgbaImage in two stb_image passes. The first reads only
 * the header, so the kMaxPictureSide limit is checked before any pixel buffer is allocated. The
 * second unpacks the pixels with four channels requested.
 */
#include "exchange/picture_decode.h"

#include <stb_image.h>

#include <climits>
#include <cstring>
#include <memory>

#include "base/format_error.h"

namespace skelvar {

RgbaImage decodePicture(const Bytes& data, const std::string& fileName)
{
    // stb_image takes the length as an int, so a buffer longer than INT_MAX cannot be passed to
    // it, and an empty buffer holds no picture.
    if (data.empty() || data.size() > static_cast<std::size_t>(INT_MAX))
        throw FormatError(fileName, 0, "a PNG or JPEG picture");
    const auto* bytes = reinterpret_cast<const stbi_uc*>(data.data());
    const int length = static_cast<int>(data.size());
    int w = 0, h = 0, channels = 0;
    // The size first, so a header that claims a huge picture allocates nothing.
    if (!stbi_info_from_memory(bytes, length, &w, &h, &channels))
        throw FormatError(fileName, 0, "a PNG or JPEG picture");
    if (w <= 0 || h <= 0 || w > kMaxPictureSide || h > kMaxPictureSide)
        throw FormatError(fileName, 0,
                          "a picture of at most " + std::to_string(kMaxPictureSide) + " pixels on a side (found " +
                              std::to_string(w) + " x " + std::to_string(h) + ")");
    // Asking for 4 channels makes stb_image expand grey or RGB data to RGBA, so the copy below is
    // always w*h*4 bytes. The unique_ptr frees the buffer through stbi_image_free even when that
    // copy throws.
    std::unique_ptr<stbi_uc, void (*)(void*)> pixels(stbi_load_from_memory(bytes, length, &w, &h, &channels, 4),
                                                      stbi_image_free);
    if (!pixels)
        throw FormatError(fileName, 0, std::string("a readable picture (") + stbi_failure_reason() + ")");
    RgbaImage out;
    out.width = w;
    out.height = h;
    out.rgba.assign(pixels.get(), pixels.get() + static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
    return out;
}

} // namespace skelvar
