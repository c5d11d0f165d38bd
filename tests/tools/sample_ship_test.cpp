/*
 * Checks the generated sample ship, first in memory and then on disk. The in-memory tests take a
 * model from buildSampleShip and check its geometry, its outline as a ship, its hierarchy and its
 * materials. The family tests write every file of a sample with writeSampleFamily in SetUp, into a
 * fresh temporary directory. Each file is then read back through the editor's own readers:
 * geometry with textures, the inspection tool, LIF textures and repair, extensions, animations,
 * ship definition, level-of-detail list and sequence import. Both suites run once for each boolean
 * parameter. The large-sample tests cover the size limits and check that a bigger family still
 * reads together.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <utility>

#include "anim/mad_file.h"
#include "anim/smd_import.h"
#include "base/event_log.h"
#include "geometry/geometry_reader.h"
#include "geometry/normals.h"
#include "lif/lif_compose.h"
#include "lif/lif_reader.h"
#include "lif/lif_repair.h"
#include "lif/lif_texture_loader.h"
#include "mex/mex_file.h"
#include "shp/lod_file.h"
#include "shp/shp_questions.h"
#include "shp/shp_reader.h"
#include "shp/shp_writer.h"
#include "shp/text_lines.h"
#include "support/temp_dir.h"
#include "tools/geometry_inspection.h"
#include "tools/sample_documents.h"
#include "tools/sample_geometry.h"
#include "tools/sample_ship.h"
#include "tools/sample_textures.h"

using namespace skelvar;
using skelvar::test::TempDir;

namespace {

// Fails the test on any question: the sample must import without one.
class NoSmdQuestions : public SmdQuestions {
public:
    bool ask(const std::string& text) override
    {
        // Reports the question as a test failure but answers no, so the import goes on and the
        // later checks still run.
        ADD_FAILURE() << "unexpected question: " << text;
        return false;
    }
};

EventLog& quietLog()
{
    // One log is shared by the whole test binary, and its level is reset to 0 on every call.
    static EventLog log;
    log.setLogLevel(0);
    return log;
}

struct LoadedGeometry {
    ShipModel model;
    std::vector<LifFileFailure> failures;
    bool anyDamaged = false;
};

LoadedGeometry loadGeometry(const std::string& path)
{
    // The loader collects per-file failures and whether any texture was found damaged. Both are
    // copied out after the read, because the loader lives only until this function returns.
    LifTextureLoader loader(true, LifComposeOptions{}, nullptr);
    GeometryReadOptions options;
    // Sharing detection is on, so the sharedWith values read back can be compared with the
    // builder's.
    options.objectSharing = true;
    options.textureLoader = &loader;
    LoadedGeometry out;
    out.model = readGeometryFile(path, kVersionFS, options, quietLog());
    out.failures = loader.failures();
    out.anyDamaged = loader.anyDamaged();
    return out;
}

const TextureEntry* textureNamed(const ShipModel& model, const std::string& name)
{
    const int i = model.findTexture(name);
    // Returns null when the model has no texture of that name.
    return i < 0 ? nullptr : &model.textures[static_cast<std::size_t>(i)];
}

// --- Geometry soundness ---------------------------------------------------

double dot(const Vector3& a, const Vector3& b) { return double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z; }
double length(const Vector3& v) { return std::sqrt(dot(v, v)); }
Vector3 position(const PolygonObject& o, int v)
{
    // at() throws on a vertex index outside the object instead of reading past the list.
    const Vertex& p = o.vertices.at(static_cast<std::size_t>(v));
    return {p.x, p.y, p.z};
}

// Every edge is walked once in each direction: the surface is closed and
// its triangles are wound the same way.
void expectClosedAndConsistent(const PolygonObject& o)
{
    // Counts each directed edge a→b over all triangles. On a closed, consistently wound surface
    // every edge is walked exactly once each way: triangles (0,1,2) and (2,1,3) share edge 1–2,
    // walked as 1→2 by the first and 2→1 by the second.
    std::map<std::pair<int, int>, int> directed;
    for (const Polygon& p : o.polygons) {
        const int c[3] = {p.vertex0, p.vertex1, p.vertex2};
        for (int k = 0; k < 3; ++k)
            ++directed[{c[k], c[(k + 1) % 3]}];
    }
    for (const auto& [edge, count] : directed) {
        EXPECT_EQ(count, 1) << o.name << " edge " << edge.first << "-" << edge.second << " is walked twice one way";
        const auto back = directed.find({edge.second, edge.first});
        EXPECT_TRUE(back != directed.end()) << o.name << " edge " << edge.first << "-" << edge.second << " is open";
    }
}

// Positive signed volume: a closed surface wound so its normals point out.
double signedVolume(const PolygonObject& o)
{
    // Adds the signed volume a·(b×c)/6 of the tetrahedron from the origin to each triangle. On a
    // closed surface the origin's place cancels out, and the total is positive when every
    // triangle's corners run counter-clockwise seen from outside.
    double volume = 0;
    for (const Polygon& p : o.polygons) {
        const Vector3 a = position(o, p.vertex0), b = position(o, p.vertex1), c = position(o, p.vertex2);
        volume += (double(a.x) * (double(b.y) * c.z - double(b.z) * c.y) -
                   double(a.y) * (double(b.x) * c.z - double(b.z) * c.x) +
                   double(a.z) * (double(b.x) * c.y - double(b.y) * c.x)) /
                  6.0;
    }
    return volume;
}

// Stored normals are unit vectors that agree with the corners' winding (the
// normal the normals code works out), and texture coordinates stay on the
// texture.
void expectNormalsAndCoordinates(const PolygonObject& o)
{
    // The count must match the stored list, so each polygon's faceNormal index can be
    // range-checked against it.
    ASSERT_EQ(o.faceNormalCount, static_cast<std::int32_t>(o.faceNormals.size())) << o.name;
    for (int k = 0; k < static_cast<int>(o.polygons.size()); ++k) {
        const Polygon& p = o.polygons[static_cast<std::size_t>(k)];
        ASSERT_GE(p.faceNormal, 0);
        ASSERT_LT(p.faceNormal, o.faceNormalCount);
        const Vector3 stored = o.faceNormals[static_cast<std::size_t>(p.faceNormal)];
        EXPECT_NEAR(length(stored), 1.0, 1e-5) << o.name << " polygon " << k;
        const Vector3 fromCorners = faceNormalOf(o, k);
        // The stored normal is a unit vector, so dividing by the corner normal's length gives the
        // cosine of the angle between them; 0.999 allows a little over 2.5 degrees.
        EXPECT_GT(dot(stored, fromCorners) / length(fromCorners), 0.999) << o.name << " polygon " << k;
        // All six texture coordinates must lie in [0, 1].
        for (float t : {p.s0, p.t0, p.s1, p.t1, p.s2, p.t2}) {
            EXPECT_GE(t, 0.0f) << o.name;
            EXPECT_LE(t, 1.0f) << o.name;
        }
    }
}

void expectSoundGeometry(const ShipModel& model)
{
    for (const PolygonObject& o : model.objects) {
        SCOPED_TRACE(o.name);
        // An ASSERT here returns from expectSoundGeometry, so an empty object also skips every
        // object after it.
        ASSERT_FALSE(o.polygons.empty());
        expectNormalsAndCoordinates(o);
        if (o.name == kSampleFin)
            continue; // a two-sided plate, not a solid
        expectClosedAndConsistent(o);
        // Checked after closure: the volume sum only tells the winding's direction when the
        // surface is closed.
        EXPECT_GT(signedVolume(o), 0.0);
    }
}

Vector3 translation(const ShipModel& model, const char* name)
{
    const int i = model.findObject(name);
    EXPECT_GE(i, 0) << name;
    // Clamped to 0, so a missing name is reported by the EXPECT above instead of at() throwing.
    const Matrix4& m = model.objects.at(static_cast<std::size_t>(std::max(i, 0))).localMatrix;
    // The translation is read from elements 3, 7 and 11 of the local matrix.
    return {m[3], m[7], m[11]};
}

// --- The sample ship in memory ----------------------------------------------

class SampleShipDetail : public ::testing::TestWithParam<bool> {};

TEST_P(SampleShipDetail, PartsAreClosedSolidsWithOutwardNormalsAndTextureCoordinates)
{
    // The parameter is the second argument, the detail level; the first, false, asks for the
    // non-Riftfall variant.
    expectSoundGeometry(buildSampleShip(false, GetParam()));
}

TEST_P(SampleShipDetail, LooksLikeAShip)
{
    const ShipModel model = buildSampleShip(false, GetParam());
    const PolygonObject& hull = model.objects.at(0);
    EXPECT_EQ(hull.name, kSampleHull);
    // Long along z, bow towards +z.
    EXPECT_GT(hull.size.z, 3 * hull.size.x);
    EXPECT_GT(hull.size.z, 3 * hull.size.y);
    // More of the hull lies on the +z side than on the −z side.
    EXPECT_GT(hull.maxExtent.z, -hull.minExtent.z);
    // The turret sits on the back, ahead of the middle; the barrel points forward from it.
    const Vector3 turret = translation(model, kSampleTurret);
    // The turret origin lies above half the hull's height and ahead of z = 0.
    EXPECT_GT(turret.y, 0.5f * hull.maxExtent.y);
    EXPECT_GT(turret.z, 0.0f);
    const PolygonObject& barrel = model.objects.at(static_cast<std::size_t>(model.findObject(kSampleBarrel)));
    // The barrel's far end reaches more than five times its own thickness along z.
    EXPECT_GT(barrel.maxExtent.z, 5 * std::max(barrel.size.x, barrel.size.y));
    // The nacelles flank the stern, one on each side.
    const Vector3 left = translation(model, kSampleNacelleLeft);
    const Vector3 right = translation(model, kSampleNacelleRight);
    EXPECT_LT(left.x, -hull.maxExtent.x * 0.5f);
    EXPECT_GT(right.x, hull.maxExtent.x * 0.5f);
    EXPECT_LT(left.z, 0.0f);
    // Both nacelles sit at the same z, behind the middle.
    EXPECT_EQ(left.z, right.z);
}

TEST_P(SampleShipDetail, HierarchyMaterialsAndTheClone)
{
    // The first argument picks the Riftfall variant, as the FSR version confirms.
    const ShipModel model = buildSampleShip(true, GetParam());
    EXPECT_EQ(model.formatVersion, kVersionFSR);
    // Hierarchy links count objects from one, with 0 for none, so a link number is the index plus
    // one.
    const auto number = [&](const char* name) { return model.findObject(name) + 1; };
    const auto& objects = model.objects;
    ASSERT_EQ(model.objectCount, 6);
    // Children are chained from the highest index down, as the editor's tree has them.
    EXPECT_EQ(objects[0].mother, 0);
    // Root's daughter is its last child, the Fin at index 5. From there the sister links run Fin →
    // right nacelle → left nacelle → Turret, and the Turret's sister 0 ends the chain.
    EXPECT_EQ(objects[0].daughter, number(kSampleFin));
    EXPECT_EQ(objects[5].sister, number(kSampleNacelleRight));
    EXPECT_EQ(objects[4].sister, number(kSampleNacelleLeft));
    EXPECT_EQ(objects[3].sister, number(kSampleTurret));
    EXPECT_EQ(objects[1].sister, 0);
    EXPECT_EQ(objects[1].daughter, number(kSampleBarrel));
    EXPECT_EQ(objects[2].mother, number(kSampleTurret));
    for (const char* child : {kSampleTurret, kSampleNacelleLeft, kSampleNacelleRight, kSampleFin})
        EXPECT_EQ(objects[static_cast<std::size_t>(number(child) - 1)].mother, 1) << child;

    const PolygonObject& left = objects[3];
    const PolygonObject& right = objects[4];
    // sharedWith holds the index, not the number, of the object whose data the clone repeats: the
    // left nacelle at index 3.
    EXPECT_EQ(right.sharedWith, 3);
    EXPECT_EQ(right.polygons, left.polygons);
    EXPECT_EQ(right.vertices, left.vertices);
    EXPECT_EQ(right.faceNormals, left.faceNormals);

    // Owners of data never have equal counts, so only the clone reads as shared.
    std::set<std::pair<std::size_t, std::size_t>> counts;
    for (const PolygonObject& o : objects)
        if (o.sharedWith < 0) {
            // insert reports false when the same pair of counts was already seen.
            EXPECT_TRUE(counts.insert({o.polygons.size(), o.vertices.size()}).second) << o.name;
        }

    ASSERT_EQ(model.materialCount, kSampleMaterialCount);
    const auto& m = model.materials;
    EXPECT_TRUE(m[kSampleHullMaterial].baseColour && m[kSampleHullMaterial].stripeColour);
    EXPECT_TRUE(m[kSampleFinMaterial].twoSided);
    EXPECT_TRUE(m[kSampleGlowMaterial].selfIlluminated);
    EXPECT_TRUE(m[kSampleNacelleMaterial].smoothing);
    EXPECT_EQ(model.textures.at(static_cast<std::size_t>(m[kSamplePlainMaterial].texture)).name, kNoTextureName);
    std::set<int> used;
    for (const PolygonObject& o : objects)
        for (const Polygon& p : o.polygons)
            used.insert(p.material);
    // The distinct material indices drawn by all polygons must be as many as the materials, so
    // each material appears on at least one polygon.
    EXPECT_EQ(used.size(), static_cast<std::size_t>(kSampleMaterialCount)) << "every material is drawn somewhere";
}

// Names each instance after its detail level.
INSTANTIATE_TEST_SUITE_P(BothLevels, SampleShipDetail, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "LowDetail" : "FullDetail"; });

// --- The family on disk, through every reader -------------------------------

class SampleFamily : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        SampleOptions options;
        options.riftfall = GetParam();
        // The family goes into a "ship" subdirectory, and written keeps the paths the writer
        // reports.
        written = writeSampleFamily(dir.file("ship"), options, quietLog());
    }
    std::string file(const std::string& name) const { return dir.file("ship/" + name); }

    TempDir dir;
    std::vector<std::string> written;
};

TEST_P(SampleFamily, WritesEveryFileOfTheFamily)
{
    std::set<std::string> names;
    for (const std::string& path : written) {
        EXPECT_TRUE(std::filesystem::exists(path)) << path;
        names.insert(std::filesystem::path(path).filename().string());
    }
    const std::set<std::string> expected = {"sample.peo",       "sample_lod1.peo",    "sample.lod",
                                            "sample.mex",       "sample.mad",         "sample.smd",
                                            "sample.shp",       "sample_hull.lif",    "sample_turret.lif",
                                            "sample_fin.lif",   "sample_glow.lif",    "sample_nacelle.lif",
                                            "sample_damaged.lif"};
    EXPECT_EQ(names, expected);
    // The damaged texture is a "3dex" file: header and three colour bytes per pixel.
    LifImage damaged;
    // The reader must flag the file as damaged.
    ASSERT_TRUE(readLifFile(file("sample_damaged.lif"), false, damaged).damaged);
    // A 64 × 64 picture, for instance, would take 48 + 3·64·64 = 12336 bytes.
    EXPECT_EQ(std::filesystem::file_size(file("sample_damaged.lif")),
              48u + 3u * static_cast<std::uintmax_t>(damaged.width) * static_cast<std::uintmax_t>(damaged.height));
}

TEST_P(SampleFamily, GeometryLevelsReadWithEveryTextureAndFindTheDamagedOne)
{
    for (const char* level : {"sample.peo", "sample_lod1.peo"}) {
        SCOPED_TRACE(level);
        const LoadedGeometry g = loadGeometry(file(level));
        const ShipModel& model = g.model;
        EXPECT_EQ(model.formatVersion, GetParam() ? kVersionFSR : kVersionFS);
        ASSERT_EQ(model.objectCount, 6);
        // The builder's model for the same variant and level; the second argument is true for the
        // lod1 file.
        const ShipModel built = buildSampleShip(GetParam(), std::string(level) != "sample.peo");
        for (std::size_t i = 0; i < built.objects.size(); ++i) {
            const PolygonObject& o = model.objects[i];
            EXPECT_EQ(o.name, built.objects[i].name);
            // Names, links, sharing, matrices, polygons and face normals must survive writing and
            // reading exactly.
            EXPECT_EQ(o.sharedWith, built.objects[i].sharedWith) << o.name;
            EXPECT_EQ(o.mother, built.objects[i].mother) << o.name;
            EXPECT_EQ(o.daughter, built.objects[i].daughter) << o.name;
            EXPECT_EQ(o.sister, built.objects[i].sister) << o.name;
            EXPECT_EQ(o.localMatrix, built.objects[i].localMatrix) << o.name;
            EXPECT_EQ(o.polygons, built.objects[i].polygons) << o.name;
            EXPECT_EQ(o.faceNormals, built.objects[i].faceNormals) << o.name;
        }
        expectSoundGeometry(model);

        // Every texture reads; the damaged one is found damaged (and drawn).
        EXPECT_TRUE(g.failures.empty());
        EXPECT_TRUE(g.anyDamaged);
        for (const char* name : {kSampleHullTexture, kSampleTurretTexture, kSampleFinTexture, kSampleGlowTexture,
                                 kSampleNacelleTexture, kSampleDamagedTexture}) {
            const TextureEntry* t = textureNamed(model, name);
            ASSERT_NE(t, nullptr) << name;
            EXPECT_TRUE(t->loaded) << name;
        }
        // The no-texture entry exists but loads nothing.
        ASSERT_NE(textureNamed(model, kNoTextureName), nullptr);
        EXPECT_FALSE(textureNamed(model, kNoTextureName)->loaded);

        // Smoothed objects get their vertex normals from the writer.
        const PolygonObject& nacelle = model.objects[3];
        // Index 3 is the left nacelle, drawn with the smoothing material, so it needs one vertex
        // normal per vertex.
        EXPECT_EQ(nacelle.vertexNormalCount, static_cast<std::int32_t>(nacelle.vertices.size()));
    }
}

TEST_P(SampleFamily, RepairToolFindsNothingToRepair)
{
    for (const char* level : {"sample.peo", "sample_lod1.peo"}) {
        const GeometryInspection inspection = inspectGeometryFile(file(level));
        EXPECT_EQ(inspection.version, GetParam() ? kVersionFSR : kVersionFS) << level;
        // Both levels are expected to give the same first record position and clean material and
        // record checks.
        EXPECT_EQ(inspection.firstRecordPosition, 69) << level;
        EXPECT_TRUE(inspection.materialRecordsFit) << level;
        EXPECT_FALSE(inspection.materialsNeedRepair) << level;
        EXPECT_FALSE(inspection.recordsTruncated) << level;
        ASSERT_EQ(inspection.records.size(), 6u) << level;
        for (const InspectedObjectRecord& r : inspection.records)
            EXPECT_TRUE(r.nameReadable) << level << " " << r.number;
    }
}

TEST_P(SampleFamily, TexturesReadUndamagedWithTheirLayers)
{
    // The expected flags for each texture. Only the fin, with 8, is expected to have an alpha
    // layer.
    const std::map<std::string, std::int32_t> flags = {{kSampleHullTexture, 50},  {kSampleTurretTexture, 50},
                                                       {kSampleGlowTexture, 50},  {kSampleNacelleTexture, 50},
                                                       {kSampleFinTexture, 8}};
    for (const auto& [name, expectedFlags] : flags) {
        LifImage image;
        const LifReadResult result = readLifFile(file(name + ".lif"), true, image);
        EXPECT_TRUE(result.ok) << name;
        EXPECT_FALSE(result.damaged) << name;
        EXPECT_EQ(image.flags, expectedFlags) << name;
        EXPECT_EQ(image.hasAlpha, name == kSampleFinTexture) << name;
    }
    LifImage hull;
    readLifFile(file(std::string(kSampleHullTexture) + ".lif"), true, hull);
    // Both team-colour layers must hold some non-zero value.
    EXPECT_TRUE(std::any_of(hull.team0.begin(), hull.team0.end(), [](auto t) { return t != 0; }));
    EXPECT_TRUE(std::any_of(hull.team1.begin(), hull.team1.end(), [](auto t) { return t != 0; }));
    LifImage fin;
    readLifFile(file(std::string(kSampleFinTexture) + ".lif"), true, fin);
    std::set<int> alphas;
    // The pixels are RGBA, so every fourth byte from index 3 is an alpha value.
    for (std::size_t i = 3; i < fin.pixels.size(); i += 4)
        alphas.insert(fin.pixels[i]);
    EXPECT_GT(alphas.size(), 1u) << "the alpha layer is not flat";

}

TEST_P(SampleFamily, DamagedTextureIsAPictureThatRepairsIntoTheSamePicture)
{
    const std::string path = file(std::string(kSampleDamagedTexture) + ".lif");
    LifImage damaged;
    const LifReadResult read = readLifFile(path, true, damaged);
    ASSERT_TRUE(read.ok);
    EXPECT_TRUE(read.damaged);
    // The damaged file reads with the corruption warning, zero flags and plain RGB data.
    EXPECT_EQ(read.warning, kLifCorruptedWarning);
    EXPECT_EQ(damaged.flags, 0);
    EXPECT_TRUE(damaged.rgbData);
    const RgbaImage before = composeLifLayers(damaged, 1);
    std::set<std::array<std::uint8_t, 3>> colours;
    for (std::size_t i = 0; i < before.rgba.size(); i += 4)
        colours.insert({before.rgba[i], before.rgba[i + 1], before.rgba[i + 2]});
    EXPECT_GT(colours.size(), 8u) << "a real picture, not a flat plate";
    // At most 256 colours means a palette repair can keep every one, which the byte-for-byte
    // comparison after the repair relies on.
    EXPECT_LE(colours.size(), 256u) << "every colour gets a palette entry of its own";

    // The repair writes a new file, read back from repair.newPath.
    const LifRepair repair = repairLifFile(path);
    LifImage fixed;
    const LifReadResult back = readLifFile(repair.newPath, true, fixed);
    ASSERT_TRUE(back.ok);
    EXPECT_FALSE(back.damaged);
    EXPECT_EQ(fixed.flags, kLifRepairedFlags);
    const RgbaImage after = composeLifLayers(fixed, 1);
    EXPECT_EQ(after.width, before.width);
    EXPECT_EQ(after.height, before.height);
    // The repaired picture must compose to exactly the same RGBA bytes as the damaged one.
    EXPECT_EQ(after.rgba, before.rgba);
}

TEST_P(SampleFamily, ExtensionsHoldEveryKindOnTheShip)
{
    MexDocument doc;
    ASSERT_TRUE(readMexFile(file("sample.mex"), doc));
    // The extension variant follows the family's Riftfall flag.
    EXPECT_EQ(doc.variant, GetParam() ? kMexVariantRiftfall : kMexVariantFarstead);
    std::map<std::string, int> kinds;
    for (const MexChunk& c : doc.chunks) {
        EXPECT_TRUE(isMexKind(c.kind)) << c.name;
        ++kinds[c.kind];
    }
    // Each character of kMexKinds names one kind, and every one must appear at least once.
    for (char kind : std::string(kMexKinds))
        EXPECT_GE(kinds[std::string(1, kind)], 1) << kind;
    // The tree must write as many chunks as were read.
    EXPECT_EQ(mexWrittenChunkCount(doc.tree), doc.chunkCount());

    const ShipModel model = buildSampleShip(GetParam());
    // Returns a copy of the named chunk. On a miss it fails and returns an empty chunk, so the
    // checks that follow still run.
    const auto chunk = [&](const std::string& name) {
        for (const MexChunk& c : doc.chunks)
            if (c.name == name)
                return c;
        ADD_FAILURE() << name;
        return MexChunk{};
    };
    // The turret gun at the barrel's muzzle, the engines at the nacelles' sterns.
    const Vector3 barrel = sampleObjectOrigin(model, kSampleBarrel);
    const MexChunk gun = chunk("Gun0");
    EXPECT_FLOAT_EQ(gun.position.x, barrel.x);
    EXPECT_FLOAT_EQ(gun.position.y, barrel.y);
    // The gun shares the barrel's x and y and lies further along z, at the muzzle.
    EXPECT_GT(gun.position.z, barrel.z);
    for (const auto& [engine, nacelle] : {std::pair{"Eng0", kSampleNacelleLeft}, std::pair{"Eng1", kSampleNacelleRight}}) {
        const Vector3 at = sampleObjectOrigin(model, nacelle);
        const MexChunk e = chunk(engine);
        EXPECT_FLOAT_EQ(e.position.x, at.x) << engine;
        // Each engine sits at its nacelle's x, behind its origin, and points towards −z.
        EXPECT_LT(e.position.z, at.z) << engine;
        EXPECT_LT(e.direction.z, 0.0f) << engine;
    }
    // The bounding box holds the whole ship.
    const MexChunk box = chunk("Rct0");
    for (const PolygonObject& o : model.objects) {
        const Vector3 at = sampleObjectOrigin(model, o.name);
        for (const Vertex& v : o.vertices) {
            EXPECT_GE(v.z + at.z, box.position.z - 1e-4f);
            EXPECT_LE(v.z + at.z, box.position.z + box.direction.z + 1e-4f);
            EXPECT_GE(v.x + at.x, box.position.x - 1e-4f);
            EXPECT_LE(v.x + at.x, box.position.x + box.direction.x + 1e-4f);
        }
    }
}

TEST_P(SampleFamily, AnimationsLinkToTheTurretAndTheBarrel)
{
    ShipModel model = loadGeometry(file("sample.peo")).model;
    AnimationSet set;
    ASSERT_TRUE(readAnimationFile(file("sample.mad"), set, model, quietLog()));
    ASSERT_EQ(set.animations.size(), 2u);
    ASSERT_EQ(set.tracks.size(), 2u);
    // The turret links to animation 0 and the barrel to animation 1.
    EXPECT_EQ(model.objects[static_cast<std::size_t>(model.findObject(kSampleTurret))].animationIndex, 0);
    EXPECT_EQ(model.objects[static_cast<std::size_t>(model.findObject(kSampleBarrel))].animationIndex, 1);
    for (const AnimationTrack& t : set.tracks) {
        // animBits 3 sets bits 0 and 1, one for each of the two animations.
        EXPECT_EQ(t.animBits, 3u) << t.name << " has keys in both animations";
        for (std::size_t a = 0; a < set.animations.size(); ++a)
            EXPECT_GE(countKeysInRange(t, set.animations[a]), 2) << t.name;
    }
    // The turret turns in "Sweep", the barrel lifts in "Elevate".
    const auto turns = [](const AnimationTrack& t, float Keyframe::*angle) {
        return std::any_of(t.keys.begin(), t.keys.end(), [&](const Keyframe& k) { return k.*angle != 0; });
    };
    EXPECT_TRUE(turns(set.tracks[0], &Keyframe::rotY));
    EXPECT_TRUE(turns(set.tracks[1], &Keyframe::rotX));
}

TEST_P(SampleFamily, ShipDefinitionReadsWithoutQuestionsAndRewritesUnchanged)
{
    // The answers object counts the questions asked, so asked() being 0 shows the file raised
    // none.
    FixedShpAnswers answers(false);
    const ShpFileContents shp = readShpFile(file("sample.shp"), answers);
    EXPECT_EQ(answers.asked(), 0);
    EXPECT_TRUE(shp.warnings.empty());
    EXPECT_EQ(shp.lodFilePath, file("sample.lod"));
    EXPECT_EQ(shp.madPath, file("sample.mad"));
    EXPECT_EQ(shp.mexPath, file("sample.mex"));
    ASSERT_EQ(shp.guns.size(), 4u);
    // The gun types expected, in file order.
    const std::int32_t types[] = {kGunTypeNewGimble, kGunTypeGimble, kGunTypeMissileLauncher, kGunTypeMineLauncher};
    const ShipModel model = buildSampleShip(GetParam());
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(shp.guns[i].gunType, types[i]) << i;
        EXPECT_GE(model.findObject(shp.guns[i].boundObject), 0) << i;
    }
    EXPECT_EQ(shp.guns[0].boundObject, kSampleBarrel);
    EXPECT_LT(shp.guns[0].minTurnAngle, shp.guns[0].maxTurnAngle);
    // Gun 3's slaveDriver is 2.
    EXPECT_EQ(shp.guns[3].slaveDriver, 2);

    const std::string text = readTextFile(file("sample.shp"));
    // Encoding the guns that were read back into the same text must reproduce it unchanged.
    EXPECT_EQ(encodeShpFile(text, shp.guns), text);
}

TEST_P(SampleFamily, LevelOfDetailFileNamesBothLevels)
{
    const LodFile lod = readLodFile(file("sample.lod"));
    ASSERT_TRUE(lod.exists);
    ASSERT_EQ(lod.levels.size(), 2u);
    EXPECT_EQ(lod.levels[0].name, "sample.peo");
    EXPECT_EQ(lod.levels[1].name, "sample_lod1.peo");
    // Each listed level must point at an existing file.
    for (const LodLevel& level : lod.levels)
        EXPECT_TRUE(std::filesystem::exists(level.path)) << level.path;
}

TEST_P(SampleFamily, SequenceImportsOntoTheShipWithoutQuestions)
{
    ShipModel model = loadGeometry(file("sample.peo")).model;
    NoSmdQuestions questions;
    const SequenceImport import = importSequenceFile(file("sample.smd"), model, questions);
    ASSERT_EQ(import.outcome, SequenceImportOutcome::Imported);
    // One sequence node per object and five frames.
    EXPECT_EQ(import.sequence.nodes.size(), model.objects.size());
    EXPECT_EQ(import.sequence.frames.size(), 5u);
    // Every object but the root gets a track.
    EXPECT_EQ(import.animations.tracks.size(), model.objects.size() - 1);
    const auto track = [&](const char* name) {
        // animationIndices maps an object index to its track index in the imported set.
        const int i = import.animationIndices.at(static_cast<std::size_t>(model.findObject(name)));
        return import.animations.tracks.at(static_cast<std::size_t>(i));
    };
    // Single-axis turns: the turret about the vertical, the barrel about x.
    const AnimationTrack turret = track(kSampleTurret);
    EXPECT_NE(turret.keys[2].rotY, 0.0f);
    // Each turn stays on one axis; the other angle stays within 1e-6 of zero.
    EXPECT_NEAR(turret.keys[2].rotX, 0.0f, 1e-6);
    const AnimationTrack barrel = track(kSampleBarrel);
    EXPECT_NE(barrel.keys[2].rotX, 0.0f);
    EXPECT_NEAR(barrel.keys[2].rotY, 0.0f, 1e-6);
    // Key 1 carries the turret's local translation in y.
    EXPECT_FLOAT_EQ(turret.keys[1].y, translation(model, kSampleTurret).y);
}

INSTANTIATE_TEST_SUITE_P(BothVariants, SampleFamily, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "FSR" : "FS"; });

// --- Large models --------------------------------------------------------------

TEST(LargeSample, ObjectsOfAboutTheAskedPolygonsWithDistinctCounts)
{
    // Forty objects of about 2000 polygons each, allowed within 7%, that is 1860 to 2140.
    const ShipModel model = buildLargeSampleShip(40, 2000, false);
    ASSERT_EQ(model.objectCount, 40);
    std::set<std::size_t> counts;
    for (const PolygonObject& o : model.objects) {
        EXPECT_NEAR(static_cast<double>(o.polygons.size()), 2000.0, 2000.0 * 0.07) << o.name;
        // Each object has its own polygon count, so no two objects look alike by their counts.
        EXPECT_TRUE(counts.insert(o.polygons.size()).second) << o.name;
    }
    EXPECT_EQ(model.objects[0].name, kSampleHull);
    EXPECT_EQ(model.objects[2].name, kSampleBarrel);
    // As in the small sample, the Barrel's mother is the Turret, number 2.
    EXPECT_EQ(model.objects[2].mother, 2);
    EXPECT_EQ(model.objects[39].name, "Part39");
    // A tiny large sample must still pass every soundness check.
    expectSoundGeometry(buildLargeSampleShip(3, 12, false));
    const ShipModel big = buildLargeSampleShip(1, kLargeSampleMaxPolygons, false);
    // Even at the largest polygon count, the single object stays within 32767 vertices and remains
    // closed.
    EXPECT_LE(big.objects[0].vertices.size(), 32767u);
    expectClosedAndConsistent(big.objects[0]);
}

TEST(LargeSample, RefusesSizesOutsideTheLimits)
{
    EXPECT_THROW(buildLargeSampleShip(0, 100, false), std::invalid_argument);
    EXPECT_THROW(buildLargeSampleShip(2, kLargeSampleMinPolygons - 1, false), std::invalid_argument);
    EXPECT_THROW(buildLargeSampleShip(2, kLargeSampleMaxPolygons + 1, false), std::invalid_argument);
    // No objects, too few or too many polygons, or too many objects are all refused.
    EXPECT_THROW(buildLargeSampleShip(10000, 1000, false), std::invalid_argument);

    TempDir dir;
    SampleOptions options;
    options.objects = 1;
    options.polygons = 1;
    EXPECT_THROW(writeSampleFamily(dir.file("big"), options, quietLog()), std::invalid_argument);
    // The options are refused before anything reaches the disk.
    EXPECT_FALSE(std::filesystem::exists(dir.file("big"))) << "nothing is written for refused options";
}

TEST(LargeSample, FamilyFilesStillReadTogether)
{
    TempDir dir;
    SampleOptions options;
    options.objects = 12;
    options.polygons = 300;
    options.riftfall = true;
    // This family is written straight into the temporary directory, not into a subdirectory.
    writeSampleFamily(dir.path().string(), options, quietLog());
    const LoadedGeometry g = loadGeometry(dir.file("sample.peo"));
    ASSERT_EQ(g.model.objectCount, 12);
    for (const PolygonObject& o : g.model.objects)
        EXPECT_EQ(o.sharedWith, -1) << o.name;

    MexDocument doc;
    EXPECT_TRUE(readMexFile(dir.file("sample.mex"), doc));
    ShipModel model = g.model;
    AnimationSet set;
    EXPECT_TRUE(readAnimationFile(dir.file("sample.mad"), set, model, quietLog()));
    FixedShpAnswers answers(false);
    const ShpFileContents shp = readShpFile(dir.file("sample.shp"), answers);
    EXPECT_EQ(answers.asked(), 0);
    EXPECT_TRUE(shp.warnings.empty());
    const LodFile lod = readLodFile(dir.file("sample.lod"));
    // The level-of-detail list names a single level.
    EXPECT_EQ(lod.levels.size(), 1u);
    NoSmdQuestions questions;
    // The sequence must import onto the loaded geometry without any question.
    EXPECT_EQ(importSequenceFile(dir.file("sample.smd"), model, questions).outcome, SequenceImportOutcome::Imported);
}

} // namespace
