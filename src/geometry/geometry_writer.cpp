#include "geometry/geometry_writer.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

#include "base/atomic_file.h"
#include "base/byte_io.h"
#include "base/event_log.h"
#include "base/format_error.h"
#include "base/prefetch.h"
#include "geometry/geometry_reader.h"
#include "geometry/matrix_math.h"

namespace skelvar {

namespace {

std::string num(std::int64_t v) { return std::to_string(v); }
const std::string kDashes(30, '-');

std::string quoted(const std::string& name) { return "\"" + name + "\""; }

constexpr std::int32_t kMax16 = std::numeric_limits<std::int16_t>::max();

// The vertex indices of an object's polygons that fit the file: below its
// vertex count and within the 16-bit field.
std::uint32_t vertexLimitOf(const PolygonObject& o)
{
    return static_cast<std::uint32_t>(std::min<std::size_t>(o.vertices.size(), std::size_t{kMax16} + 1));
}

// Whether a polygon's indices fit their fields (a negative index is a
// large unsigned one).
bool polygonFits(const Polygon& p, std::uint32_t vertexLimit)
{
    return (static_cast<std::uint32_t>(p.vertex0) < vertexLimit) & (static_cast<std::uint32_t>(p.vertex1) < vertexLimit) &
           (static_cast<std::uint32_t>(p.vertex2) < vertexLimit) &
           (static_cast<std::uint32_t>(p.material) <= static_cast<std::uint32_t>(kMax16));
}

// Refuses a model that cannot be laid out in the file's fixed-width fields,
// with the first fault in object order. With polygons false the polygons'
// indices are left to the writing, which checks them as it goes.
void checkFits(const ShipModel& model, bool polygons = true)
{
    for (std::size_t i = 0; i < model.objects.size(); ++i) {
        const PolygonObject& o = model.objects[i];
        if (o.isDeleted())
            continue;
        if (o.name.find('\0') != std::string::npos)
            throw SaveError("Cannot save: the name of object " + num(static_cast<std::int64_t>(i)) +
                            " holds a NUL character");
        if (!polygons)
            continue;
        const auto vertexCount = static_cast<std::int64_t>(o.vertices.size());
        // The common case, every index in range, costs a few compares per
        // polygon; the message is put together only for the one that fails.
        const std::uint32_t vertexLimit = vertexLimitOf(o);
        for (std::size_t k = 0; k < o.polygons.size(); ++k) {
            prefetchAhead(o.polygons.data(), k, o.polygons.size(), 32);
            const Polygon& p = o.polygons[k];
            if (polygonFits(p, vertexLimit))
                continue;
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

// count normal records, each three floats and four bytes of padding.
void writeNormals(ByteWriter& w, const std::vector<Vector3>& normals, std::int32_t count)
{
    w.records<kNormalRecordSize>(static_cast<std::size_t>(count), [&normals](std::size_t k, std::uint8_t* at) {
        const Vector3& n = normals[k];
        ByteWriter::storeF32(at, n.x);
        ByteWriter::storeF32(at + 4, n.y);
        ByteWriter::storeF32(at + 8, n.z);
        std::memset(at + 12, 0xAB, 4);
    });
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


// Where each block of the file starts, worked out before anything is
// written (the object records point forward into every block).
struct BlockStarts {
    std::int64_t materials = 0;       // M
    std::int64_t polygons = 0;        // P
    std::int64_t vertices = 0;        // V
    std::int64_t zeroedNormals = 0;   // Z (FS:R; equals N in FS)
    std::int64_t normals = 0;         // N
    std::int64_t names = 0;           // B
    std::int64_t total = 0;           // end of the texture names
};

// Sums over the objects that own their data.
struct OwnedCounts {
    std::int64_t polygons = 0, vertices = 0, faceNormals = 0, vertexNormals = 0;
};

// The running list offsets of the owning objects, advanced past each one.
struct RunningOffsets {
    std::int64_t polygon = 0, vertex = 0, zeroed = 0, normal = 0;
};

// Lays one const model out as a geometry file, block by block, in the order
// the file holds them.
class GeometryEncoder {
public:
    GeometryEncoder(const ShipModel& model, bool isRiftfall, EventLog& log)
        : model_(model), riftfall_(isRiftfall), recordSize_(objectRecordSize(isRiftfall)), log_(log)
    {
    }

    EncodedGeometry run()
    {
        // The polygons' indices are checked as they are written, in the same
        // walk over them (a model's polygons are most of its memory). Should
        // one not fit, or anything else fail, the whole check runs first: a
        // model with several faults reports the one it always did.
        try {
            return layOut();
        } catch (...) {
            checkFits(model_);
            throw;
        }
    }

private:
    EncodedGeometry layOut()
    {
        checkFits(model_, false);
        traceStart();
        blocks_.materials =
            kGeometryHeaderSize + std::int64_t{recordSize_} * static_cast<std::int64_t>(written_.size());
        checkNormalCounts(model_);
        info("public material offset: " + num(blocks_.materials));
        planSharing();
        writeHeader();
        collectObjectNames();
        planBlocks();
        writeObjectRecords();
        writeMaterialRecords();
        writePolygonLists();
        if (!polygonsFit_)
            checkFits(model_); // throws
        writeVertexLists();
        if (riftfall_)
            writeZeroedVertexNormals();
        writeNormalLists();
        writeNameBlocks();
        fixUpHeader();
        return {w_.take(), std::move(layout_)};
    }

    void info(const std::string& text) { log_.infoLine(text, true); }
    // Positions in trace lines are 1-based file positions.
    std::string position() const { return num(static_cast<std::int64_t>(w_.pos()) + 1); }
    bool owns(std::size_t i) const { return source_[i] < 0; }

    // Runs fn on each written object that owns its lists, in file order:
    // the objects whose data the list blocks hold.
    template <typename Fn>
    void eachOwning(Fn&& fn) const
    {
        for (std::size_t i : written_)
            if (owns(i))
                fn(model_.objects[i]);
    }

    void traceStart()
    {
        log_.clearInfo();
        info(kDashes);
        info(riftfall_ ? "Saving Farstead:Riftfall format" : "Saving Farstead format");
        for (std::size_t i = 0; i < model_.objects.size(); ++i)
            if (!model_.objects[i].isDeleted())
                written_.push_back(i);
        info(num(model_.objectCount) + " total objects found");
        info(num(static_cast<std::int64_t>(written_.size())) + " active objects found");
    }

    void planSharing()
    {
        source_.assign(model_.objects.size(), -1);
        for (std::size_t i : written_)
            source_[i] = shareSource(model_, i);
    }

    // The header, with the material list offsets and the file size patched
    // once the layout is known.
    void writeHeader()
    {
        w_.bytes(kNoTextureName, 7);
        w_.u8(0);
        w_.i32(riftfall_ ? kVersionFSR : kVersionFS);
        w_.i32(0); // name offset
        w_.i32(0); // file size
        w_.i32(0); // local size
        w_.i32(model_.publicMaterialCount);
        w_.i32(model_.localMaterialCount);
        w_.i32(0); // public material list
        w_.i32(0); // local material list
        w_.i32(static_cast<std::int32_t>(written_.size()));
        w_.fill(0xAB, kHeaderReservedSize);
    }

    void collectObjectNames()
    {
        for (std::size_t i : written_) {
            const PolygonObject& o = model_.objects[i];
            nameOffsets_.push_back(static_cast<std::int64_t>(objectNames_.size()));
            objectNames_ += o.name;
            objectNames_ += '\0';
            if (owns(i)) {
                owned_.polygons += static_cast<std::int64_t>(o.polygons.size());
                owned_.vertices += static_cast<std::int64_t>(o.vertices.size());
                owned_.faceNormals += o.faceNormalCount;
                owned_.vertexNormals += o.vertexNormalCount;
            }
            info("  " + o.name + " " + num(static_cast<std::int64_t>(o.vertices.size())) + "/" +
                 num(static_cast<std::int64_t>(o.polygons.size())) + "/" + num(o.faceNormalCount) + "/" +
                 num(o.vertexNormalCount));
        }
    }

    void planBlocks()
    {
        info("Materials: " + num(static_cast<std::int64_t>(model_.materials.size())));
        BlockStarts& b = blocks_;
        b.polygons = b.materials + std::int64_t{kMaterialRecordSize} * static_cast<std::int64_t>(model_.materials.size());
        b.vertices = b.polygons + std::int64_t{kPolygonRecordSize} * owned_.polygons;
        b.zeroedNormals = b.vertices + std::int64_t{kVertexRecordSize} * owned_.vertices;
        b.normals = riftfall_ ? b.zeroedNormals + std::int64_t{kNormalRecordSize} * owned_.vertexNormals
                              : b.zeroedNormals;
        b.names = b.normals + std::int64_t{kNormalRecordSize} * (owned_.faceNormals + owned_.vertexNormals);

        textureOffsets_.assign(model_.textures.size(), 0);
        for (std::size_t t = 0; t < model_.textures.size(); ++t) {
            if (model_.textures[t].name == kNoTextureName)
                continue;
            textureOffsets_[t] = b.names + static_cast<std::int64_t>(objectNames_.size() + textureNames_.size());
            textureNames_ += model_.textures[t].name;
            textureNames_ += '\0';
        }
        b.total = b.names + static_cast<std::int64_t>(objectNames_.size() + textureNames_.size());
        if (b.total > std::numeric_limits<std::int32_t>::max())
            throw SaveError("Cannot save: the model needs " + num(b.total) +
                            " bytes, more than a geometry file's offsets can address");
        w_.reserve(static_cast<std::size_t>(b.total));
        w_.patchI32(kHeaderPublicMaterialListAt, static_cast<std::int32_t>(b.materials));
        w_.patchI32(kHeaderLocalMaterialListAt, static_cast<std::int32_t>(b.materials));

        log_.logLine(3, "poly offset: " + num(b.polygons));
        log_.logLine(3, "vertex offset: " + num(b.vertices));
        log_.logLine(3, "faceNormal offset: " + num(b.normals));
        log_.logLine(3, "vertNormal offset: " +
                            num(riftfall_ ? b.zeroedNormals
                                          : b.normals + std::int64_t{kNormalRecordSize} * owned_.faceNormals));
        log_.logLine(3, "baseObjName offset: " + num(b.names));
    }

    void writeObjectRecords()
    {
        info("Writing object list: " + position());
        layout_.objects.assign(model_.objects.size(), WrittenObjectLists{});
        RunningOffsets run{blocks_.polygons, blocks_.vertices, blocks_.zeroedNormals, blocks_.normals};
        for (std::size_t k = 0; k < written_.size(); ++k)
            writeObjectRecord(k, run);
    }

    // The list offsets of object i: a sharing object repeats its source's,
    // an owning one takes the running offsets and advances them past its data.
    WrittenObjectLists listOffsets(std::size_t i, RunningOffsets& run) const
    {
        if (!owns(i))
            return layout_.objects[static_cast<std::size_t>(source_[i])];
        const PolygonObject& o = model_.objects[i];
        WrittenObjectLists lo;
        lo.written = true;
        lo.polygon = static_cast<std::int32_t>(run.polygon);
        lo.vertex = static_cast<std::int32_t>(run.vertex);
        lo.faceNormal = static_cast<std::int32_t>(run.normal);
        // FS has no separate vertex-normal area: the vertex normals follow
        // the face normals in the object's normal list.
        lo.vertexNormal = static_cast<std::int32_t>(
            riftfall_ ? run.zeroed : run.normal + std::int64_t{kNormalRecordSize} * o.faceNormalCount);
        run.polygon += std::int64_t{kPolygonRecordSize} * static_cast<std::int64_t>(o.polygons.size());
        run.vertex += std::int64_t{kVertexRecordSize} * static_cast<std::int64_t>(o.vertices.size());
        run.zeroed += std::int64_t{kNormalRecordSize} * o.vertexNormalCount;
        run.normal += std::int64_t{kNormalRecordSize} * (std::int64_t{o.faceNormalCount} + o.vertexNormalCount);
        return lo;
    }

    void writeObjectRecord(std::size_t k, RunningOffsets& run)
    {
        const std::size_t i = written_[k];
        const PolygonObject& o = model_.objects[i];
        const std::int64_t nameOffset = blocks_.names + nameOffsets_[k];
        info(o.name + " @ " + position() + " has name offset: " + num(nameOffset));
        w_.i32(static_cast<std::int32_t>(nameOffset));
        w_.i32(o.flags);
        w_.i32(static_cast<std::int32_t>(o.vertices.size()));
        w_.i32(o.faceNormalCount);
        w_.i32(o.vertexNormalCount);
        w_.i32(static_cast<std::int32_t>(o.polygons.size()));

        const WrittenObjectLists lo = listOffsets(i, run);
        layout_.objects[i] = lo;
        info("  Polygon offset: " + num(lo.polygon));
        info("  Vertex offset: " + num(lo.vertex));
        if (riftfall_) {
            info("  Vert Normal offset: " + num(lo.vertexNormal) + " / " + num(o.vertexNormalCount));
            info("  Face Normal offset: " + num(lo.faceNormal) + " / " + num(o.faceNormalCount));
        } else {
            info("  Face Normal offset: " + num(lo.faceNormal) + " / " + num(o.faceNormalCount) + " / " +
                 num(o.vertexNormalCount));
        }
        w_.i32(lo.vertex);
        if (riftfall_)
            w_.i32(lo.vertexNormal);
        w_.i32(lo.faceNormal);
        w_.i32(lo.polygon);
        writeLinks(o);
        const Matrix4 fileMatrix = transposeMatrix(o.localMatrix);
        for (int e = 0; e < 16; ++e)
            w_.f32(fileMatrix[e]);
    }

    // Mother, daughter and sister as offsets of the records they name.
    void writeLinks(const PolygonObject& o)
    {
        const std::int32_t links[3] = {o.mother, o.daughter, o.sister};
        const char* labels[3] = {"  Mother @ ", "  Daughter @ ", "  Sister @ "};
        for (int l = 0; l < 3; ++l) {
            const std::int32_t offset = linkOffsetFromNumber(model_, links[l], riftfall_);
            log_.logLine(2, labels[l] + num(offset) + " " + num(links[l]) + " - " + linkName(model_, links[l]));
            w_.i32(offset);
        }
    }

    void writeMaterialRecords()
    {
        info("Writing material list: " + position());
        for (std::size_t m = 0; m < model_.materials.size(); ++m) {
            const ObjectMaterial& mat = model_.materials[m];
            const std::int64_t textureOffset = textureOffsets_[static_cast<std::size_t>(mat.texture)];
            layout_.materialPositions.push_back(static_cast<std::int32_t>(w_.pos() + 1));
            w_.i32(0);
            w_.bytes(mat.ambient.data(), 4);
            w_.bytes(mat.diffuse.data(), 4);
            w_.bytes(mat.specular.data(), 4);
            w_.f32(mat.kAlpha);
            w_.i32(static_cast<std::int32_t>(textureOffset));
            w_.u16(mat.flagsWord());
            w_.i16(mat.fullAmbient);
            w_.fill(0xAB, 4);
            info("  " + num(static_cast<std::int64_t>(m)) + ": @ " + num(textureOffset));
        }
    }

    void writePolygonLists()
    {
        info("Writing poly list: " + position());
        eachOwning([&](const PolygonObject& o) {
            info("  " + o.name + " polys @ " + position());
            // A sharing object writes no polygons of its own; they are its
            // source's, and so are its vertices: they fit as the source's do.
            const std::uint32_t vertexLimit = vertexLimitOf(o);
            bool fit = true;
            w_.records<kPolygonRecordSize>(o.polygons.size(), [&o, vertexLimit, &fit](std::size_t k, std::uint8_t* at) {
                prefetchAhead(o.polygons.data(), k, o.polygons.size(), 32);
                const Polygon& p = o.polygons[k];
                fit &= polygonFits(p, vertexLimit);
                ByteWriter::storeLe32(at, static_cast<std::uint32_t>(p.faceNormal));
                ByteWriter::storeLe16(at + 4, static_cast<std::uint16_t>(p.vertex0));
                ByteWriter::storeLe16(at + 6, static_cast<std::uint16_t>(p.vertex1));
                ByteWriter::storeLe16(at + 8, static_cast<std::uint16_t>(p.vertex2));
                ByteWriter::storeLe16(at + 10, static_cast<std::uint16_t>(p.material));
                ByteWriter::storeF32(at + 12, p.s0);
                ByteWriter::storeF32(at + 16, p.t0);
                ByteWriter::storeF32(at + 20, p.s1);
                ByteWriter::storeF32(at + 24, p.t1);
                ByteWriter::storeF32(at + 28, p.s2);
                ByteWriter::storeF32(at + 32, p.t2);
                ByteWriter::storeLe16(at + 36, static_cast<std::uint16_t>(p.flags));
                ByteWriter::storeLe16(at + 38, static_cast<std::uint16_t>(p.reserved));
            });
            polygonsFit_ = polygonsFit_ && fit;
        });
    }

    void writeVertexLists()
    {
        info("Writing vertex list: " + position());
        eachOwning([&](const PolygonObject& o) {
            info("  " + o.name + " verts @ " + position());
            w_.records<kVertexRecordSize>(o.vertices.size(), [&o](std::size_t k, std::uint8_t* at) {
                const Vertex& v = o.vertices[k];
                ByteWriter::storeF32(at, v.x);
                ByteWriter::storeF32(at + 4, v.y);
                ByteWriter::storeF32(at + 8, v.z);
                ByteWriter::storeLe32(at + 12, static_cast<std::uint32_t>(v.normalIndex));
            });
        });
    }

    // FS:R only: one zero record per vertex normal of each owning object.
    void writeZeroedVertexNormals()
    {
        info("Writing vertex normals list: " + position());
        eachOwning([&](const PolygonObject& o) {
            if (o.vertexNormalCount <= 0)
                return;
            info("  " + o.name + " " + num(o.vertexNormalCount) + " vert normals @ " + position());
            w_.fill(0, static_cast<std::size_t>(kNormalRecordSize) * static_cast<std::size_t>(o.vertexNormalCount));
        });
    }

    void writeNormalLists()
    {
        info("Writing normals list: " + position());
        eachOwning([&](const PolygonObject& o) {
            info("  " + o.name + " " + num(o.faceNormalCount) + " face normals @ " + position());
            writeNormals(w_, o.faceNormals, o.faceNormalCount);
            if (o.vertexNormalCount > 0) {
                info("  " + o.name + " " + num(o.vertexNormalCount) + " vert normals @ " + position());
                writeNormals(w_, o.vertexNormals, o.vertexNormalCount);
            }
        });
    }

    void writeNameBlocks()
    {
        info("Writing names list: " + position());
        info("Objects: " + blockText(objectNames_) + " (" + num(static_cast<std::int64_t>(objectNames_.size())) + ")");
        info("Textures: " + blockText(textureNames_) + " (" + num(static_cast<std::int64_t>(textureNames_.size())) +
             ")");
        w_.bytes(objectNames_.data(), objectNames_.size());
        w_.bytes(textureNames_.data(), textureNames_.size());
    }

    // The file size goes into the header once every block is written; a
    // length that disagrees with the planned blocks would mean wrong offsets
    // throughout, so such bytes are never handed out.
    void fixUpHeader()
    {
        const std::int64_t fileSize = static_cast<std::int64_t>(w_.pos()) - kGeometryHeaderSize;
        w_.patchI32(kHeaderFileSizeAt, static_cast<std::int32_t>(fileSize));
        w_.patchI32(kHeaderLocalSizeAt, 0);
        info("Writing header: ");
        info(num(fileSize) + " filesize");
        info("0 local size");
        info(kDashes);
        if (static_cast<std::int64_t>(w_.pos()) != blocks_.total)
            throw SaveError("Cannot save: the geometry file layout came to " +
                            num(static_cast<std::int64_t>(w_.pos())) + " bytes instead of " + num(blocks_.total));
    }

    const ShipModel& model_;
    const bool riftfall_;
    const std::int32_t recordSize_;
    EventLog& log_;

    std::vector<std::size_t> written_; // indices of the objects written, in order
    std::vector<int> source_;          // per object: the object whose lists it shares, or -1
    std::string objectNames_, textureNames_;
    std::vector<std::int64_t> nameOffsets_;    // per written object, into objectNames_
    std::vector<std::int64_t> textureOffsets_; // per texture entry: its name's file offset, 0 for none
    OwnedCounts owned_;
    BlockStarts blocks_;
    GeometryLayout layout_;
    ByteWriter w_;
    bool polygonsFit_ = true; // every polygon written so far fits its fields
};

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

void prepareGeometryForSave(ShipModel& model, bool isRiftfall, const NormalsOptions& normals, EventLog& log)
{
    checkFits(model);
    computeVertexNormals(model, isRiftfall, normals, log);
}

EncodedGeometry encodeGeometryFile(const ShipModel& model, bool isRiftfall, EventLog& log)
{
    LogFlushGuard flush(log);
    return GeometryEncoder(model, isRiftfall, log).run();
}

GeometryLayout writeGeometryFile(const std::string& path, const ShipModel& model, bool isRiftfall, EventLog& log)
{
    EncodedGeometry encoded = encodeGeometryFile(model, isRiftfall, log);
    writeFileAtomically(path, encoded.bytes);
    return std::move(encoded.layout);
}

void applyWrittenLayout(ShipModel& model, const GeometryLayout& layout)
{
    for (std::size_t i = 0; i < model.objects.size() && i < layout.objects.size(); ++i) {
        const WrittenObjectLists& lo = layout.objects[i];
        if (!lo.written)
            continue;
        PolygonObject& o = model.objects[i];
        o.writtenVertexOffset = lo.vertex;
        o.writtenFaceNormalOffset = lo.faceNormal;
        o.writtenVertexNormalOffset = lo.vertexNormal;
        o.writtenPolygonOffset = lo.polygon;
    }
}

void saveGeometryFile(ShipModel& model, const std::string& path, bool isRiftfall, const NormalsOptions& normals,
                      EventLog& log)
{
    prepareGeometryForSave(model, isRiftfall, normals, log);
    applyWrittenLayout(model, writeGeometryFile(path, model, isRiftfall, log));
}

} // namespace skelvar
