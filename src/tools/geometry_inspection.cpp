/*
 * Inspects a geometry file for the repair tool without loading it as a model. inspectGeometryBytes
 * reads the header, then as many object records as the header claims and the file can hold. It
 * scans each record's lists for numbers that are not finite and reads the record's name when its
 * offset lies inside the file. It then derives a material count from the gap between the material
 * list and the first record's polygon list. repairMaterialCounts repeats that inspection before
 * patching the header; objectNormalRows reads one record's normal lists on its own, and the last
 * two functions turn an inspection into display text.
 */
#include "tools/geometry_inspection.h"

#include <limits>

#include "base/atomic_file.h"
#include "base/format_error.h"
#include "geometry/geometry_reader.h"
#include "geometry/matrix_math.h"
#include "geometry/model.h"

namespace skelvar {

namespace {

// Advances r by one record. The position is 1-based, so a reader at offset 68 gives 69, matching
// firstRecordPosition. The record's list fields reach rec through its ObjectRecordLists base, and
// whole receives the full record when given.
InspectedObjectRecord readRecord(ByteReader& r, bool riftfall, int number, ObjectRecord* whole = nullptr)
{
    InspectedObjectRecord rec;
    rec.number = number;
    rec.position = static_cast<std::int64_t>(r.pos()) + 1;
    const ObjectRecord file = readObjectRecord(r, riftfall);
    static_cast<ObjectRecordLists&>(rec) = file;
    if (whole)
        *whole = file;
    return rec;
}

// Reads what it can of a record's lists (each that lies inside the file, a
// polygon list up to a polygon that names no vertex) and looks for numbers
// that are not finite.
RecordNumbers scanRecordNumbers(const Bytes& data, const std::string& path, const ObjectRecord& rec)
{
    // A separate reader, so seeking to the lists leaves the record reader of inspectGeometryBytes
    // where it was.
    ByteReader r(data, path);
    PolygonObject o;
    o.localMatrix = transposeMatrix(rec.fileMatrix);
    // A FormatError from one list is swallowed so the later lists are still scanned; what that
    // list filled before failing stays in o. Other exceptions pass through.
    const auto tolerant = [](auto&& read) {
        try {
            read();
        } catch (const FormatError&) {
        }
    };
    tolerant([&] { readVertexList(r, rec, o); });
    tolerant([&] { readNormalList(r, rec.normalOffset, rec.nFaceNormals, "the face normal list", o.faceNormals); });
    tolerant([&] {
        readNormalList(r, vertexNormalListOffset(rec), rec.nVertNormals, "the vertex normal list", o.vertexNormals);
    });
    tolerant([&] { readPolygonList(r, rec, o); });
    return nonFiniteNumbersOf(o, rec, rec.matrixOffset());
}

// Only kVersionFSR selects the riftfall record layout; every other version, unknown ones included,
// is read with the other layout.
bool isRiftfallVersion(std::int32_t version) { return version == kVersionFSR; }

} // namespace

GeometryInspection inspectGeometryBytes(const Bytes& data, const std::string& path)
{
    ByteReader r(data, path);
    GeometryInspection in;
    in.path = path;
    const GeometryHeader h = readGeometryHeader(r);
    in.version = h.version;
    in.publicMaterialCount = h.publicMaterialCount;
    in.localMaterialCount = h.localMaterialCount;
    in.materialListOffset = h.publicMaterialOffset;
    in.objectCount = h.objectCount;
    // Summed in 64 bits, so two large 32-bit counts cannot overflow.
    in.materialCount = std::int64_t{in.publicMaterialCount} + in.localMaterialCount;
    in.firstRecordPosition = kInspectionHeaderSize + 1;

    const auto size = static_cast<std::int64_t>(data.size());
    // Compares by division so count * recordSize cannot overflow. With size 100, offset 68 and
    // 32-byte records, a count of 1 fits (1 ≤ 32/32) but 2 does not.
    auto fits = [&](std::int64_t offset, std::int64_t count, std::int64_t recordSize) {
        return count >= 0 && offset >= 0 && offset <= size && (count == 0 || count <= (size - offset) / recordSize);
    };
    in.materialRecordsFit = fits(in.materialListOffset, in.materialCount, kMaterialRecordSize);

    const bool riftfall = isRiftfallVersion(in.version);
    const std::int64_t recordSize = objectRecordSize(riftfall);
    // A negative claimed count lists nothing. A header claiming 10 records over a file with room
    // for 2 lists 2 and sets recordsTruncated.
    const std::int64_t claimed = in.objectCount > 0 ? in.objectCount : 0;
    const std::int64_t available = (size - kInspectionHeaderSize) / recordSize;
    const std::int64_t listed = claimed < available ? claimed : available;
    in.recordsTruncated = listed < claimed;
    in.records.reserve(static_cast<std::size_t>(listed));
    for (std::int64_t k = 0; k < listed; ++k) {
        ObjectRecord whole;
        InspectedObjectRecord rec = readRecord(r, riftfall, static_cast<int>(k + 1), &whole);
        rec.nonFinite = scanRecordNumbers(data, path, whole);
        // An offset outside the file leaves nameReadable false without a read; a name cStringAt
        // cannot read also gives false.
        if (rec.nameOffset >= 0 && rec.nameOffset < size) {
            try {
                rec.name = r.cStringAt(rec.nameOffset, "an object name");
                rec.nameReadable = true;
            } catch (const FormatError&) {
                rec.nameReadable = false;
            }
        }
        in.records.push_back(std::move(rec));
    }

    // The first polygon list follows the material list directly in a file
    // the editor wrote, so the space between them tells how many material
    // records there really are.
    if (available >= 1) {
        // A fresh reader at the first record, so the count is computed whenever the file holds a
        // record, even when the header claims none.
        ByteReader first(data, path);
        first.seek(kInspectionHeaderSize);
        const InspectedObjectRecord rec = readRecord(first, riftfall, 1);
        const std::int64_t gap = std::int64_t{rec.polygonOffset} - in.materialListOffset;
        // Rounds toward negative infinity: with 32-byte records, a gap of 70 gives 2 and a gap of
        // -1 gives -1 rather than 0.
        const std::int64_t computed = gap >= 0 ? gap / kMaterialRecordSize : -((-gap + kMaterialRecordSize - 1) / kMaterialRecordSize);
        in.computedMaterialCount = computed;
        in.materialsNeedRepair = computed != in.materialCount;
        // The value must fit the 16-bit range and that many records must lie inside the file.
        in.materialsRepairable = computed >= 0 && computed <= std::numeric_limits<std::int16_t>::max() &&
                                 fits(in.materialListOffset, computed, kMaterialRecordSize);
    }
    return in;
}

GeometryInspection inspectGeometryFile(const std::string& path)
{
    return inspectGeometryBytes(readWholeFile(path), path);
}

std::vector<NormalRow> objectNormalRows(const Bytes& data, const std::string& path, int row)
{
    ByteReader r(data, path);
    // The version is read at offset 8 and the object count at offset 40, directly rather than
    // through readGeometryHeader.
    r.seek(8);
    const std::int32_t version = r.i32("the version");
    r.seek(40);
    const std::int32_t objectCount = r.i32("the number of objects");
    if (row < 0 || row >= objectCount)
        r.fail(40, "an object record number below " + std::to_string(objectCount) + ", asked for " +
                       std::to_string(row));
    const bool riftfall = isRiftfallVersion(version);
    // Computed in 64 bits so a large row cannot overflow.
    const std::int64_t recordOffset = kInspectionHeaderSize + std::int64_t{row} * objectRecordSize(riftfall);
    r.seek(recordOffset, "an object record");
    const InspectedObjectRecord rec = readRecord(r, riftfall, row + 1);

    std::vector<NormalRow> rows;
    // No vertex normals gives no rows, and this happens before the face count is checked.
    if (rec.nVertNormals <= 0)
        return rows;
    if (rec.nFaceNormals < 0)
        r.fail(recordOffset + 12, "a face normal count that is not negative");
    const std::int64_t start = riftfall ? rec.vertexNormalOffset : rec.normalOffset;
    std::vector<Vector3> first;
    readNormalList(r, start, rec.nVertNormals, "the normal list of the record", first);
    rows.resize(first.size());
    for (std::size_t k = 0; k < rows.size(); ++k) {
        rows[k].index = static_cast<int>(k);
        rows[k].first = first[k];
    }
    // The second columns lie past the record's own lists; for the last
    // object of a file they can run past its end, which leaves them empty
    // rather than hiding the first columns.
    const std::int64_t second = start + (std::int64_t{rec.nVertNormals} + rec.nFaceNormals) * kNormalRecordSize;
    const auto size = static_cast<std::int64_t>(data.size());
    for (std::size_t k = 0; k < rows.size(); ++k) {
        const std::int64_t at = second + static_cast<std::int64_t>(k) * kNormalRecordSize;
        // The first row that runs past the end stops all later rows too, leaving their hasSecond
        // false.
        if (at + kNormalRecordSize > size)
            break;
        r.seek(at);
        rows[k].second = readNormalRecord(r);
        rows[k].hasSecond = true;
    }
    return rows;
}

std::vector<std::string> nonFiniteNumberLines(const GeometryInspection& inspection)
{
    std::vector<std::string> lines;
    for (const InspectedObjectRecord& rec : inspection.records) {
        const NonFiniteNumbers& found = rec.nonFinite.found;
        // Records without numbers that are not finite give no line.
        if (!found.any())
            continue;
        lines.push_back("Object " + std::to_string(rec.number) + (rec.nameReadable ? " \"" + rec.name + "\"" : "") +
                        ": " + found.summary() + " not finite (first: " + found.firstText() + ", at byte offset " +
                        std::to_string(rec.nonFinite.firstOffset) + ")");
    }
    return lines;
}

std::string computedMaterialsLabel(const GeometryInspection& inspection)
{
    if (!inspection.computedMaterialCount)
        return "Mat Offset:";
    return "Calc Mats: " + std::to_string(*inspection.computedMaterialCount);
}

bool repairMaterialCounts(const std::string& path)
{
    Bytes data = readWholeFile(path);
    const GeometryInspection in = inspectGeometryBytes(data, path);
    // A file with no first object record has nothing to count from.
    if (!in.computedMaterialCount)
        throw FormatError(path, kInspectionHeaderSize, "an object record to count the materials from");
    if (!in.materialsNeedRepair)
        return false;
    if (!in.materialsRepairable)
        throw FormatError(path, kInspectionHeaderSize,
                          "a first polygon list that leaves room for 0 to 32767 material records after the material "
                          "list (it gives " + std::to_string(*in.computedMaterialCount) + ")");
    ByteWriter patch;
    // The bytes read for the inspection are reused, so the file is read once.
    patch.data() = std::move(data);
    // The computed count becomes the public count (offset 24) and the local count (offset 28)
    // becomes 0, so their sum equals the computed value.
    patch.patchI32(24, static_cast<std::int32_t>(*in.computedMaterialCount));
    patch.patchI32(28, 0);
    writeFileAtomically(path, patch.data());
    return true;
}

} // namespace skelvar
