#include "geometry/normals.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "base/event_log.h"
#include "base/number_format.h"
#include "support/ship_builder.h"
#include "support/temp_dir.h"

namespace skelvar {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr std::uint16_t kSmoothingFlag = 2;

Polygon triangle(int a, int b, int c, int faceNormal, int material = 0)
{
    Polygon p;
    p.vertex0 = a;
    p.vertex1 = b;
    p.vertex2 = c;
    p.faceNormal = faceNormal;
    p.material = material;
    return p;
}

// One object whose vertex 0 is shared by one polygon per given face normal
// (the other corners are vertices of their own), with a smoothed material.
ShipModel fanAroundVertexZero(const std::vector<Vector3>& faceNormals)
{
    ShipModel model;
    ObjectMaterial smooth;
    smooth.smoothing = true;
    model.materials.push_back(smooth);
    PolygonObject o;
    o.name = "Fan";
    o.vertices.resize(1 + 2 * faceNormals.size());
    for (std::size_t i = 0; i < faceNormals.size(); ++i) {
        const int k = static_cast<int>(i);
        o.polygons.push_back(triangle(0, 1 + 2 * k, 2 + 2 * k, k));
    }
    o.faceNormals = faceNormals;
    o.faceNormalCount = static_cast<std::int32_t>(faceNormals.size());
    model.objects.push_back(o);
    return model;
}

Vector3 vertexZeroNormal(const std::vector<Vector3>& faceNormals, bool checkExisting, int creaseAngle = 90)
{
    ShipModel model = fanAroundVertexZero(faceNormals);
    EventLog log;
    computeVertexNormals(model, false, NormalsOptions{creaseAngle, checkExisting}, log);
    return model.objects[0].vertexNormals.at(0);
}

Vector3 unit(float x, float y, float z)
{
    const float len = std::sqrt(x * x + y * y + z * z);
    return {x / len, y / len, z / len};
}

void expectSame(const Vector3& actual, const Vector3& expected)
{
    EXPECT_EQ(std::bit_cast<std::uint32_t>(actual.x), std::bit_cast<std::uint32_t>(expected.x)) << actual.x << " " << expected.x;
    EXPECT_EQ(std::bit_cast<std::uint32_t>(actual.y), std::bit_cast<std::uint32_t>(expected.y)) << actual.y << " " << expected.y;
    EXPECT_EQ(std::bit_cast<std::uint32_t>(actual.z), std::bit_cast<std::uint32_t>(expected.z)) << actual.z << " " << expected.z;
}

TEST(VertexNormals, FarsteadVariantSmoothsOnlyObjectsWithASmoothedMaterial)
{
    test::ShipBuilder b;
    const int plain = b.material("plain");
    const int smooth = b.material("smooth", kSmoothingFlag);
    b.object("Root", -1, 3, plain);
    b.object("Hull", 0, 3, plain);
    b.at(1).polygons[1].material = smooth; // one smoothed polygon is enough
    b.object("Broken", 0, 2, plain);
    b.at(2).polygons[0].material = 99; // a material index past the list smooths nothing
    b.deleteObject(2);
    ShipModel model = b.build();
    model.objects[0].vertexNormals = {Vector3{9, 9, 9}};
    model.objects[0].vertexNormalCount = 1;
    const std::vector<Vertex> rootVertices = model.objects[0].vertices;

    EventLog log;
    computeVertexNormals(model, false, NormalsOptions{}, log);

    const PolygonObject& root = model.objects[0];
    EXPECT_EQ(root.vertexNormalCount, 0);
    EXPECT_EQ(root.vertexNormals.size(), 1u); // left as it was
    EXPECT_EQ(root.vertices, rootVertices);
    const PolygonObject& hull = model.objects[1];
    EXPECT_EQ(hull.vertexNormalCount, 5);
    ASSERT_EQ(hull.vertexNormals.size(), 5u);
    for (int v = 0; v < 5; ++v)
        EXPECT_EQ(hull.vertices[static_cast<std::size_t>(v)].normalIndex, hull.faceNormalCount + v);
    EXPECT_EQ(model.objects[2].vertexNormalCount, 0);
}

TEST(VertexNormals, RiftfallVariantSmoothsEveryObjectDeletedOnesIncluded)
{
    test::ShipBuilder b(kVersionFSR);
    const int plain = b.material("plain");
    b.object("Root", -1, 2, plain);
    b.object("Gone", 0, 1, plain);
    b.deleteObject(1);
    ShipModel model = b.build();

    EventLog log;
    computeVertexNormals(model, true, NormalsOptions{}, log);

    for (const PolygonObject& o : model.objects) {
        EXPECT_EQ(o.vertexNormalCount, static_cast<std::int32_t>(o.vertices.size()));
        EXPECT_EQ(o.vertexNormals.size(), o.vertices.size());
        EXPECT_EQ(o.vertices.back().normalIndex, o.faceNormalCount + o.vertexNormalCount - 1);
    }
    // The strip's first vertex touches only triangle 0, whose normal is +Z.
    EXPECT_EQ(model.objects[0].vertexNormals[0], (Vector3{0, 0, 1}));
}

// Vertex normals an earlier save gave an object (smoothed then, or saved for
// Riftfall) are gone once it is saved flat for Farstead: its vertices point
// at face normals again, the face normal of their first polygon, and never
// past the object's normals.
TEST(VertexNormals, AnObjectSavedFlatAfterASmoothSavePointsItsVerticesAtFaceNormals)
{
    test::ShipBuilder b;
    const int plain = b.material("plain");
    b.object("Root", -1, 3, plain);
    b.at(0).vertices.emplace_back(); // used by no polygon
    ShipModel model = b.build();
    const std::vector<Vertex> asBuilt = model.objects[0].vertices;

    EventLog log;
    computeVertexNormals(model, true, NormalsOptions{}, log);
    ASSERT_EQ(model.objects[0].vertices.back().normalIndex, 3 + 5);
    computeVertexNormals(model, false, NormalsOptions{}, log);

    const PolygonObject& root = model.objects[0];
    EXPECT_EQ(root.vertexNormalCount, 0);
    std::vector<std::int32_t> indices;
    for (const Vertex& v : root.vertices)
        indices.push_back(v.normalIndex);
    // The strip's triangles are (0 1 2), (1 2 3), (2 3 4); vertex 5 is unused.
    EXPECT_THAT(indices, ElementsAre(0, 0, 0, 1, 2, 0));
    // A flat object's own indices, pointing at face normals, stay.
    model.objects[0].vertices = asBuilt;
    computeVertexNormals(model, false, NormalsOptions{}, log);
    EXPECT_EQ(model.objects[0].vertices, asBuilt);
}

TEST(VertexNormals, CreaseComparesWithTheFirstAcceptedFace)
{
    const Vector3 up{0, 0, 1}, side{1, 0, 0};
    const Vector3 behind = unit(1, 0, -0.001f); // next to `side`, but past 90 degrees from `up`
    // Dot product 0 with the first face is inside the default 90 degree crease.
    expectSame(vertexZeroNormal({up, side}, true), unit(1, 0, 1));
    expectSame(vertexZeroNormal({up, side, behind}, true), unit(1, 0, 1));
    // Without the box every face counts.
    Vector3 sum{up.x + side.x + behind.x, up.y + side.y + behind.y, up.z + side.z + behind.z};
    expectSame(vertexZeroNormal({up, side, behind}, false), unit(sum.x, sum.y, sum.z));
    // A narrower crease rejects the side face; the next candidate takes its slot.
    const Vector3 near = unit(0.1f, 0, 1);
    expectSame(vertexZeroNormal({up, side, near}, true, 30), unit(near.x, 0, up.z + near.z));
}

TEST(VertexNormals, DuplicateFacesCountOnceOnlyWithTheBoxTicked)
{
    const Vector3 up{0, 0, 1}, side{1, 0, 0};
    expectSame(vertexZeroNormal({up, up, side, up}, true), unit(1, 0, 1));
    expectSame(vertexZeroNormal({up, up, side, up}, false), unit(1, 0, 3));
}

TEST(VertexNormals, OppositeFacesSumToZeroWithoutNaN)
{
    EXPECT_EQ(vertexZeroNormal({Vector3{0, 0, 1}, Vector3{0, 0, -1}}, false), (Vector3{0, 0, 0}));
    // A face normal index past the list contributes nothing instead of reading outside it.
    ShipModel model = fanAroundVertexZero({Vector3{0, 1, 0}});
    model.objects[0].polygons.push_back(triangle(0, 1, 2, 7));
    model.objects[0].polygons.push_back(triangle(0, 1, 2, -1));
    EventLog log;
    computeVertexNormals(model, false, NormalsOptions{90, true}, log);
    EXPECT_EQ(model.objects[0].vertexNormals[0], (Vector3{0, 1, 0}));
}

TEST(VertexNormals, UnusedVertexAndPolygonUsingAVertexTwice)
{
    ShipModel model = fanAroundVertexZero({Vector3{0, 0, 1}, Vector3{1, 0, 0}});
    PolygonObject& o = model.objects[0];
    o.vertices.emplace_back(); // vertex 5: no polygon uses it
    o.polygons[1].vertex2 = 0; // polygon 1 visits vertex 0 twice
    o.polygons.push_back(triangle(0, 40, -2, 0)); // corners past the vertex list are never matched
    EventLog log;
    computeVertexNormals(model, false, NormalsOptions{}, log);
    EXPECT_EQ(o.vertexNormals.size(), 6u);
    EXPECT_EQ(o.vertexNormals[5], (Vector3{0, 0, 0}));
    expectSame(o.vertexNormals[0], unit(2, 0, 2));
}

TEST(FaceNormal, LengthIsTheSineOfTheCornerAngle)
{
    PolygonObject o;
    o.vertices = {Vertex{0, 0, 0}, Vertex{1, 0, 0}, Vertex{0, 1, 0}, Vertex{1, 0, 0}};
    o.polygons = {triangle(0, 1, 2, 0), triangle(0, 1, 3, 0), triangle(0, 1, 9, 0)};
    EXPECT_EQ(faceNormalOf(o, 0), (Vector3{0, 0, 0.707107f}));
    // Two equal corners: an edge without direction gives no normal rather than NaN.
    EXPECT_EQ(faceNormalOf(o, 1), (Vector3{0, 0, 0}));
    EXPECT_EQ(faceNormalOf(o, 2), (Vector3{0, 0, 0}));
    EXPECT_EQ(faceNormalOf(o, 5), (Vector3{0, 0, 0}));
}

TEST(FaceNormal, HandComputedNormalsRoundedToSixDecimals)
{
    struct Case {
        Vertex p0, p1, p2;
        Vector3 normal;
    };
    const Case cases[] = {
        // a = (1, -1, 0) / sqrt 2, b = (0, 1, -1) / sqrt 2: a x b = (1, 1, 1) / 2.
        // In single precision each component comes out as 0.49999997; the
        // rounding to six decimals makes it 0.5.
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0.5f, 0.5f, 0.5f}},
        // a = (-1, 0, 0), b = (0, -1, -1) / sqrt 2: a x b = (0, -1, 1) / sqrt 2.
        {{0, 0, 0}, {1, 0, 0}, {1, 1, 1}, {0, -0.707107f, 0.707107f}},
        // a = (-0.8, -2.1, 3.1) / sqrt 14.66, b = (3.6, -0.4, -1.5) / sqrt 15.37:
        // a x b = (4.39, 9.96, 7.88) / sqrt(14.66 * 15.37)
        //       = (0.2924560.., 0.6635221.., 0.5249553..).
        {{0.3f, -1.7f, 2.2f}, {1.1f, 0.4f, -0.9f}, {-2.5f, 0.8f, 0.6f}, {0.292456f, 0.663522f, 0.524955f}},
    };
    for (const Case& c : cases) {
        PolygonObject o;
        o.vertices = {c.p0, c.p1, c.p2};
        o.polygons = {triangle(0, 1, 2, 0)};
        EXPECT_EQ(faceNormalOf(o, 0), c.normal) << c.normal.x << " " << c.normal.y << " " << c.normal.z;
    }
}

TEST(SmoothingButtons, SmoothAllAndSmoothSelected)
{
    test::ShipBuilder b;
    const int m0 = b.material("a");
    const int m1 = b.material("b");
    b.material("c");
    b.object("Root", -1, 1, m0);
    b.object("Wing", 0, 2, m1);
    b.at(1).polygons[1].material = 42; // out of range: ignored
    ShipModel model = b.build();

    smoothSelectedMaterials(model, -1);
    for (const ObjectMaterial& m : model.materials)
        EXPECT_FALSE(m.smoothing);

    smoothSelectedMaterials(model, 1);
    EXPECT_FALSE(model.materials[0].smoothing);
    EXPECT_TRUE(model.materials[1].smoothing);
    EXPECT_FALSE(model.materials[2].smoothing);

    smoothAllMaterials(model);
    for (const ObjectMaterial& m : model.materials)
        EXPECT_TRUE(m.smoothing);

    ShipModel empty;
    smoothAllMaterials(empty);
    EXPECT_THAT(empty.materials, IsEmpty());
}

// Vertex 121 of each smoothed object is traced into the program log.
class TraceFixture : public ::testing::Test {
protected:
    std::vector<std::string> run(bool checkExisting)
    {
        ShipModel model;
        ObjectMaterial smooth;
        smooth.smoothing = true;
        model.materials.push_back(smooth);
        PolygonObject o;
        o.name = "Traced";
        o.vertices.resize(130);
        o.vertices[121] = Vertex{1.5f, -2, 0.25f};
        o.vertices[0] = Vertex{2.5f, -2, 0.25f};
        o.vertices[1] = Vertex{1.5f, -1, 0.25f};
        o.vertices[2] = Vertex{1.5f, 0, 0.25f};
        o.vertices[3] = Vertex{3.5f, -2, 0.25f};
        for (int i = 0; i < 12; ++i)
            o.polygons.push_back(triangle(10 + i, 11 + i, 12 + i, 2));
        o.polygons[5] = triangle(121, 0, 1, 0);
        o.polygons[9] = triangle(2, 121, 3, 1);
        o.faceNormals = {Vector3{0, 0, 1}, Vector3{0, 0.5f, 0.75f}, Vector3{1, 0, 0}};
        o.faceNormalCount = 3;
        model.objects.push_back(o);
        PolygonObject small = o; // fewer than 122 vertices: no trace
        small.vertices.resize(100);
        model.objects.push_back(small);

        test::TempDir dir;
        EventLog log;
        log.startProgramLog(dir.file("program.log"));
        computeVertexNormals(model, false, NormalsOptions{90, checkExisting}, log);
        log.flush();
        std::vector<std::string> lines;
        std::istringstream in(test::readText(dir.file("program.log")));
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
};

TEST_F(TraceFixture, BoxNotTicked)
{
    EXPECT_THAT(run(false), ElementsAre("", "Crease angle: 90 -1.03633598160032E-13",
                                        "Processing vertex 121 - 1.5/-2/0.25", "nFace: 5: total so far: 1",
                                        "- Calculated face normal: 0/0/0.707107", "- Actual face normal: 0/0/1",
                                        "- Avg vert normal: 0/0/1", "nFace: 9: total so far: 2",
                                        "- Calculated face normal: 0/0/1", "- Actual face normal: 0/0.5/0.75",
                                        "- Avg vert normal: 0/0.5/1.75", "After normalisation: 0/0.2747211/0.961524"));
}

TEST_F(TraceFixture, BoxTicked)
{
    EXPECT_THAT(run(true), ElementsAre("", "Crease angle: 90 -1.03633598160032E-13",
                                       "Processing vertex 121 - 1.5/-2/0.25", "nFace: 5: total so far: 0",
                                       "- Calculated face normal: 5 0/0/0.707107", "- Actual face normal: 5 0/0/1",
                                       "  avg normal: 0/0/1", "nFace: 9: total so far: 1",
                                       "- Calculated face normal: 9 0/0/1", "- Actual face normal: 9 0/0.5/0.75",
                                       "  avg normal: 0/0.5/1.75", "After normalisation: 0/0.2747211/0.961524"));
}

// The scan that the corner index replaces: every vertex looks at every polygon.
std::vector<Vector3> quadraticReference(const PolygonObject& o, int creaseAngle, bool checkExisting)
{
    const double c = std::cos(creaseAngle * kPi / 180.0);
    std::vector<Vector3> result(o.vertices.size());
    for (std::size_t v = 0; v < o.vertices.size(); ++v) {
        Vector3 sum;
        std::vector<Vector3> list(o.polygons.size() * 3 + 1);
        int n = 0;
        for (std::size_t p = 0; p < o.polygons.size(); ++p) {
            const Polygon& poly = o.polygons[p];
            for (std::int32_t corner : {poly.vertex0, poly.vertex1, poly.vertex2}) {
                if (corner != static_cast<std::int32_t>(v))
                    continue;
                Vector3 f;
                if (poly.faceNormal >= 0 && poly.faceNormal < static_cast<std::int32_t>(o.faceNormals.size()))
                    f = o.faceNormals[static_cast<std::size_t>(poly.faceNormal)];
                if (checkExisting) {
                    bool seen = false;
                    for (int i = 0; i < n; ++i)
                        seen = seen || (list[static_cast<std::size_t>(i)] == f);
                    if (seen)
                        continue;
                    list[static_cast<std::size_t>(n)] = f;
                    const float d = list[0].x * f.x + list[0].y * f.y + list[0].z * f.z;
                    if (!(c < d))
                        continue;
                }
                sum.x += f.x;
                sum.y += f.y;
                sum.z += f.z;
                ++n;
            }
        }
        if (n > 0) {
            const float len = std::sqrt(sum.x * sum.x + sum.y * sum.y + sum.z * sum.z);
            if (len > 0)
                result[v] = {sum.x / len, sum.y / len, sum.z / len};
        }
    }
    return result;
}

PolygonObject randomObject(unsigned seed)
{
    std::mt19937 rng(seed);
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    auto coord = [&] { return static_cast<float>(pick(2001) - 1000) / 250.0f; };
    PolygonObject o;
    o.name = "Random";
    o.vertices.resize(300 + seed); // normals taken four at a time, and the rest one by one
    for (Vertex& v : o.vertices)
        v = Vertex{coord(), coord(), coord()};
    // A small pool of normals so that equal normals meet at shared vertices,
    // with a zero normal and exactly perpendicular ones among them.
    o.faceNormals = {Vector3{0, 0, 1}, Vector3{1, 0, 0}, Vector3{0, -1, 0}, Vector3{0, 0, -1}, Vector3{}};
    for (int i = 0; i < 40; ++i)
        o.faceNormals.push_back(unit(coord(), coord(), coord() + 0.01f));
    o.faceNormalCount = static_cast<std::int32_t>(o.faceNormals.size());
    for (int p = 0; p < 900; ++p) {
        Polygon poly = triangle(pick(300), pick(300), pick(300), pick(o.faceNormalCount));
        if (p % 29 == 0)
            poly.vertex1 = 299 + static_cast<int>(seed); // the last vertex
        if (p % 37 == 0)
            poly.vertex2 = poly.vertex0; // a vertex used twice
        if (p % 53 == 0)
            poly.faceNormal = o.faceNormalCount + 2; // past the list
        if (p % 71 == 0)
            poly.vertex1 = 300 + static_cast<int>(seed) + pick(5); // past the vertex list
        o.polygons.push_back(poly);
    }
    return o;
}

TEST(VertexNormals, CornerIndexMatchesTheQuadraticScanBitForBit)
{
    for (unsigned seed : {1u, 2u, 3u, 4u}) { // 301 to 304 vertices: the last group of four whole or not
        for (bool checkExisting : {false, true}) {
            for (int crease : {90, 45, 0, 150, 180}) {
                ShipModel model;
                model.objects.push_back(randomObject(seed));
                // Normals left from before, one per vertex (their room is
                // reused) or fewer: none of them may show through.
                const std::size_t stale = seed == 2 ? model.objects[0].vertices.size() : seed == 3 ? 7 : 0;
                model.objects[0].vertexNormals.assign(stale, Vector3{std::nanf(""), 5.0f, -1.0f});
                const std::vector<Vector3> expected = quadraticReference(model.objects[0], crease, checkExisting);
                EventLog log;
                computeVertexNormals(model, true, NormalsOptions{crease, checkExisting}, log);
                const PolygonObject& o = model.objects[0];
                ASSERT_EQ(o.vertexNormals.size(), expected.size());
                int differences = 0;
                for (std::size_t v = 0; v < expected.size(); ++v) {
                    const Vector3& a = o.vertexNormals[v];
                    const Vector3& e = expected[v];
                    if (std::bit_cast<std::uint32_t>(a.x) != std::bit_cast<std::uint32_t>(e.x)
                        || std::bit_cast<std::uint32_t>(a.y) != std::bit_cast<std::uint32_t>(e.y)
                        || std::bit_cast<std::uint32_t>(a.z) != std::bit_cast<std::uint32_t>(e.z))
                        ++differences;
                }
                EXPECT_EQ(differences, 0) << "seed " << seed << " check " << checkExisting << " crease " << crease;
            }
        }
    }
}

} // namespace
} // namespace skelvar
