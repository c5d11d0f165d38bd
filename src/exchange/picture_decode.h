#pragma once
#include <string>

#include "base/byte_io.h"
#include "lif/rgba_image.h"

namespace skelvar {

// The largest picture side a texture is taken with; a larger picture is
// refused before its pixels are unpacked.
inline constexpr int kMaxPictureSide = 8192;

// Unpacks a picture file held in memory (PNG or JPEG; the other simple kinds
// stb_image reads, such as TGA and BMP, come along) into four bytes per pixel.
// Throws FormatError naming `fileName` when the bytes are no picture, are
// damaged, or are larger than kMaxPictureSide on a side.
RgbaImage decodePicture(const Bytes& data, const std::string& fileName);

} // namespace skelvar
