/*
 * Runs skelvar-cli peo inspect and repair-materials on a geometry file whose material count was
 * damaged after saving, checks usage errors and a too-short file, and reads an OBJ file through
 * info. damagedShip saves a valid ship and then overwrites one header byte, so the stored count
 * disagrees with the materials actually present.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include <nlohmann/json.hpp>

#include "base/atomic_file.h"
#include "base/byte_io.h"
#include "base/event_log.h"
#include "geometry/geometry_writer.h"
#include "support/ship_builder.h"
#include "support/cli_run.h"
#include "support/temp_dir.h"

namespace skelvar {
namespace {

using test::CliRun;

// A ship of ten materials whose header claims 12 (10 public + 2 local).
std::string damagedShip(const test::TempDir& dir)
{
    test::ShipBuilder b;
    for (int i = 0; i < 10; ++i)
        b.material("tex" + std::to_string(i), i == 1 ? 2 : 0);
    const int root = b.object("Root", -1, 2);
    b.object("Turret", root, 2, 1);
    ShipModel model = b.build();
    EventLog log;
    const std::string path = dir.file("ship.peo");
    saveGeometryFile(model, path, false, NormalsOptions{}, log);
    Bytes bytes = readWholeFile(path);
    // Only offset 28 is changed. The repair test below expects it back at 0, with offset 24 at 10.
    bytes[28] = 2;
    writeFileAtomically(path, bytes);
    return path;
}

TEST(ToolsCli, InspectAndRepairMaterials)
{
    test::TempDir dir;
    const std::string path = damagedShip(dir);
    auto run = test::runCli(dir, "peo inspect " + path + " --json --object 2");
    ASSERT_EQ(run.status, 0) << run.err;
    auto j = nlohmann::json::parse(run.out);
    EXPECT_EQ(j["version"], 1026);
    // The header's 12 against the 10 counted from the file is what sets materialsNeedRepair.
    EXPECT_EQ(j["materialCount"], 12);
    EXPECT_EQ(j["computedMaterialCount"], 10);
    EXPECT_EQ(j["materialsNeedRepair"], true);
    ASSERT_EQ(j["records"].size(), 2u);
    EXPECT_EQ(j["records"][1]["name"], "Turret");
    EXPECT_EQ(j["records"][1]["position"], 69 + 112);
    EXPECT_EQ(j["normals"].size(), 4u); // the turret's material is smoothed: one normal per vertex

    run = test::runCli(dir, "peo inspect " + path);
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("Calc Mats: 10"), std::string::npos) << run.out;

    run = test::runCli(dir, "peo repair-materials " + path);
    ASSERT_EQ(run.status, 0) << run.err;
    const Bytes repaired = readWholeFile(path);
    EXPECT_EQ(repaired[24], 10);
    EXPECT_EQ(repaired[28], 0);

    // A second repair finds nothing to fix, says "nothing written" and leaves the bytes identical.
    run = test::runCli(dir, "peo repair-materials " + path);
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("nothing written"), std::string::npos);
    EXPECT_EQ(readWholeFile(path), repaired);
}

TEST(ToolsCli, UsageAndBadInput)
{
    test::TempDir dir;
    const std::string path = damagedShip(dir);
    // No subcommand or an unknown one exits 2, while --help at either level exits 0.
    EXPECT_EQ(test::runCli(dir, "peo").status, 2);
    EXPECT_EQ(test::runCli(dir, "peo frobnicate " + path).status, 2);
    EXPECT_EQ(test::runCli(dir, "peo --help").status, 0);
    EXPECT_EQ(test::runCli(dir, "peo inspect --help").status, 0);
    // --object 3 is refused with status 1 and one stderr line, whereas --object 2 above succeeded.
    auto run = test::runCli(dir, "peo inspect " + path + " --object 3");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    std::ofstream(dir.file("short.peo"), std::ios::binary) << "RMF99ba";
    // The 7-byte file cannot be repaired, so the run gives status 1 and the file is left exactly
    // as it was.
    run = test::runCli(dir, "peo repair-materials " + dir.file("short.peo"));
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(test::readText(dir.file("short.peo")), "RMF99ba");
}

TEST(ToolsCli, InfoOfAnObjFile)
{
    test::TempDir dir;
    std::ofstream(dir.file("part.obj"), std::ios::binary)
        << "g Hull\nv 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nf 1 2 3 4\ng Fin\nv 0 0 1\nf 1 2 5\n";
    auto run = test::runCli(dir, "info " + dir.file("part.obj") + " --json");
    ASSERT_EQ(run.status, 0) << run.err;
    const auto j = nlohmann::json::parse(run.out);
    ASSERT_EQ(j["objects"].size(), 2u);
    EXPECT_EQ(j["objects"][0]["name"], "Hull");
    // The single four-corner face counts as 2 polygons.
    EXPECT_EQ(j["objects"][0]["polygonCount"], 2);
    // OBJ vertex indices are 1-based and global across groups, so Fin's face 1 2 5 reuses two Hull
    // vertices and Fin counts the 3 vertices its face uses.
    EXPECT_EQ(j["objects"][1]["vertexCount"], 3);

    std::ofstream(dir.file("bad.obj"), std::ios::binary) << "g a\nf 1 2 3\n";
    run = test::runCli(dir, "info " + dir.file("bad.obj"));
    EXPECT_EQ(run.status, 1);
    // The face refers to vertices that were never defined. "g a\n" takes 4 bytes, so the offending
    // f line starts at byte offset 4.
    EXPECT_NE(run.err.find("at byte offset 4"), std::string::npos) << run.err;
}

} // namespace
} // namespace skelvar
