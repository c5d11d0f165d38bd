/*
 * Runs export-gltf and import-model through the command line on ships the program makes itself.
 * The fixture makes the sample ship with make-sample before each test; countSample reads those
 * same files back through the geometry and MEX readers to get the nodes and triangles an export
 * must hold, which are then compared with what Assimp reads from the written glTF. The glTF
 * validator checks each file written. The import tests check the written ship's objects,
 * hierarchy, textures and refusals, and a round trip through both commands must keep each object's
 * triangles.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <assimp/Importer.hpp>
#include <assimp/scene.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "base/event_log.h"
#include "geometry/geometry_reader.h"
#include "lif/lif_reader.h"
#include "mex/mex_file.h"
#include "support/cli_run.h"
#include "support/gltf_check.h"
#include "support/model_files.h"
#include "support/temp_dir.h"

namespace skelvar {
namespace {

using ::testing::HasSubstr;


struct SampleCounts {
    int nodes = 1; // the root
    std::int64_t triangles = 0;
};

// Triangles whose corners the object has (the export leaves out the others).
std::int64_t writableTriangles(const PolygonObject& o)
{
    std::int64_t count = 0;
    // The size is cast so the comparisons are signed: with 4 vertices, an index of -1 or of 4
    // leaves the triangle out.
    const auto n = static_cast<std::int32_t>(o.vertices.size());
    for (const auto& p : o.polygons)
        if (p.vertex0 >= 0 && p.vertex0 < n && p.vertex1 >= 0 && p.vertex1 < n && p.vertex2 >= 0 && p.vertex2 < n)
            ++count;
    return count;
}

// What the export of the sample ship must hold, counted from its own files.
SampleCounts countSample(const std::string& folder)
{
    EventLog quiet;
    quiet.setLogLevel(-1);
    const ShipModel model = readGeometryFile(folder + "/sample.peo", kVersionFS, {}, quiet);
    SampleCounts c;
    for (const auto& o : model.objects) {
        // Deleted objects are not exported, so they count as neither node nor triangles.
        if (o.isDeleted())
            continue;
        ++c.nodes;
        c.triangles += writableTriangles(o);
    }
    MexDocument mex;
    readMexFile(folder + "/sample.mex", mex);
    // Each MEX chunk not named kDeletedName adds a node but no triangles.
    for (const auto& chunk : mex.chunks)
        if (chunk.name != kDeletedName)
            ++c.nodes;
    return c;
}

class ExportGltfCli : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = dir.file("sample");
        const auto made = test::runCli(dir, "make-sample " + test::quoted(folder));
        // ASSERT in SetUp stops the test, so no test runs without its sample folder.
        ASSERT_EQ(made.status, 0) << made.err;
    }
    test::TempDir dir;
    std::string folder;
};

TEST_F(ExportGltfCli, TheSampleShipComesBackWithItsNodesAndTriangles)
{
    const SampleCounts expected = countSample(folder);
    ASSERT_GT(expected.triangles, 0);
    std::vector<std::string> written;
    // The option is appended as is, so it starts with a space; the empty one is the plain export.
    for (const char* option : {"", " --team-colours"}) {
        SCOPED_TRACE(option);
        // *option is the null character for the empty string, which picks sample.glb.
        const std::string out = dir.file(*option ? "sample_team.glb" : "sample.glb");
        const auto run = test::runCli(dir, "export-gltf " + test::quoted(folder + "/sample.peo") + " " + test::quoted(out) + option);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_THAT(run.out, HasSubstr("Wrote " + out));

        Assimp::Importer importer;
        // Flags 0 ask for no postprocessing, so the counts are what the file holds.
        const aiScene* scene = importer.ReadFile(out, 0);
        ASSERT_NE(scene, nullptr) << importer.GetErrorString();
        EXPECT_EQ(test::countNodes(scene->mRootNode), expected.nodes);
        EXPECT_EQ(test::countTriangles(*scene), expected.triangles);
        // The export must embed at least one texture.
        EXPECT_GT(scene->mNumTextures, 0u);
        written.push_back(out);
    }
    // Both files, the one with team colours too, pass the validator.
    for (const std::string& out : written) {
        const auto validated = test::runGltfValidator(dir, out);
        SKELVAR_NEED(validated.available, validated.why);
        EXPECT_EQ(validated.status, 0) << out << ": " << validated.out << validated.err;
    }
    // Both options reached the end of the loop.
    EXPECT_EQ(written.size(), 2u);
}

// A ship of a million triangles goes out whole and clean. (Assimp's glTF
// writer grows its buffer one accessor at a time, which makes this export
// slow; under the sanitizers, which check every one of those copies, the
// case is left to the plain build.)
TEST(ExportGltfCliLarge, AMillionTriangleShipExportsWholeAndClean)
{
#if defined(__SANITIZE_ADDRESS__)
    // GCC defines __SANITIZE_ADDRESS__, Clang reports AddressSanitizer through __has_feature.
    GTEST_SKIP() << "too slow under AddressSanitizer";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    GTEST_SKIP() << "too slow under AddressSanitizer";
#endif
#endif
    test::TempDir dir;
    const std::string folder = dir.file("large");
    // 100 objects of 10000 polygons make a million; the bound of 999000 below leaves room for
    // polygons that are not writable triangles.
    const auto made = test::runCli(dir, "make-sample " + test::quoted(folder) + " --objects 100 --polygons 10000");
    ASSERT_EQ(made.status, 0) << made.err;
    const SampleCounts expected = countSample(folder);
    ASSERT_GE(expected.triangles, 999000);
    const std::string out = dir.file("large.glb");
    const auto run = test::runCli(dir, "export-gltf " + test::quoted(folder + "/sample.peo") + " " + test::quoted(out));
    ASSERT_EQ(run.status, 0) << run.err;

    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFile(out, 0);
    ASSERT_NE(scene, nullptr) << importer.GetErrorString();
    EXPECT_EQ(test::countNodes(scene->mRootNode), expected.nodes);
    EXPECT_EQ(test::countTriangles(*scene), expected.triangles);
    // The scene is freed before the validator runs, so its memory is not held during validation.
    importer.FreeScene();

    const auto validated = test::runGltfValidator(dir, out);
    SKELVAR_NEED(validated.available, validated.why);
    EXPECT_EQ(validated.status, 0) << validated.out << validated.err;
}

TEST_F(ExportGltfCli, AShipDefinitionFileLoadsTheSameShip)
{
    const std::string out = dir.file("from_shp.glb");
    const auto run = test::runCli(dir, "export-gltf " + test::quoted(folder + "/sample.shp") + " " + test::quoted(out));
    ASSERT_EQ(run.status, 0) << run.err;
    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFile(out, 0);
    ASSERT_NE(scene, nullptr) << importer.GetErrorString();
    // The .shp file must lead to the same geometry, so the triangles equal those counted from
    // sample.peo.
    EXPECT_EQ(test::countTriangles(*scene), countSample(folder).triangles);
}

TEST_F(ExportGltfCli, BadInputGivesAMessageAndWritesNothing)
{
    const std::string bad = dir.file("bad.peo");
    { std::ofstream(bad) << "not a ship"; }
    const std::string out = dir.file("out.glb");
    const auto run = test::runCli(dir, "export-gltf " + test::quoted(bad) + " " + test::quoted(out));
    EXPECT_EQ(run.status, 1);
    EXPECT_THAT(run.err, HasSubstr("bad.peo"));
    EXPECT_FALSE(std::filesystem::exists(out));

    // Without an output path it is wrong usage, status 2, not bad input.
    EXPECT_EQ(test::runCli(dir, "export-gltf " + test::quoted(bad)).status, 2);
}

// ---- import-model ----

ShipModel readShip(const std::string& path)
{
    EventLog quiet;
    quiet.setLogLevel(-1);
    return readGeometryFile(path, kVersionFS, {}, quiet);
}

TEST(ImportModelCli, BuildsANewShipWithItsTextureFiles)
{
    test::TempDir dir;
    const std::string in = test::writeSmallGltf(dir);
    for (const char* variant : {"", " --variant FSR"}) {
        SCOPED_TRACE(variant);
        // Each variant writes into its own folder, so skin.lif does not clash until the run after
        // the loop.
        const std::string folder = dir.file(std::string(variant).empty() ? "fs" : "fsr");
        std::filesystem::create_directories(folder);
        const std::string out = folder + "/small.peo";
        const auto run = test::runCli(dir, "import-model " + test::quoted(in) + " " + test::quoted(out) + variant);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_THAT(run.out, HasSubstr("Wrote " + out));
        const ShipModel ship = readShip(out);
        EXPECT_EQ(ship.formatVersion, std::string(variant).empty() ? kVersionFS : kVersionFSR);
        ASSERT_EQ(ship.objects.size(), 2u);
        EXPECT_EQ(ship.objects[0].name, "Hull"); // the file's one top node is the base
        EXPECT_EQ(ship.objects[1].name, "Fin");
        // mother and daughter hold 1-based object numbers: Fin's mother 1 is Hull, Hull's daughter
        // 2 is Fin.
        EXPECT_EQ(ship.objects[1].mother, 1);
        EXPECT_EQ(ship.objects[0].daughter, 2);
        const int skin = ship.findTexture("skin");
        ASSERT_GE(skin, 0);
        LifImage lif;
        // The texture is written as skin.lif beside the ship, and its alpha must survive.
        ASSERT_TRUE(readLifFile(folder + "/skin.lif", true, lif).ok);
        EXPECT_TRUE(lif.hasAlpha);
    }
    // Into a folder that holds skin.lif already, the texture takes another name.
    const auto again = test::runCli(dir, "import-model " + test::quoted(in) + " " + test::quoted(dir.file("fs/again.peo")));
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_GE(readShip(dir.file("fs/again.peo")).findTexture("skin_2"), 0);
    EXPECT_TRUE(std::filesystem::exists(dir.file("fs/skin_2.lif")));
}

TEST(ImportModelCli, BadInputGivesAMessageAndWritesNothing)
{
    test::TempDir dir;
    const std::string out = dir.file("out.peo");
    // 40000 nodes are more than the 32767 objects the message names.
    const std::string many = test::writeManyNodesGltf(dir, 40000);
    const struct {
        std::string in;
        const char* says;
    } cases[] = {
        {dir.file("missing.gltf"), "missing.gltf"},
        {many, "at most 32767 objects"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        const auto run = test::runCli(dir, "import-model " + test::quoted(c.in) + " " + test::quoted(out));
        EXPECT_EQ(run.status, 1);
        EXPECT_THAT(run.err, HasSubstr(c.says));
        EXPECT_FALSE(std::filesystem::exists(out));
    }
    // A missing output path is usage, status 2, even for an input that would be refused.
    EXPECT_EQ(test::runCli(dir, "import-model " + test::quoted(many)).status, 2);
    // Status 2 although a.gltf does not exist: the unknown variant is reported before any file is
    // opened.
    EXPECT_EQ(test::runCli(dir, "import-model a.gltf b.peo --variant XX").status, 2);
}

TEST_F(ExportGltfCli, TheSampleShipGoesOutAndComesBackWithItsObjectsAndTriangles)
{
    const std::string glb = dir.file("sample.glb"), back = dir.file("back/sample.peo");
    std::filesystem::create_directories(dir.file("back"));
    ASSERT_EQ(test::runCli(dir, "export-gltf " + test::quoted(folder + "/sample.peo") + " " + test::quoted(glb)).status, 0);
    const auto run = test::runCli(dir, "import-model " + test::quoted(glb) + " " + test::quoted(back));
    ASSERT_EQ(run.status, 0) << run.err;

    const ShipModel original = readShip(folder + "/sample.peo");
    const ShipModel imported = readShip(back);
    // Keyed by object name, so the order the import gives the objects does not matter; deleted
    // originals are left out, as they never reach the glTF.
    std::map<std::string, std::int64_t> want, got;
    for (const PolygonObject& o : original.objects)
        if (!o.isDeleted())
            want[o.name] = writableTriangles(o);
    for (const PolygonObject& o : imported.objects)
        got[o.name] = writableTriangles(o);
    EXPECT_EQ(got, want);
}

} // namespace
} // namespace skelvar
