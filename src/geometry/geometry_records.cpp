#include "geometry/geometry_records.h"

#include <string>
#include <tuple>

#include "geometry/geometry_reader.h"

namespace skelvar {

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
    return static_cast<std::int64_t>(rec.normalOffset) + std::int64_t{kNormalRecordSize} * rec.nFaceNormals;
}

Vector3 readNormalRecord(ByteReader& r)
{
    Vector3 n;
    n.x = r.f32("a normal");
    n.y = r.f32("a normal");
    n.z = r.f32("a normal");
    r.skip(4, "a normal's padding");
    return n;
}

void readVertexList(ByteReader& r, const ObjectRecordLists& rec, PolygonObject& o, const ListItemHook& each)
{
    r.requireRecords(rec.vertexOffset, rec.nVertices, kVertexRecordSize, "the vertex list");
    if (rec.nVertices > 0)
        r.seek(rec.vertexOffset, "the vertex list");
    o.vertices.resize(static_cast<std::size_t>(rec.nVertices));
    for (std::size_t k = 0; k < o.vertices.size(); ++k) {
        Vertex& v = o.vertices[k];
        v.x = r.f32("a vertex");
        v.y = r.f32("a vertex");
        v.z = r.f32("a vertex");
        v.normalIndex = r.i32("a vertex's normal index");
        if (each)
            each(k);
    }
    growExtents(o);
}

void readNormalList(ByteReader& r, std::int64_t offset, std::int32_t count, const char* what,
                    std::vector<Vector3>& out, const ListItemHook& each)
{
    r.requireRecords(offset, count, kNormalRecordSize, what);
    if (count <= 0)
        return;
    r.seek(offset, what);
    out.resize(static_cast<std::size_t>(count));
    for (std::size_t k = 0; k < out.size(); ++k) {
        out[k] = readNormalRecord(r);
        if (each)
            each(k);
    }
}

void readPolygonList(ByteReader& r, const ObjectRecordLists& rec, PolygonObject& o, const PolygonHook& each)
{
    r.requireRecords(rec.polygonOffset, rec.nPolygons, kPolygonRecordSize, "the polygon list");
    if (rec.nPolygons > 0)
        r.seek(rec.polygonOffset, "the polygon list");
    o.polygons.resize(static_cast<std::size_t>(rec.nPolygons));
    const auto vertexCount = static_cast<std::int32_t>(o.vertices.size());
    for (std::size_t k = 0; k < o.polygons.size(); ++k) {
        Polygon& p = o.polygons[k];
        const auto at = static_cast<std::int64_t>(r.pos());
        p.faceNormal = r.i32("a polygon's face normal index");
        p.vertex0 = r.i16("a polygon's vertex index");
        p.vertex1 = r.i16("a polygon's vertex index");
        p.vertex2 = r.i16("a polygon's vertex index");
        p.material = r.i16("a polygon's material index");
        p.s0 = r.f32("a texture coordinate");
        p.t0 = r.f32("a texture coordinate");
        p.s1 = r.f32("a texture coordinate");
        p.t1 = r.f32("a texture coordinate");
        p.s2 = r.f32("a texture coordinate");
        p.t2 = r.f32("a texture coordinate");
        p.flags = r.i16("a polygon's flags");
        p.reserved = r.i16("a polygon's reserved field");
        // Every user of a polygon indexes the object's vertices with these;
        // one outside them is a damaged file, not a shape.
        for (std::int32_t v : {p.vertex0, p.vertex1, p.vertex2})
            if (v < 0 || v >= vertexCount)
                r.fail(at + 4, "vertex indices below the object's " + std::to_string(vertexCount) +
                                   " vertices, found " + std::to_string(v) + " in polygon " + std::to_string(k) +
                                   " of \"" + o.name + "\"");
        if (each)
            each(k, p, at);
    }
}

void growExtents(PolygonObject& o)
{
    for (const Vertex& v : o.vertices) {
        for (auto [c, mx, mn] : {std::tuple{v.x, &o.maxExtent.x, &o.minExtent.x},
                                 std::tuple{v.y, &o.maxExtent.y, &o.minExtent.y},
                                 std::tuple{v.z, &o.maxExtent.z, &o.minExtent.z}}) {
            if (c > 0) {
                if (c > *mx)
                    *mx = c;
            } else if (c <= *mn) {
                *mn = c;
            }
        }
    }
    refreshObjectSize(o);
}

} // namespace skelvar
