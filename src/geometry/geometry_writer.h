#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "base/byte_io.h"
#include "geometry/model.h"
#include "geometry/normals.h"

namespace skelvar {

class EventLog;

// A save of the geometry runs in three steps: prepareGeometryForSave brings
// the values the file derives from the model up to date (the vertex
// normals), encodeGeometryFile lays a const model out as bytes, and the
// caller stores the layout the encoder reports (applyWrittenLayout) only once
// the file is on disk. saveGeometryFile does all three.
//
// The caller brings the hierarchy links up to date before the save; the
// writer writes them as the model holds them.

// Where one object's lists lie in the file written. A deleted object is not
// written and keeps written = false.
struct WrittenObjectLists {
    bool written = false;
    std::int32_t vertex = 0, faceNormal = 0, vertexNormal = 0, polygon = 0;
};

// What a write puts where, for the editors that later work on the file (the
// materials editor patches material records in place).
struct GeometryLayout {
    // One entry per object of the model, same index.
    std::vector<WrittenObjectLists> objects;
    // The 1-based file position of each material's record in the file
    // written, same index.
    std::vector<std::int32_t> materialPositions;
};

struct EncodedGeometry {
    Bytes bytes;
    GeometryLayout layout;
};

// Rebuilds the vertex normals for the chosen variant (with the crease angle
// and check-existing option in normals). Throws SaveError, changing nothing,
// when the model cannot be laid out in the file's fields (see
// encodeGeometryFile), so a refused save leaves the model as it was.
void prepareGeometryForSave(ShipModel& model, bool isRiftfall, const NormalsOptions& normals, EventLog& log);

// The bytes of the geometry file for model, in the FS:R variant when
// isRiftfall is true, else in the FS variant, with the layout they describe.
// Only reads the model; traces the layout into the information box and the
// ship log.
//
// Throws SaveError when a value does not fit its field (a polygon's vertex or
// material index outside 0..32767, a vertex index past the object's vertices,
// a name holding a NUL, a normal count without the normals behind it).
//
// An object shares an earlier object's lists in the file only when that
// object is written before it and holds exactly the same polygons, vertices
// and normals; otherwise it is written with its own data, so nothing an
// object holds is lost by sharing.
EncodedGeometry encodeGeometryFile(const ShipModel& model, bool isRiftfall, EventLog& log);

// Encodes model and replaces the file at path in one step. Returns the layout
// of the file written; throws SaveError, leaving the file on disk as it was,
// when the model is refused or the file cannot be written.
GeometryLayout writeGeometryFile(const std::string& path, const ShipModel& model, bool isRiftfall, EventLog& log);

// Stores the list offsets of a file that has been written into the model
// (writtenVertexOffset and its companions). A material's filePosition keeps
// naming the record in the file it was read from; the materials editor finds
// the record in the file on disk either way.
void applyWrittenLayout(ShipModel& model, const GeometryLayout& layout);

// Prepares, writes and, once the file is written, applies the layout: the
// whole save of one geometry file.
void saveGeometryFile(ShipModel& model, const std::string& path, bool isRiftfall, const NormalsOptions& normals,
                      EventLog& log);

// The offset of an object's record in the file being written: 0 for number
// 0, else 68 + record size x (written objects with an index below number - 1).
// A number that names no written object (out of range or deleted) gives 0,
// so a link never points at some other object's record.
std::int32_t linkOffsetFromNumber(const ShipModel& model, std::int32_t number, bool isRiftfall);

} // namespace skelvar
