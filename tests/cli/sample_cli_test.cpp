/*
 * Runs skelvar-cli make-sample as a program and checks what it writes: the "Wrote" lines on stdout
 * must list exactly the files on disk, and info must read every one of them with status 0 and
 * nothing on stderr. Further tests cover --variant, the --objects and --polygons pair, and the
 * status-2 refusal of incomplete or out-of-range options.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "support/cli_run.h"
#include "support/temp_dir.h"

namespace skelvar {
namespace {

using test::CliRun;

// Collects the text after each line that starts with "Wrote ". rfind at position 0 only matches at
// the start of the line, and substr(6) drops the six characters of the prefix.
std::vector<std::string> writtenPaths(const std::string& out)
{
    std::vector<std::string> paths;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("Wrote ", 0) == 0)
            paths.push_back(line.substr(6));
    return paths;
}

TEST(SampleCli, MakesTheFamilyAndInfoDescribesEveryFileTheDamagedTextureAsDamaged)
{
    test::TempDir dir;
    // The path contains a space, so it is passed in single quotes.
    const std::string folder = dir.file("new folder/ship");
    const auto made = test::runCli(dir, "make-sample '" + folder + "'");
    ASSERT_EQ(made.status, 0) << made.err;
    const std::vector<std::string> paths = writtenPaths(made.out);
    EXPECT_EQ(paths.size(), 13u) << made.out;

    std::set<std::string> onDisk;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        onDisk.insert(entry.path().string());
    // Comparing the two sets shows that every written file exists and that no unlisted file was
    // left in the folder.
    EXPECT_EQ(onDisk, std::set<std::string>(paths.begin(), paths.end()));
    for (const char* name : {"sample.shp", "sample.peo", "sample_lod1.peo", "sample.lod", "sample.mex", "sample.mad",
                             "sample.smd", "sample_damaged.lif"})
        EXPECT_TRUE(onDisk.count(folder + "/" + name)) << name;

    for (const std::string& path : paths) {
        const auto info = test::runCli(dir, "info '" + path + "'");
        EXPECT_EQ(info.status, 0) << path << "\n" << info.err;
        // Even the damaged texture must give status 0 and an empty stderr. Its damage is reported
        // in the JSON fields instead.
        EXPECT_TRUE(info.err.empty()) << path << "\n" << info.err;
        EXPECT_FALSE(info.out.empty()) << path;
        if (path.find("sample_damaged.lif") != std::string::npos) {
            const auto json = test::runCli(dir, "info '" + path + "' --json");
            ASSERT_EQ(json.status, 0) << json.err;
            const auto j = nlohmann::json::parse(json.out);
            EXPECT_EQ(j["damaged"], true);
            EXPECT_EQ(j["rgbData"], true);
        }
    }
}

TEST(SampleCli, VariantAndLargeModelOptions)
{
    test::TempDir dir;
    // --variant FSR sets the geometry file's formatVersion to 1280 and the extension file's
    // variant to 262.
    ASSERT_EQ(test::runCli(dir, "make-sample " + dir.file("r") + " --variant FSR").status, 0);
    const auto peo = test::runCli(dir, "info " + dir.file("r/sample.peo") + " --json");
    ASSERT_EQ(peo.status, 0) << peo.err;
    EXPECT_EQ(nlohmann::json::parse(peo.out)["formatVersion"], 1280);
    const auto mex = test::runCli(dir, "info " + dir.file("r/sample.mex") + " --json");
    ASSERT_EQ(mex.status, 0) << mex.err;
    EXPECT_EQ(nlohmann::json::parse(mex.out)["variant"], 262);

    const auto large = test::runCli(dir, "make-sample " + dir.file("big") + " --objects 7 --polygons 500");
    ASSERT_EQ(large.status, 0) << large.err;
    const auto big = test::runCli(dir, "info " + dir.file("big/sample.peo") + " --json");
    ASSERT_EQ(big.status, 0) << big.err;
    const auto objects = nlohmann::json::parse(big.out)["objects"];
    ASSERT_EQ(objects.size(), 7u);
    for (const auto& o : objects)
        EXPECT_NEAR(static_cast<double>(o["polygons"].size()), 500.0, 40.0);
    // With these size options no sample_lod1.peo is written.
    EXPECT_FALSE(std::filesystem::exists(dir.file("big/sample_lod1.peo")));
}

TEST(SampleCli, RefusesIncompleteOrOutOfRangeOptions)
{
    test::TempDir dir;
    // Covers a missing folder, --objects or --polygons given alone, a polygon count of 3, zero
    // objects and an unknown variant.
    for (const char* args : {"make-sample", "make-sample x --objects 4", "make-sample x --polygons 100",
                             "make-sample x --objects 4 --polygons 3", "make-sample x --objects 0 --polygons 100",
                             "make-sample x --variant FX"}) {
        const auto run = test::runCli(dir, args);
        EXPECT_EQ(run.status, 2) << args;
        EXPECT_FALSE(run.err.empty()) << args;
    }
    // The path "x" is checked relative to the test process's current directory.
    EXPECT_FALSE(std::filesystem::exists("x"));
    const auto help = test::runCli(dir, "make-sample --help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--polygons"), std::string::npos);
}

} // namespace
} // namespace skelvar
