#include "geometry/geometry_writer.h"

#include <limits>
#include <vector>

#include "base/atomic_file.h"
#include "base/byte_io.h"
#include "base/event_log.h"
#include "base/format_error.h"
#include "geometry/geometry_reader.h"
#include "geometry/matrix_math.h"

namespace skelvar {

namespace {

std::string num(std::int64_t v) { return std::to_string(v); }
const std::string kDashes(30, '-');

std::string quoted(const std::string& name) { return "\"" + name + "\""; }

// The four list offsets an object's record gets.
struct ListOffsets {
    std::int32_t vertex = 0, vertexNormal = 0, normal = 0, polygon = 0;
};

// Refuses, before anything changes, a model that cannot be laid out in the
// file's fixed-width fields.
void checkFits(const ShipModel& model)
{
    constexpr std::int32_t kMax16 = std::numeric_limits<std::int16_t>::max();
    for (std::size_t i = 0; i < model.objects.size(); ++i) {
        const PolygonObject& o = model.objects[i];
        if (o.isDeleted())
            continue;
        if (o.name.find('\0') != std::string::npos)
            throw SaveError("Cannot save: the name of object " + num(static_cast<std::int64_t>(i)) +
                            " holds a NUL character");
        const auto vertexCount = static_cast<std::int64_t>(o.vertices.size());
        for (std::size_t k = 0; k < o.polygons.size(); ++k) {
            const Polygon& p = o.polygons[k];
            const std::string where = "polygon " + num(static_cast<std::int64_t>(k)) + " of object " + quoted(o.name);
            for (std::int32_t v : {p.vertex0, p.vertex1, p.vertex2}) {
                if (v < 0 || v > kMax16)
                    throw SaveError("Cannot save: " + where + " uses vertex index " + num(v) +
                                    ", which does not fit the file's range 0 to 32767");
                if (v >= vertexCount)
                    throw SaveError("Cannot save: " + where + " uses vertex index " + num(v) + ", but the object has " +
                                    num(vertexCount) + " vertices");
            }
            if (p.material < 0 || p.material > kMax16)
                throw SaveError("Cannot save: " + where + " uses material index " + num(p.material) +
                                ", which does not fit the file's range 0 to 32767");
        }
    }
    for (std::size_t i = 0; i < model.materials.size(); ++i) {
        const int t = model.materials[i].texture;
        if (t < 0 || static_cast<std::size_t>(t) >= model.textures.size())
            throw SaveError("Cannot save: material " + num(static_cast<std::int64_t>(i)) + " uses texture entry " +
                            num(t) + ", which does not exist");
    }
    for (const TextureEntry& t : model.textures)
        if (t.name.find('\0') != std::string::npos)
            throw SaveError("Cannot save: a texture name holds a NUL character");
}

// After the normals are rebuilt: every count the writer writes must have the
// records behind it.
void checkNormalCounts(const ShipModel& model)
{
    for (const PolygonObject& o : model.objects) {
        if (o.isDeleted())
            continue;
        if (o.faceNormalCount < 0 || static_cast<std::size_t>(o.faceNormalCount) > o.faceNormals.size() ||
            o.vertexNormalCount < 0 || static_cast<std::size_t>(o.vertexNormalCount) > o.vertexNormals.size())
            throw SaveError("Cannot save: object " + quoted(o.name) + " counts " + num(o.faceNormalCount) +
                            " face normals and " + num(o.vertexNormalCount) + " vertex normals but holds " +
                            num(static_cast<std::int64_t>(o.faceNormals.size())) + " and " +
                            num(static_cast<std::int64_t>(o.vertexNormals.size())));
    }
}

bool sameFileData(const PolygonObject& a, const PolygonObject& b)
{
    if (a.polygons != b.polygons || a.vertices != b.vertices || a.faceNormalCount != b.faceNormalCount ||
        a.vertexNormalCount != b.vertexNormalCount)
        return false;
    for (std::int32_t k = 0; k < a.faceNormalCount; ++k)
        if (!(a.faceNormals[static_cast<std::size_t>(k)] == b.faceNormals[static_cast<std::size_t>(k)]))
            return false;
    for (std::int32_t k = 0; k < a.vertexNormalCount; ++k)
        if (!(a.vertexNormals[static_cast<std::size_t>(k)] == b.vertexNormals[static_cast<std::size_t>(k)]))
            return false;
    return true;
}

// The object whose lists this one reuses in the file, or -1 when it writes
// its own. A stale or edited share (source deleted, not earlier, or holding
// different data) falls back to owning, so the file always describes what
// the object holds.
int shareSource(const ShipModel& model, std::size_t index)
{
    const PolygonObject& o = model.objects[index];
    const int s = o.sharedWith;
    if (s < 0 || static_cast<std::size_t>(s) >= index)
        return -1;
    const PolygonObject& source = model.objects[static_cast<std::size_t>(s)];
    if (source.isDeleted() || !sameFileData(o, source))
        return -1;
    return s;
}

void writeNormal(ByteWriter& w, const Vector3& n)
{
    w.f32(n.x);
    w.f32(n.y);
    w.f32(n.z);
    w.fill(0xAB, 4);
}

std::string linkName(const ShipModel& model, std::int32_t number)
{
    const std::int64_t index = number == 0 ? 0 : number - 1;
    if (index < 0 || static_cast<std::size_t>(index) >= model.objects.size())
        return "";
    return model.objects[static_cast<std::size_t>(index)].name;
}

// The names block as it shows in a log line: each NUL as a space.
std::string blockText(const std::string& block)
{
    std::string s = block;
    for (char& c : s)
        if (c == '\0')
            c = ' ';
    return s;
}

} // namespace

std::int32_t linkOffsetFromNumber(const ShipModel& model, std::int32_t number, bool isRiftfall)
{
    if (number == 0)
        return 0;
    const std::int64_t target = std::int64_t{number} - 1;
    if (target < 0 || static_cast<std::size_t>(target) >= model.objects.size() ||
        model.objects[static_cast<std::size_t>(target)].isDeleted())
        return 0;
    std::int32_t below = 0;
    for (std::int64_t i = 0; i < target; ++i)
        if (!model.objects[static_cast<std::size_t>(i)].isDeleted())
            ++below;
    return kGeometryHeaderSize + objectRecordSize(isRiftfall) * below;
}

void writeGeometryFile(ShipModel& model, const std::string& path, bool isRiftfall, const NormalsOptions& normals,
                       EventLog& log)
{
    LogFlushGuard flush(log);
    checkFits(model);
    auto info = [&](const std::string& text) { log.infoLine(text, true); };
    const std::int32_t R = objectRecordSize(isRiftfall);

    // 1-2.
    log.clearInfo();
    info(kDashes);
    info(isRiftfall ? "Saving Farstead:Riftfall format" : "Saving Farstead format");
    std::vector<std::size_t> written;
    for (std::size_t i = 0; i < model.objects.size(); ++i)
        if (!model.objects[i].isDeleted())
            written.push_back(i);
    info(num(model.objectCount) + " total objects found");
    info(num(static_cast<std::int64_t>(written.size())) + " active objects found");

    // 3.
    const std::int64_t M = kGeometryHeaderSize + std::int64_t{R} * static_cast<std::int64_t>(written.size());
    computeVertexNormals(model, isRiftfall, normals, log);
    checkNormalCounts(model);
    info("public material offset: " + num(M));

    std::vector<int> source(model.objects.size(), -1);
    for (std::size_t i : written)
        source[i] = shareSource(model, i);

    // 4. The header, its file size patched at the end.
    ByteWriter w;
    w.bytes(kNoTextureName, 7);
    w.u8(0);
    w.i32(isRiftfall ? kVersionFSR : kVersionFS);
    w.i32(0);
    w.i32(0); // file size
    w.i32(0); // local size
    w.i32(model.publicMaterialCount);
    w.i32(model.localMaterialCount);
    w.i32(0); // material list offsets, below
    w.i32(0);
    w.i32(static_cast<std::int32_t>(written.size()));
    w.fill(0xAB, 24);

    // 5.
    std::string objectNames;
    std::vector<std::int64_t> nameOffsets;
    std::int64_t sumPolygons = 0, sumVertices = 0, sumFaceNormals = 0, sumVertexNormals = 0;
    for (std::size_t i : written) {
        const PolygonObject& o = model.objects[i];
        nameOffsets.push_back(static_cast<std::int64_t>(objectNames.size()));
        objectNames += o.name;
        objectNames += '\0';
        if (source[i] < 0) {
            sumPolygons += static_cast<std::int64_t>(o.polygons.size());
            sumVertices += static_cast<std::int64_t>(o.vertices.size());
            sumFaceNormals += o.faceNormalCount;
            sumVertexNormals += o.vertexNormalCount;
        }
        info("  " + o.name + " " + num(static_cast<std::int64_t>(o.vertices.size())) + "/" +
             num(static_cast<std::int64_t>(o.polygons.size())) + "/" + num(o.faceNormalCount) + "/" +
             num(o.vertexNormalCount));
    }

    // 6.
    info("Materials: " + num(static_cast<std::int64_t>(model.materials.size())));
    const std::int64_t P = M + std::int64_t{kMaterialRecordSize} * static_cast<std::int64_t>(model.materials.size());
    const std::int64_t V = P + std::int64_t{kPolygonRecordSize} * sumPolygons;
    const std::int64_t Z = V + std::int64_t{kVertexRecordSize} * sumVertices;
    const std::int64_t N = isRiftfall ? Z + std::int64_t{kNormalRecordSize} * sumVertexNormals : Z;
    const std::int64_t B = N + std::int64_t{kNormalRecordSize} * (sumFaceNormals + sumVertexNormals);

    std::string textureNames;
    std::vector<std::int64_t> textureOffsets(model.textures.size(), 0);
    for (std::size_t t = 0; t < model.textures.size(); ++t) {
        if (model.textures[t].name == kNoTextureName)
            continue;
        textureOffsets[t] = B + static_cast<std::int64_t>(objectNames.size() + textureNames.size());
        textureNames += model.textures[t].name;
        textureNames += '\0';
    }
    const std::int64_t total = B + static_cast<std::int64_t>(objectNames.size() + textureNames.size());
    if (total > std::numeric_limits<std::int32_t>::max())
        throw SaveError("Cannot save: the model needs " + num(total) +
                        " bytes, more than a geometry file's offsets can address");
    w.reserve(static_cast<std::size_t>(total));
    w.patchI32(32, static_cast<std::int32_t>(M));
    w.patchI32(36, static_cast<std::int32_t>(M));

    log.logLine(3, "poly offset: " + num(P));
    log.logLine(3, "vertex offset: " + num(V));
    log.logLine(3, "faceNormal offset: " + num(N));
    log.logLine(3, "vertNormal offset: " + num(isRiftfall ? Z : N + std::int64_t{kNormalRecordSize} * sumFaceNormals));
    log.logLine(3, "baseObjName offset: " + num(B));

    // 7.
    auto position = [&] { return num(static_cast<std::int64_t>(w.pos()) + 1); };
    info("Writing object list: " + position());
    std::vector<ListOffsets> offsets(model.objects.size());
    std::int64_t runP = P, runV = V, runZ = Z, runN = N;
    for (std::size_t k = 0; k < written.size(); ++k) {
        const std::size_t i = written[k];
        const PolygonObject& o = model.objects[i];
        const std::int64_t nameOffset = B + nameOffsets[k];
        info(o.name + " @ " + position() + " has name offset: " + num(nameOffset));
        w.i32(static_cast<std::int32_t>(nameOffset));
        w.i32(o.flags);
        w.i32(static_cast<std::int32_t>(o.vertices.size()));
        w.i32(o.faceNormalCount);
        w.i32(o.vertexNormalCount);
        w.i32(static_cast<std::int32_t>(o.polygons.size()));

        ListOffsets& lo = offsets[i];
        if (source[i] >= 0) {
            lo = offsets[static_cast<std::size_t>(source[i])];
        } else {
            lo.polygon = static_cast<std::int32_t>(runP);
            lo.vertex = static_cast<std::int32_t>(runV);
            lo.normal = static_cast<std::int32_t>(runN);
            // FS has no separate vertex-normal area: the vertex normals
            // follow the face normals in the object's normal list.
            lo.vertexNormal = static_cast<std::int32_t>(
                isRiftfall ? runZ : runN + std::int64_t{kNormalRecordSize} * o.faceNormalCount);
        }
        info("  Polygon offset: " + num(lo.polygon));
        info("  Vertex offset: " + num(lo.vertex));
        if (isRiftfall) {
            info("  Vert Normal offset: " + num(lo.vertexNormal) + " / " + num(o.vertexNormalCount));
            info("  Face Normal offset: " + num(lo.normal) + " / " + num(o.faceNormalCount));
        } else {
            info("  Face Normal offset: " + num(lo.normal) + " / " + num(o.faceNormalCount) + " / " +
                 num(o.vertexNormalCount));
        }
        if (source[i] < 0) {
            runP += std::int64_t{kPolygonRecordSize} * static_cast<std::int64_t>(o.polygons.size());
            runV += std::int64_t{kVertexRecordSize} * static_cast<std::int64_t>(o.vertices.size());
            runZ += std::int64_t{kNormalRecordSize} * o.vertexNormalCount;
            runN += std::int64_t{kNormalRecordSize} * (std::int64_t{o.faceNormalCount} + o.vertexNormalCount);
        }
        w.i32(lo.vertex);
        if (isRiftfall)
            w.i32(lo.vertexNormal);
        w.i32(lo.normal);
        w.i32(lo.polygon);

        const std::int32_t links[3] = {o.mother, o.daughter, o.sister};
        const char* labels[3] = {"  Mother @ ", "  Daughter @ ", "  Sister @ "};
        for (int l = 0; l < 3; ++l) {
            const std::int32_t offset = linkOffsetFromNumber(model, links[l], isRiftfall);
            log.logLine(2, labels[l] + num(offset) + " " + num(links[l]) + " - " + linkName(model, links[l]));
            w.i32(offset);
        }
        const Matrix4 fileMatrix = transposeMatrix(o.localMatrix);
        for (int e = 0; e < 16; ++e)
            w.f32(fileMatrix[e]);
    }

    // 8.
    info("Writing material list: " + position());
    for (std::size_t m = 0; m < model.materials.size(); ++m) {
        const ObjectMaterial& mat = model.materials[m];
        const std::int64_t textureOffset = textureOffsets[static_cast<std::size_t>(mat.texture)];
        w.i32(0);
        w.bytes(mat.ambient.data(), 4);
        w.bytes(mat.diffuse.data(), 4);
        w.bytes(mat.specular.data(), 4);
        w.f32(mat.kAlpha);
        w.i32(static_cast<std::int32_t>(textureOffset));
        w.u16(mat.flagsWord());
        w.i16(mat.fullAmbient);
        w.fill(0xAB, 4);
        info("  " + num(static_cast<std::int64_t>(m)) + ": @ " + num(textureOffset));
    }

    // 9.
    info("Writing poly list: " + position());
    for (std::size_t i : written) {
        if (source[i] >= 0)
            continue;
        const PolygonObject& o = model.objects[i];
        info("  " + o.name + " polys @ " + position());
        for (const Polygon& p : o.polygons) {
            w.i32(p.faceNormal);
            w.i16(static_cast<std::int16_t>(p.vertex0));
            w.i16(static_cast<std::int16_t>(p.vertex1));
            w.i16(static_cast<std::int16_t>(p.vertex2));
            w.i16(static_cast<std::int16_t>(p.material));
            for (float f : {p.s0, p.t0, p.s1, p.t1, p.s2, p.t2})
                w.f32(f);
            w.i16(p.flags);
            w.i16(p.reserved);
        }
    }

    // 10.
    info("Writing vertex list: " + position());
    for (std::size_t i : written) {
        if (source[i] >= 0)
            continue;
        const PolygonObject& o = model.objects[i];
        info("  " + o.name + " verts @ " + position());
        for (const Vertex& v : o.vertices) {
            w.f32(v.x);
            w.f32(v.y);
            w.f32(v.z);
            w.i32(v.normalIndex);
        }
    }

    // 11.
    if (isRiftfall) {
        info("Writing vertex normals list: " + position());
        for (std::size_t i : written) {
            const PolygonObject& o = model.objects[i];
            if (source[i] >= 0 || o.vertexNormalCount <= 0)
                continue;
            info("  " + o.name + " " + num(o.vertexNormalCount) + " vert normals @ " + position());
            w.fill(0, static_cast<std::size_t>(kNormalRecordSize) * static_cast<std::size_t>(o.vertexNormalCount));
        }
    }

    // 12.
    info("Writing normals list: " + position());
    for (std::size_t i : written) {
        if (source[i] >= 0)
            continue;
        const PolygonObject& o = model.objects[i];
        info("  " + o.name + " " + num(o.faceNormalCount) + " face normals @ " + position());
        for (std::int32_t k = 0; k < o.faceNormalCount; ++k)
            writeNormal(w, o.faceNormals[static_cast<std::size_t>(k)]);
        if (o.vertexNormalCount > 0) {
            info("  " + o.name + " " + num(o.vertexNormalCount) + " vert normals @ " + position());
            for (std::int32_t k = 0; k < o.vertexNormalCount; ++k)
                writeNormal(w, o.vertexNormals[static_cast<std::size_t>(k)]);
        }
    }

    // 13.
    info("Writing names list: " + position());
    info("Objects: " + blockText(objectNames) + " (" + num(static_cast<std::int64_t>(objectNames.size())) + ")");
    info("Textures: " + blockText(textureNames) + " (" + num(static_cast<std::int64_t>(textureNames.size())) + ")");
    w.bytes(objectNames.data(), objectNames.size());
    w.bytes(textureNames.data(), textureNames.size());

    // 14.
    const std::int64_t fileSize = static_cast<std::int64_t>(w.pos()) - kGeometryHeaderSize;
    w.patchI32(16, static_cast<std::int32_t>(fileSize));
    w.patchI32(20, 0);
    info("Writing header: ");
    info(num(fileSize) + " filesize");
    info("0 local size");
    info(kDashes);

    // The blocks were laid out from the sums above; a file whose length
    // disagrees with them would hold wrong offsets, so it is never written.
    if (static_cast<std::int64_t>(w.pos()) != total)
        throw SaveError("Cannot save: the geometry file layout came to " + num(static_cast<std::int64_t>(w.pos())) +
                        " bytes instead of " + num(total));
    writeFileAtomically(path, w.data());

    for (std::size_t i : written) {
        PolygonObject& o = model.objects[i];
        o.writtenVertexOffset = offsets[i].vertex;
        o.writtenFaceNormalOffset = offsets[i].normal;
        o.writtenVertexNormalOffset = offsets[i].vertexNormal;
        o.writtenPolygonOffset = offsets[i].polygon;
    }
}

} // namespace skelvar
