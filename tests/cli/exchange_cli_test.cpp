#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <assimp/Importer.hpp>
#include <assimp/scene.h>

#include <filesystem>
#include <fstream>

#include "base/event_log.h"
#include "geometry/geometry_reader.h"
#include "mex/mex_file.h"
#include "support/cli_run.h"
#include "support/gltf_check.h"
#include "support/temp_dir.h"

namespace skelvar {
namespace {

using ::testing::HasSubstr;


struct SampleCounts {
    int nodes = 1; // the root
    std::int64_t triangles = 0;
};

// What the export of the sample ship must hold, counted from its own files.
SampleCounts countSample(const std::string& folder)
{
    EventLog quiet;
    quiet.setLogLevel(-1);
    const ShipModel model = readGeometryFile(folder + "/sample.peo", kVersionFS, {}, quiet);
    SampleCounts c;
    for (const auto& o : model.objects) {
        if (o.isDeleted())
            continue;
        ++c.nodes;
        for (const auto& p : o.polygons) {
            const auto n = static_cast<std::int32_t>(o.vertices.size());
            if (p.vertex0 >= 0 && p.vertex0 < n && p.vertex1 >= 0 && p.vertex1 < n && p.vertex2 >= 0 && p.vertex2 < n)
                ++c.triangles;
        }
    }
    MexDocument mex;
    readMexFile(folder + "/sample.mex", mex);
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
        ASSERT_EQ(made.status, 0) << made.err;
    }
    test::TempDir dir;
    std::string folder;
};

TEST_F(ExportGltfCli, TheSampleShipComesBackWithItsNodesAndTriangles)
{
    const SampleCounts expected = countSample(folder);
    ASSERT_GT(expected.triangles, 0);
    for (const char* option : {"", " --team-colours"}) {
        SCOPED_TRACE(option);
        const std::string out = dir.file("sample.glb");
        const auto run = test::runCli(dir, "export-gltf " + test::quoted(folder + "/sample.peo") + " " + test::quoted(out) + option);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_THAT(run.out, HasSubstr("Wrote " + out));

        Assimp::Importer importer;
        const aiScene* scene = importer.ReadFile(out, 0);
        ASSERT_NE(scene, nullptr) << importer.GetErrorString();
        EXPECT_EQ(test::countNodes(scene->mRootNode), expected.nodes);
        EXPECT_EQ(test::countTriangles(*scene), expected.triangles);
        EXPECT_GT(scene->mNumTextures, 0u);

        const auto validated = test::runGltfValidator(dir, out);
        if (!validated.available) {
            GTEST_SKIP() << validated.why;
        }
        EXPECT_EQ(validated.status, 0) << validated.out << validated.err;
    }
}

TEST_F(ExportGltfCli, AShipDefinitionFileLoadsTheSameShip)
{
    const std::string out = dir.file("from_shp.glb");
    const auto run = test::runCli(dir, "export-gltf " + test::quoted(folder + "/sample.shp") + " " + test::quoted(out));
    ASSERT_EQ(run.status, 0) << run.err;
    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFile(out, 0);
    ASSERT_NE(scene, nullptr) << importer.GetErrorString();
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

    EXPECT_EQ(test::runCli(dir, "export-gltf " + test::quoted(bad)).status, 2);
}

} // namespace
} // namespace skelvar
