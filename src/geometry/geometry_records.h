#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "base/byte_io.h"
#include "geometry/finite_numbers.h"
#include "geometry/math_types.h"
#include "geometry/model.h"

// The records of a geometry file as they lie in it, read with every count and
// offset checked against the file. The geometry reader, the object import and
// the repair tool's inspection all read through these, so a file is parsed
// one way everywhere and every fault names the same field at the same offset.

namespace skelvar {

// The header fields that follow the magic.
struct GeometryHeader {
    std::int32_t version = 0, nameOffset = 0, fileSize = 0, localSize = 0;
    std::int32_t publicMaterialCount = 0, localMaterialCount = 0;
    std::int32_t publicMaterialOffset = 0, localMaterialOffset = 0;
    std::int32_t objectCount = 0;
};

// Reads the 68 header bytes from the start of the file; leaves the reader at
// the first object record.
GeometryHeader readGeometryHeader(ByteReader& r);

// The name, flags and list counts and offsets of an object record.
struct ObjectRecordLists {
    std::int32_t nameOffset = 0, flags = 0;
    std::int32_t nVertices = 0, nFaceNormals = 0, nVertNormals = 0, nPolygons = 0;
    std::int32_t vertexOffset = 0;
    std::int32_t vertexNormalOffset = 0; // FS:R only; 0 in the FS variant
    std::int32_t normalOffset = 0, polygonOffset = 0;
};

// A whole object record.
struct ObjectRecord : ObjectRecordLists {
    std::int32_t mother = 0, daughter = 0, sister = 0; // link offsets
    std::int64_t linkFieldOffset = 0;                   // where the mother link lies
    Matrix4 fileMatrix;                                 // the 16 values in file order

    std::int64_t matrixOffset() const { return linkFieldOffset + 12; }
};

// Reads the object record at the reader's position (112 bytes, 116 in the
// FS:R variant).
ObjectRecord readObjectRecord(ByteReader& r, bool riftfall);

// Where the vertex normals of a record lie: right after its face normals in
// the normal list, in both variants (the FS:R record's own vertex normal
// offset is only shown, never followed).
std::int64_t vertexNormalListOffset(const ObjectRecordLists& rec);

// One normal record (three floats and padding) at the reader's position.
Vector3 readNormalRecord(ByteReader& r);

// Called after each record of a list is read, with its index.
using ListItemHook = std::function<void(std::size_t index)>;
// The same for polygons, with the polygon and the offset of its record.
using PolygonHook = std::function<void(std::size_t index, const Polygon& p, std::int64_t at)>;

// Reads the record's vertex list into o.vertices and grows o's extents over
// them (see growExtents).
void readVertexList(ByteReader& r, const ObjectRecordLists& rec, PolygonObject& o, const ListItemHook& each = {});

// Reads count normal records at offset into out; what names the list in
// messages. A count of 0 or less leaves out empty (a negative one throws).
void readNormalList(ByteReader& r, std::int64_t offset, std::int32_t count, const char* what,
                    std::vector<Vector3>& out, const ListItemHook& each = {});

// Reads the record's polygon list into o.polygons. A vertex index outside
// o.vertices (read first) throws FormatError at the polygon's vertex fields,
// naming the polygon and o.name.
void readPolygonList(ByteReader& r, const ObjectRecordLists& rec, PolygonObject& o, const PolygonHook& each = {});

// The numbers of an object read from a record that are not finite, with
// the byte offset of the first one (0 when there is none); the record's
// matrix starts at matrixOffset and o.localMatrix is its transpose.
struct RecordNumbers {
    NonFiniteNumbers found;
    std::int64_t firstOffset = 0;
};
RecordNumbers nonFiniteNumbersOf(const PolygonObject& o, const ObjectRecordLists& rec, std::int64_t matrixOffset);

// Grows o.maxExtent and o.minExtent over o.vertices, starting from their
// current values: a positive coordinate can raise the maximum, any other can
// lower the minimum. Sets o.size to the span between them.
void growExtents(PolygonObject& o);

} // namespace skelvar
