/*
 * Tests the import side: fitting imported names into the ship's naming rules, turning pictures
 * into LIF images, decoding picture files, and reading glTF, COLLADA, OBJ and PLY files.
 * readModelFile only reads the ship it is given, to avoid clashing with its names, and returns a
 * ModelImport; appendModelImport then merges that into a ShipModel. Fixture files come from
 * support helpers and, for the single-triangle cases, from writeTriangleGltf, which builds a
 * minimal glTF with an external buffer. Refusals are checked by exception type and by their
 * message text, which must name the offending file.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>

#include "base/format_error.h"
#include "exchange/lif_from_picture.h"
#include "exchange/model_import.h"
#include "exchange/picture_decode.h"
#include "exchange/png_writer.h"
#include "support/model_files.h"
#include "support/ship_builder.h"
#include "support/temp_dir.h"

namespace skelvar {
namespace {

using ::testing::HasSubstr;

// ---- Names ----

struct NameCase {
    const char* wanted;
    // Names already in use, which fitImportName learns of only through the taken callback.
    std::vector<std::string> taken;
    const char* expected;
};

TEST(ImportNames, AreCleanedShortenedAndNumbered)
{
    // The expected result for a name longer than the limit is its first kImportNameLength
    // characters.
    const std::string longName(40, 'a');
    const std::string cut(kImportNameLength, 'a');
    // Dots, spaces and each byte of a non-ASCII character become underscores, so the two-byte
    // character at the end of the fourth name gives two. The empty name and "..." take the
    // fallback, and a clash counts up from _2 past every taken number.
    const std::vector<NameCase> cases{
        {"Hull", {}, "Hull"},
        {"Cube.001", {}, "Cube_001"},
        {"wing left", {}, "wing_left"},
        {"caf\xc3\xa9", {}, "caf__"},
        {"", {}, "object"},
        {"...", {}, "object"},
        {"Hull", {"Hull"}, "Hull_2"},
        {"Hull", {"Hull", "Hull_2"}, "Hull_3"},
        {"hull", {"Hull"}, "hull"}, // object names are case-sensitive
        {longName.c_str(), {}, cut.c_str()},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.wanted);
        // The callback says whether a candidate is in use; fitImportName keeps asking with the
        // next number until it answers no, as the "Hull_3" case shows.
        const auto taken = [&](const std::string& n) {
            return std::find(c.taken.begin(), c.taken.end(), n) != c.taken.end();
        };
        EXPECT_EQ(fitImportName(c.wanted, "object", taken), c.expected);
    }
    // A long name that clashes keeps the length with its number.
    const std::string numbered = fitImportName(longName, "x", [&](const std::string& n) { return n == cut; });
    EXPECT_EQ(numbered, std::string(kImportNameLength - 2, 'a') + "_2");
}

// ---- Pictures ----

RgbaImage opaqueGradient(int w, int h)
{
    // Red and green ramp from 0 to 255 across and down, blue steps through seven values, alpha is
    // opaque; w and h must be at least 2 or the ramps divide by zero.
    RgbaImage p;
    p.width = w;
    p.height = h;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            p.rgba.insert(p.rgba.end(), {static_cast<std::uint8_t>(x * 255 / (w - 1)),
                                         static_cast<std::uint8_t>(y * 255 / (h - 1)),
                                         static_cast<std::uint8_t>((x + y) % 7 * 30), 255});
    return p;
}

TEST(LifFromPicture, AFewColoursAreKeptExactlyInThePalette)
{
    // At 4 x 3 every pixel differs in red or green, so there are 12 colours, well within a
    // 256-entry palette.
    const RgbaImage p = opaqueGradient(4, 3); // 12 colours
    const LifImage lif = lifFromPicture(p);
    EXPECT_TRUE(lif.hasPalette && lif.hasTeam0 && lif.hasTeam1);
    EXPECT_FALSE(lif.hasAlpha);
    ASSERT_EQ(lif.pixels.size(), p.rgba.size());
    for (std::size_t i = 0; i < 12; ++i) {
        // Pixels stay four bytes apart with the palette index in the first byte, which is why the
        // pixel buffer has the RGBA size.
        const auto& c = lif.palette[lif.pixels[4 * i]];
        EXPECT_EQ(c[0], p.rgba[4 * i]);
        EXPECT_EQ(c[1], p.rgba[4 * i + 1]);
        EXPECT_EQ(c[2], p.rgba[4 * i + 2]);
    }
    EXPECT_EQ(lif.team0, (std::array<std::uint8_t, 256>{}));
}

TEST(LifFromPicture, ManyColoursAreReducedToTheNearestOf256)
{
    // 64 x 64 distinct red and green pairs make 4096 colours, more than a palette holds, so
    // colours must be merged.
    const RgbaImage p = opaqueGradient(64, 64); // 4096 colours
    const LifImage lif = lifFromPicture(p);
    ASSERT_TRUE(lif.hasPalette);
    int worst = 0;
    // worst is the largest error of any channel of any pixel once it is mapped through the
    // palette.
    for (std::size_t i = 0; i < 64 * 64; ++i) {
        const auto& c = lif.palette[lif.pixels[4 * i]];
        for (int k = 0; k < 3; ++k)
            worst = std::max(worst, std::abs(c[static_cast<std::size_t>(k)] - p.rgba[4 * i + static_cast<std::size_t>(k)]));
    }
    // 256 boxes over a 64 x 64 ramp: no pixel lands far from its colour.
    EXPECT_LE(worst, 40);
}

TEST(LifFromPicture, APictureWithTransparencyTakesTheAlphaVariant)
{
    // The support picture has transparent pixels, so no palette is made and the pixels are kept as
    // plain RGBA.
    const RgbaImage p = test::smallModelPicture();
    const LifImage lif = lifFromPicture(p);
    EXPECT_TRUE(lif.hasAlpha);
    EXPECT_FALSE(lif.hasPalette);
    EXPECT_EQ(lif.pixels, p.rgba);
}

TEST(PictureDecode, APngComesBackPixelForPixel)
{
    const RgbaImage p = test::smallModelPicture();
    // The PNG bytes are decoded under a .png name; the 2 x 2 pixels must match byte for byte.
    const RgbaImage back = decodePicture(encodePng(p), "x.png");
    EXPECT_EQ(back.width, 2);
    EXPECT_EQ(back.height, 2);
    EXPECT_EQ(back.rgba, p.rgba);
}

TEST(PictureDecode, NoPictureIsRefusedWithTheFileName)
{
    Bytes cut = encodePng(test::smallModelPicture());
    // 40 bytes keep the signature and the header chunk but cut off the image data.
    cut.resize(40);
    // An empty buffer, four bytes that are no picture and a cut PNG must each raise FormatError
    // naming the file.
    for (const Bytes& bad : {Bytes{}, Bytes{'n', 'o', 'p', 'e'}, cut}) {
        SCOPED_TRACE(bad.size());
        try {
            decodePicture(bad, "skin.png");
            ADD_FAILURE() << "no error";
        } catch (const FormatError& e) {
            EXPECT_THAT(e.what(), HasSubstr("skin.png"));
        }
    }
}

// ---- Model files ----

struct Imported {
    ShipModel ship;
    ModelImport import;
};

// A ship with a base object and one material, as the import finds it.
ShipModel smallShip()
{
    test::ShipBuilder b;
    b.material("hull");
    b.object("Base", -1, 1, 0);
    return b.build();
}

// Returns null for an unknown name, so a test can ASSERT on it instead of indexing with -1.
const PolygonObject* objectNamed(const ShipModel& ship, const std::string& name)
{
    const int i = ship.findObject(name);
    return i < 0 ? nullptr : &ship.objects[static_cast<std::size_t>(i)];
}

class SmallModel : public ::testing::TestWithParam<const char*> {
protected:
    // Writes the two-node sample in the format named by the test parameter and returns its path;
    // both formats are expected to import the same way.
    std::string write()
    {
        return std::string(GetParam()) == "gltf" ? test::writeSmallGltf(dir) : test::writeSmallCollada(dir);
    }
    test::TempDir dir;
};

TEST_P(SmallModel, GivesItsNodesAsObjectsWithMaterialsAndAnAlphaTexture)
{
    ShipModel ship = smallShip();
    const ShipModel before = ship;
    ModelImport im = readModelFile(write(), ship);
    // The streamed warning is only evaluated on failure, when the list is not empty.
    EXPECT_TRUE(im.warnings.empty()) << im.warnings.front();
    EXPECT_EQ(im.triangles, 3);
    // readModelFile only collects; appendModelImport is what adds objects, materials and textures
    // to the ship.
    appendModelImport(ship, im);

    ASSERT_EQ(ship.objects.size(), 3u);
    EXPECT_EQ(ship.objectCount, 3);
    const PolygonObject* hull = objectNamed(ship, "Hull");
    const PolygonObject* fin = objectNamed(ship, "Fin");
    ASSERT_TRUE(hull && fin);
    // mother counts from 1, with 0 meaning none, so 1 is the ship's object 0, the base.
    EXPECT_EQ(hull->mother, 1); // under the base object
    EXPECT_EQ(fin->mother, ship.findObject("Hull") + 1);
    // Local matrices hold the translation in elements 3, 7 and 11: the hull sits at (1, 2, 3),
    // with 1 in the diagonal places 0 and 15.
    EXPECT_FLOAT_EQ(hull->localMatrix[3], 1);
    EXPECT_FLOAT_EQ(hull->localMatrix[7], 2);
    EXPECT_FLOAT_EQ(hull->localMatrix[11], 3);
    EXPECT_FLOAT_EQ(hull->localMatrix[0], 1);
    EXPECT_FLOAT_EQ(hull->localMatrix[15], 1);
    EXPECT_FLOAT_EQ(fin->localMatrix[7], 1);
    EXPECT_FLOAT_EQ(fin->localMatrix[3], 0);
    EXPECT_EQ(hull->polygons.size(), 2u);
    EXPECT_EQ(fin->polygons.size(), 1u);
    // The hull's quad becomes two triangles with a normal each, along +z; its extent reaches x = 1
    // and it is 1 tall in y.
    EXPECT_EQ(hull->faceNormalCount, 2);
    EXPECT_FLOAT_EQ(hull->faceNormals[0].z, 1);
    EXPECT_FLOAT_EQ(hull->maxExtent.x, 1);
    EXPECT_FLOAT_EQ(hull->size.y, 1);

    // Each quad corner keeps its texture position, V counted from the top.
    for (const Polygon& p : hull->polygons) {
        const std::int32_t vs[3] = {p.vertex0, p.vertex1, p.vertex2};
        const float ss[3] = {p.s0, p.s1, p.s2}, ts[3] = {p.t0, p.t1, p.t2};
        for (int k = 0; k < 3; ++k) {
            const Vertex& v = hull->vertices[static_cast<std::size_t>(vs[k])];
            EXPECT_FLOAT_EQ(ss[k], v.x);
            EXPECT_FLOAT_EQ(ts[k], 1 - v.y);
        }
    }

    // Two new materials: the textured one and the plain red one.
    ASSERT_EQ(ship.materials.size(), 3u);
    EXPECT_EQ(ship.materialCount, 3);
    EXPECT_EQ(ship.publicMaterialCount, before.publicMaterialCount + 2);
    const ObjectMaterial& skin = ship.materials[static_cast<std::size_t>(hull->polygons[0].material)];
    const ObjectMaterial& paint = ship.materials[static_cast<std::size_t>(fin->polygons[0].material)];
    EXPECT_NE(&skin, &paint);
    EXPECT_EQ(paint.diffuse, (ColourBytes{255, 0, 0, 0}));
    // The plain red paint points at the no-texture entry rather than at no entry.
    EXPECT_EQ(ship.textures[static_cast<std::size_t>(paint.texture)].name, kNoTextureName);
    const TextureEntry& skinTexture = ship.textures[static_cast<std::size_t>(skin.texture)];
    EXPECT_EQ(skinTexture.name, "skin");
    EXPECT_EQ(skinTexture.width, 2);

    const auto texture = std::find_if(im.textures.begin(), im.textures.end(),
                                      [](const ModelTexture& t) { return t.name == "skin"; });
    ASSERT_NE(texture, im.textures.end());
    EXPECT_TRUE(texture->image.hasAlpha);
    // The imported texture keeps alpha and the exact pixels of the picture file written beside the
    // model.
    EXPECT_EQ(texture->image.pixels, test::smallModelPicture().rgba);
}

INSTANTIATE_TEST_SUITE_P(Formats, SmallModel, ::testing::Values("gltf", "collada"));

TEST(ModelImport, GltfMaterialsKeepTwoSidedAndAmbientComesFromCollada)
{
    test::TempDir dir;
    const ShipModel ship = smallShip();
    const ModelImport gltf = readModelFile(test::writeSmallGltf(dir), ship);
    ASSERT_EQ(gltf.materials.size(), 2u);
    // The glTF file's first material is single-sided and its second double-sided with full
    // opacity.
    EXPECT_FALSE(gltf.materials[0].twoSided);
    EXPECT_TRUE(gltf.materials[1].twoSided);
    EXPECT_FLOAT_EQ(gltf.materials[1].kAlpha, 1);

    const ModelImport dae = readModelFile(test::writeSmallCollada(dir), ship);
    ASSERT_EQ(dae.materials.size(), 2u);
    // Only the COLLADA file carries ambient and specular colours; their fourth byte is 0, as in
    // the diffuse colour above.
    EXPECT_EQ(dae.materials[0].ambient, (ColourBytes{51, 102, 153, 0}));
    EXPECT_EQ(dae.materials[0].specular, (ColourBytes{255, 255, 255, 0}));
}

TEST(ModelImport, AnEmptyShipTakesTheOneTopNodeAsItsBase)
{
    test::TempDir dir;
    ShipModel ship;
    // An empty ship has no base object, so the single top node "Hull" takes index 0 with mother 0
    // and "Fin" hangs under it.
    ModelImport im = readModelFile(test::writeSmallGltf(dir), ship);
    appendModelImport(ship, im);
    ASSERT_EQ(ship.objects.size(), 2u);
    EXPECT_EQ(ship.objects[0].name, "Hull");
    EXPECT_EQ(ship.objects[0].mother, 0);
    EXPECT_EQ(ship.objects[1].mother, 1);
    // The no-texture entry comes with the plain material.
    EXPECT_GE(ship.findTexture(kNoTextureName), 0);
}

TEST(ModelImport, SeveralTopNodesGetABaseNamedAfterTheFile)
{
    test::TempDir dir;
    ShipModel ship;
    ModelImport im = readModelFile(test::writeManyNodesGltf(dir, 3), ship);
    appendModelImport(ship, im);
    ASSERT_EQ(ship.objects.size(), 4u);
    // Three top nodes cannot all be the base, so an object with no polygons, named after the file
    // "many.gltf", is added and each node hangs under it.
    EXPECT_EQ(ship.objects[0].name, "many");
    EXPECT_TRUE(ship.objects[0].polygons.empty());
    for (std::size_t i = 1; i < 4; ++i) {
        EXPECT_EQ(ship.objects[i].mother, 1);
        EXPECT_EQ(ship.objects[i].polygons.size(), 1u);
    }
    // Unnamed nodes get the fallback name, numbered.
    EXPECT_NE(ship.objects[1].name, ship.objects[2].name);
}

TEST(ModelImport, NamesClashingWithTheShipAreNumbered)
{
    test::TempDir dir;
    test::ShipBuilder b;
    b.material("skin");
    b.object("Base", -1, 1, 0);
    b.object("Hull", 0, 1, 0);
    ShipModel ship = b.build();
    // A texture file "skin_2.lif" already lies beside the ship.
    const ModelImport im =
        readModelFile(test::writeSmallGltf(dir), ship, [](const std::string& n) { return n == "skin_2"; });
    ASSERT_EQ(im.objects.size(), 2u);
    EXPECT_EQ(im.objects[0].name, "Hull_2");
    EXPECT_EQ(im.objects[1].name, "Fin");
    ASSERT_FALSE(im.textures.empty());
    EXPECT_EQ(im.textures[0].name, "skin_3");
}

TEST(ModelImport, AMissingPictureLeavesItsMaterialWithoutTextureAndSaysSo)
{
    test::TempDir dir;
    const std::string path = test::writeSmallCollada(dir);
    // The COLLADA file still names skin.png; with it gone the import goes on and reports one
    // warning.
    std::filesystem::remove(dir.file("skin.png"));
    const ModelImport im = readModelFile(path, smallShip());
    ASSERT_EQ(im.warnings.size(), 1u);
    EXPECT_THAT(im.warnings[0], HasSubstr("skin.png"));
    for (const ObjectMaterial& m : im.materials)
        EXPECT_EQ(m.texture, 1); // the ship's "hull" is 0; the no-texture entry comes next
    ASSERT_EQ(im.textures.size(), 1u);
    // The only texture the import adds is the no-texture entry.
    EXPECT_EQ(im.textures[0].name, kNoTextureName);
}

TEST(ModelImport, AMeshWithMoreVerticesThanAPolygonCanCountIsSplitIntoChildObjects)
{
    test::TempDir dir;
    // 40000 vertices in one strip are more than one object may hold, and a strip of n vertices has
    // n - 2 triangles, here 39998.
    const int vertices = 40000;
    ShipModel ship = smallShip();
    ModelImport im = readModelFile(test::writeStripGltf(dir, vertices), ship);
    EXPECT_EQ(im.triangles, vertices - 2);
    appendModelImport(ship, im);
    ASSERT_GE(ship.objects.size(), 3u);
    // The first part keeps the node's name and hangs under the base; further parts hang under it
    // (mother 2 is object 1) with identity matrices and names starting "Strip_".
    const PolygonObject& strip = ship.objects[1];
    EXPECT_EQ(strip.name, "Strip");
    EXPECT_EQ(strip.mother, 1);
    std::int64_t triangles = 0;
    for (std::size_t i = 1; i < ship.objects.size(); ++i) {
        const PolygonObject& o = ship.objects[i];
        SCOPED_TRACE(o.name);
        if (i > 1) {
            EXPECT_EQ(o.mother, 2); // the rest hangs under the node's object
            EXPECT_EQ(o.localMatrix, Matrix4::identity());
            EXPECT_EQ(o.name.rfind("Strip_", 0), 0u);
        }
        EXPECT_LE(o.vertices.size(), static_cast<std::size_t>(kMaxObjectVertices));
        // Every index must fall inside its own part's vertex list after the split.
        for (const Polygon& p : o.polygons)
            for (std::int32_t v : {p.vertex0, p.vertex1, p.vertex2})
                ASSERT_LT(static_cast<std::size_t>(v), o.vertices.size());
        triangles += static_cast<std::int64_t>(o.polygons.size());
    }
    // The parts together hold every triangle exactly once.
    EXPECT_EQ(triangles, vertices - 2);
}

TEST(ModelImport, AFileWithMoreNodesThanAShipHoldsIsRefused)
{
    test::TempDir dir;
    const std::string path = test::writeManyNodesGltf(dir, 40000);
    try {
        readModelFile(path, smallShip());
        ADD_FAILURE() << "no error";
    } catch (const FileError& e) {
        // 40000 nodes are more than the 32767 objects a ship holds; the message gives that limit
        // and the file name.
        EXPECT_THAT(e.what(), HasSubstr("at most 32767 objects"));
        EXPECT_THAT(e.what(), HasSubstr("many.gltf"));
    }
}

// One triangle in a glTF file, node "Box", with what a case changes.
struct TriangleGltf {
    // Three corners of a right triangle in the z = 0 plane, three floats each.
    std::vector<float> positions{0, 0, 0, 1, 0, 0, 0, 1, 0};
    std::vector<float> normals;  // none when empty
    std::vector<float> uvs;      // none when empty
    // Raw JSON inserted inside the node object, so it must start with a comma.
    std::string nodeExtra;       // more members of the node
    std::string materialExtra;   // members of its material
    int mode = 4;                // triangles; 0 points, 1 lines
};

// Writes name.gltf with its data in name.bin and returns the .gltf path. Each non-empty attribute
// adds one buffer view and one float accessor, and the attribute refers to the accessor by the
// view's index, since both lists grow in step.
std::string writeTriangleGltf(const test::TempDir& dir, const TriangleGltf& t, const std::string& name = "box")
{
    test::GltfBuffer b;
    std::string views, attributes, accessors;
    const auto attribute = [&](const char* name, const std::vector<float>& values, const char* type, int width) {
        if (values.empty())
            return;
        const int view = b.add(values, views);
        // The comma operator runs both appends, so commas go only between entries and the first
        // attribute starts both lists bare.
        if (!attributes.empty())
            attributes += ",", accessors += ",";
        attributes += "\"" + std::string(name) + "\":" + std::to_string(view);
        // componentType 5126 is glTF's 32-bit float, and count is the number of elements: 9
        // position floats / 3 = 3.
        accessors += "{\"bufferView\":" + std::to_string(view) + ",\"count\":" +
                     std::to_string(values.size() / static_cast<std::size_t>(width)) + ",\"type\":\"" + type +
                     "\",\"componentType\":5126}";
    };
    attribute("POSITION", t.positions, "VEC3", 3);
    attribute("NORMAL", t.normals, "VEC3", 3);
    attribute("TEXCOORD_0", t.uvs, "VEC2", 2);
    // The buffer file is written before the JSON that names it and gives its byte length.
    test::writeBytes(dir.file(name + ".bin"), b.bytes);
    const std::string json =
        "{\"asset\":{\"version\":\"2.0\"},\"scene\":0,\"scenes\":[{\"nodes\":[0]}],"
        "\"nodes\":[{\"name\":\"Box\",\"mesh\":0" + t.nodeExtra + "}],"
        "\"meshes\":[{\"primitives\":[{\"attributes\":{" + attributes + "},\"mode\":" + std::to_string(t.mode) +
        ",\"material\":0}]}],\"materials\":[{\"name\":\"paint\"" + t.materialExtra + "}],"
        "\"accessors\":[" + accessors + "],\"bufferViews\":[" + views + "],"
        "\"buffers\":[{\"uri\":\"" + name + ".bin\",\"byteLength\":" + std::to_string(b.bytes.size()) + "}]}";
    const std::string path = dir.file(name + ".gltf");
    std::ofstream(path) << json;
    return path;
}

// What the ship's files and views cannot hold never comes in: each refusal
// names the file, the node and the number, and the ship is as it was.
TEST(ModelImport, NumbersThatAreNotFiniteAreRefused)
{
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        TriangleGltf file;
        const char* says;
    };
    // Each case breaks one number in a different place and expects the whole message, prefixed by
    // the file path.
    std::vector<Case> cases(6);
    cases[0].file.positions[3] = inf;
    cases[0].says = "a vertex position of node \"Box\" is not finite: (Infinity, 0, 0)";
    cases[1].file.normals = {0, 0, 1, 0, 0, 1, 0, std::nanf(""), 1};
    cases[1].says = "a vertex normal of node \"Box\" is not finite: (0, NaN, 1)";
    cases[2].file.uvs = {0, 0, -inf, 0, 0, 1};
    cases[2].says = "a texture coordinate of node \"Box\" is not finite: (-Infinity, 1)"; // as Assimp gives it
    // JSON has no infinity: a number past a float's range becomes one.
    cases[3].file.nodeExtra = ",\"translation\":[1e39,0,0]";
    cases[3].says = "the matrix of node \"Box\" holds a number that is not finite: Infinity";
    cases[4].file.nodeExtra = ",\"scale\":[1,-1e39,1]";
    cases[4].says = "the matrix of node \"Box\" holds a number that is not finite: NaN"; // 0 times infinity
    cases[5].file.materialExtra = ",\"pbrMetallicRoughness\":{\"baseColorFactor\":[1,1,1,1e39]}";
    cases[5].says = "the opacity of the material \"paint\" is not finite: Infinity";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        test::TempDir dir;
        const std::string path = writeTriangleGltf(dir, c.file);
        try {
            readModelFile(path, smallShip());
            ADD_FAILURE() << "no error";
        } catch (const FileError& e) {
            EXPECT_EQ(std::string(e.what()), path + ": " + c.says);
        }
    }
    // The same triangle with finite numbers comes in.
    test::TempDir dir;
    TriangleGltf plain;
    // With finite normals and texture positions the same file gives one triangle, so each refusal
    // above comes from its bad number alone.
    plain.normals = {0, 0, 1, 0, 0, 1, 0, 0, 1};
    plain.uvs = {0, 0, 1, 0, 0, 1};
    EXPECT_EQ(readModelFile(writeTriangleGltf(dir, plain), smallShip()).triangles, 1);
}

TEST(ModelImport, FilesOfPointsOrLinesAreRefusedForHoldingNoTriangles)
{
    test::TempDir dir;
    std::vector<std::string> files;
    for (int mode : {0, 1, 3}) { // points, lines, a line strip
        TriangleGltf t;
        t.mode = mode;
        files.push_back(writeTriangleGltf(dir, t, "mode" + std::to_string(mode)));
    }
    const std::string obj = dir.file("lines.obj");
    // An OBJ with only a line and a point and a PLY with vertices but no faces; like the three
    // glTF files, they hold geometry but no triangle.
    std::ofstream(obj) << "v 0 0 0\nv 1 0 0\nv 0 1 0\nl 1 2 3\np 1\n";
    files.push_back(obj);
    const std::string ply = dir.file("cloud.ply");
    std::ofstream(ply) << "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nproperty float y\n"
                          "property float z\nend_header\n0 0 0\n1 0 0\n0 1 0\n";
    files.push_back(ply);
    for (const std::string& path : files) {
        SCOPED_TRACE(path);
        try {
            readModelFile(path, smallShip());
            ADD_FAILURE() << "no error";
        } catch (const FileError& e) {
            // The message is the same whatever the file's format.
            EXPECT_EQ(std::string(e.what()), path + ": the file holds no triangles (only points or lines)");
        }
    }
}

TEST(ModelImport, FilesThatAreNoModelAreRefusedWithTheirName)
{
    test::TempDir dir;
    const std::string garbage = dir.file("garbage.gltf");
    std::ofstream(garbage) << "{ not json";
    const std::string empty = dir.file("empty.gltf");
    // Valid glTF with a node but no mesh: it parses but holds nothing to import.
    std::ofstream(empty) << R"({"asset":{"version":"2.0"},"scenes":[{"nodes":[0]}],"nodes":[{"name":"Lonely"}]})";
    // An unparsable file, a meshless file and a missing file all raise FileError naming the file.
    for (const std::string& path : {garbage, empty, dir.file("missing.dae")}) {
        SCOPED_TRACE(path);
        try {
            readModelFile(path, smallShip());
            ADD_FAILURE() << "no error";
        } catch (const FileError& e) {
            EXPECT_THAT(e.what(), HasSubstr(std::filesystem::path(path).filename().string()));
        }
    }
}

} // namespace
} // namespace skelvar
