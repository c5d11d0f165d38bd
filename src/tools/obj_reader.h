#pragma once
#include <string>
#include <vector>

#include "geometry/model.h"

namespace skelvar {

// The groups of a Wavefront OBJ file as new objects of a ship.
struct ObjImport {
    std::vector<PolygonObject> objects; // in file order (see readObjFile)
    std::vector<std::string> infoLines; // progress lines for the information box
};

// OBJ files can be large; anything above this is refused before it is read.
inline constexpr std::uint64_t kMaxObjFileBytes = 512ull * 1024 * 1024;

// Reads the groups of the OBJ file at path. Each "g " line starts an object
// when the file's first face comes after one. A file whose faces come before
// any group line (many modellers write "o " lines only, or neither) makes an
// object of each "o " line instead, and of the faces before the first one
// an object named after the file. The objects are meant to be
// appended to a model at firstObjectIndex: each gets `mother` 1 (0 for index
// 0), `animationIndex` -1, an identity local matrix, the vertices its faces
// use (in order of first use, so it holds only its own), their extents and
// size, one polygon per triangle (a face with more corners is split into a
// fan around its first corner), the texture coordinates of each corner (0, 0
// for a corner without a texture number), and one computed face normal per
// polygon. Vertex normals are taken when every corner of the group names one.
// Malformed lines (numbers that are not numbers or lie past the range of a
// single-precision number, vertex or texture numbers outside the lists)
// throw FormatError with the line's offset; so does a file without groups
// that holds no face (at its end), and a UTF-16 text (at 0).
ObjImport readObjFile(const std::string& path, int firstObjectIndex);
ObjImport readObjText(std::string_view text, const std::string& path, int firstObjectIndex);

// Appends the groups of the OBJ file to model (at objectCount) and returns
// the progress lines. Throws FormatError when the model would hold more than
// 32767 objects; the model is unchanged on any error.
std::vector<std::string> importObjFile(ShipModel& model, const std::string& path);

} // namespace skelvar
