#pragma once
#include <string>

#include "base/byte_io.h"
#include "lif/rgba_image.h"

namespace skelvar {

// A Windows bitmap of the picture: 24 bits per pixel, rows bottom-up, each
// row padded to a multiple of 4 bytes; alpha is dropped. Throws SaveError for
// an empty picture or one too large for the format.
Bytes encodeBmp(const RgbaImage& image);

// Writes the bitmap atomically.
void writeBmpFile(const std::string& path, const RgbaImage& image);

} // namespace skelvar
