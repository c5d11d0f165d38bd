/*
 * Tests the ship geometry writer by saving small ShipBuilder models, reading the bytes back and
 * checking every block at offsets worked out by hand, once for the plain Farstead variant and once
 * for Farstead:Riftfall. The file is a 68-byte header, then one record per written object, then
 * materials, polygons, vertices, a zeroed vertex-normal area written only for FS:R, normals and a
 * names block; header and object fields hold the block starts. Further tests cover the trace
 * output, deleted and shared objects, and which fault aborts a save first without touching the old
 * file. They also check that encodeGeometryFile leaves a const model untouched until
 * applyWrittenLayout copies the written offsets into it.
 */
#include "geometry/geometry_writer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/format_error.h"
#include "geometry/geometry_reader.h"
#include "geometry_file_fixture.h"
#include "support/ship_builder.h"

namespace skelvar {
namespace {

using test::f32At;
using test::i16At;
using test::i32At;
using test::ShipBuilder;
using test::textAt;
using test::TracedLog;
using ::testing::Contains;
using ::testing::HasSubstr;

// Root (2 triangles, material 0 "hull") with one child Gun (1 triangle,
// material 2 "deck"); material 1 has no texture. No material is smoothed.
ShipModel layoutModel()
{
    ShipBuilder b;
    b.material("hull");
    b.material();
    // The layout test reads this 64 back as the 16-bit field at offset 24 of deck's material
    // record.
    b.material("deck", 64);
    const int root = b.object("Root", -1, 2, 0);
    b.object("Gun", root, 1, 2);
    b.model().localMaterialCount = 2;
    return b.build();
}

// The model is passed by reference because a save stores the offsets it wrote back into the
// model's objects; the whole file is then returned so its bytes can be checked.
Bytes writeAndLoad(ShipModel& model, const std::string& path, bool riftfall, TracedLog& traced)
{
    saveGeometryFile(model, path, riftfall, NormalsOptions{}, traced.log);
    return readWholeFile(path);
}

// Expected offsets for one variant. R is the size of one object record; M, P, V, Z, N and B are
// the starts of the material, polygon, vertex, zeroed vertex-normal, normal and names blocks;
// total is the file size. Each block follows the one before it. For FS, M = 68 + 2 * 112 = 292 and
// P = 292 + 3 * 32 = 388. V = 388 + 3 * 40 = 508, and seven 16-byte vertices then reach 620, where
// Z equals N.
struct Layout {
    bool riftfall;
    std::int32_t R, M, P, V, Z, N, B, total;
    // Zero for FS, where no material is smoothed. For FS:R, which smooths every object, they equal
    // the vertex counts, 4 and 3.
    std::int32_t rootVertexNormals, gunVertexNormals;
};

class WriterLayout : public ::testing::TestWithParam<Layout> {};

TEST_P(WriterLayout, EveryBlockLiesWhereTheLayoutPutsIt)
{
    const Layout L = GetParam();
    TracedLog traced;
    ShipModel model = layoutModel();
    const Bytes f = writeAndLoad(model, traced.dir.file("ship.peo"), L.riftfall, traced);
    // Stops the test before any of the fixed-offset reads below could pass the end of a short
    // file.
    ASSERT_EQ(f.size(), static_cast<std::size_t>(L.total));

    // Header.
    EXPECT_EQ(textAt(f, 0, 8), std::string("RMF99ba\0", 8));
    EXPECT_EQ(i32At(f, 8), L.riftfall ? 1280 : 1026);
    EXPECT_EQ(i32At(f, 12), 0);
    // The size past the 68-byte header: 687 - 68 = 619 for FS, which matches the "619 filesize"
    // trace line.
    EXPECT_EQ(i32At(f, 16), L.total - 68);
    EXPECT_EQ(i32At(f, 20), 0);
    EXPECT_EQ(i32At(f, 24), 3);
    EXPECT_EQ(i32At(f, 28), 2);
    EXPECT_EQ(i32At(f, 32), L.M);
    EXPECT_EQ(i32At(f, 36), L.M);
    // Counts written objects: the deleted-object test sees 3 here when one of four objects is
    // deleted.
    EXPECT_EQ(i32At(f, 40), 2);
    // Bytes 44 to 67 carry no field and are filled with 0xAB.
    for (std::size_t k = 44; k < 68; ++k)
        EXPECT_EQ(f[k], 0xAB) << "reserved header byte " << k;

    // Object records: the FS:R record carries one more offset.
    const int x = L.riftfall ? 4 : 0;
    // Records follow the header back to back, so Gun's record starts at 68 + 112 = 180 for FS and
    // 68 + 116 = 184 for FS:R.
    const std::size_t r0 = 68, r1 = 68 + static_cast<std::size_t>(L.R);
    // A record opens with its name's offset into the names block; Root's name comes first, so it
    // sits exactly at B.
    EXPECT_EQ(i32At(f, r0 + 0), L.B);
    EXPECT_EQ(i32At(f, r0 + 4), 0x10001);
    // Root's counts: 4 vertices, 2 polygons, its vertex normals, then 2 face normals, one per
    // polygon.
    EXPECT_EQ(i32At(f, r0 + 8), 4);
    EXPECT_EQ(i32At(f, r0 + 12), 2);
    EXPECT_EQ(i32At(f, r0 + 16), L.rootVertexNormals);
    EXPECT_EQ(i32At(f, r0 + 20), 2);
    EXPECT_EQ(i32At(f, r0 + 24), L.V);
    if (L.riftfall) {
        EXPECT_EQ(i32At(f, r0 + 28), L.Z);
    }
    // From here on every field sits x = 4 bytes later in FS:R, past the extra vertex-normal
    // offset.
    EXPECT_EQ(i32At(f, r0 + 28 + x), L.N);
    EXPECT_EQ(i32At(f, r0 + 32 + x), L.P);
    EXPECT_EQ(i32At(f, r0 + 36 + x), 0);        // mother
    EXPECT_EQ(i32At(f, r0 + 40 + x), 68 + L.R); // daughter: Gun's record
    EXPECT_EQ(i32At(f, r0 + 44 + x), 0);        // sister
    EXPECT_EQ(f32At(f, r0 + 48 + x + 4 * 3), 0.5f) << "matrix stored transposed";

    // Gun's name follows "Root\0", which is five bytes on.
    EXPECT_EQ(i32At(f, r1 + 0), L.B + 5);
    EXPECT_EQ(i32At(f, r1 + 8), 3);
    EXPECT_EQ(i32At(f, r1 + 12), 1);
    EXPECT_EQ(i32At(f, r1 + 16), L.gunVertexNormals);
    EXPECT_EQ(i32At(f, r1 + 20), 1);
    // Gun's vertices follow Root's four 16-byte vertices.
    EXPECT_EQ(i32At(f, r1 + 24), L.V + 4 * 16);
    if (L.riftfall) {
        // Gun's vertex-normal offset points into the zeroed area past Root's four slots: 628 + 64
        // = 692, which the trace shows one-based as 693.
        EXPECT_EQ(i32At(f, r1 + 28), L.Z + 16 * L.rootVertexNormals);
    }
    // Gun's face normals follow all of Root's normals: its 2 face normals and, in FS:R, its 4
    // vertex normals. That gives 620 + 32 = 652 for FS and 740 + 96 = 836 for FS:R.
    EXPECT_EQ(i32At(f, r1 + 28 + x), L.N + 16 * (2 + L.rootVertexNormals));
    // Gun's one polygon follows Root's two 40-byte polygons.
    EXPECT_EQ(i32At(f, r1 + 32 + x), L.P + 2 * 40);
    EXPECT_EQ(i32At(f, r1 + 36 + x), 68); // mother: Root's record
    EXPECT_EQ(i32At(f, r1 + 40 + x), 0);
    EXPECT_EQ(i32At(f, r1 + 44 + x), 0);
    // Elements 12 to 14 of Gun's stored matrix hold 1, 2 and -1.
    EXPECT_EQ(f32At(f, r1 + 48 + x + 4 * 12), 1.0f);
    EXPECT_EQ(f32At(f, r1 + 48 + x + 4 * 13), 2.0f);
    EXPECT_EQ(f32At(f, r1 + 48 + x + 4 * 14), -1.0f);

    // Materials: colours byte for byte, texture name offsets into the
    // texture names block, 0 for the no-texture entry.
    const std::size_t m0 = static_cast<std::size_t>(L.M);
    // Material records are 32 bytes: a 32-bit 0, twelve colour bytes, a float, the texture name
    // offset and two 16-bit fields, then 0xAB padding.
    EXPECT_EQ(i32At(f, m0), 0);
    EXPECT_EQ(textAt(f, m0 + 4, 12), std::string("\x0A\x14\x1E\0\x28\x32\x3C\0\x46\x50\x5A\0", 12));
    EXPECT_EQ(f32At(f, m0 + 16), 0.5f);
    // "hull" follows "Root\0Gun\0" in the names block, so its offset is B + 9, which the trace
    // shows as 677.
    EXPECT_EQ(i32At(f, m0 + 20), L.B + 9);
    EXPECT_EQ(i16At(f, m0 + 24), 0);
    EXPECT_EQ(i16At(f, m0 + 26), 1);
    EXPECT_EQ(textAt(f, m0 + 28, 4), "\xAB\xAB\xAB\xAB");
    // Material 1 has no texture, so its name offset is 0. Material 2's offset skips "hull\0" to B
    // + 14.
    EXPECT_EQ(i32At(f, m0 + 32 + 20), 0);
    EXPECT_EQ(i32At(f, m0 + 64 + 20), L.B + 14);
    EXPECT_EQ(i16At(f, m0 + 64 + 24), 64);

    // Polygons: Root's two, then Gun's with its material index in 16 bits.
    const std::size_t p = static_cast<std::size_t>(L.P);
    // Polygon records are 40 bytes, with 16-bit vertex indices at +4, +6 and +8 and the material
    // at +10, followed by texture coordinates.
    EXPECT_EQ(i32At(f, p), 0);
    EXPECT_EQ(i16At(f, p + 4), 0);
    EXPECT_EQ(i16At(f, p + 6), 1);
    EXPECT_EQ(i16At(f, p + 8), 2);
    EXPECT_EQ(i16At(f, p + 10), 0);
    EXPECT_EQ(f32At(f, p + 16), 0.0f); // t0 of polygon 0
    EXPECT_EQ(f32At(f, p + 20), 1.0f); // s1
    EXPECT_EQ(i16At(f, p + 36), 0xA5);
    EXPECT_EQ(i16At(f, p + 38), 7);
    // Gun's polygon is the third record, at +80, and uses material 2.
    EXPECT_EQ(i16At(f, p + 80 + 10), 2);

    // Vertices; FS:R smooths every object, so normal indices move past the
    // face normals.
    const std::size_t v = static_cast<std::size_t>(L.V);
    // Vertices are 16 bytes: three floats, then a 32-bit normal index at +12.
    EXPECT_EQ(f32At(f, v), -1.0f);
    EXPECT_EQ(f32At(f, v + 4), -0.75f);
    // In FS:R, Root's first vertex normal is normal 2, after its two face normals; FS leaves the
    // index at 0.
    EXPECT_EQ(i32At(f, v + 12), L.riftfall ? 2 : 0);

    // FS:R: the zeroed vertex-normal area.
    for (std::int32_t k = L.Z; k < L.N; ++k)
        ASSERT_EQ(f[static_cast<std::size_t>(k)], 0) << "zeroed area byte " << k;

    // Normals: face normals then vertex normals, each padded with 0xAB.
    const std::size_t n = static_cast<std::size_t>(L.N);
    // Normals are 16 bytes: three floats and four 0xAB bytes. The first face normal has z = 1, and
    // the second has y = -1.
    EXPECT_EQ(f32At(f, n + 8), 1.0f);
    EXPECT_EQ(textAt(f, n + 12, 4), "\xAB\xAB\xAB\xAB");
    EXPECT_EQ(f32At(f, n + 16 + 4), -1.0f);
    // The last normal's padding ends 16 * 10 bytes past N for FS:R (3 face plus 7 vertex normals)
    // and 16 * 3 bytes past N for FS.
    EXPECT_EQ(textAt(f, n + 16 * (3 + L.rootVertexNormals + L.gunVertexNormals) - 4, 4), "\xAB\xAB\xAB\xAB");

    // Names: objects, then textures without "RMF99ba"; the file ends there.
    EXPECT_EQ(textAt(f, static_cast<std::size_t>(L.B), f.size() - static_cast<std::size_t>(L.B)),
              std::string("Root\0Gun\0hull\0deck\0", 19));

    // The offsets of this write are kept in the model.
    EXPECT_EQ(model.objects[1].writtenPolygonOffset, L.P + 80);
    EXPECT_EQ(model.objects[1].writtenVertexOffset, L.V + 64);
    EXPECT_EQ(model.objects[1].writtenFaceNormalOffset, L.N + 16 * (2 + L.rootVertexNormals));
    if (L.riftfall) {
        EXPECT_EQ(model.objects[1].writtenVertexNormalOffset, L.Z + 16 * L.rootVertexNormals);
    }
}

// For FS:R, R = 116 gives M = 300, P = 396, V = 516 and Z = 628. Seven zeroed 16-byte slots give N
// = 740, ten normals give B = 900, and the 19 name bytes end the file at 919.
INSTANTIATE_TEST_SUITE_P(BothVariants, WriterLayout,
                         ::testing::Values(Layout{false, 112, 292, 388, 508, 620, 620, 668, 687, 0, 0},
                                           Layout{true, 116, 300, 396, 516, 628, 740, 900, 919, 4, 3}),
                         [](const auto& info) { return info.param.riftfall ? "FSR" : "FS"; });

TEST(GeometryWriter, VariantsDifferOnlyInVersionRecordsAndZeroedArea)
{
    // With every material smoothed both variants carry the same normals.
    TracedLog traced(0);
    ShipModel fs = layoutModel();
    // Smoothing every material makes FS write vertex normals too, so both variants hold 3 face
    // normals and 7 vertex normals.
    for (auto& m : fs.materials)
        m.smoothing = true;
    ShipModel fsr = fs;
    const Bytes a = writeAndLoad(fs, traced.dir.file("a.peo"), false, traced);
    const Bytes b = writeAndLoad(fsr, traced.dir.file("b.peo"), true, traced);
    // The normals start is field 28 of Root's record in FS, but field 32 in FS:R because of the
    // extra offset.
    const auto aN = static_cast<std::size_t>(i32At(a, 68 + 28));
    const auto bN = static_cast<std::size_t>(i32At(b, 68 + 32));
    // 3 face normals plus 7 vertex normals, 16 bytes each.
    const std::size_t normalsLength = 16 * (3 + 7);
    EXPECT_EQ(Bytes(a.begin() + aN, a.begin() + aN + normalsLength), Bytes(b.begin() + bN, b.begin() + bN + normalsLength));
    EXPECT_EQ(b.size() - a.size(), 2u * 4u + 16u * 7u); // two longer records, then the zeroed area
}

TEST(GeometryWriter, TracesTheLayout)
{
    TracedLog traced;
    ShipModel model = layoutModel();
    writeAndLoad(model, traced.dir.file("ship.peo"), false, traced);
    // Each line starts with its level in brackets. The "Writing ... list" lines and the "@" record
    // positions are one-based, so the object list at 68 shows as 69 and the materials at 292 as
    // 293. The "offset:" lines and the mother and daughter links show raw offsets.
    const auto lines = traced.shipLog();
    for (const char* expected :
         {"[1] ------------------------------", "[1] Saving Farstead format", "[1] 2 total objects found",
          "[1] 2 active objects found", "[1] public material offset: 292", "[1]   Root 4/2/2/0", "[1] Materials: 3",
          "[3] poly offset: 388", "[3] vertex offset: 508", "[3] faceNormal offset: 620",
          "[3] vertNormal offset: 668", "[3] baseObjName offset: 668", "[1] Writing object list: 69",
          "[1] Root @ 69 has name offset: 668", "[1]   Polygon offset: 388", "[1]   Vertex offset: 508",
          "[1]   Face Normal offset: 620 / 2 / 0", "[2]   Mother @ 0 0 - Root", "[2]   Daughter @ 180 2 - Gun",
          "[2]   Mother @ 68 1 - Root", "[1] Writing material list: 293", "[1]   0: @ 677", "[1]   1: @ 0",
          "[1] Writing poly list: 389", "[1]   Gun polys @ 469", "[1] Writing vertex list: 509",
          "[1]   Gun verts @ 573", "[1] Writing normals list: 621", "[1]   Gun 1 face normals @ 653",
          "[1] Writing names list: 669", "[1] Objects: Root Gun  (9)", "[1] Textures: hull deck  (10)",
          "[1] Writing header: ", "[1] 619 filesize", "[1] 0 local size"})
        EXPECT_THAT(lines, Contains(std::string(expected)));
    // One save clears the log once and frames its info lines with 30-dash rules.
    EXPECT_EQ(traced.clears, 1);
    EXPECT_EQ(traced.info.front(), std::string(30, '-'));
    EXPECT_EQ(traced.info.back(), std::string(30, '-'));

    // In FS:R, Gun's vertex-normal slot lies in the zeroed area (692, shown as 693). Root's
    // written vertex normals follow its two face normals in the normals block (740 + 32, shown as
    // 773).
    TracedLog fsr;
    ShipModel again = layoutModel();
    writeAndLoad(again, fsr.dir.file("ship.peo"), true, fsr);
    const auto r = fsr.shipLog();
    for (const char* expected :
         {"[1] Saving Farstead:Riftfall format", "[3] vertNormal offset: 628", "[1]   Vert Normal offset: 628 / 4",
          "[1]   Face Normal offset: 740 / 2", "[1] Writing vertex normals list: 629",
          "[1]   Gun 3 vert normals @ 693", "[1]   Root 4 vert normals @ 773"})
        EXPECT_THAT(r, Contains(std::string(expected)));
}

TEST(GeometryWriter, DeletedObjectInTheMiddleLeavesLinksOnTheirRecords)
{
    // Root -> (Mid, Tail); Tail -> Leaf. Mid is deleted.
    ShipBuilder b;
    b.material("hull");
    const int root = b.object("Root");
    const int mid = b.object("Mid", root);
    const int tail = b.object("Tail", root, 2);
    b.object("Leaf", tail);
    // Mid stays in the model with its index but is never written, so the links have to skip it.
    b.deleteObject(mid);
    ShipModel model = b.build();

    for (bool riftfall : {false, true}) {
        TracedLog traced(0);
        const std::string path = traced.dir.file("ship.peo");
        const Bytes f = writeAndLoad(model, path, riftfall, traced);
        // 116-byte records in FS:R, 112 in FS.
        const std::int32_t R = riftfall ? 116 : 112;
        const int x = riftfall ? 4 : 0;
        EXPECT_EQ(i32At(f, 40), 3);
        // Root's daughter skips Mid and points to Tail, the second record. Leaf is the third.
        EXPECT_EQ(i32At(f, 68 + 40 + x), 68 + R);           // Root's daughter: Tail
        EXPECT_EQ(i32At(f, 68 + R + 36 + x), 68);           // Tail's mother: Root
        EXPECT_EQ(i32At(f, 68 + R + 40 + x), 68 + 2 * R);   // Tail's daughter: Leaf
        EXPECT_EQ(i32At(f, 68 + 2 * R + 36 + x), 68 + R);   // Leaf's mother: Tail
        // Numbers are one-based model indices, deleted objects included, mapped to the records
        // actually written. Tail, number 3, is the second record at 68 + R. Mid's number and any
        // number past the model give 0.
        EXPECT_EQ(linkOffsetFromNumber(model, 3, riftfall), 68 + R);
        EXPECT_EQ(linkOffsetFromNumber(model, 4, riftfall), 68 + 2 * R);
        EXPECT_EQ(linkOffsetFromNumber(model, mid + 1, riftfall), 0);
        EXPECT_EQ(linkOffsetFromNumber(model, 99, riftfall), 0);
        const auto B = static_cast<std::size_t>(i32At(f, 68));
        // Mid's name is left out of the names block too.
        EXPECT_EQ(textAt(f, B, f.size() - B), std::string("Root\0Tail\0Leaf\0hull\0", 20));

        GeometryReadOptions options;
        // Reading back renumbers links one-based over the three written objects, so Root's
        // daughter becomes 2 and Tail's becomes 3.
        const ShipModel back = readGeometryFile(path, kVersionFS, options, traced.log);
        ASSERT_EQ(back.objects.size(), 3u);
        EXPECT_EQ(back.objects[0].daughter, 2);
        EXPECT_EQ(back.objects[1].name, "Tail");
        EXPECT_EQ(back.objects[1].mother, 1);
        EXPECT_EQ(back.objects[1].daughter, 3);
        EXPECT_EQ(back.objects[2].mother, 2);
        EXPECT_EQ(back.objects[2].polygons, model.objects[3].polygons);
    }
}

// A clone shares its source's lists; a share whose source is gone or whose
// data has since changed is written with the object's own data.
TEST(GeometryWriter, SharedObjectsReuseListsOnlyWhenTheDataIsTheSame)
{
    struct Case {
        const char* what;
        bool deleteSource;
        bool editClone;
        bool shared;
    };
    // The cases are: a plain clone that shares, a clone whose source is deleted, and a clone whose
    // vertex was moved after copying.
    for (const Case c : {Case{"clone", false, false, true}, Case{"source deleted", true, false, false},
                         Case{"clone edited", false, true, false}}) {
        SCOPED_TRACE(c.what);
        ShipBuilder b;
        b.material("hull");
        const int root = b.object("Root");
        const int source = b.object("Source", root, 3);
        const int clone = b.object("Clone", root, 3);
        PolygonObject& cl = b.at(clone);
        const std::string name = cl.name;
        const std::int32_t mother = cl.mother;
        // The clone takes the source's data but keeps its own name and mother, drops its links and
        // names the source in sharedWith.
        cl = b.at(source);
        cl.name = name;
        cl.mother = mother;
        cl.daughter = cl.sister = 0;
        cl.sharedWith = static_cast<std::int16_t>(source);
        if (c.editClone)
            cl.vertices[1].x += 10.0f;
        if (c.deleteSource)
            b.deleteObject(source);
        ShipModel model = b.build();
        const PolygonObject expectedClone = model.objects[static_cast<std::size_t>(clone)];

        for (bool riftfall : {false, true}) {
            TracedLog traced(0);
            const std::string path = traced.dir.file("ship.peo");
            const Bytes f = writeAndLoad(model, path, riftfall, traced);
            const std::size_t R = riftfall ? 116 : 112;
            // A deleted source leaves two written objects, so the clone's record moves from third
            // to second.
            const int written = c.deleteSource ? 2 : 3;
            const std::size_t cloneRecord = 68 + R * static_cast<std::size_t>(written - 1);
            const std::size_t sourceRecord = 68 + R;
            // The record's list offsets: vertex, then vertex normal in FS:R, then face normal and
            // polygon.
            const auto listOffsets = [&](std::size_t record) {
                return Bytes(f.begin() + static_cast<long>(record + 24), f.begin() + static_cast<long>(record + 36 + (riftfall ? 4 : 0)));
            };
            // Polygon bytes in the file: one list per owning object.
            const auto P = static_cast<std::size_t>(i32At(f, 32)) + 32;
            const auto V = static_cast<std::size_t>(i32At(f, 68 + 24));
            const std::size_t owningPolygons = (V - P) / 40;
            if (c.shared) {
                // A shared clone points at the source's lists, so only Root's 1 polygon and
                // Source's 3 are written.
                EXPECT_EQ(listOffsets(cloneRecord), listOffsets(sourceRecord));
                EXPECT_EQ(owningPolygons, 1u + 3u);
            } else {
                // Without sharing, the clone writes its own 3 polygons; when the source is
                // deleted, only the clone's are written.
                EXPECT_EQ(owningPolygons, 1u + 3u + (c.deleteSource ? 0u : 3u));
            }
            GeometryReadOptions options;
            // Turning object sharing off in the reader gives the clone its own copies, which are
            // compared against the model's clone.
            options.objectSharing = false;
            const ShipModel back = readGeometryFile(path, kVersionFS, options, traced.log);
            const PolygonObject& readClone = back.objects[static_cast<std::size_t>(written - 1)];
            EXPECT_EQ(readClone.name, "Clone");
            EXPECT_EQ(readClone.vertices.size(), expectedClone.vertices.size());
            for (std::size_t k = 0; k < readClone.vertices.size(); ++k)
                EXPECT_EQ(readClone.vertices[k].x, expectedClone.vertices[k].x);
            EXPECT_EQ(readClone.polygons, expectedClone.polygons);
        }
    }
}

TEST(GeometryWriter, RefusesIndicesOutsideTheFieldAndLeavesTheOldFile)
{
    struct Case {
        const char* what;
        void (*spoil)(Polygon&);
        const char* message;
    };
    // The spoils are an index past the 16-bit range, a negative index, an index past Gun's 3
    // vertices, and a material index of 32768.
    const Case cases[] = {
        {"vertex above 32767", [](Polygon& p) { p.vertex1 = 40000; }, "vertex index 40000"},
        {"negative vertex", [](Polygon& p) { p.vertex2 = -1; }, "vertex index -1"},
        {"vertex past the object's vertices", [](Polygon& p) { p.vertex0 = 50; }, "vertex index 50"},
        {"material above 32767", [](Polygon& p) { p.material = 32768; }, "material index 32768"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TracedLog traced(0);
        const std::string path = traced.dir.file("ship.peo");
        ShipModel good = layoutModel();
        // A good first save gives the bytes the failed save must leave in place.
        const Bytes before = writeAndLoad(good, path, false, traced);

        ShipModel bad = layoutModel();
        c.spoil(bad.objects[1].polygons[0]);
        try {
            // The failed save writes FS:R over the same path and must throw before anything is
            // replaced.
            saveGeometryFile(bad, path, true, NormalsOptions{}, traced.log);
            FAIL() << "the save went through";
        } catch (const SaveError& e) {
            EXPECT_THAT(e.what(), HasSubstr("polygon 0 of object \"Gun\""));
            EXPECT_THAT(e.what(), HasSubstr(c.message));
        }
        EXPECT_EQ(readWholeFile(path), before);
        // A failed save records no offsets in the model.
        EXPECT_EQ(bad.objects[1].writtenPolygonOffset, 0);
        // The directory still holds exactly two entries, so the failed save left no extra file
        // behind.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(traced.dir.path()), {}), 2) << "no stray files";
    }
}

// The writer checks the polygons' indices while it writes them; a model
// with faults of several kinds still reports the one a check of the whole
// model before any writing finds first: by object, its name before its
// polygons, then the materials.
TEST(GeometryWriter, OfSeveralFaultsTheFirstInTheModelIsReported)
{
    const auto badPolygon = [](ShipModel& m) { m.objects[1].polygons[0].vertex1 = 40000; };
    const auto nulInName = [](ShipModel& m, std::size_t i) { m.objects[i].name += std::string(1, '\0'); };
    struct Case {
        const char* what;
        std::function<void(ShipModel&)> spoil;
        const char* message;
    };
    const Case cases[] = {
        {"a polygon alone", badPolygon, "polygon 0 of object \"Gun\" uses vertex index 40000"},
        {"a polygon, then a name",
         [&](ShipModel& m) {
             badPolygon(m);
             // The appended copy of Gun has its polygon repaired and a NUL in its name. Object 1's
             // polygon comes first in model order, so its fault wins.
             m.objects.push_back(m.objects[1]);
             m.objects.back().polygons[0].vertex1 = 0;
             nulInName(m, 2);
         },
         "vertex index 40000"},
        {"a name, then a polygon",
         [&](ShipModel& m) {
             badPolygon(m);
             // Object 0's name is checked before object 1's polygons, so the name fault is
             // reported.
             nulInName(m, 0);
         },
         "the name of object 0 holds a NUL character"},
        {"a polygon and a material",
         [&](ShipModel& m) {
             badPolygon(m);
             // Materials are checked after all objects, so the polygon fault still wins over a
             // missing texture entry.
             m.materials[0].texture = 99;
         },
         "vertex index 40000"},
        {"a polygon and the normal counts",
         [&](ShipModel& m) {
             badPolygon(m);
             // A wrong face normal count on Root is not reported ahead of Gun's polygon.
             m.objects[0].faceNormalCount = 1000;
         },
         "vertex index 40000"},
        {"the material alone",
         [](ShipModel& m) { m.materials[0].texture = 99; },
         "material 0 uses texture entry 99, which does not exist"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ShipModel model = layoutModel();
        c.spoil(model);
        // The count is refreshed so that the object appended above is included in the check.
        model.objectCount = static_cast<std::int16_t>(model.objects.size());
        for (const bool riftfall : {false, true}) {
            EventLog quiet;
            // Level -1 keeps the encoder from logging anything.
            quiet.setLogLevel(-1);
            try {
                // Only the encoder is called, so the fault order is checked without any file being
                // written.
                encodeGeometryFile(model, riftfall, quiet);
                ADD_FAILURE() << "the model was laid out";
            } catch (const SaveError& e) {
                EXPECT_THAT(e.what(), HasSubstr(c.message));
            }
        }
    }
}

TEST(GeometryWriter, FailedWriteKeepsTheModelsOffsets)
{
    TracedLog traced(0);
    ShipModel model = layoutModel();
    model.objects[1].writtenPolygonOffset = 1234;
    // The target's directory does not exist, so the save fails. The preset 1234 must survive
    // untouched.
    EXPECT_THROW(saveGeometryFile(model, traced.dir.file("missing/ship.peo"), false, NormalsOptions{}, traced.log),
                 SaveError);
    EXPECT_EQ(model.objects[1].writtenPolygonOffset, 1234);
}

// The fields a save used to change while writing: the encoder must leave
// them as they are, whatever it lays out.
void expectSameSaveState(const ShipModel& a, const ShipModel& b)
{
    // The sizes are checked first so that the index loop stays inside both models.
    ASSERT_EQ(a.objects.size(), b.objects.size());
    for (std::size_t i = 0; i < a.objects.size(); ++i) {
        SCOPED_TRACE(a.objects[i].name);
        const PolygonObject& x = a.objects[i];
        const PolygonObject& y = b.objects[i];
        EXPECT_EQ(x.vertices, y.vertices);
        EXPECT_EQ(x.vertexNormalCount, y.vertexNormalCount);
        EXPECT_EQ(x.vertexNormals.size(), y.vertexNormals.size());
        EXPECT_EQ(x.mother, y.mother);
        EXPECT_EQ(x.daughter, y.daughter);
        EXPECT_EQ(x.sister, y.sister);
        EXPECT_EQ(x.writtenVertexOffset, y.writtenVertexOffset);
        EXPECT_EQ(x.writtenFaceNormalOffset, y.writtenFaceNormalOffset);
        EXPECT_EQ(x.writtenVertexNormalOffset, y.writtenVertexNormalOffset);
        EXPECT_EQ(x.writtenPolygonOffset, y.writtenPolygonOffset);
        EXPECT_EQ(x.size, y.size);
    }
    ASSERT_EQ(a.materials.size(), b.materials.size());
    for (std::size_t m = 0; m < a.materials.size(); ++m)
        EXPECT_EQ(a.materials[m].filePosition, b.materials[m].filePosition);
}

TEST(GeometryWriter, EncodingAConstModelTwiceGivesTheSameBytesAndChangesNothing)
{
    for (bool riftfall : {false, true}) {
        SCOPED_TRACE(riftfall ? "FS:R" : "FS");
        ShipBuilder b;
        b.material("hull");
        b.material("deck");
        const int root = b.object("Root", -1, 2, 0);
        const int gun = b.object("Gun", root, 3, 1);
        const int clone = b.object("Clone", root, 3, 1);
        // Gone is created and deleted at once; it holds index 3 and is never written.
        b.deleteObject(b.object("Gone", root));
        ShipModel model = b.build();
        PolygonObject& cl = model.objects[static_cast<std::size_t>(clone)];
        const PolygonObject kept = cl;
        // The clone becomes a copy of Gun that keeps its own name and links and shares Gun's
        // lists.
        cl = model.objects[static_cast<std::size_t>(gun)];
        cl.name = kept.name;
        cl.mother = kept.mother;
        cl.daughter = kept.daughter;
        cl.sister = kept.sister;
        cl.sharedWith = static_cast<std::int16_t>(gun);
        // Smoothing material 0 gives the objects using it vertex normals in both variants.
        model.materials[0].smoothing = true;

        TracedLog traced(0);
        // Preparing may change the model, so the snapshot is taken afterwards. Both encodes from
        // the const reference must then match it and each other.
        prepareGeometryForSave(model, riftfall, NormalsOptions{}, traced.log);
        const ShipModel prepared = model;
        const ShipModel& constModel = model;
        const EncodedGeometry first = encodeGeometryFile(constModel, riftfall, traced.log);
        const EncodedGeometry second = encodeGeometryFile(constModel, riftfall, traced.log);
        EXPECT_EQ(first.bytes, second.bytes);
        expectSameSaveState(model, prepared);

        // The layout reported matches the records written, and lands in the
        // model only when asked to.
        ASSERT_EQ(first.layout.objects.size(), model.objects.size());
        EXPECT_FALSE(first.layout.objects[3].written) << "a deleted object is not written";
        const std::size_t R = riftfall ? 116 : 112;
        const std::size_t x = riftfall ? 4 : 0;
        const WrittenObjectLists& g = first.layout.objects[static_cast<std::size_t>(gun)];
        const std::size_t gunRecord = 68 + R;
        // The reported layout agrees with the offsets in Gun's record, the second one.
        EXPECT_EQ(i32At(first.bytes, gunRecord + 24), g.vertex);
        EXPECT_EQ(i32At(first.bytes, gunRecord + 28 + x), g.faceNormal);
        EXPECT_EQ(i32At(first.bytes, gunRecord + 32 + x), g.polygon);
        const WrittenObjectLists& c = first.layout.objects[static_cast<std::size_t>(clone)];
        EXPECT_EQ(c.polygon, g.polygon) << "the clone shares its source's lists";
        ASSERT_EQ(first.layout.materialPositions.size(), 2u);
        // Material positions are one-based: M + 1 for the first record and M + 33 for the second
        // 32-byte one.
        EXPECT_EQ(first.layout.materialPositions[0], i32At(first.bytes, 32) + 1);
        EXPECT_EQ(first.layout.materialPositions[1], i32At(first.bytes, 32) + 33);

        // Applying the layout copies the written offsets into the model. The clone takes Gun's
        // vertex offset, while material 1's file position and the deleted object's offset keep
        // their prepared values.
        applyWrittenLayout(model, first.layout);
        EXPECT_EQ(model.objects[static_cast<std::size_t>(gun)].writtenPolygonOffset, g.polygon);
        EXPECT_EQ(model.objects[static_cast<std::size_t>(clone)].writtenVertexOffset, g.vertex);
        EXPECT_EQ(model.materials[1].filePosition, prepared.materials[1].filePosition);
        EXPECT_EQ(model.objects[3].writtenPolygonOffset, prepared.objects[3].writtenPolygonOffset);
    }
}

TEST(GeometryWriter, OverwritingALongerFileLeavesExactlyTheNewFile)
{
    TracedLog traced(0);
    const std::string path = traced.dir.file("ship.peo");
    ShipBuilder big;
    big.material("hull");
    // The large FS:R file comes from 6 objects with 140 polygons in total.
    const int root = big.object("Root", -1, 40);
    for (int i = 0; i < 5; ++i)
        big.object("Part" + std::to_string(i), root, 20);
    ShipModel bigModel = big.build();
    const Bytes first = writeAndLoad(bigModel, path, true, traced);

    ShipBuilder small;
    small.material();
    small.object("Only");
    ShipModel smallModel = small.build();
    // The smaller FS save goes over the same path.
    const Bytes f = writeAndLoad(smallModel, path, false, traced);
    ASSERT_LT(f.size(), first.size());
    // The file size equals the header's size field plus 68, so none of the longer old file remains
    // after the new data.
    EXPECT_EQ(f.size(), static_cast<std::size_t>(i32At(f, 16)) + 68);
    EXPECT_EQ(textAt(f, f.size() - 5, 5), std::string("Only\0", 5)) << "a no-texture model has no texture names";
}

} // namespace
} // namespace skelvar
