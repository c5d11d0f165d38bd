/*
 * Runs skelvar-cli info on hand-written .shp and .lod text files and checks the JSON and text
 * output. Bad or missing files must give status 1, one stderr line and empty stdout.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include <nlohmann/json.hpp>

#include "support/cli_run.h"
#include "support/temp_dir.h"

namespace skelvar {
namespace {

using test::CliRun;
using test::writeText;

TEST(ShpCli, InfoListsTheGunsByTheirFieldNames)
{
    test::TempDir dir;
    // Lowercase keys such as "minturnangle" must still be recognised, and each GUN block ends at
    // "}".
    writeText(dir.file("ship.shp"), "LODFile ship.lod\nGUN 0\nType GUN_NewGimble\nBarrelLength 2.5\n"
                                    "minturnangle -30\n}\nGUN 1\nSlaveDriver 0\n}\nBindGun Turret Gun0,a\n");
    const auto run = test::runCli(dir, "info " + dir.file("ship.shp") + " --json");
    ASSERT_EQ(run.status, 0) << run.err;
    const auto j = nlohmann::json::parse(run.out);
    ASSERT_EQ(j["guns"].size(), 2u);
    // The type name GUN_NewGimble comes out as the number 2 in JSON, while the text output keeps
    // the name.
    EXPECT_EQ(j["guns"][0]["gunType"], 2);
    EXPECT_EQ(j["guns"][0]["barrelLength"], 2.5);
    EXPECT_EQ(j["guns"][0]["minTurnAngle"], -30.0);
    EXPECT_EQ(j["guns"][1]["slaveDriver"], 0);
    EXPECT_EQ(j["guns"][1]["boundObject"], "Turret");
    // Fields that are absent from the file are still present in the JSON.
    for (const char* key : {"recoilLength", "maxTurnAngle", "minDeclination", "maxDeclination"})
        EXPECT_TRUE(j["guns"][0].contains(key)) << key;
    // Both paths are resolved against the .shp file's folder. ship.mad is reported even though no
    // such file was written.
    EXPECT_EQ(j["lodFilePath"], dir.file("ship.lod"));
    EXPECT_EQ(j["madPath"], dir.file("ship.mad"));

    const auto text = test::runCli(dir, "info " + dir.file("ship.shp"));
    EXPECT_EQ(text.status, 0);
    EXPECT_NE(text.out.find("GUN_NewGimble"), std::string::npos);
}

TEST(ShpCli, InfoOfALevelOfDetailFile)
{
    test::TempDir dir;
    writeText(dir.file("a.peo"), "x");
    // The file uses CRLF line endings. The .geo names are reported as .peo, and exists is checked
    // on disk: a.peo was written, b.peo was not.
    writeText(dir.file("ship.lod"), "pMeshFile = a.geo\r\npMeshFile = b.geo\r\n");
    const auto run = test::runCli(dir, "info " + dir.file("ship.lod") + " --json");
    ASSERT_EQ(run.status, 0) << run.err;
    const auto j = nlohmann::json::parse(run.out);
    ASSERT_EQ(j["levels"].size(), 2u);
    EXPECT_EQ(j["levels"][0]["name"], "a.peo");
    EXPECT_EQ(j["levels"][0]["exists"], true);
    EXPECT_EQ(j["levels"][1]["name"], "b.peo");
    EXPECT_EQ(j["levels"][1]["exists"], false);
}

TEST(ShpCli, BadFilesEndWithOneLineAndStatusOne)
{
    test::TempDir dir;
    writeText(dir.file("ship.shp"), "GUN 2000000000\n");
    writeText(dir.file("ship.lod"), "pMeshFile = ..\\..\\x.peo\n");
    // A huge gun number, a path that climbs out of the folder with backslashes, and two missing
    // files all fail the same way.
    for (const std::string name : {"ship.shp", "ship.lod", "missing.lod", "missing.shp"}) {
        const auto run = test::runCli(dir, "info " + dir.file(name));
        EXPECT_EQ(run.status, 1) << name;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_TRUE(run.out.empty()) << name;
    }
}

} // namespace
} // namespace skelvar
