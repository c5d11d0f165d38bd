/*
 * Checks inspectGeometryFile and inspectGeometryBytes, which read a saved ship file's header and
 * object records as raw bytes. It also checks repairMaterialCounts, which rewrites the header's
 * material count from the count worked out of the file's layout. Files are written by writeShip
 * from ShipBuilder models and then damaged with pokeI32 and pokeF32 at byte offsets. The header is
 * 68 bytes, and object records follow back to back from position 69 (positions count from 1): 112
 * bytes each in FS files and 116 in FS:R. Further tests cover the listing of numbers that are not
 * finite and the rows of normals of one record.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <fstream>

#include "base/atomic_file.h"
#include "base/format_error.h"
#include "peo_file_helpers.h"
#include "support/temp_dir.h"
#include "tools/geometry_inspection.h"

using namespace skelvar;
using namespace skelvar::test;

namespace {

// A ship of `materials` materials and two objects; the second uses a
// smoothed material, so it has vertex normals.
ShipModel smallShip(std::int32_t version, int materials)
{
    // Material 0 has texture "hull", and material 1 has no texture and flags word 2 (smoothing);
    // any further ones get "extra2", "extra3" and so on. Root has 2 triangles of material 0, and
    // Turret is its child with 3 triangles of the smoothed material.
    ShipBuilder b(version);
    b.material("hull");
    const int smooth = b.material("", 2);
    for (int i = 2; i < materials; ++i)
        b.material("extra" + std::to_string(i));
    const int root = b.object("Root", -1, 2);
    b.object("Turret", root, 3, smooth);
    return b.build();
}

} // namespace

TEST(GeometryInspection, WellFormedFilesNeedNoRepair)
{
    // Every check runs for both format versions, each in a folder of its own.
    for (std::int32_t version : {kVersionFS, kVersionFSR}) {
        TempDir dir;
        const std::string path = dir.file("ship.peo");
        writeShip(smallShip(version, 3), path);
        const Bytes bytes = readWholeFile(path);
        const GeometryInspection in = inspectGeometryFile(path);
        EXPECT_EQ(in.version, version);
        EXPECT_EQ(in.objectCount, 2);
        EXPECT_EQ(in.materialCount, 3);
        EXPECT_EQ(in.firstRecordPosition, 69);
        EXPECT_TRUE(in.materialRecordsFit);
        ASSERT_TRUE(in.computedMaterialCount);
        EXPECT_EQ(*in.computedMaterialCount, 3);
        EXPECT_EQ(computedMaterialsLabel(in), "Calc Mats: 3");
        EXPECT_FALSE(in.materialsNeedRepair);
        EXPECT_FALSE(in.recordsTruncated);
        ASSERT_EQ(in.records.size(), 2u);
        const int recordSize = version == kVersionFSR ? 116 : 112;
        EXPECT_EQ(in.records[1].number, 2);
        // Records lie back to back, so the second record's position is 69 plus one record size:
        // 181 in FS, 185 in FS:R.
        EXPECT_EQ(in.records[1].position, 69 + recordSize);
        EXPECT_EQ(in.records[1].name, "Turret");
        EXPECT_EQ(in.records[1].nPolygons, 3);
        EXPECT_EQ(in.records[1].nFaceNormals, 3);
        // Turret has 3 + 2 = 5 vertices and a smoothed material, so it has 5 vertex normals
        // besides one face normal per triangle.
        EXPECT_EQ(in.records[1].nVertNormals, 5);
        // The root's polygon list starts right after the material list of 3 entries of 32 bytes
        // each; this spacing is what the computed material count rests on.
        EXPECT_EQ(in.records[0].polygonOffset, in.materialListOffset + 3 * 32);
        // Only in FS files is the root's vertex normal offset left at 0.
        EXPECT_EQ(in.records[0].vertexNormalOffset == 0, version == kVersionFS);
        // A well-formed file reports no repair, and every byte stays as it was.
        EXPECT_FALSE(repairMaterialCounts(path));
        EXPECT_EQ(readWholeFile(path), bytes);
    }
}

TEST(GeometryInspection, RepairWritesTheCountedMaterials)
{
    TempDir dir;
    const std::string path = dir.file("ship.peo");
    writeShip(smallShip(kVersionFS, 10), path);
    Bytes bytes = readWholeFile(path);
    // The header's material count is the sum of the fields at 24 and 28 (10 + 2 = 12), while the
    // list holds 10 entries.
    pokeI32(bytes, 24, 10);
    pokeI32(bytes, 28, 2); // 12 claimed, 10 in the file
    writeFileAtomically(path, bytes);

    const GeometryInspection before = inspectGeometryFile(path);
    EXPECT_EQ(before.materialCount, 12);
    EXPECT_EQ(computedMaterialsLabel(before), "Calc Mats: 10");
    EXPECT_TRUE(before.materialsNeedRepair);
    EXPECT_TRUE(before.materialsRepairable);

    ASSERT_TRUE(repairMaterialCounts(path));
    const Bytes after = readWholeFile(path);
    // Repair puts the counted 10 in the first field and 0 in the second.
    EXPECT_EQ(peekI32(after, 24), 10);
    EXPECT_EQ(peekI32(after, 28), 0);
    // Nothing else changed.
    pokeI32(bytes, 24, 10);
    pokeI32(bytes, 28, 0);
    EXPECT_EQ(after, bytes);
    EXPECT_FALSE(inspectGeometryFile(path).materialsNeedRepair);
}

TEST(GeometryInspection, DamagedFilesAreReportedNotTrusted)
{
    TempDir dir;
    const std::string path = dir.file("ship.peo");
    writeShip(smallShip(kVersionFS, 3), path);
    const Bytes good = readWholeFile(path);

    {   // a material count far beyond the file, and more objects than it holds
        Bytes b = good;
        // Huge values at 24 and 40 make both the material list and the object records run past the
        // file's end. The inspection still returns, listing the records it could read.
        pokeI32(b, 24, 2000000000);
        pokeI32(b, 40, 2000000000);
        const GeometryInspection in = inspectGeometryBytes(b, path);
        EXPECT_FALSE(in.materialRecordsFit);
        EXPECT_TRUE(in.recordsTruncated);
        EXPECT_GE(in.records.size(), 2u);
        EXPECT_TRUE(in.materialsNeedRepair);
        EXPECT_TRUE(in.materialsRepairable);
    }
    {   // a first polygon list before the material list cannot give a count
        Bytes b = good;
        // Record 0's polygon offset (+32 in an FS record) is set 64 bytes before the material list
        // offset held at 32 in the header. The count worked out is then -64 / 32 = -2, which
        // cannot be repaired.
        pokeI32(b, 68 + 32, peekI32(b, 32) - 64);
        writeFileAtomically(path, b);
        const GeometryInspection in = inspectGeometryFile(path);
        EXPECT_EQ(*in.computedMaterialCount, -2);
        EXPECT_FALSE(in.materialsRepairable);
        // The refused repair throws FormatError and must leave the file untouched.
        EXPECT_THROW(repairMaterialCounts(path), FormatError);
        EXPECT_EQ(readWholeFile(path), b);
    }
    {   // a name offset outside the file
        Bytes b = good;
        // Only record 0's first field, its name offset, points past the end; the other record's
        // name is still read.
        pokeI32(b, 68, 1 << 30);
        const GeometryInspection in = inspectGeometryBytes(b, path);
        EXPECT_FALSE(in.records[0].nameReadable);
        EXPECT_TRUE(in.records[1].nameReadable);
    }
    {   // shorter than the header, or without any object record
        // A bare 68-byte header can be inspected: no records and no computed count, so the label
        // shows "Mat Offset:" alone. One byte less, or a missing file, throws.
        const Bytes header(good.begin(), good.begin() + 68);
        const GeometryInspection in = inspectGeometryBytes(header, path);
        EXPECT_FALSE(in.computedMaterialCount);
        EXPECT_EQ(computedMaterialsLabel(in), "Mat Offset:");
        EXPECT_TRUE(in.records.empty());
        EXPECT_THROW(inspectGeometryBytes(Bytes(good.begin(), good.begin() + 67), path), FormatError);
        EXPECT_THROW(inspectGeometryFile(dir.file("missing.peo")), FormatError);
    }
}

TEST(GeometryInspection, NumbersThatAreNotFiniteAreCountedByRecord)
{
    TempDir dir;
    const std::string path = dir.file("ship.peo");
    writeShip(smallShip(kVersionFSR, 3), path);
    Bytes b = readWholeFile(path);
    EXPECT_TRUE(nonFiniteNumberLines(inspectGeometryBytes(b, path)).empty());

    // FS:R records: vertex list at +24, normal list at +32, the matrix at +52.
    const std::size_t turret = 68 + 116;
    // Reads one of the Turret record's list offsets; Turret is the second record, at byte 68 + 116
    // of an FS:R file.
    const auto list = [&](std::size_t field) { return static_cast<std::size_t>(peekI32(b, turret + field)); };
    const float inf = std::numeric_limits<float>::infinity();
    // Entries are 16 bytes apart. Vertex 0's x becomes infinite and vertex 2's z (byte 8) NaN, so
    // 2 vertex positions are counted.
    pokeF32(b, list(24) + 0, inf);
    pokeF32(b, list(24) + 2 * 16 + 8, std::nanf(""));
    // The FS:R normal list holds the 3 face normals first, so vertex normal 4 is entry 7, and byte
    // 4 of it is its y.
    pokeF32(b, list(32) + (3 + 4) * 16 + 4, -inf); // vertex normal 4, after the 3 face normals
    // The matrix is stored transposed, so element 4 in the file (byte 16 past +52) is local
    // element 1, which is how the message names it.
    pokeF32(b, turret + 52 + 4 * 4, std::nanf("")); // file element 4: local element 1
    // The root's polygon list lies past the end: its other lists are still looked at.
    pokeI32(b, 68 + 36, 1 << 30);

    const GeometryInspection in = inspectGeometryBytes(b, path);
    ASSERT_EQ(in.records.size(), 2u);
    // The root reports no numbers that are not finite, even with one of its lists unreadable.
    EXPECT_FALSE(in.records[0].nonFinite.found.any());
    const RecordNumbers& n = in.records[1].nonFinite;
    EXPECT_EQ(n.found.entries, (std::array<std::int64_t, kNumberKinds>{1, 2, 0, 1, 0}));
    // The matrix element is reported first even though it was damaged last.
    EXPECT_EQ(n.firstOffset, static_cast<std::int64_t>(turret + 52 + 4 * 4));
    EXPECT_EQ(nonFiniteNumberLines(in),
              std::vector<std::string>{"Object 2 \"Turret\": 1 local matrix element, 2 vertex positions, 1 vertex "
                                       "normal not finite (first: local matrix element 1 holds NaN, at byte offset " +
                                       std::to_string(turret + 52 + 16) + ")"});
}

TEST(GeometryInspection, NormalRowsOfARecord)
{
    for (std::int32_t version : {kVersionFS, kVersionFSR}) {
        TempDir dir;
        const std::string path = dir.file("ship.peo");
        writeShip(smallShip(version, 3), path);
        const Bytes bytes = readWholeFile(path);
        const GeometryInspection in = inspectGeometryBytes(bytes, path);
        const auto& rec = in.records[1];

        // One row for each of Turret's 5 vertex normals.
        const auto rows = objectNormalRows(bytes, path, 1);
        ASSERT_EQ(rows.size(), 5u);
        // Rows are read from the vertex normal list in FS:R and from the normal list in FS.
        const std::size_t start = static_cast<std::size_t>(version == kVersionFSR ? rec.vertexNormalOffset : rec.normalOffset);
        auto floatAt = [&](std::size_t offset) {
            const std::int32_t v = peekI32(bytes, offset);
            float f;
            std::memcpy(&f, &v, 4);
            return f;
        };
        for (std::size_t k = 0; k < rows.size(); ++k) {
            EXPECT_EQ(rows[k].index, static_cast<int>(k));
            EXPECT_EQ(rows[k].first.x, floatAt(start + 16 * k));
            EXPECT_EQ(rows[k].first.z, floatAt(start + 16 * k + 8));
            // A row's second value sits 5 + 3 = 8 entries further on. It is present only when its
            // 16 bytes lie inside the file.
            const std::size_t second = start + 16 * (5 + 3 + k);
            EXPECT_EQ(rows[k].hasSecond, second + 16 <= bytes.size());
            if (rows[k].hasSecond) {
                EXPECT_EQ(rows[k].second.y, floatAt(second + 4));
            }
        }
        if (version == kVersionFS) { // no smoothed material on the root: no rows
            EXPECT_TRUE(objectNormalRows(bytes, path, 0).empty());
        }
        // Record numbers 2 and -1 lie outside the two records, so both throw.
        EXPECT_THROW(objectNormalRows(bytes, path, 2), FormatError);
        EXPECT_THROW(objectNormalRows(bytes, path, -1), FormatError);

        Bytes broken = bytes;
        // The list offsets the rows could be read from are pushed past the end: +28 in both
        // versions, and +32 as well in FS:R. In FS both writes land on the same field.
        pokeI32(broken, static_cast<std::size_t>(rec.position - 1) + 28 + (version == kVersionFSR ? 4 : 0), 1 << 30);
        pokeI32(broken, static_cast<std::size_t>(rec.position - 1) + 28, 1 << 30);
        EXPECT_THROW(objectNormalRows(broken, path, 1), FormatError);
    }
}
