#pragma once
#include <string>

#include "base/byte_io.h"
#include "exchange/gltf_export.h"

namespace skelvar {

// The ship that `path` opens, loaded as the editor loads it (with the
// default preferences, no questions asked and no backup made), as the bytes
// of a binary glTF file. `path` is a geometry file (.peo, .geo) or a ship
// definition file (.shp). Throws FileError naming the path and the load's
// message when no ship can be loaded, SaveError when the exporter refuses.
Bytes shipAsGlb(const std::string& path, bool teamColours, GltfExportSummary* summary = nullptr);

} // namespace skelvar
