#pragma once
#include <string>
#include <vector>

#include "lif/rgba_image.h"

namespace skelvar {

// The longest thumbnail side: the freedesktop sizes end at 1024 ("xx-large").
inline constexpr int kMaxThumbnailSize = 1024;

// The file types a thumbnail is made of, lower case with the dot.
const std::vector<std::string>& thumbnailExtensions();

// A small picture of a file for a file manager. A geometry file (.peo, .geo)
// or a ship definition file (.shp) is loaded as the editor loads it and drawn
// on the processor as the preview draws it: from the reset view turned to
// show the ship from above one side, the ship filling the picture, size x
// size pixels on a transparent background. A texture (.lif) is its picture
// as the editor composes it, scaled down to fit size x size.
// Reads the files of the ship's family, writes nothing. Throws a FileError
// naming the file when it gives no picture: a missing or damaged file,
// another type, a ship with nothing to draw. size is kept within 1 ..
// kMaxThumbnailSize.
RgbaImage makeThumbnail(const std::string& path, int size);

// The picture made smaller, its proportions kept, so that neither side
// exceeds size (at least one pixel each); each pixel the mean of the pixels
// it covers. A picture that fits is returned as it is.
RgbaImage scaledToFit(const RgbaImage& picture, int size);

} // namespace skelvar
