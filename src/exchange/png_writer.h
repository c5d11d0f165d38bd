#pragma once
#include "base/byte_io.h"
#include "lif/rgba_image.h"

namespace skelvar {

// The picture as a PNG file's bytes: 8-bit RGBA, no filter, zlib-compressed.
// The glTF export embeds composed textures this way, without any GUI library.
// Throws SaveError for an empty picture or one whose pixel buffer is short.
Bytes encodePng(const RgbaImage& image);

} // namespace skelvar
