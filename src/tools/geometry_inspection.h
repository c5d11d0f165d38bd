#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/byte_io.h"
#include "geometry/geometry_records.h"
#include "geometry/math_types.h"

namespace skelvar {

// One object record of a geometry file as the repair tool lists it.
struct InspectedObjectRecord : ObjectRecordLists {
    int number = 0;              // from 1
    std::int64_t position = 0;   // 1-based file position of the record
    std::string name;
    bool nameReadable = false;   // false when the name offset lies outside the file
    // Numbers of the record's matrix and lists that are not finite (lists
    // that lie outside the file are left out), with where the first lies.
    RecordNumbers nonFinite;
};

// What the geometry repair tool shows of a file, read straight from disk.
struct GeometryInspection {
    std::string path;
    std::int32_t version = 0;
    std::int32_t objectCount = 0;
    std::int32_t publicMaterialCount = 0, localMaterialCount = 0;
    std::int64_t materialCount = 0;     // public + local ("Mats:")
    std::int32_t materialListOffset = 0;
    std::int64_t firstRecordPosition = 0; // 69 for a well-formed file
    bool materialRecordsFit = false;    // the claimed material records lie inside the file
    // (first record's polygon list offset - material list offset) / 32, when
    // the file has a first object record ("Calc Mats:").
    std::optional<std::int64_t> computedMaterialCount;
    // The header's material count differs from the computed one.
    bool materialsNeedRepair = false;
    // The computed count can be written: not negative, at most 32767, and
    // that many records fit in the file.
    bool materialsRepairable = false;
    std::vector<InspectedObjectRecord> records;
    // The header claims more object records than the file holds; records
    // lists those that fit.
    bool recordsTruncated = false;
};

// One row of the normal list of a record: the rows start at the normal list
// offset (the vertex-normal list offset in the FS:R variant); the first three
// values come from the first nVertNormals records there, the second three
// from the nVertNormals records after a further nFaceNormals records.
struct NormalRow {
    int index = 0;
    Vector3 first, second;
    bool hasSecond = false; // false when those records lie past the end of the file
};

inline constexpr std::int32_t kInspectionHeaderSize = 68;

// Reads the header and the object records. Throws FormatError only when
// the file is shorter than its header; every other inconsistency is reported
// in the result.
GeometryInspection inspectGeometryBytes(const Bytes& data, const std::string& path);
GeometryInspection inspectGeometryFile(const std::string& path);

// The normal rows of record `row` (0-based). Throws FormatError when the
// record does not exist, its face normal count is negative, or the first
// nVertNormals records do not lie inside the file.
std::vector<NormalRow> objectNormalRows(const Bytes& data, const std::string& path, int row);

// One line per record holding numbers that are not finite ("Object 2
// "Hull": 24 vertex positions not finite (first: vertex position 0 holds
// Infinity, at byte offset 1180)"); none for a file without any. The file still loads:
// its format allows them, but the ship's size and views leave them out.
std::vector<std::string> nonFiniteNumberLines(const GeometryInspection& inspection);

// "Calc Mats: " + the computed count (or "Mat Offset:" when there is none).
std::string computedMaterialsLabel(const GeometryInspection& inspection);

// "Repair Materials": writes the computed material count as the number of
// public materials and 0 local materials into the header, replacing the file
// in one step. Returns false, changing nothing, when the counts already
// agree. Throws FormatError when the computed count cannot be written (see
// materialsRepairable), SaveError when the file cannot be written.
bool repairMaterialCounts(const std::string& path);

} // namespace skelvar
