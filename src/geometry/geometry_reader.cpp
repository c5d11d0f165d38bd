/*
 * Reads a geometry file into a ShipModel in one fixed pass: the header, the public material
 * records, the texture files those records name, then each object record with its vertex, face
 * normal, vertex normal and polygon lists. The anonymous Reader class carries the state of that
 * pass: the ByteReader, the format variant taken from the header's version, the object record size
 * that depends on it, and the current limit of the overall progress bar. Because of that state,
 * run() must call its steps in this order. The record decoding comes from the geometry_records
 * functions; Reader adds range checks on counts, texture name offsets and links, plus progress and
 * logging, with one trace line per record at log level 3 built into a reused string.
 * parseGeometryFile and readGeometryFile differ only in where the bytes come from.
 */
#include "geometry/geometry_reader.h"

#include <algorithm>
#include <charconv>
#include <exception>
#include <limits>
#include <type_traits>

#include "base/event_log.h"
#include "base/number_format.h"
#include "base/text.h"
#include "geometry/geometry_records.h"
#include "geometry/matrix_math.h"

namespace skelvar {

namespace {

// Floating values are narrowed to float for formatSingle; any integer type is widened to int64, so
// unsigned and negative values both print as plain decimal.
template <typename T>
std::string num(T v)
{
    if constexpr (std::is_floating_point_v<T>)
        return formatSingle(static_cast<float>(v));
    else
        return std::to_string(static_cast<std::int64_t>(v));
}

// The debug level writes a line per record, a million for a large ship: each
// line is put together in one string, without a string per field.

// v right-aligned in width characters (wider values take the room they need).
void appendPadded(std::string& out, std::string_view v, std::size_t width)
{
    // Width 0 adds no padding; a 7-character value given width 5 is appended whole, so the column
    // shifts rather than losing digits.
    if (v.size() < width)
        out.append(width - v.size(), ' ');
    out.append(v);
}

void appendPadded(std::string& out, std::int64_t v, std::size_t width)
{
    // 24 characters hold any int64, whose longest text is 20 characters with the sign, so to_chars
    // cannot run out of room here.
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, v).ptr;
    appendPadded(out, std::string_view(digits, static_cast<std::size_t>(end - digits)), width);
}

void appendPadded(std::string& out, float v, std::size_t width)
{
    // The end pointer returned by formatSingleTo gives the text's length for the string_view.
    char text[kSingleTextRoom];
    const char* end = formatSingleTo(text, v);
    appendPadded(out, std::string_view(text, static_cast<std::size_t>(end - text)), width);
}

// Three coordinates, each right-aligned in width characters, a blank between.
void appendCoordinates(std::string& out, float x, float y, float z, std::size_t width)
{
    appendPadded(out, x, width);
    out += ' ';
    appendPadded(out, y, width);
    out += ' ';
    appendPadded(out, z, width);
}

// The trace lines are built into one string kept by the caller, so a line
// costs no allocation.
void vertexLine(std::string& line, std::size_t index, const Vertex& v)
{
    // assign reuses the caller's buffer instead of building a new string; index 3 gives "   v
    // 3: ", then three 13-wide coordinates and the normal index unpadded.
    line.assign("   v");
    appendPadded(line, static_cast<std::int64_t>(index), 5);
    line += ": ";
    appendCoordinates(line, v.x, v.y, v.z, 13);
    line += "   norm: ";
    appendPadded(line, std::int64_t{v.normalIndex}, 0);
}

void polygonLine(std::string& line, std::size_t index, const Polygon& p)
{
    line.assign("   ");
    appendPadded(line, static_cast<std::int64_t>(index), 4);
    line += ": vert: ";
    appendPadded(line, std::int64_t{p.vertex0}, 4);
    line += '/';
    appendPadded(line, std::int64_t{p.vertex1}, 4);
    line += '/';
    appendPadded(line, std::int64_t{p.vertex2}, 4);
    line += " mat: ";
    appendPadded(line, std::int64_t{p.material}, 3);
    line += " normal: ";
    appendPadded(line, std::int64_t{p.faceNormal}, 3);
    line += " flags: ";
    appendPadded(line, std::int64_t{p.flags}, 4);
    // Three groups of four digits of the flags' bit text (bitString: bit 16
    // first, all zeros for a negative value), each with its value.
    const std::int32_t flags = p.flags;
    // Starts 2, 6 and 10, with c running four positions each, read bits 14 to 11, 10 to 7 and 6 to
    // 3; flags 16384 (bit 14 only) writes " 1000 (8) 0000 (0) 0000 (0)".
    for (int start : {2, 6, 10}) {
        int value = 0;
        line += ' ';
        for (int c = start; c < start + 4; ++c) {
            const int bit = flags >= 0 ? (flags >> (16 - c)) & 1 : 0;
            line += static_cast<char>('0' + bit);
            // value reads the four bits as a binary number with the first bit highest: 1, 0, 1, 1
            // gives 11.
            value = value * 2 + bit;
        }
        line += " (";
        appendPadded(line, std::int64_t{value}, 0);
        line += ')';
    }
}

// Unpadded, unlike vertex lines; the callers pass "fNormal" or "vNormal", giving for example "
// vNormal 12: " followed by the three coordinates separated by blanks.
void normalLine(std::string& line, const char* kind, std::size_t index, const Vector3& n)
{
    line.assign("   ");
    line += kind;
    line += ' ';
    appendPadded(line, static_cast<std::int64_t>(index), 0);
    line += ": ";
    appendCoordinates(line, n.x, n.y, n.z, 0);
}

// A count from the header that the model holds in 16 bits.
std::int16_t headerCount(const ByteReader& r, std::int64_t offset, std::int32_t value, const char* what)
{
    // The file stores these counts as 32-bit words; values outside 0..32767 would wrap in the
    // int16 cast, so they are refused at the header field's offset before any record is read.
    if (value < 0 || value > std::numeric_limits<std::int16_t>::max())
        r.fail(offset, std::string(what) + " between 0 and 32767, found " + std::to_string(value));
    return static_cast<std::int16_t>(value);
}

// run() moves model_ out, so one Reader yields one model.
class Reader {
public:
    Reader(const ByteReader& bytes, const std::string& path, std::int32_t previousVersion,
           const GeometryReadOptions& options, EventLog& log, StatusReporter& status)
        : r_(bytes), path_(path), previousVersion_(previousVersion), options_(options), log_(log), status_(status)
    {
    }

    // The steps depend on each other's state: readHeader sets the variant and record size the
    // object records need, readMaterials fills the texture names that readTextures loads, and
    // readMaterials and readObjects each reset the overall bar's range.
    ShipModel run()
    {
        info("Opening " + path_ + "...");
        readHeader();
        readMaterials();
        readTextures();
        readObjects();
        // Clears the label the last list's startArray left behind.
        status_.setStatus(StatusLabel::Secondary, "");
        return std::move(model_);
    }

private:
    void info(const std::string& text) { log_.infoLine(text, true); }

    // Clamps to the current step's range; readTextures counts on past it.
    void setOverall(int value)
    {
        status_.setProgress(ProgressBar::Overall, std::min(value, overallMax_));
    }

    void readHeader()
    {
        const GeometryHeader h = readGeometryHeader(r_);
        materialOffset_ = h.publicMaterialOffset;

        // Only the two known version words set the variant; any other value keeps
        // previousVersion_, so the object record size follows the model being replaced.
        if (h.version == kVersionFS) {
            info("-> Farstead PEO file");
            model_.formatVersion = kVersionFS;
            status_.setStatusPanel(1, "FS");
        } else if (h.version == kVersionFSR) {
            info("-> Farstead:Riftfall PEO file");
            model_.formatVersion = kVersionFSR;
            status_.setStatusPanel(1, "FS:R");
        } else {
            model_.formatVersion = previousVersion_;
        }
        // riftfall_ and recordSize_ must be set before any object record offset is computed,
        // including the size check at the end of this method.
        riftfall_ = model_.isRiftfall();
        recordSize_ = objectRecordSize(riftfall_);

        model_.objectCount = headerCount(r_, kHeaderObjectCountAt, h.objectCount, "a number of objects");
        model_.publicMaterialCount = headerCount(r_, kHeaderPublicMaterialCountAt, h.publicMaterialCount, "a number of public materials");
        model_.localMaterialCount = headerCount(r_, kHeaderLocalMaterialCountAt, h.localMaterialCount, "a number of local materials");
        info(num(h.objectCount) + " objects found");
        info(num(h.fileSize) + " filesize & " + num(h.localSize) + " local size");
        info(num(h.publicMaterialCount) + " public + " + num(h.localMaterialCount) + " local materials found");
        // Object records start right after the 68-byte header; 10 Riftfall objects need 68 + 10 ×
        // 116 = 1228 bytes.
        r_.requireRecords(kGeometryHeaderSize, model_.objectCount, recordSize_, "the object records");
    }

    void readMaterials()
    {
        const int count = model_.publicMaterialCount;
        // The whole list is checked before the loop, which then seeks to each record within that
        // checked range.
        r_.requireRecords(materialOffset_, count, kMaterialRecordSize, "the public material list");
        model_.materials.resize(static_cast<std::size_t>(count));
        model_.materialCount = static_cast<std::int16_t>(count);
        info("Getting " + num(count) + " materials");
        status_.setStatus(StatusLabel::Main, "Getting materials");
        // The overall bar runs from 0 to count for the materials; with 40 materials, material 9
        // sets it to 10.
        overallMax_ = count;
        status_.setProgressRange(ProgressBar::Overall, count);
        setOverall(0);

        for (int i = 0; i < count; ++i) {
            const std::int64_t recordOffset = static_cast<std::int64_t>(materialOffset_) + std::int64_t{i} * kMaterialRecordSize;
            r_.seek(recordOffset, "a material record");
            ObjectMaterial& m = model_.materials[static_cast<std::size_t>(i)];
            // filePosition is 1-based: a record at byte 100 stores 101.
            m.filePosition = static_cast<std::int32_t>(recordOffset + 1);
            // The name offset is read only to step past it.
            r_.i32("a material's name offset");
            std::uint8_t c[3][4];
            r_.bytes(c[0], 4, "a material's ambient colour");
            r_.bytes(c[1], 4, "a material's diffuse colour");
            r_.bytes(c[2], 4, "a material's specular colour");
            // colourFromFileBytes picks the byte order from the fourth byte, so each colour is
            // read as raw bytes first.
            m.ambient = colourFromFileBytes(c[0][0], c[0][1], c[0][2], c[0][3]);
            m.diffuse = colourFromFileBytes(c[1][0], c[1][1], c[1][2], c[1][3]);
            m.specular = colourFromFileBytes(c[2][0], c[2][1], c[2][2], c[2][3]);
            m.kAlpha = r_.f32("a material's kAlpha");
            // Taken before the texture name offset is read, so a refusal points at that field.
            const std::int64_t nameFieldOffset = static_cast<std::int64_t>(r_.pos());
            const std::int32_t textureNameOffset = r_.i32("a material's texture name offset");
            m.setFlagsWord(r_.u16("a material's flags"));
            m.fullAmbient = r_.i16("a material's full ambient value");
            r_.skip(4, "a material's reserved bytes");

            // Offset 0 is the magic, which is how "no texture" reads.
            std::string textureName;
            // Only the start of the name is checked here; cStringAt reads the name from there.
            if (textureNameOffset < 0 || static_cast<std::uint64_t>(textureNameOffset) >= r_.size())
                r_.fail(nameFieldOffset, "a texture name offset inside the file, found " + num(textureNameOffset));
            textureName = r_.cStringAt(textureNameOffset, "a texture name");
            // Texture indices are int16: a new name is refused once 32767 entries exist, while a
            // name already in the table still resolves, so materials reusing a texture never reach
            // the limit.
            if (model_.findTexture(textureName) < 0 &&
                model_.textures.size() >= static_cast<std::size_t>(std::numeric_limits<std::int16_t>::max()))
                r_.fail(nameFieldOffset, "at most 32767 texture names");
            // Materials naming the same texture share one index, so the texture list can be
            // shorter than the material list.
            const int textureIndex = model_.findOrAddTexture(textureName);
            m.texture = static_cast<std::int16_t>(textureIndex);
            info("- Material: " + num(i) + " name: " + textureName + " textureNo: " + num(textureIndex));
            setOverall(i + 1);
        }
    }

    void readTextures()
    {
        status_.setStatus(StatusLabel::Main, "Getting Textures");
        const std::string folder = folderOf(path_);
        // Progress counts on from the material count; setOverall holds it at overallMax_, which
        // readMaterials left at that count.
        int progress = model_.materialCount;
        for (std::size_t i = 0; i < model_.textures.size(); ++i) {
            TextureEntry& entry = model_.textures[i];
            status_.setStatus(StatusLabel::Main, "Getting Texture " + entry.name + ".lif");
            // Reset first, so an entry counts as loaded only after a successful load during this
            // read.
            entry.loaded = false;
            // A name from the file becomes part of a path only when it cannot
            // leave the geometry file's folder.
            if (options_.textureLoader && isSafeFileComponent(entry.name)) {
                bool ok = false;
                try {
                    // The path is the geometry file's folder, then the name from the file, then
                    // ".lif".
                    ok = options_.textureLoader->load(folder + entry.name + ".lif", entry);
                } catch (const std::exception&) {
                    ok = false; // an unreadable texture is not an error of the geometry file
                }
                if (ok) {
                    log_.logLine(3, "  -> lif texture " + num(static_cast<std::int64_t>(i)) + " as " + folder +
                                        entry.name + ".bmp");
                    entry.loaded = true;
                }
            }
            setOverall(++progress);
        }
    }

    void readObjects()
    {
        const int count = model_.objectCount;
        // The overall bar is redefined for the objects: it restarts at 0 and ends at the object
        // count.
        overallMax_ = count;
        status_.setProgressRange(ProgressBar::Overall, count);
        setOverall(0);
        model_.objects.reserve(static_cast<std::size_t>(count));
        // polygonOffsets[j] holds object j's raw polygon list offset, which the sharing test below
        // compares.
        std::vector<std::int32_t> polygonOffsets;
        polygonOffsets.reserve(static_cast<std::size_t>(count));

        for (int i = 0; i < count; ++i) {
            // Each record is found from its index, not from the previous read: FS object 2 starts
            // at 68 + 2 × 112 = 292.
            const std::int64_t recordOffset = kGeometryHeaderSize + std::int64_t{i} * recordSize_;
            r_.seek(recordOffset, "an object record");
            const ObjectRecord rec = readObjectRecord(r_, riftfall_);

            PolygonObject o;
            o.name = r_.cStringAt(rec.nameOffset, "an object name");
            status_.setStatus(StatusLabel::Main, "Getting Object " + o.name);
            o.flags = rec.flags;
            // -1 means no animation and no shared object; sharedWith may be set just below.
            o.animationIndex = -1;
            o.sharedWith = -1;
            info(o.name + " #" + num(i) + " loading");

            // The first earlier object with the same polygon list offset, or failing that with the
            // same four counts, becomes sharedWith. Equal counts alone also match, so two separate
            // objects of the same size are marked as shared. The object still reads its own lists
            // below.
            if (i > 0 && options_.objectSharing) {
                for (int j = 0; j < i; ++j) {
                    const PolygonObject& other = model_.objects[static_cast<std::size_t>(j)];
                    const char* text = nullptr;
                    if (polygonOffsets[static_cast<std::size_t>(j)] == rec.polygonOffset)
                        text = "-> ** Shared Object with ";
                    else if (other.polygonCount == rec.nPolygons && other.vertexCount == rec.nVertices &&
                             other.faceNormalCount == rec.nFaceNormals && other.vertexNormalCount == rec.nVertNormals)
                        text = "-> ** Detected Shared Object with ";
                    if (text) {
                        o.sharedWith = static_cast<std::int16_t>(j);
                        info(text + other.name + "**");
                        break;
                    }
                }
            }

            // Pushed for every object, matched or not, so index j keeps lining up with
            // model_.objects.
            polygonOffsets.push_back(rec.polygonOffset);
            o.polygonCount = rec.nPolygons;
            o.vertexCount = rec.nVertices;
            o.faceNormalCount = rec.nFaceNormals;
            o.vertexNormalCount = rec.nVertNormals;

            // The vertex normal list is taken to follow the face normal list directly in both
            // variants; the Riftfall record's own vertex normal offset is only logged.
            const std::int64_t vertexNormalsAt = vertexNormalListOffset(rec);
            log_.logLine(1, "-- Stats:");
            log_.logLine(1, "   nPolygons: " + num(rec.nPolygons));
            log_.logLine(1, "      offset: " + num(rec.polygonOffset));
            log_.logLine(1, "   nVertices: " + num(rec.nVertices));
            log_.logLine(1, "      offset: " + num(rec.vertexOffset));
            log_.logLine(1, "   nFaceNormals: " + num(rec.nFaceNormals));
            log_.logLine(1, "         offset: " + num(rec.normalOffset));
            log_.logLine(1, "   nVertNormals: " + num(rec.nVertNormals));
            log_.logLine(1, "         offset: " + num(rec.vertexNormalOffset));
            log_.logLine(1, "  actual offset: " + num(vertexNormalsAt));
            log_.logLine(2, "-> Flags: " + num(rec.flags));
            log_.logLine(3, std::string(10, ' ') + bitString(rec.flags));

            // Vertices must come before polygons: readPolygonList checks each polygon's vertex
            // indices against o.vertices.
            readVertices(o, rec);
            readFaceNormals(o, rec);
            readVertexNormals(o, rec, vertexNormalsAt);
            readPolygons(o, rec);

            o.motherOffset = rec.mother;
            o.daughterOffset = rec.daughter;
            o.sisterOffset = rec.sister;
            // The link fields sit 0, 4 and 8 bytes after linkFieldOffset, so a refusal names the
            // exact field.
            o.mother = linkNumber(rec.mother, rec.linkFieldOffset, "mother");
            o.daughter = linkNumber(rec.daughter, rec.linkFieldOffset + 4, "daughter");
            o.sister = linkNumber(rec.sister, rec.linkFieldOffset + 8, "sister");
            // The file stores the matrix transposed relative to localMatrix.
            o.localMatrix = transposeMatrix(rec.fileMatrix);

            model_.objects.push_back(std::move(o));
            setOverall(i + 1);
        }
    }

    // A link must name one of the object records: a number outside them
    // would send every later walk of the hierarchy off the array.
    std::int32_t linkNumber(std::int32_t offset, std::int64_t fieldOffset, const char* which)
    {
        const std::int32_t number = linkNumberFromOffset(offset, riftfall_);
        // Numbers run from 0 (no link) to objectCount, 1-based. In an FS file of 3 objects, offset
        // 292 gives 3, while 404 gives 4 and is refused.
        if (number < 0 || number > model_.objectCount)
            r_.fail(fieldOffset, std::string("a ") + which + " link to one of the " + num(model_.objectCount) +
                                     " object records, found offset " + num(offset));
        return number;
    }

    void startArray(const char* label, int count)
    {
        status_.setStatus(StatusLabel::Secondary, label);
        status_.setProgressRange(ProgressBar::Secondary, count);
        status_.setProgress(ProgressBar::Secondary, 0);
    }

    // A list decodes far faster than a progress bar can follow, so its
    // progress moves once, at its end; the debug level traces each record.
    void endArray(int count)
    {
        // A count of 0 leaves the bar at the 0 that startArray set.
        if (count > 0)
            status_.setProgress(ProgressBar::Secondary, count);
    }

    // Returns an empty hook unless level 3 is wanted, and the list readers skip their hook loop
    // when the hook is empty. The hook writes into traceLine_, so one string serves every trace
    // line of the read.
    template <typename Line>
    ListItemHook traceEach(Line line)
    {
        if (!log_.wants(3))
            return {};
        return [this, line](std::size_t k) {
            line(traceLine_, k);
            log_.logLine(3, traceLine_);
        };
    }

    void readVertices(PolygonObject& o, const ObjectRecord& rec)
    {
        log_.logLine(2, "-> Vertices: " + num(rec.nVertices) + " @ " + num(rec.vertexOffset));
        startArray("Vertices", rec.nVertices);
        // The lambda reads o.vertices[k] only when called, and readVertexList calls hooks after
        // the whole list is decoded, so the entry already exists.
        readVertexList(r_, rec, o, traceEach([&o](std::string& line, std::size_t k) { vertexLine(line, k, o.vertices[k]); }));
        endArray(rec.nVertices);
    }

    void readFaceNormals(PolygonObject& o, const ObjectRecord& rec)
    {
        log_.logLine(2, "-> FaceNormals: " + num(rec.nFaceNormals) + " @ " + num(rec.normalOffset));
        startArray("Normals", rec.nFaceNormals);
        readNormalList(r_, rec.normalOffset, rec.nFaceNormals, "the face normal list", o.faceNormals,
                       traceEach([&o](std::string& line, std::size_t k) { normalLine(line, "fNormal", k, o.faceNormals[k]); }));
        endArray(rec.nFaceNormals);
    }

    void readVertexNormals(PolygonObject& o, const ObjectRecord& rec, std::int64_t at)
    {
        if (riftfall_)
            log_.logLine(2, "-> cVertexNormals: " + num(rec.nVertNormals) + " @ " + num(rec.vertexNormalOffset));
        else
            log_.logLine(2, "-> VertexNormals: " + num(rec.nVertNormals));
        startArray("Vert Normals", rec.nVertNormals);
        readNormalList(r_, at, rec.nVertNormals, "the vertex normal list", o.vertexNormals,
                       traceEach([&o](std::string& line, std::size_t k) { normalLine(line, "vNormal", k, o.vertexNormals[k]); }));
        endArray(rec.nVertNormals);
    }

    void readPolygons(PolygonObject& o, const ObjectRecord& rec)
    {
        log_.logLine(2, "-> Polygons: " + num(rec.nPolygons) + " @ " + num(rec.polygonOffset));
        // Logged 1-based: a list at byte 500 shows 501.
        log_.logLine(1, "-> Loading Polygons: " + num(static_cast<std::int64_t>(rec.polygonOffset) + 1));
        startArray("Polygons", rec.nPolygons);
        PolygonHook trace;
        if (log_.wants(3))
            trace = [this](std::size_t k, const Polygon& p, std::int64_t) {
                polygonLine(traceLine_, k, p);
                log_.logLine(3, traceLine_);
            };
        readPolygonList(r_, rec, o, trace);
        endArray(rec.nPolygons);
    }

    ByteReader r_;
    std::string path_;
    std::int32_t previousVersion_;
    const GeometryReadOptions& options_;
    EventLog& log_;
    StatusReporter& status_;
    ShipModel model_;
    bool riftfall_ = false;
    std::int32_t recordSize_ = kObjectRecordSizeFS;
    std::int32_t materialOffset_ = 0;
    int overallMax_ = 0;
    std::string traceLine_; // the debug level's line being written
};

} // namespace

ShipModel parseGeometryFile(const Bytes& data, const std::string& path, std::int32_t previousFormatVersion,
                            const GeometryReadOptions& options, EventLog& log, StatusReporter& status)
{
    // Declared before the reader, so the guard is destroyed after it, whether run returns or
    // throws.
    LogFlushGuard flush(log);
    Reader reader(ByteReader(data, path), path, previousFormatVersion, options, log, status);
    return reader.run();
}

ShipModel readGeometryFile(const std::string& path, std::int32_t previousFormatVersion,
                           const GeometryReadOptions& options, EventLog& log, StatusReporter& status)
{
    // The file is read as the reader goes, never whole: a large ship's file
    // would otherwise sit in memory beside the model made from it.
    FilePages file(path);
    LogFlushGuard flush(log);
    // Constructed after file, so the pages the ByteReader reads outlive the reader.
    Reader reader{ByteReader(file), path, previousFormatVersion, options, log, status};
    return reader.run();
}

std::int32_t linkNumberFromOffset(std::int32_t offset, bool isRiftfall)
{
    // Offset 0 means no link; the formula would otherwise give (0 - 68) / size + 1, a fraction
    // near 0.4.
    if (offset == 0)
        return 0;
    // Computed in double so that an offset between records rounds to a number: a Riftfall offset
    // of 184 gives (184 - 68) / 116 + 1 = 2.
    const double number = (static_cast<double>(offset) - kGeometryHeaderSize) / objectRecordSize(isRiftfall) + 1.0;
    return roundToInt32(number);
}

ColourBytes colourFromFileBytes(std::uint8_t b0, std::uint8_t b1, std::uint8_t b2, std::uint8_t b3)
{
    // Bytes 10, 20, 30, 0 give red 10, green 20, blue 30; with a fourth byte of 1 they give red
    // 30, green 20, blue 10.
    if (b3 == 0)
        return ColourBytes{b0, b1, b2, 0};
    return ColourBytes{b2, b1, b0, 0};
}

} // namespace skelvar
