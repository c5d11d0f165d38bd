/*
 * Tests for the geometry reader. Models from ShipBuilder are saved with saveGeometryFile in the FS
 * or FS:R layout, and their bytes are read back or patched with the fixture helpers. They are then
 * parsed from memory with parseGeometryFile or from disk with readGeometryFile. The checks cover
 * link and colour decoding, round trips that reproduce the same bytes, texture and shared-object
 * handling, extents, version fallback, ship-log tracing, loader and status callbacks, and
 * FormatError on damaged input. Most tests use a fresh TracedLog so that its ship log holds only
 * one read.
 */
#include "geometry/geometry_reader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/atomic_file.h"
#include "base/format_error.h"
#include "geometry/geometry_writer.h"
#include "geometry_file_fixture.h"
#include "support/ship_builder.h"

namespace skelvar {
namespace {

using test::i32At;
using test::patchI16;
using test::patchI32;
using test::ShipBuilder;
using test::TracedLog;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

// Material flag bit for smoothing; richModel ORs it with another bit for material b.
constexpr std::uint16_t kSmoothing = 2;

// Root with three children: A and B (same counts, different data) and a
// clone of A. Materials name textures a, b, a and none; one is smoothed.
ShipModel richModel()
{
    ShipBuilder b;
    b.material("a");
    b.material("b", kSmoothing | 16);
    b.material("a", 8);
    b.material();
    const int root = b.object("Root", -1, 3, 1);
    const int a = b.object("A", root, 1, 0);
    b.object("B", root, 1, 3);
    const int c = b.object("Clone", root, 1, 0);
    PolygonObject& clone = b.at(c);
    const PolygonObject& source = b.at(a);
    clone.vertices = source.vertices;
    clone.polygons = source.polygons;
    clone.faceNormals = source.faceNormals;
    // sharedWith holds A's 0-based object index.
    clone.sharedWith = static_cast<std::int16_t>(a);
    // 0x1F0F3 is 127219, which TracesEveryRecord expects in the log and in binary as
    // 11111000011110011.
    b.at(root).flags = 0x1F0F3;
    // With four materials, the reader reports this as 4 public plus 1 local.
    b.model().localMaterialCount = 1;
    return b.build();
}

Bytes writtenFile(ShipModel model, bool riftfall, TracedLog& traced, const std::string& name = "ship.peo")
{
    const std::string path = traced.dir.file(name);
    // Saves to ship.peo in the traced folder by default, the same name readBack passes, so
    // FormatError messages name ship.peo.
    saveGeometryFile(model, path, riftfall, NormalsOptions{}, traced.log);
    return readWholeFile(path);
}

ShipModel readBack(const Bytes& data, TracedLog& traced, std::int32_t previous = kVersionFS, bool sharing = true)
{
    // previous is the format version to fall back on when the header's version is unknown; sharing
    // turns shared-object detection on or off.
    GeometryReadOptions options;
    options.objectSharing = sharing;
    return parseGeometryFile(data, traced.dir.file("ship.peo"), previous, options, traced.log);
}

TEST(GeometryReader, LinkNumbersFromOffsets)
{
    struct Case {
        std::int32_t offset;
        bool riftfall;
        std::int32_t number;
    };
    // Records start after the 68-byte header and are 112 bytes long in FS and 116 in FS:R, and
    // offset 0 means no link. So 180 = 68 + 112 is link 2 in FS, 184 = 68 + 116 is link 2 in FS:R,
    // and 68 + 3 * 112 is link 4 in FS.
    for (const Case c : {Case{0, false, 0}, Case{0, true, 0}, Case{68, false, 1}, Case{68, true, 1},
                         Case{180, false, 2}, Case{184, true, 2}, Case{68 + 2 * 116, true, 3},
                         Case{68 + 3 * 112, false, 4}})
        EXPECT_EQ(linkNumberFromOffset(c.offset, c.riftfall), c.number) << c.offset << " " << c.riftfall;
}

TEST(GeometryReader, ColourBytesFollowTheFourthByte)
{
    // A zero fourth byte keeps the order; any other value, such as 255 or 1, reverses the first
    // three bytes and clears the fourth.
    EXPECT_EQ(colourFromFileBytes(10, 20, 30, 0), (ColourBytes{10, 20, 30, 0}));
    EXPECT_EQ(colourFromFileBytes(10, 20, 30, 255), (ColourBytes{30, 20, 10, 0}));
    EXPECT_EQ(colourFromFileBytes(10, 20, 30, 1), (ColourBytes{30, 20, 10, 0}));

    TracedLog traced(0);
    Bytes f = writtenFile(richModel(), false, traced);
    // The header word at 32 is the material list offset M, and the first material's ambient colour
    // sits at M + 4.
    const auto M = static_cast<std::size_t>(i32At(f, 32));
    const std::uint8_t reversed[4] = {10, 20, 30, 255};
    std::copy(reversed, reversed + 4, f.begin() + static_cast<long>(M + 4));
    const ShipModel m = readBack(f, traced);
    EXPECT_EQ(m.materials[0].ambient, (ColourBytes{30, 20, 10, 0}));
    EXPECT_EQ(m.materials[0].diffuse, (ColourBytes{40, 50, 60, 0}));
    // filePosition is one more than the entry's byte offset, and successive entries lie 32 bytes
    // apart.
    EXPECT_EQ(m.materials[0].filePosition, static_cast<std::int32_t>(M) + 1);
    EXPECT_EQ(m.materials[1].filePosition, static_cast<std::int32_t>(M) + 33);
}

TEST(GeometryReader, WriteThenReadGivesTheSameModel)
{
    // Runs once per layout, FS then FS:R, each time in its own temp folder.
    for (bool riftfall : {false, true}) {
        SCOPED_TRACE(riftfall ? "FS:R" : "FS");
        TracedLog traced(0);
        ShipModel model = richModel();
        // Links are 1-based record numbers with 0 for none, so inserting at index 2 moves every
        // link above 2 up by one.
        model.objects.insert(model.objects.begin() + 2, model.objects[1]); // a deleted object in the middle
        model.objects[2].name = kDeletedName;
        for (auto& o : model.objects) // links past the inserted object move up by one
            for (std::int32_t* link : {&o.mother, &o.daughter, &o.sister})
                if (*link > 2)
                    ++*link;
        // Clone, now at index 4, shares with A at index 1.
        model.objects[4].sharedWith = 1;
        model.objectCount = 5;
        const std::string path = traced.dir.file("ship.peo");
        saveGeometryFile(model, path, riftfall, NormalsOptions{}, traced.log);

        // Read with FS as the previous version, so only the header can select FS:R.
        const ShipModel back = readGeometryFile(path, kVersionFS, GeometryReadOptions{}, traced.log);
        EXPECT_EQ(back.formatVersion, riftfall ? kVersionFSR : kVersionFS);
        // The deleted object is dropped, which leaves four.
        EXPECT_EQ(back.objectCount, 4);
        EXPECT_EQ(back.publicMaterialCount, 4);
        EXPECT_EQ(back.localMaterialCount, 1);
        ASSERT_EQ(back.materials.size(), model.materials.size());
        for (std::size_t i = 0; i < back.materials.size(); ++i) {
            const ObjectMaterial& a = model.materials[i];
            const ObjectMaterial& b = back.materials[i];
            EXPECT_EQ(b.ambient, a.ambient);
            EXPECT_EQ(b.diffuse, a.diffuse);
            EXPECT_EQ(b.specular, a.specular);
            EXPECT_EQ(b.flagsWord(), a.flagsWord());
            EXPECT_EQ(b.kAlpha, a.kAlpha);
            EXPECT_EQ(b.fullAmbient, a.fullAmbient);
            EXPECT_EQ(back.textures[static_cast<std::size_t>(b.texture)].name,
                      model.textures[static_cast<std::size_t>(a.texture)].name);
        }
        // Model indices of the objects that survive the read, in their order.
        const std::vector<std::size_t> kept = {0, 1, 3, 4};
        ASSERT_EQ(back.objects.size(), kept.size());
        for (std::size_t k = 0; k < kept.size(); ++k) {
            const PolygonObject& a = model.objects[kept[k]];
            const PolygonObject& b = back.objects[k];
            SCOPED_TRACE(a.name);
            EXPECT_EQ(b.name, a.name);
            EXPECT_EQ(b.flags, a.flags);
            EXPECT_EQ(b.localMatrix, a.localMatrix);
            EXPECT_EQ(b.polygons, a.polygons);
            EXPECT_EQ(b.vertices, a.vertices);
            EXPECT_EQ(b.faceNormals, a.faceNormals);
            EXPECT_EQ(b.faceNormalCount, a.faceNormalCount);
            EXPECT_EQ(b.vertexNormalCount, a.vertexNormalCount);
            // The model may hold more vertex normals than its count, and only the counted ones
            // come back.
            EXPECT_EQ(std::vector<Vector3>(b.vertexNormals.begin(), b.vertexNormals.end()),
                      std::vector<Vector3>(a.vertexNormals.begin(), a.vertexNormals.begin() + a.vertexNormalCount));
            EXPECT_EQ(b.animationIndex, -1);
        }
        // Links renumbered past the deleted object.
        EXPECT_EQ(back.objects[0].daughter, 2);
        EXPECT_EQ(back.objects[1].sister, 3);
        EXPECT_EQ(back.objects[2].sister, 4);
        EXPECT_EQ(back.objects[3].mother, 1);
        // sharedWith stays a 0-based object index (1 is A), while the links above are 1-based
        // record numbers (Root's daughter 2 is A).
        EXPECT_EQ(back.objects[3].sharedWith, 1);
        // FS smooths only the object with a smoothed material.
        EXPECT_EQ(back.objects[0].vertexNormalCount, 5);
        EXPECT_EQ(back.objects[1].vertexNormalCount, riftfall ? 3 : 0);

        // A second round trip gives the same bytes.
        ShipModel again = back;
        const std::string second = traced.dir.file("again.peo");
        saveGeometryFile(again, second, riftfall, NormalsOptions{}, traced.log);
        EXPECT_EQ(readWholeFile(second), readWholeFile(path));
    }
}

TEST(GeometryReader, TextureEntriesInOrderOfFirstReference)
{
    TracedLog traced;
    const ShipModel m = readBack(writtenFile(richModel(), false, traced), traced);
    ASSERT_EQ(m.textures.size(), 3u);
    EXPECT_EQ(m.textures[0].name, "a");
    EXPECT_EQ(m.textures[1].name, "b");
    EXPECT_EQ(m.textures[2].name, "RMF99ba") << "a texture name offset of 0 reads the magic";
    // Material 2 names texture a again, so it reuses entry 0 instead of adding one.
    EXPECT_EQ(m.materials[2].texture, 0);
    // Material 3 has no texture name, so it reads offset 0 and gets the third entry.
    EXPECT_EQ(m.materials[3].texture, 2);
    EXPECT_THAT(traced.shipLog(), Contains("[1] - Material: 3 name: RMF99ba textureNo: 2"));
}

TEST(GeometryReader, SharedObjectDetection)
{
    // The writer gives the clone A's polygon list; B merely has A's counts;
    // D has them too and still matches A, the earliest.
    ShipModel model = richModel();
    // D starts as a copy of B, and one vertex then moves so its data differs from both A and B.
    model.objects.push_back(model.objects[2]);
    model.objects.back().name = "D";
    model.objects.back().vertices[0].y = 9.0f;
    // D becomes Root's last child: Clone's sister link 5 points at it, and D's own 0 ends the
    // chain.
    model.objects.back().sister = 0;
    model.objects[3].sister = 5;
    model.objectCount = 5;

    TracedLog traced;
    const Bytes f = writtenFile(model, false, traced);
    const ShipModel on = readBack(f, traced);
    // A, the earliest object with these counts, shares with nothing, while B, Clone and D all
    // match it.
    EXPECT_EQ(on.objects[1].sharedWith, -1);
    EXPECT_EQ(on.objects[2].sharedWith, 1);
    EXPECT_EQ(on.objects[3].sharedWith, 1);
    EXPECT_EQ(on.objects[4].sharedWith, 1);
    const auto lines = traced.shipLog();
    EXPECT_THAT(lines, Contains("[1] -> ** Detected Shared Object with A**"));
    EXPECT_THAT(lines, Contains("[1] -> ** Shared Object with A**"));
    EXPECT_EQ(on.objects[4].vertices[0].y, 9.0f) << "a detected share keeps the object's own data in memory";

    TracedLog quiet(0);
    // With sharing off no object is marked, yet Clone's polygons still equal A's because the
    // writer gave Clone A's polygon list.
    const ShipModel off = readBack(f, quiet, kVersionFS, false);
    for (const PolygonObject& o : off.objects)
        EXPECT_EQ(o.sharedWith, -1);
    EXPECT_EQ(off.objects[3].polygons, off.objects[1].polygons);

    // Writing what was read keeps B's and D's own data even though they were
    // detected as shares of A.
    ShipModel rewritten = on;
    const ShipModel back = readBack(writtenFile(rewritten, false, quiet, "again.peo"), quiet);
    EXPECT_EQ(back.objects[2].vertices, on.objects[2].vertices);
    EXPECT_EQ(back.objects[4].vertices[0].y, 9.0f);
    EXPECT_NE(back.objects[2].vertices, back.objects[1].vertices);
}

TEST(GeometryReader, ExtentsStartAtZero)
{
    TracedLog traced(0);
    const ShipModel m = readBack(writtenFile(richModel(), false, traced), traced);
    const PolygonObject& a = m.objects[1]; // x 0, 0.5, 1; y -0.75, 1.25; z all positive
    // Extents start at zero, so min z stays 0 even though every z is positive, and min x is 0.
    // Size is max minus min, which gives 1, 2 and 0.5.
    EXPECT_EQ(a.maxExtent, (Vector3{1.0f, 1.25f, 0.5f}));
    EXPECT_EQ(a.minExtent, (Vector3{0.0f, -0.75f, 0.0f}));
    EXPECT_EQ(a.size, (Vector3{1.0f, 2.0f, 0.5f}));
}

TEST(GeometryReader, UnknownVersionKeepsThePreviousVariant)
{
    TracedLog traced;
    Bytes fsr = writtenFile(richModel(), true, traced);
    const ShipModel expected = readBack(fsr, traced);
    // Offset 8 holds the format version. 999 is not a known version, so the reader keeps the
    // variant passed as previous.
    patchI32(fsr, 8, 999);
    TracedLog quiet;
    const ShipModel m = readBack(fsr, quiet, kVersionFSR);
    EXPECT_EQ(m.formatVersion, kVersionFSR);
    ASSERT_EQ(m.objects.size(), expected.objects.size());
    EXPECT_EQ(m.objects[3].vertices, expected.objects[3].vertices);
    EXPECT_EQ(m.objects[0].vertexNormals, expected.objects[0].vertexNormals);
    // The line naming the variant appears only when the version is known.
    EXPECT_THAT(quiet.shipLog(), Not(Contains(HasSubstr("PEO file"))));

    Bytes fs = writtenFile(richModel(), false, traced, "fs.peo");
    // In the same way, an FS file with the unknown version 7, read with FS as previous, stays FS.
    patchI32(fs, 8, 7);
    EXPECT_EQ(readBack(fs, quiet, kVersionFS).formatVersion, kVersionFS);
}

TEST(GeometryReader, VertexNormalsFollowTheFaceNormalsWhateverTheSeparateOffset)
{
    TracedLog traced(0);
    Bytes f = writtenFile(richModel(), true, traced);
    const ShipModel expected = readBack(f, traced);
    // Overwrites the first record's word at byte 28 with a nonsense offset, yet the vertex normals
    // still come from just after the face normals.
    patchI32(f, 68 + 28, 12345678);
    const ShipModel m = readBack(f, traced);
    ASSERT_EQ(m.objects[0].vertexNormals.size(), 5u);
    EXPECT_EQ(m.objects[0].vertexNormals, expected.objects[0].vertexNormals);
}

TEST(GeometryReader, TracesEveryRecord)
{
    TracedLog traced;
    const std::string path = traced.dir.file("ship.peo");
    ShipModel model = richModel();
    saveGeometryFile(model, path, true, NormalsOptions{}, traced.log);
    TracedLog reading;
    readGeometryFile(path, kVersionFS, GeometryReadOptions{}, reading.log);
    const auto lines = reading.shipLog();
    // Lines start with their log level in brackets. The first three are fixed, and the rest are
    // checked only for presence and relative order.
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "[1] Opening " + path + "...");
    EXPECT_EQ(lines[1], "[1] -> Farstead:Riftfall PEO file");
    EXPECT_EQ(lines[2], "[1] 4 objects found");
    // Returns the index of a line, or lines.size() when the line is absent, so EXPECT_LT checks
    // both presence and order.
    const auto at = [&](const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) - lines.begin();
    };
    // 127219 is the root flags value 0x1F0F3. The polygons stored at 660 are loaded from 661, and
    // the three face normals from 1212 take 48 bytes, ending at 1260.
    for (const char* expected :
         {"[1] 4 public + 1 local materials found", "[1] Getting 4 materials",
          "[1] - Material: 1 name: b textureNo: 1", "[1] Root #0 loading", "[1] -- Stats:", "[1]    nPolygons: 3",
          "[1]    nVertices: 5", "[1]    nFaceNormals: 3", "[1]    nVertNormals: 5", "[2] -> Flags: 127219",
          "[3]           11111000011110011", "[2] -> Vertices: 5 @ 860", "[2] -> FaceNormals: 3 @ 1212",
          "[2] -> cVertexNormals: 5 @ 1036", "[2] -> Polygons: 3 @ 660", "[1] -> Loading Polygons: 661",
          "[3]    v    0:            -1         -0.75             0   norm: 3",
          "[3]    v    1:          -0.5          1.25         0.125   norm: 4",
          "[3]    fNormal 1: 0 -1 0", "[3]    vNormal 0: 0 0 1",
          "[3]       0: vert:    0/   1/   2 mat:   1 normal:   0 flags:  165 0000 (0) 0001 (1) 0100 (4)",
          "[3]       2: vert:    2/   3/   4 mat:   1 normal:   2 flags:  167 0000 (0) 0001 (1) 0100 (4)",
          "[1] Clone #3 loading", "[1] -> ** Shared Object with A**"})
        EXPECT_LT(at(expected), static_cast<long>(lines.size())) << expected;
    EXPECT_LT(at("[1] - Material: 3 name: RMF99ba textureNo: 2"), at("[1] Root #0 loading"));
    EXPECT_LT(at("[1] Root #0 loading"), at("[1] -- Stats:"));
    // The record's vertex-normal offset, 1036, is followed at once by the offset actually used,
    // 1260, which is just past the face normals.
    EXPECT_EQ(at("[1]   actual offset: 1260") - at("[1]          offset: 1036"), 1);
}

// Texture loader stub that records every path it is asked for.
class RecordingLoader : public TextureLoader {
public:
    // b.lif throws, a.lif loads as 64 by 32, and any other path reports not found.
    bool load(const std::string& lifPath, TextureEntry& entry) override
    {
        asked.push_back(lifPath);
        if (lifPath.ends_with("/b.lif"))
            throw std::runtime_error("damaged texture");
        if (!lifPath.ends_with("/a.lif"))
            return false;
        entry.width = 64;
        entry.height = 32;
        return true;
    }
    std::vector<std::string> asked;
};

TEST(GeometryReader, TexturesAreLookedUpBesideTheFileThroughTheLoader)
{
    TracedLog traced;
    ShipModel model = richModel();
    model.textures[1].name = "../b"; // a name that would leave the folder is never looked up
    const Bytes f = writtenFile(model, false, traced);
    RecordingLoader loader;
    GeometryReadOptions options;
    options.textureLoader = &loader;
    const std::string folder = traced.dir.path().string() + "/";
    const ShipModel m = parseGeometryFile(f, folder + "ship.peo", kVersionFS, options, traced.log);
    // Only a and the third texture, named from the magic, are requested, each as its name plus
    // .lif beside the ship file; ../b is not requested at all.
    EXPECT_THAT(loader.asked, ElementsAre(folder + "a.lif", folder + "RMF99ba.lif"));
    EXPECT_TRUE(m.textures[0].loaded);
    EXPECT_EQ(m.textures[0].width, 64);
    EXPECT_FALSE(m.textures[1].loaded);
    EXPECT_FALSE(m.textures[2].loaded);
    // The log shows texture 0 under a .bmp name beside the file.
    EXPECT_THAT(traced.shipLog(), Contains("[3]   -> lif texture 0 as " + folder + "a.bmp"));

    model.textures[1].name = "b";
    // Now that b is requested, the loader throws, yet parsing still returns a model.
    const ShipModel throwing =
        parseGeometryFile(writtenFile(model, false, traced, "t.peo"), folder + "t.peo", kVersionFS, options, traced.log);
    EXPECT_FALSE(throwing.textures[1].loaded) << "a texture that fails to read is listed, not loaded";

    // Without a loader, no texture is loaded.
    const ShipModel none = readBack(f, traced);
    for (const TextureEntry& t : none.textures)
        EXPECT_FALSE(t.loaded);
}

// Status reporter stub that records main texts, other label texts and panel texts in separate
// lists.
class RecordingStatus : public StatusReporter {
public:
    void setStatus(StatusLabel label, const std::string& text) override
    {
        (label == StatusLabel::Main ? main : secondary).push_back(text);
    }
    // The panel number and text are joined, so panel 1 with FS:R is recorded as 1FS:R.
    void setStatusPanel(int panel, const std::string& text) override { panels.push_back(std::to_string(panel) + text); }
    std::vector<std::string> main, secondary, panels;
};

TEST(GeometryReader, ReportsProgressInTheStatusLabels)
{
    TracedLog traced(0);
    const Bytes f = writtenFile(richModel(), true, traced);
    RecordingStatus status;
    // Given a reporter, the reader reports its stages, the texture and object names, and its
    // normal work.
    parseGeometryFile(f, traced.dir.file("ship.peo"), kVersionFS, GeometryReadOptions{}, traced.log, status);
    EXPECT_THAT(status.panels, ElementsAre("1FS:R"));
    EXPECT_THAT(status.main, Contains("Getting materials"));
    EXPECT_THAT(status.main, Contains("Getting Texture RMF99ba.lif"));
    EXPECT_THAT(status.main, Contains("Getting Object Clone"));
    EXPECT_THAT(status.secondary, Contains("Vert Normals"));
    // The secondary label ends up cleared.
    EXPECT_EQ(status.secondary.back(), "");
}

// Damaged files: every one raises FormatError naming where it went wrong,
// none reads outside the data or sizes an array from a count the file
// cannot hold.
TEST(GeometryReader, MalformedFilesRaiseFormatError)
{
    TracedLog traced(0);
    const Bytes good = writtenFile(richModel(), false, traced);
    // M is the material list offset, and r1 is the second record, at 68 + 112 in FS. P1 is that
    // record's polygon list offset, read from its word at 32.
    const auto M = static_cast<std::size_t>(i32At(good, 32));
    const std::size_t r1 = 68 + 112;
    const auto P1 = static_cast<std::size_t>(i32At(good, r1 + 32));
    struct Case {
        const char* what;
        std::function<void(Bytes&)> spoil;
        std::int64_t offset; // -1: not checked
    };
    // Record words used here are +8 vertex count, +12 face normals, +16 vertex normals, +20
    // polygons, +24 vertex list offset, +32 polygon offset and +36 a link. Header words are 24
    // material count, 32 material list and 40 object count. A count of 30000 objects fits in 16
    // bits, but its records run past the end, so the error is at 68. A count of 100000 is rejected
    // at its own word, 40.
    const std::vector<Case> cases = {
        {"empty file", [](Bytes& b) { b.clear(); }, 0},
        {"truncated header", [](Bytes& b) { b.resize(40); }, 40},
        {"header only", [](Bytes& b) { b.resize(68); }, -1},
        {"huge object count", [](Bytes& b) { patchI32(b, 40, 30000); }, 68},
        {"object count beyond 16 bits", [](Bytes& b) { patchI32(b, 40, 100000); }, 40},
        {"negative material count", [](Bytes& b) { patchI32(b, 24, -3); }, 24},
        {"material list past the end", [&](Bytes& b) { patchI32(b, 32, static_cast<std::int32_t>(b.size()) + 8); }, -1},
        {"texture name offset past the end", [&](Bytes& b) { patchI32(b, M + 20, 1 << 30); }, static_cast<std::int64_t>(M + 20)},
        {"name offset past the end", [&](Bytes& b) { patchI32(b, r1, -5); }, -5},
        {"vertex list past the end", [&](Bytes& b) { patchI32(b, r1 + 24, static_cast<std::int32_t>(b.size()) - 8); }, -1},
        {"huge vertex count", [&](Bytes& b) { patchI32(b, r1 + 8, 1000000000); }, -1},
        {"huge face normal count", [&](Bytes& b) { patchI32(b, r1 + 12, 0x7FFFFFFF); }, -1},
        {"huge vertex normal count", [&](Bytes& b) { patchI32(b, r1 + 16, 0x7FFFFFF0); }, -1},
        {"negative polygon count", [&](Bytes& b) { patchI32(b, r1 + 20, -1); }, -1},
        {"polygon vertex past the vertices", [&](Bytes& b) { patchI16(b, P1 + 6, 3); }, static_cast<std::int64_t>(P1 + 4)},
        {"negative polygon vertex", [&](Bytes& b) { patchI16(b, P1 + 8, -2); }, static_cast<std::int64_t>(P1 + 4)},
        {"link past the records", [&](Bytes& b) { patchI32(b, r1 + 36, 68 + 112 * 9); }, static_cast<std::int64_t>(r1 + 36)},
        {"names cut off", [](Bytes& b) { b.resize(b.size() - 3); }, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case spoils its own copy of the good file.
        Bytes bad = good;
        c.spoil(bad);
        std::string message;
        try {
            readBack(bad, traced);
            FAIL() << "read without complaint";
        } catch (const FormatError& e) {
            if (c.offset >= 0) {
                EXPECT_EQ(e.offset(), c.offset) << e.what();
            }
            // The message names the file being read.
            EXPECT_THAT(e.what(), HasSubstr("ship.peo"));
            message = e.what();
        }
        // Read from the disk, as the file is read a piece at a time, the
        // same fault gives the same message.
        const std::string path = traced.dir.file("ship.peo");
        writeFileAtomically(path, bad);
        try {
            readGeometryFile(path, kVersionFS, GeometryReadOptions{}, traced.log);
            ADD_FAILURE() << "read from the disk without complaint";
        } catch (const FormatError& e) {
            EXPECT_EQ(e.what(), message);
        }
    }
}

// A ship whose lists and names lie across many pages reads from the disk
// into the model the bytes in memory give, and saves to the same bytes.
TEST(GeometryReader, AFileReadFromTheDiskGivesTheModelItsBytesGive)
{
    TracedLog traced(0);
    ShipBuilder b;
    b.material("hull");
    b.material("fin", kSmoothing);
    const int root = b.object("Root", -1, 300, 0);
    for (int i = 0; i < 6; ++i)
        b.object("Part with a long name number " + std::to_string(i), root, 150 + 97 * i, i % 2);
    const Bytes bytes = writtenFile(b.build(), true, traced);
    // The file is more than six 4096-byte pages long, so a piecewise disk read has to cross many
    // page boundaries.
    ASSERT_GT(bytes.size(), 6u * 4096);

    const ShipModel fromBytes = readBack(bytes, traced);
    const ShipModel fromDisk = readGeometryFile(traced.dir.file("ship.peo"), kVersionFS, GeometryReadOptions{}, traced.log);
    ASSERT_EQ(fromDisk.objects.size(), fromBytes.objects.size());
    for (std::size_t i = 0; i < fromDisk.objects.size(); ++i) {
        const PolygonObject& a = fromBytes.objects[i];
        const PolygonObject& d = fromDisk.objects[i];
        EXPECT_EQ(d.name, a.name);
        EXPECT_EQ(d.polygons, a.polygons);
        EXPECT_EQ(d.vertices, a.vertices);
        EXPECT_EQ(d.faceNormals, a.faceNormals);
        EXPECT_EQ(d.vertexNormals, a.vertexNormals);
    }
    ShipModel again = fromDisk;
    const std::string second = traced.dir.file("again.peo");
    saveGeometryFile(again, second, true, NormalsOptions{}, traced.log);
    EXPECT_EQ(readWholeFile(second), bytes);
}

TEST(GeometryReader, ReadingAFileThatIsNotThereRaisesFormatError)
{
    TracedLog traced(0);
    // A missing file surfaces as FormatError, just like a damaged one.
    EXPECT_THROW(readGeometryFile(traced.dir.file("none.peo"), kVersionFS, GeometryReadOptions{}, traced.log),
                 FormatError);
}

} // namespace
} // namespace skelvar
