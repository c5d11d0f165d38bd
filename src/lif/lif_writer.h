#pragma once
#include <string>

#include "base/byte_io.h"
#include "lif/lif_image.h"

namespace skelvar {

// Lays a texture out in the form the reader takes as undamaged: the 48-byte
// header, the pixel data at offset 48, then the palette and the team tables
// that the image has, each block straight after the one before.
//
// The layers present decide the blocks and the layer bits of the flags word
// (the image's other flag bits are kept); the four offsets are worked out
// here, an absent block getting offset 0. Pixel data is one palette index
// per pixel (byte 0 of each pixel entry), four colour bytes per pixel for an
// alpha image, three for an rgbData image. Magic, version and the two
// checksums are written as the image holds them.
//
// An undamaged paletted texture has both team tables; an alpha texture has
// no palette. Throws SaveError when the pixel array does not hold
// width x height entries or the file would not fit the format's 32-bit
// offsets.
Bytes encodeLifFile(const LifImage& image);

// Writes the texture file at path atomically.
void writeLifFile(const std::string& path, const LifImage& image);

} // namespace skelvar
