/*
 * Tests importing objects from another geometry file into the current ship. readImportSource and
 * readImportSourceBytes parse the other file into records. buildImportTree and tickedImportRecords
 * turn those records into a tickable tree and back into record indices. importRecords appends the
 * chosen records to a ShipModel, with fresh material and texture entries. Each test writes the
 * same small ship through OtherShip and often patches its bytes with peekI32, pokeI32 or pokeF32
 * before reading, so damaged or unusual input is fed in without a separate writer. The failure
 * tests require a FormatError to leave the object, material and texture lists at their old sizes.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>

#include "base/atomic_file.h"
#include "base/event_log.h"
#include "base/format_error.h"
#include "geometry/geometry_reader.h"
#include "geometry/matrix_math.h"
#include "peo_file_helpers.h"
#include "support/temp_dir.h"
#include "tools/object_import.h"

using namespace skelvar;
using namespace skelvar::test;

namespace {

// The other ship: materials 0 ("hull") to 5 ("gun", 5 has no texture name
// of its own in material 4), objects Root, Turret (polygons on materials 0
// and 5), Barrel under Turret, Antenna under Root (material 0).
struct OtherShip {
    TempDir dir;
    std::string path;
    ShipModel model;

    explicit OtherShip(std::int32_t version = kVersionFS)
    {
        // The source ship sits one directory below the current file, so a texture's source path
        // and its target path differ.
        std::filesystem::create_directory(dir.path() / "other");
        path = (dir.path() / "other" / "ship2.peo").string();
        ShipBuilder b(version);
        b.material("hull");
        b.material("a");
        b.material("b");
        b.material("c");
        b.material(); // no texture
        b.material("gun");
        // The arguments run name, mother index (-1 for none), polygon count and material. All
        // three Turret polygons start on material 0, and the second is moved to material 5 below.
        const int root = b.object("Root", -1, 1, 1);
        const int turret = b.object("Turret", root, 3, 0);
        b.at(turret).polygons[1].material = 5;
        b.object("Barrel", turret, 1, 4);
        b.object("Antenna", root, 2, 0);
        model = b.build();
        writeShip(model, path);
        // A stub texture file for "hull" only, so the import reports that source as existing; no
        // file is written for "gun".
        std::ofstream((dir.path() / "other" / "hull.lif").string(), std::ios::binary) << "lif";
    }
    // The current file's path sits at the top of the temporary directory, next to where imported
    // texture files are expected.
    std::string current() const { return (dir.path() / "current.peo").string(); }
};

ShipModel currentShip(int materials)
{
    ShipBuilder b;
    for (int i = 0; i < materials; ++i)
        b.material(i == 0 ? "ship2gun" : "own" + std::to_string(i));
    b.object("Base", -1, 1, 0);
    return b.build();
}

} // namespace

TEST(ObjectImport, ReadsTheRecordsAndBuildsTheTree)
{
    OtherShip other;
    const ImportSource source = readImportSource(other.path, true);
    EXPECT_FALSE(source.isRiftfall);
    ASSERT_EQ(source.records.size(), 4u);
    EXPECT_EQ(source.records[2].name, "Barrel");
    // A mother holds its record's number counted from one, with 0 for the root: Barrel's mother
    // Turret is record 1, stored as 2.
    EXPECT_EQ(source.records[2].mother, 2);
    EXPECT_EQ(source.records[0].mother, 0);
    EXPECT_EQ(source.records[1].nPolygons, 3);
    // The record keeps the matrix as laid out in the file, the transpose of the model's
    // localMatrix.
    EXPECT_EQ(transposeMatrix(source.records[1].fileMatrix), other.model.objects[1].localMatrix);

    KeyedTree tree = buildImportTree(source);
    ASSERT_EQ(tree.size(), 4u);
    // Tree keys are "o" followed by the record index.
    const auto o0 = tree.find("o0");
    EXPECT_EQ(tree.parent(o0), KeyedTree::kNone);
    EXPECT_EQ(tree.parent(tree.find("o2")), tree.find("o1"));
    // The moves run from the last record up, each making its node the last
    // child of its mother.
    EXPECT_EQ(tree.children(o0), (std::vector<KeyedTree::Position>{tree.find("o3"), tree.find("o1")}));
    // A new tree starts expanded and unticked.
    EXPECT_TRUE(tree.expanded(o0));
    EXPECT_FALSE(tree.tick(o0));

    tree.setTick(tree.find("o3"), true);
    tree.setTick(tree.find("o1"), true);
    // Ticked records come back in ascending record order, whatever order they were ticked in.
    EXPECT_EQ(tickedImportRecords(tree), (std::vector<int>{1, 3}));
}

TEST(ObjectImport, AppendsObjectsWithCopiedMaterialsAndPrefixedTextures)
{
    OtherShip other;
    const ImportSource source = readImportSource(other.path, false);
    ShipModel model = currentShip(5);
    // The records are listed as Turret, Antenna, Barrel. The new objects take indices 1 to 3 in
    // that listed order behind Base, so the Antenna (record 3) lands at index 2 and the Barrel at
    // index 3.
    const ImportResult r = importRecords(model, source, {1, 3, 2}, other.current());

    ASSERT_EQ(r.objectIndices, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(model.objectCount, 4);
    const PolygonObject& turret = model.objects[1];
    EventLog log;
    const ShipModel read = readGeometryFile(other.path, kVersionFS, GeometryReadOptions{}, log);
    const PolygonObject& original = read.objects[1];
    EXPECT_EQ(turret.name, "Turret");
    // The Turret's own mother Root is not imported, so it hangs under Base, number 1.
    EXPECT_EQ(turret.mother, 1);
    // Animation and sharing links are cleared, while the geometry must match a fresh read of the
    // source field for field.
    EXPECT_EQ(turret.animationIndex, -1);
    EXPECT_EQ(turret.sharedWith, -1);
    EXPECT_EQ(turret.flags, original.flags);
    EXPECT_EQ(turret.localMatrix, original.localMatrix);
    EXPECT_EQ(turret.vertices, original.vertices);
    EXPECT_EQ(turret.faceNormals, original.faceNormals);
    EXPECT_EQ(turret.size, original.size);
    // Materials 0 and 5 of the other file become 5 and 6.
    EXPECT_EQ(turret.polygons[0].material, 5);
    EXPECT_EQ(turret.polygons[1].material, 6);
    EXPECT_EQ(turret.polygons[2].material, 5);
    // The antenna's material 0 is copied again; the barrel's has no texture.
    EXPECT_EQ(r.materialIndices, (std::vector<int>{5, 6, 7, 8}));
    EXPECT_EQ(model.materialCount, 9);
    EXPECT_EQ(model.publicMaterialCount, 9);
    EXPECT_EQ(model.objects[2].polygons[0].material, 7);
    EXPECT_EQ(model.objects[3].polygons[0].material, 8);

    const ObjectMaterial& copy = model.materials[5];
    EXPECT_EQ(copy.ambient, other.model.materials[0].ambient);
    EXPECT_EQ(copy.kAlpha, other.model.materials[0].kAlpha);
    // The copy is tied to no position in a file.
    EXPECT_EQ(copy.filePosition, 0);
    // A texture name gains the source file's stem: "hull" from ship2.peo becomes "ship2hull".
    EXPECT_EQ(model.textures[static_cast<std::size_t>(copy.texture)].name, "ship2hull");
    EXPECT_EQ(model.materials[7].texture, copy.texture); // one entry for both copies
    EXPECT_EQ(model.materials[6].texture, 0);            // "ship2gun" was already there
    EXPECT_EQ(model.textures[static_cast<std::size_t>(model.materials[8].texture)].name, kNoTextureName);

    // Only textures new to the model are reported: ship2hull and the no-texture entry, not
    // ship2gun.
    ASSERT_EQ(r.newTextures.size(), 2u);
    EXPECT_EQ(r.newTextures[0].name, "ship2hull");
    EXPECT_TRUE(r.newTextures[0].sourceExists);
    // The source LIF lies beside the source file, and the target beside the current file, under
    // the prefixed name.
    EXPECT_EQ(r.newTextures[0].sourceLifPath, (other.dir.path() / "other" / "hull.lif").string());
    EXPECT_EQ(r.newTextures[0].targetLifPath, (other.dir.path() / "ship2hull.lif").string());
    EXPECT_EQ(r.newTextures[1].name, kNoTextureName);
    EXPECT_TRUE(r.newTextures[1].sourceLifPath.empty());
    EXPECT_EQ(r.infoLines.front(), "Added material: 0");
    EXPECT_EQ(r.programLogLines.front(), "^^ 2");
}

TEST(ObjectImport, DamagedFilesLeaveTheModelAsItWas)
{
    OtherShip other;
    const Bytes good = readWholeFile(other.path);
    const ImportSource source = readImportSource(other.path, false);
    // The Turret record's position in the written file, the base for the field patches below.
    const std::size_t turretRecord = 68 + 112;

    // Imports the damaged source into a fresh two-material ship and requires the throw to leave
    // the list sizes untouched.
    auto expectUnchanged = [&](const ImportSource& s, std::vector<int> records) {
        ShipModel model = currentShip(2);
        const ShipModel before = model;
        EXPECT_THROW(importRecords(model, s, records, other.current()), FormatError);
        EXPECT_EQ(model.objects.size(), before.objects.size());
        EXPECT_EQ(model.materials.size(), before.materials.size());
        EXPECT_EQ(model.textures.size(), before.textures.size());
    };
    {   // a polygon naming a vertex the object does not have
        Bytes b = good;
        const auto polygons = static_cast<std::size_t>(peekI32(b, turretRecord + 32));
        // Finds the Turret's polygon list through its record and sets a byte inside the second
        // polygon's entry to 200, larger than any vertex index the Turret has.
        b[polygons + 40 + 6] = 200;
        // The Antenna (record 3) is listed before the faulty Turret, so a failure on the second
        // listed record must not leave the first one behind.
        expectUnchanged(readImportSourceBytes(b, other.path, false), {3, 1});
    }
    {   // a material list that lies past the end of the file
        Bytes b = good;
        // Moves the material list position stored at header offset 32 to 8 bytes before the end,
        // so the list runs past the file.
        pokeI32(b, 32, static_cast<std::int32_t>(b.size()) - 8);
        expectUnchanged(readImportSourceBytes(b, other.path, false), {1});
    }
    {   // vertex counts far beyond the file
        Bytes b = good;
        pokeI32(b, turretRecord + 8, 2000000000);
        expectUnchanged(readImportSourceBytes(b, other.path, false), {1});
    }
    // Record 7 does not exist in a four-record source.
    expectUnchanged(source, {7});

    {   // a mother link to no record, more records than the file holds
        Bytes b = good;
        // These faults are caught already by the reader, before any import runs.
        pokeI32(b, turretRecord + 36, 68 + 112 * 50);
        EXPECT_THROW(readImportSourceBytes(b, other.path, false), FormatError);
        b = good;
        pokeI32(b, 40, 30000);
        EXPECT_THROW(readImportSourceBytes(b, other.path, false), FormatError);
        // A file cut short to its first 60 bytes.
        EXPECT_THROW(readImportSourceBytes(Bytes(good.begin(), good.begin() + 60), other.path, false), FormatError);
    }
}

// The other file's format allows infinities and NaN; none comes into this
// ship. The refusal points at the number and names the object.
TEST(ObjectImport, NumbersThatAreNotFiniteAreRefusedWhereTheyLie)
{
    OtherShip other;
    const Bytes good = readWholeFile(other.path);
    const std::size_t turret = 68 + 112;
    // Reads a list position from the Turret record. Fields 24, 28 and 32 lead to the vertex,
    // face-normal and polygon lists, as the cases below use them.
    const auto list = [&](std::size_t field) { return static_cast<std::size_t>(peekI32(good, turret + field)); };
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        std::size_t at; // where the number lies
        float value;
        const char* first;
        std::size_t reported; // the number, or the start of its record
    };
    // Because the file stores the transpose, file element 12 is element 3 of localMatrix.
    const std::size_t matrixX = turret + 48 + 4 * 12; // the file holds the transpose
    // Vertex 1 begins 16 bytes into the vertex list; polygon 2 begins 2 × 40 bytes into the
    // polygon list.
    const std::size_t vertex1 = list(24) + 16, polygon2 = list(32) + 2 * 40;
    // A matrix element is reported at its own offset. Vertex, normal and texture-coordinate faults
    // are reported at the start of their record: the NaN poked at vertex1 + 4 is reported at
    // vertex1.
    const Case cases[] = {
        {matrixX, inf, "local matrix element 3 holds Infinity", matrixX},
        {vertex1 + 4, std::nanf(""), "vertex position 1 holds NaN", vertex1},
        {list(28) + 8, -inf, "face normal 0 holds -Infinity", list(28)},
        {polygon2 + 12 + 12, inf, "the texture coordinates of polygon 2 hold Infinity", polygon2 + 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first);
        Bytes b = good;
        pokeF32(b, c.at, c.value);
        const ImportSource source = readImportSourceBytes(b, other.path, false);
        ShipModel model = currentShip(2);
        const ShipModel before = model;
        try {
            // Record 3 goes first, so the non-finite number in record 1 is met after another
            // object has been handled.
            importRecords(model, source, {3, 1}, other.current());
            ADD_FAILURE() << "no error";
        } catch (const FormatError& e) {
            EXPECT_EQ(e.offset(), static_cast<std::int64_t>(c.reported));
            EXPECT_THAT(e.what(), ::testing::HasSubstr("ship2.peo"));
            EXPECT_THAT(e.what(), ::testing::HasSubstr("\"Turret\""));
            EXPECT_THAT(e.what(), ::testing::HasSubstr(c.first));
        }
        EXPECT_EQ(model.objects.size(), before.objects.size());
        EXPECT_EQ(model.materials.size(), before.materials.size());
        EXPECT_EQ(model.textures.size(), before.textures.size());
    }
}

TEST(ObjectImport, TextureNamesThatCannotNameAFileAreNotCopied)
{
    OtherShip other;
    Bytes b = readWholeFile(other.path);
    // Point material 0's texture name at a path-like text appended to the file.
    const std::string evil = "..\\..\\boot";
    const auto at = static_cast<std::int32_t>(b.size());
    b.insert(b.end(), evil.begin(), evil.end());
    b.push_back(0);
    // Material 0's texture-name position, 20 bytes into the material list, is pointed at the
    // appended zero-terminated text.
    pokeI32(b, static_cast<std::size_t>(peekI32(b, 32)) + 20, at);
    const ImportSource source = readImportSourceBytes(b, other.path, false);
    ShipModel model = currentShip(1);
    // The Antenna draws material 0, so its one new texture has empty source and target paths and
    // raises a single warning, instead of a copy between files.
    const ImportResult r = importRecords(model, source, {3}, other.current());
    ASSERT_EQ(r.newTextures.size(), 1u);
    EXPECT_TRUE(r.newTextures[0].sourceLifPath.empty());
    EXPECT_TRUE(r.newTextures[0].targetLifPath.empty());
    EXPECT_EQ(r.warnings.size(), 1u);
}

TEST(ObjectImport, UnknownVersionsFollowThePreviousVariant)
{
    OtherShip other(kVersionFSR);
    Bytes b = readWholeFile(other.path);
    // Offset 8 holds the version. 999 matches no known value, and the file was written as FSR, so
    // reading must still use the Riftfall layout and find the names.
    pokeI32(b, 8, 999);
    EXPECT_TRUE(readImportSourceBytes(b, other.path, true).isRiftfall);
    EXPECT_EQ(readImportSourceBytes(b, other.path, true).records[2].name, "Barrel");
    // The unpatched FSR file reads as Riftfall whichever value the second argument has.
    EXPECT_TRUE(readImportSource(other.path, false).isRiftfall);
}
