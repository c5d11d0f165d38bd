#pragma once
#include <string>
#include <vector>

#include "shp/gun_info.h"

namespace skelvar {

// Rewrites the "Type", "BarrelLength" and "RecoilLength" lines of the gun
// blocks of the ship definition file at path from guns; every other line,
// the lines of a block whose gun is missing or blank (GunInfo::blank), and
// each line's own line end, stay byte for byte. The new text replaces
// the file in one step (writeFileAtomically). Returns false, writing
// nothing, when no file exists at path. Throws SaveError when the file
// cannot be written, FormatError when it cannot be read.
bool writeShpFile(const std::string& path, const std::vector<GunInfo>& guns);

// The same rewrite on the text of the file held in memory: the bytes of the
// new file.
std::string encodeShpFile(std::string_view text, const std::vector<GunInfo>& guns);

} // namespace skelvar
