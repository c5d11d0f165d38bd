#pragma once
#include "lif/lif_image.h"
#include "lif/rgba_image.h"

namespace skelvar {

// A picture brought in from another tool as a texture of the ship. A picture
// with any pixel less than fully opaque becomes the alpha variant (four
// colour bytes per pixel, no palette); any other becomes a 256-colour
// paletted texture with both team tables, empty. A picture of at most 256
// colours keeps every colour exactly; a richer one is reduced by median cut
// and each pixel takes the nearest colour of the palette.
LifImage lifFromPicture(const RgbaImage& picture);

} // namespace skelvar
