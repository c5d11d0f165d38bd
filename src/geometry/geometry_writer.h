#pragma once
#include <cstdint>
#include <string>

#include "geometry/model.h"
#include "geometry/normals.h"

namespace skelvar {

class EventLog;

// Replaces the file at path by the model laid out in the FS:R variant when
// isRiftfall is true, else in the FS variant. Rebuilds the vertex normals
// first (with the crease angle and check-existing option in normals), traces
// the layout into the information box and the ship log, builds the whole file
// in memory and replaces the target in one step.
//
// Throws SaveError, leaving the file on disk as it was, when a value does not
// fit its field (a polygon's vertex or material index outside 0..32767, a
// vertex index past the object's vertices, a name holding a NUL) or the file
// cannot be written. The written list offsets of each object are stored in
// the model only when the file has been written.
//
// An object shares an earlier object's lists in the file only when that
// object is written before it and holds exactly the same polygons, vertices
// and normals; otherwise it is written with its own data, so nothing an
// object holds is lost by sharing.
void writeGeometryFile(ShipModel& model, const std::string& path, bool isRiftfall, const NormalsOptions& normals,
                       EventLog& log);

// The offset of an object's record in the file being written: 0 for number
// 0, else 68 + record size x (written objects with an index below number - 1).
// A number that names no written object (out of range or deleted) gives 0,
// so a link never points at some other object's record.
std::int32_t linkOffsetFromNumber(const ShipModel& model, std::int32_t number, bool isRiftfall);

} // namespace skelvar
