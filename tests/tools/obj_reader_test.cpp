/*
 * Feeds OBJ text to readObjText, and files to importObjFile, then checks the PolygonObject records
 * they build. The tests cover which lines start objects and how face corners in each written form
 * are resolved. Corners count from 1 or back from the last entry listed, with optional texture and
 * normal numbers. Also covered are how faces of more than three corners are split and how numbers
 * are read. Malformed input must throw FormatError carrying the byte offset of the faulty line,
 * with control characters escaped in the quoted text.
 */
#include <gtest/gtest.h>

#include <charconv>
#include <fstream>
#include <random>

#include "base/format_error.h"
#include "support/temp_dir.h"
#include "tools/obj_reader.h"

using namespace skelvar;
using skelvar::test::TempDir;

TEST(ObjReader, GroupsBecomeObjectsWithTheirOwnVertices)
{
    // The last three lines are a blank line, a face with no corners and an unknown keyword; none
    // of them adds a polygon or raises an error.
    const auto obj = readObjText("# two triangles\n"
                                 "mtllib ship.mtl\n"
                                 "g Hull\n"
                                 "v 1 2 3\nv -1 0.5 -2\nv 0 4 0.25\n"
                                 "vt 0.25 0.75\nvt 1 0\nvt 0.5 0.5\n"
                                 "f 1/1/1 2/2/2 3/3/3\n"
                                 "g Gun\n"
                                 "v 5 5 5\nv 6 5 5\nv 5 6 5\n"
                                 "f 4 5 6\n"
                                 "\n"
                                 "f\n"
                                 "xy\n",
                                 "ship.obj", 0);
    ASSERT_EQ(obj.objects.size(), 2u);
    const PolygonObject& hull = obj.objects[0];
    EXPECT_EQ(hull.name, "Hull");
    // With 0 as the third argument, the first object has mother 0 and later ones mother 1.
    EXPECT_EQ(hull.mother, 0);
    EXPECT_EQ(hull.animationIndex, -1);
    // Objects read from OBJ text get animation index -1 and an identity local matrix.
    EXPECT_EQ(hull.localMatrix, Matrix4::identity());
    ASSERT_EQ(hull.vertices.size(), 3u);
    ASSERT_EQ(hull.polygons.size(), 1u);
    const Polygon& p = hull.polygons[0];
    EXPECT_EQ((std::vector<int>{p.vertex0, p.vertex1, p.vertex2}), (std::vector<int>{0, 1, 2}));
    // Each corner's texture number picks the vt entry whose two numbers fill that corner's s and
    // t.
    EXPECT_EQ((std::vector<float>{p.s0, p.t0, p.s1, p.t1, p.s2, p.t2}),
              (std::vector<float>{0.25f, 0.75f, 1, 0, 0.5f, 0.5f}));
    EXPECT_EQ(hull.maxExtent, (Vector3{1, 4, 3}));
    EXPECT_EQ(hull.minExtent, (Vector3{-1, 0, -2}));
    // size is the maximum extent minus the minimum on each axis: (1 - -1, 4 - 0, 3 - -2) = (2, 4,
    // 5).
    EXPECT_EQ(hull.size, (Vector3{2, 4, 5}));
    EXPECT_EQ(hull.faceNormalCount, 1);
    EXPECT_EQ(hull.vertexNormalCount, 0); // the corners name normals the file does not have

    const PolygonObject& gun = obj.objects[1];
    EXPECT_EQ(gun.mother, 1);
    ASSERT_EQ(gun.vertices.size(), 3u); // only its own, renumbered from 0
    EXPECT_EQ(gun.vertices[0].x, 5.0f);
    EXPECT_EQ(gun.polygons[0].vertex0, 0);
    EXPECT_EQ(gun.polygons[0].s0, 0.0f); // no texture number: no coordinates
    EXPECT_EQ(gun.minExtent, (Vector3{0, 0, 0}));

    // The object count line comes after the opening line and before the per-object lines.
    EXPECT_EQ(obj.infoLines, (std::vector<std::string>{"Loading ship.obj please wait.....",
                                                       "2  Number of objects in file: ", "Loading object: Hull",
                                                       "Loading object: Gun"}));
}

TEST(ObjReader, FacesWithMoreCornersBecomeFans)
{
    // Lines end in CR LF, and corners are separated by double spaces and tabs; all of these must
    // be read as plain spacing.
    const auto obj = readObjText("g Quad\r\n"
                                 "v 0 0 0\r\nv 1 0 0\r\nv 1 1 0\r\nv 0 1 0\r\nv 0 2 0\r\n"
                                 "vn 0 0 1\r\n"
                                 "f 1//1 2//1 3//1 4//1 5//1\r\n"
                                 "f -3//-1  -2//1\t-1//1\r\n",
                                 "q.obj", 3);
    ASSERT_EQ(obj.objects.size(), 1u);
    const PolygonObject& q = obj.objects[0];
    // With 3 as the third argument, even the first object gets mother 1.
    EXPECT_EQ(q.mother, 1);
    ASSERT_EQ(q.polygons.size(), 4u);
    // The five-corner face fans out from its first corner into 0-1-2, 0-2-3 and 0-3-4. The second
    // face counts back from 5 vertices: -3, -2, -1 are vertices 3, 4, 5, that is 2-3-4.
    const int expected[4][3] = {{0, 1, 2}, {0, 2, 3}, {0, 3, 4}, {2, 3, 4}};
    for (int k = 0; k < 4; ++k) {
        const Polygon& p = q.polygons[static_cast<std::size_t>(k)];
        EXPECT_EQ(p.vertex0, expected[k][0]) << k;
        EXPECT_EQ(p.vertex1, expected[k][1]) << k;
        EXPECT_EQ(p.vertex2, expected[k][2]) << k;
        // Each triangle gets a face normal entry of its own, numbered in order.
        EXPECT_EQ(p.faceNormal, k);
    }
    ASSERT_EQ(q.faceNormals.size(), 4u);
    EXPECT_EQ(q.faceNormals[0], (Vector3{0, 0, 1}));
    // Normal number -1 counts back to the only normal, so every corner still names an existing
    // one.
    ASSERT_EQ(q.vertexNormals.size(), 5u);          // every corner named a normal
    EXPECT_EQ(q.vertexNormals[4], (Vector3{0, 0, 1}));
    EXPECT_EQ(q.vertexNormalCount, 5);
}

// Every way of writing a corner gives the same triangle: the usual forms are
// read in one scan, the rest word by word, and both must agree.
TEST(ObjReader, CornerFormsAgree)
{
    struct Case {
        const char* face;
        float s1;              // texture coordinate s of the second corner
        bool vertexNormals;    // every corner named an existing normal
    };
    // s1 is 0.5 exactly when the second corner names texture coordinate 2. vertexNormals is false
    // whenever any corner's normal is missing or not a number, yet the face is still kept.
    const Case cases[] = {
        {"f 1 2 3", 0.0f, false},
        {"f 1/1 2/2 3/3", 0.5f, false},
        {"f 1/ 2/ 3/", 0.0f, false},
        {"f 1//1 2//1 3//1", 0.0f, true},
        {"f 1/1/1 2/2/1 3/3/1", 0.5f, true},
        {"f -3/-3/-1 -2/-2/-1 -1/-1/-1", 0.5f, true},
        {"f 1//9 2//1 3//1", 0.0f, false},   // no normal 9: the group gets none
        {"f 1/1/x 2/2/1 3/3/1", 0.5f, false}, // not a number: the same
        {"f 1/1// 2/2/1 3/3/1", 0.5f, false},
        {"f 1\t2 \t 3 ", 0.0f, false},
    };
    for (const Case& c : cases) {
        const std::string text = std::string("g T\nv 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvt 0.5 0\nvt 0 1\nvn 0 0 1\n") +
                                 c.face + "\n";
        const auto obj = readObjText(text, "c.obj", 0);
        ASSERT_EQ(obj.objects.size(), 1u) << c.face;
        const PolygonObject& o = obj.objects[0];
        ASSERT_EQ(o.polygons.size(), 1u) << c.face;
        const Polygon& p = o.polygons[0];
        EXPECT_EQ(p.vertex0, 0) << c.face;
        EXPECT_EQ(p.vertex1, 1) << c.face;
        EXPECT_EQ(p.vertex2, 2) << c.face;
        EXPECT_EQ(p.s1, c.s1) << c.face;
        EXPECT_EQ(o.vertexNormals.size(), c.vertexNormals ? 3u : 0u) << c.face;
    }
}

TEST(ObjReader, MalformedLinesAreFormatErrorsWithTheirOffset)
{
    struct Case { std::string text; std::int64_t offset; };
    // Offsets are in bytes, at the start of the faulty line: "g a\n" is 4 bytes and "v 0 0 0\n" 8
    // more, giving 4 and 12. When no triangle comes out at all, the offset is the text's end: 12,
    // or 8 + 8 + 6 = 22. Values beyond float's largest finite value (about 3.4e38), such as 1e39
    // and -3.5e38, are errors. The last case points at its second face: 12 + 8 for the first face,
    // 4 for the comment and 9 for the usemtl line give 33.
    const std::vector<Case> cases = {
        {"g a\nv 1 2\n", 4},                    // two numbers
        {"g a\nv 1 2 x\n", 4},                  // not a number
        {"g a\nv 1e39 0 0\n", 4},               // past the range of a float
        {"g a\nv 0 0 -3.5e38\n", 4},
        {"g a\nvn 0 +1e39 0\n", 4},
        {"g a\nv 0 0 0\nvt 0 1e39\n", 12},
        {"o a\nv 0 0 0\n", 12},                   // no groups, and no face either
        {"v 0 0 0\nv 1 0 0\nl 1 2\n", 22},        // lines only
        {"\xff\xfe" "g\n", 0},                    // UTF-16
        {"g a\nv 0 0 0\nf 1 1 2\n", 12},        // vertex 2 does not exist
        {"g a\nv 0 0 0\nf 1 1 0\n", 12},        // vertex numbers start at 1
        {"g a\nv 0 0 0\nf 1/2 1 1\n", 12},      // no texture coordinate 2
        {"g a\nv 0 0 0\nf 1 1\n", 12},          // two corners
        {"g a\nv 0 0 0\nf 1 1 -2\n", 12},       // counted back past the first vertex
        {"g a\nv 0 0 0\nf 1 1 99999999999999999999\n", 12},
        {"g a\nv 0 0 0\nf 1 1 0000000000000000000000001x\n", 12},
        {"g a\nv 0 0 0\nf 1 1 +1\n", 12},
        {"g a\nv 0 0 0\nf 1 1 /1\n", 12},
        {"g a\nv 0 0 0\nvt x\n", 12},
        {"g a\nv 0 0 0\nf 1 1 1\n# c\nusemtl m\nf 1 1 2\n", 33}, // a later face of a run
    };
    for (const auto& c : cases) {
        try {
            readObjText(c.text, "bad.obj", 0);
            ADD_FAILURE() << c.text;
        } catch (const FormatError& e) {
            EXPECT_EQ(e.offset(), c.offset) << c.text;
        }
    }
    try {
        // A file of points and lines alone gets a message of its own saying it holds no triangles.
        readObjText("v 0 0 0\nv 1 0 0\np 1\nl 1 2\n", "lines.obj", 0);
        ADD_FAILURE();
    } catch (const FormatError& e) {
        EXPECT_NE(std::string(e.what()).find("the file holds no triangles (only points or lines)"), std::string::npos)
            << e.what();
    }
}

// A face counts back from the entries listed before it, whatever comes
// between the faces.
TEST(ObjReader, FacesCountBackFromTheEntriesListedBeforeThem)
{
    // -3 -2 -1 counts back from the three vertices listed before the face, and the s line changes
    // nothing. After the fourth vertex, the same numbers mean vertices 2, 3, 4, that is indices 1,
    // 2, 3.
    const auto obj = readObjText("g a\nv 0 0 0\nv 1 0 0\nv 0 1 0\n"
                                 "f -3 -2 -1\ns 1\nf -1 -2 -3\n"
                                 "v 5 5 5\n# later\nf -3 -2 -1\n",
                                 "back.obj", 0);
    ASSERT_EQ(obj.objects.size(), 1u);
    const PolygonObject& o = obj.objects[0];
    ASSERT_EQ(o.polygons.size(), 3u);
    const int expected[3][3] = {{0, 1, 2}, {2, 1, 0}, {1, 2, 3}};
    for (std::size_t k = 0; k < 3; ++k) {
        const Polygon& p = o.polygons[k];
        EXPECT_EQ((std::vector<int>{p.vertex0, p.vertex1, p.vertex2}),
                  (std::vector<int>{expected[k][0], expected[k][1], expected[k][2]}))
            << k;
    }
    // The group keeps all four vertices, including the one listed after its first faces.
    ASSERT_EQ(o.vertices.size(), 4u);
    EXPECT_EQ(o.vertices[3].x, 5.0f);
}

// Files whose faces come before any group line make their objects of the
// "o " lines, and of faces before the first one an object named after the
// file; files that start their faces in a group keep the group rule.
TEST(ObjReader, FilesWithoutGroupsBeforeTheirFacesTakeTheirObjectLines)
{
    const std::string corners = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";
    struct Case {
        std::string text;
        std::vector<std::string> names;
        std::vector<std::size_t> polygons;
    };
    // Without o or g lines, the text gives one object named after the file's stem, "box" from
    // "models/box.obj". Once faces have begun outside a group, a later g line starts no object.
    // When a g line comes before any face, groups decide and the o lines are not used.
    const std::vector<Case> cases = {
        {corners + "f 1 2 3\nf 3 2 1\n", {"box"}, {2}},
        {"o Hull\n" + corners + "f 1 2 3\no Gun\nf 3 2 1\nf 1 2 3\n", {"Hull", "Gun"}, {1, 2}},
        {corners + "f 1 2 3\no Gun\nf 3 2 1\n", {"box", "Gun"}, {1, 1}},
        {"o Hull\n" + corners + "f 1 2 3\ng side\nf 3 2 1\n", {"Hull"}, {2}},
        {"o Hull\ng Side\n" + corners + "f 1 2 3\no Gun\ng Top\nf 3 2 1\n", {"Side", "Top"}, {1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto obj = readObjText(c.text, "models/box.obj", 0);
        ASSERT_EQ(obj.objects.size(), c.names.size());
        for (std::size_t i = 0; i < c.names.size(); ++i) {
            const PolygonObject& o = obj.objects[i];
            EXPECT_EQ(o.name, c.names[i]);
            EXPECT_EQ(o.mother, i == 0 ? 0 : 1);
            EXPECT_EQ(o.polygons.size(), c.polygons[i]);
            // Each object holds the three vertices its faces use, even when they were listed under
            // an earlier object.
            EXPECT_EQ(o.vertices.size(), 3u);
            EXPECT_EQ(o.faceNormalCount, static_cast<std::int32_t>(c.polygons[i]));
        }
        // The object count always comes as the second info line.
        EXPECT_EQ(obj.infoLines[1], std::to_string(c.names.size()) + "  Number of objects in file: ");
    }
}

TEST(ObjReader, ImportAppendsToTheModel)
{
    TempDir dir;
    const std::string path = dir.file("part.obj");
    std::ofstream(path, std::ios::binary) << "g A\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\ng B\nf 3 2 1\n";
    ShipModel model;
    // The model already holds two objects, so the imported groups land at indices 2 and 3 and the
    // count goes to 4.
    model.objects.resize(2);
    model.objectCount = 2;
    const auto lines = importObjFile(model, path);
    ASSERT_EQ(model.objectCount, 4);
    EXPECT_EQ(model.objects[2].name, "A");
    EXPECT_EQ(model.objects[3].name, "B");
    // Group B has no v lines of its own, so its three vertices are copies of those listed under A.
    EXPECT_EQ(model.objects[3].vertices.size(), 3u); // uses the file's vertices defined in group A
    EXPECT_EQ(model.objects[3].vertices[0].y, 1.0f);
    EXPECT_EQ(lines.size(), 4u);
    // A missing file throws before anything is appended, so the count stays at 4.
    EXPECT_THROW(importObjFile(model, dir.file("missing.obj")), FormatError);
    EXPECT_EQ(model.objectCount, 4);
}

TEST(ObjReader, QuotedLinesShowControlCharactersEscaped)
{
    // An escape sequence, a bell and a DEL character each sit on a faulty line that the message
    // quotes.
    for (const std::string text : {"g a\nv 1 2 x\x1b[2J\n", "g a\nv 0 0 0\nf 1 1 \x07" "2\n", "g a\nvt \x7f\n"}) {
        try {
            readObjText(text, "bad.obj", 0);
            ADD_FAILURE() << text;
        } catch (const FormatError& e) {
            const std::string message = e.what();
            // No byte below 32 and no DEL may reach the message; such characters show as "\x"
            // escapes.
            for (const char c : message)
                EXPECT_FALSE(static_cast<unsigned char>(c) < 32 || c == 0x7f) << message;
            EXPECT_NE(message.find("\\x"), std::string::npos) << message;
        }
    }
}

// Every number is read as the float nearest its double, as the standard
// library reads it, whether it takes the quick reading of short decimals or
// the full one (exponents, more digits, a "+" sign).
TEST(ObjReader, NumbersComeInAsTheStandardLibraryReadsThem)
{
    std::vector<std::string> words = {"0", "-0", "1.", ".5", "-.5", "0.1", "0.3", "-2.675", "007.250",
                                      "123456789012345", "0.000000000000001", "1234567.12345678", "1e-5",
                                      "+3.25", "-1.5E2", "0.1000000000000000055511151231257827"};
    // The fixed seed 19 gives the same 3000 numbers on every run.
    std::mt19937 random(19);
    for (int i = 0; i < 3000; ++i) {
        // 1 to 17 random digits, with the point anywhere from before the first digit to after the
        // last, so forms like "5." and ".5" both occur, half of them with a minus sign.
        const auto digits = static_cast<std::size_t>(random() % 17) + 1;
        const auto point = static_cast<std::size_t>(random() % (digits + 1));
        std::string d;
        for (std::size_t k = 0; k < digits; ++k)
            d += static_cast<char>('0' + random() % 10);
        words.push_back((random() % 2 ? "-" : "") + d.substr(0, point) + "." + d.substr(point));
    }
    for (const std::string& w : words) {
        // Each word is read both as a vertex's x and as the second number of a texture coordinate,
        // which the 1/1 corners carry into t0.
        const ObjImport one = readObjText("g T\nv " + w + " 0 0\nvt 0.5 " + w + "\nf 1/1 1/1 1/1\n", "n.obj", 0);
        double expected = 0;
        // std::from_chars takes no leading "+", so that sign is skipped for the expected value.
        // Reading a double and then narrowing gives the float nearest that double.
        const char* first = w.c_str() + (w[0] == '+' ? 1 : 0);
        std::from_chars(first, w.c_str() + w.size(), expected);
        ASSERT_EQ(one.objects[0].vertices[0].x, static_cast<float>(expected)) << w;
        EXPECT_EQ(one.objects[0].polygons[0].t0, static_cast<float>(expected)) << w;
        EXPECT_EQ(one.objects[0].polygons[0].s0, 0.5f) << w;
    }
}

// A texture coordinate of one number has 0 as its second; a third is read
// past.
TEST(ObjReader, TextureCoordinatesOfOneOrThreeNumbers)
{
    const ObjImport obj = readObjText("g T\nv 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0.25\nvt 0.5 0.75 0.125\nvt 1 1\n"
                                      "f 1/1 2/2 3/3\n",
                                      "t.obj", 0);
    const Polygon& p = obj.objects[0].polygons[0];
    // A one-number coordinate gets t 0; the three-number one keeps 0.5 and 0.75 and drops 0.125.
    EXPECT_EQ(p.s0, 0.25f);
    EXPECT_EQ(p.t0, 0.0f);
    EXPECT_EQ(p.s1, 0.5f);
    EXPECT_EQ(p.t1, 0.75f);
    EXPECT_EQ(p.s2, 1.0f);
}
