/*
 * Decodes the fixed-size records of a geometry file: the 68-byte header, object records of 112 or
 * 116 bytes, and the vertex, normal and polygon lists those records point to. Each list reader
 * checks the whole list against the file through takeRecords, decodes it in one loop straight from
 * the returned bytes, and then runs the optional per-record hook. readPolygonList checks vertex
 * indices against the object's vertices, so readVertexList must run first; readVertexList also
 * grows the object's extents. nonFiniteNumbersOf turns a result of findNonFiniteNumbers into the
 * file offset of the first number that is not finite.
 */
#include "geometry/geometry_records.h"

#include <string>
#include <tuple>

#include "base/prefetch.h"
#include "geometry/geometry_reader.h"

namespace skelvar {

// Seeks to 0 first, so the position of r beforehand does not matter; the magic is skipped, not
// compared. Nine 32-bit fields follow from byte 8 and end at 44, and the 24 reserved bytes bring
// the read to 68, the header size.
GeometryHeader readGeometryHeader(ByteReader& r)
{
    GeometryHeader h;
    r.seek(0);
    r.skip(8, "the magic \"RMF99ba\"");
    h.version = r.i32("the version");
    h.nameOffset = r.i32("the name offset");
    h.fileSize = r.i32("the file size");
    h.localSize = r.i32("the local size");
    h.publicMaterialCount = r.i32("the number of public materials");
    h.localMaterialCount = r.i32("the number of local materials");
    h.publicMaterialOffset = r.i32("the public material list offset");
    h.localMaterialOffset = r.i32("the local material list offset");
    h.objectCount = r.i32("the number of objects");
    r.skip(24, "the reserved header bytes");
    return h;
}

// Reads from r's current position, which the caller seeks to. The FS layout is 28 bytes of name
// offset, flags, counts and vertex list offset, 8 bytes of normal and polygon offsets, 12 bytes of
// links and 64 bytes of matrix, 112 in all; Riftfall adds its vertex normal offset after the
// vertex offset, making 116.
ObjectRecord readObjectRecord(ByteReader& r, bool riftfall)
{
    ObjectRecord rec;
    rec.nameOffset = r.i32("an object's name offset");
    rec.flags = r.i32("an object's flags");
    rec.nVertices = r.i32("an object's vertex count");
    rec.nFaceNormals = r.i32("an object's face normal count");
    rec.nVertNormals = r.i32("an object's vertex normal count");
    rec.nPolygons = r.i32("an object's polygon count");
    rec.vertexOffset = r.i32("an object's vertex list offset");
    if (riftfall)
        rec.vertexNormalOffset = r.i32("an object's vertex normal list offset");
    rec.normalOffset = r.i32("an object's normal list offset");
    rec.polygonOffset = r.i32("an object's polygon list offset");
    // Kept so that link refusals can point at the mother, daughter or sister field.
    rec.linkFieldOffset = static_cast<std::int64_t>(r.pos());
    rec.mother = r.i32("an object's mother link");
    rec.daughter = r.i32("an object's daughter link");
    rec.sister = r.i32("an object's sister link");
    for (int i = 0; i < 16; ++i)
        rec.fileMatrix[i] = r.f32("an object's local matrix");
    return rec;
}

std::int64_t vertexNormalListOffset(const ObjectRecordLists& rec)
{
    // Computed in 64 bits so a large count cannot overflow: normalOffset 1000 with 3 face normals
    // gives 1048.
    return static_cast<std::int64_t>(rec.normalOffset) + std::int64_t{kNormalRecordSize} * rec.nFaceNormals;
}

// One 16-byte normal record: three floats and four bytes of padding, leaving r at the next record.
Vector3 readNormalRecord(ByteReader& r)
{
    Vector3 n;
    n.x = r.f32("a normal");
    n.y = r.f32("a normal");
    n.z = r.f32("a normal");
    r.skip(4, "a normal's padding");
    return n;
}

// Each list is checked whole against the file once, then decoded in one
// loop straight from the bytes; the hooks (tracing, progress) run after it, in
// record order, so a list read without them costs no call per record.

void readVertexList(ByteReader& r, const ObjectRecordLists& rec, PolygonObject& o, const ListItemHook& each)
{
    // takeRecords checks all nVertices records against the file and returns their first byte; each
    // 16-byte record holds x, y, z and a 32-bit normal index.
    const std::uint8_t* at = r.takeRecords(rec.vertexOffset, rec.nVertices, kVertexRecordSize, "the vertex list");
    const auto count = static_cast<std::size_t>(rec.nVertices);
    o.vertices.clear();
    o.vertices.reserve(count);
    for (std::size_t k = 0; k < count; ++k, at += kVertexRecordSize) {
        prefetchAheadForWriting(o.vertices.data(), k, count, 96);
        o.vertices.push_back(Vertex{ByteReader::loadF32(at), ByteReader::loadF32(at + 4), ByteReader::loadF32(at + 8),
                                    ByteReader::loadI32(at + 12)});
    }
    // Hooks run only after decoding, so a hook may read o.vertices[k] for any k.
    if (each)
        for (std::size_t k = 0; k < count; ++k)
            each(k);
    // Extents grow from the values o already holds.
    growExtents(o);
}

void readNormalList(ByteReader& r, std::int64_t offset, std::int32_t count, const char* what,
                    std::vector<Vector3>& out, const ListItemHook& each)
{
    const std::uint8_t* at = r.takeRecords(offset, count, kNormalRecordSize, what);
    // A count of zero or less returns before clear, leaving out as it was.
    if (count <= 0)
        return;
    out.clear();
    out.reserve(static_cast<std::size_t>(count));
    // The four bytes after the three floats are padding.
    for (std::int32_t k = 0; k < count; ++k, at += kNormalRecordSize) {
        prefetchAheadForWriting(out.data(), static_cast<std::size_t>(k), static_cast<std::size_t>(count), 128);
        out.push_back(Vector3{ByteReader::loadF32(at), ByteReader::loadF32(at + 4), ByteReader::loadF32(at + 8)});
    }
    if (each)
        for (std::size_t k = 0; k < out.size(); ++k)
            each(k);
}

void readPolygonList(ByteReader& r, const ObjectRecordLists& rec, PolygonObject& o, const PolygonHook& each)
{
    const std::uint8_t* const first =
        r.takeRecords(rec.polygonOffset, rec.nPolygons, kPolygonRecordSize, "the polygon list");
    const auto count = static_cast<std::size_t>(rec.nPolygons);
    // Taken from the vertices already read; with no vertices, the first polygon is refused.
    const auto vertexCount = static_cast<std::uint32_t>(o.vertices.size());
    o.polygons.clear();
    o.polygons.reserve(count);
    // Every user of a polygon indexes the object's vertices with these; one
    // outside them is a damaged file, not a shape. The list is read up to
    // the first such polygon; the hooks still see every polygon before it.
    std::size_t bad = count;
    // bad stays equal to count when every index is in range.
    const std::uint8_t* at = first;
    for (std::size_t k = 0; k < count; ++k, at += kPolygonRecordSize) {
        prefetchAheadForWriting(o.polygons.data(), k, count, 32);
        Polygon p;
        p.faceNormal = ByteReader::loadI32(at);
        p.vertex0 = ByteReader::loadI16(at + 4);
        p.vertex1 = ByteReader::loadI16(at + 6);
        p.vertex2 = ByteReader::loadI16(at + 8);
        p.material = ByteReader::loadI16(at + 10);
        p.s0 = ByteReader::loadF32(at + 12);
        p.t0 = ByteReader::loadF32(at + 16);
        p.s1 = ByteReader::loadF32(at + 20);
        p.t1 = ByteReader::loadF32(at + 24);
        p.s2 = ByteReader::loadF32(at + 28);
        p.t2 = ByteReader::loadF32(at + 32);
        p.flags = ByteReader::loadI16(at + 36);
        p.reserved = ByteReader::loadI16(at + 38);
        // A negative index turns into a large unsigned one: one compare each.
        if (static_cast<std::uint32_t>(p.vertex0) >= vertexCount || static_cast<std::uint32_t>(p.vertex1) >= vertexCount ||
            static_cast<std::uint32_t>(p.vertex2) >= vertexCount) {
            // The bad polygon is still stored so the message below can read its indices; the hooks
            // stop before it.
            bad = k;
            o.polygons.push_back(p);
            break;
        }
        o.polygons.push_back(p);
    }
    const auto offsetOf = [&](std::size_t k) {
        return static_cast<std::int64_t>(rec.polygonOffset) + static_cast<std::int64_t>(k) * kPolygonRecordSize;
    };
    if (each)
        for (std::size_t k = 0; k < bad; ++k)
            each(k, o.polygons[k], offsetOf(k));
    if (bad == count)
        return;
    const Polygon& p = o.polygons[bad];
    // Finds which of the three indices is out of range. With 8 vertices, vertex1 = -1 in polygon 5
    // fails as "found -1 in polygon 5", at the record's offset + 4, where the vertex indices
    // start.
    for (std::int32_t v : {p.vertex0, p.vertex1, p.vertex2})
        if (v < 0 || v >= static_cast<std::int32_t>(vertexCount))
            r.fail(offsetOf(bad) + 4, "vertex indices below the object's " + std::to_string(vertexCount) +
                                          " vertices, found " + std::to_string(v) + " in polygon " +
                                          std::to_string(bad) + " of \"" + o.name + "\"");
}

RecordNumbers nonFiniteNumbersOf(const PolygonObject& o, const ObjectRecordLists& rec, std::int64_t matrixOffset)
{
    RecordNumbers out;
    out.found = findNonFiniteNumbers(o);
    if (!out.found.any())
        return out;
    const auto k = static_cast<std::int64_t>(out.found.firstIndex);
    switch (out.found.firstKind) {
    case NumberKind::LocalMatrix: // the file holds the transpose
        // localMatrix element k (row k / 4, column k % 4) is file element (k % 4) × 4 + k / 4, so
        // k = 1 lies 16 bytes into the matrix.
        out.firstOffset = matrixOffset + 4 * ((k % 4) * 4 + k / 4);
        break;
    case NumberKind::VertexPosition:
        out.firstOffset = rec.vertexOffset + k * kVertexRecordSize;
        break;
    case NumberKind::FaceNormal:
        out.firstOffset = rec.normalOffset + k * kNormalRecordSize;
        break;
    case NumberKind::VertexNormal:
        out.firstOffset = vertexNormalListOffset(rec) + k * kNormalRecordSize;
        break;
    case NumberKind::TextureCoordinate:
        // 12 bytes into the polygon record is s0, the first texture coordinate.
        out.firstOffset = rec.polygonOffset + k * kPolygonRecordSize + 12;
        break;
    }
    return out;
}

void growExtents(PolygonObject& o)
{
    for (const Vertex& v : o.vertices) {
        for (auto [c, mx, mn] : {std::tuple{v.x, &o.maxExtent.x, &o.minExtent.x},
                                 std::tuple{v.y, &o.maxExtent.y, &o.minExtent.y},
                                 std::tuple{v.z, &o.maxExtent.z, &o.minExtent.z}}) {
            // Positive values can only raise the maximum, and zero or negative ones can only lower
            // the minimum: with both at 0, x = 5 sets the maximum to 5 and x = -2 sets the minimum
            // to -2.
            if (c > 0) {
                if (c > *mx)
                    *mx = c;
            } else if (c <= *mn) {
                *mn = c;
            }
        }
    }
    // Runs once, after all vertices have been folded into the extents.
    refreshObjectSize(o);
}

} // namespace skelvar
