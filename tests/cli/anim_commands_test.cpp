/*
 * Runs the command-line tool through runCli on files in a temporary folder, then checks its exit
 * status, error text, and JSON or text output for smd import, info and convert. AnimFiles builds a
 * ship with three objects and a three-frame SMD sequence whose fourth bone, Flag, matches no
 * object, so an import must ask before it goes on. The tests expect status 0 on success, 1 on bad
 * input or an unanswered prompt, and 2 on a command given too few arguments.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "base/atomic_file.h"
#include "base/byte_io.h"
#include "base/event_log.h"
#include "geometry/geometry_writer.h"
#include "support/ship_builder.h"
#include "support/cli_run.h"
#include "support/temp_dir.h"

using namespace skelvar;
using namespace skelvar::test;
using ::testing::HasSubstr;

namespace {

using test::CliRun;
using test::runCli;

// Wraps the path in single quotes so the command string passed to runCli keeps it as one argument.
std::string shellQuoted(const std::string& path) { return "'" + path + "'"; }

// A ship of Root, Hull and Gun, and a three-frame sequence whose bones are
// root, Hull, Gun and one bone that names no object.
struct AnimFiles {
    TempDir dir;
    std::string ship = dir.file("ship.peo");
    std::string smd = dir.file("walk.smd");
    std::string mad = dir.file("ship.mad");

    AnimFiles()
    {
        ShipBuilder b;
        b.material();
        // Root, Hull and Gun form a chain, each the parent of the next.
        const int root = b.object("Root");
        const int hull = b.object("Hull", root);
        b.object("Gun", hull);
        ShipModel model = b.build();
        EventLog log;
        saveGeometryFile(model, ship, false, NormalsOptions{}, log);
        // Each node line gives an index, a name and a parent. Each frame line gives a bone, its x
        // y z position and its x y z rotation. Hull's rotation moves from x to y to none over the
        // three frames, and Gun sits at 0 0 1.
        writeFileAtomically(smd, std::string("version 1\nnodes\n0 \"root\" -1\n1 \"Hull\" 0\n2 \"Gun\" 1\n"
                                             "3 \"Flag\" 2\nend\nskeleton\n"
                                             "time 0\n0 0 0 0 0 0 0\n1 1 2 3 0.3 0 0\n2 0 0 1 0 0 0.3\n3 0 0 0 0 0 0\n"
                                             "time 1\n0 0 0 0 0 0 0\n1 1 2 3 0 0.3 0\n2 0 0 1 0 0 0\n3 0 0 0 0 0 0\n"
                                             "time 2\n0 0 0 0 0 0 0\n1 1 2 3 0 0 0\n2 0 0 1 0 0 0\n3 0 0 0 0 0 0\n"
                                             "end\n"));
    }
};

} // namespace

TEST(AnimCli, SmdImportAsksUnlessToldYesThenInfoShowsTheTracks)
{
    AnimFiles f;
    const std::string importArgs = "smd import " + shellQuoted(f.ship) + " " + shellQuoted(f.smd) + " " + shellQuoted(f.mad);

    // Without --yes, the prompt about bone names that do not match ends the run with status 1, and
    // nothing is written.
    const CliRun asked = runCli(f.dir, importArgs);
    EXPECT_EQ(asked.status, 1);
    EXPECT_THAT(asked.err, HasSubstr("Not all bone names match! Do you wish to continue? "));
    EXPECT_FALSE(std::filesystem::exists(f.mad));

    const CliRun imported = runCli(f.dir, importArgs + " --yes");
    ASSERT_EQ(imported.status, 0) << imported.err;
    ASSERT_TRUE(std::filesystem::exists(f.mad));

    const CliRun info = runCli(f.dir, "info " + shellQuoted(f.mad) + " --json");
    ASSERT_EQ(info.status, 0) << info.err;
    const nlohmann::json j = nlohmann::json::parse(info.out);
    ASSERT_EQ(j["animations"].size(), 1u);
    EXPECT_EQ(j["animations"][0]["name"], "Animation_#1");
    EXPECT_EQ(j["animations"][0]["startTime"], 0.0);
    EXPECT_EQ(j["animations"][0]["endTime"], 2.0);
    EXPECT_EQ(j["animations"][0]["loop"], 0);
    // Only Hull and Gun are expected to get tracks; the root and Flag get none.
    ASSERT_EQ(j["tracks"].size(), 2u);
    EXPECT_EQ(j["tracks"][0]["name"], "Hull");
    EXPECT_EQ(j["tracks"][1]["name"], "Gun");
    EXPECT_EQ(j["tracks"][0]["animBits"], 1);
    const auto& keys = j["tracks"][1]["keys"];
    // Gun's three frames at times 0 to 2 give five keys, with one extra key at -1 and another at
    // 3.
    ASSERT_EQ(keys.size(), 5u);
    std::vector<double> times;
    for (const auto& k : keys)
        times.push_back(k["time"].get<double>());
    EXPECT_EQ(times, (std::vector<double>{-1, 0, 1, 2, 3}));
    for (const char* field : {"time", "tension", "continuity", "bias", "x", "y", "z", "rotX", "rotY", "rotZ"})
        EXPECT_TRUE(keys[1].contains(field)) << field;
    // keys[1] is the key at time 0. Gun's frame-0 position 0 0 1 gives z 1, and its rotation value
    // 0.3 in the third place is expected back as rotY -0.3.
    EXPECT_EQ(keys[1]["z"], 1.0);
    EXPECT_NEAR(keys[1]["rotY"].get<double>(), -0.3, 1e-6);
    // Hull is the root's only child: it carries the root's (still) position.
    EXPECT_EQ(j["tracks"][0]["keys"][1]["x"], 0.0);

    // A rewrite of a written file gives the same bytes; the inverted-X
    // option twice gives them back as well.
    const std::string copy = f.dir.file("copy.mad"), inverted = f.dir.file("inverted.mad");
    // Converting a written file with no options must reproduce it byte for byte.
    ASSERT_EQ(runCli(f.dir, "convert " + shellQuoted(f.mad) + " " + shellQuoted(copy)).status, 0);
    EXPECT_EQ(readWholeFile(copy), readWholeFile(f.mad));
    ASSERT_EQ(runCli(f.dir, "convert " + shellQuoted(f.mad) + " " + shellQuoted(inverted) + " --invert-x").status, 0);
    EXPECT_NE(readWholeFile(inverted), readWholeFile(f.mad));
    // Inverting X a second time must give back the original bytes.
    ASSERT_EQ(runCli(f.dir, "convert " + shellQuoted(inverted) + " " + shellQuoted(copy) + " --invert-x").status, 0);
    EXPECT_EQ(readWholeFile(copy), readWholeFile(f.mad));

    const CliRun text = runCli(f.dir, "info " + shellQuoted(f.mad));
    EXPECT_EQ(text.status, 0);
    EXPECT_THAT(text.out, HasSubstr("1 animations, 2 tracks"));

    const CliRun smdInfo = runCli(f.dir, "info " + shellQuoted(f.smd) + " --json");
    ASSERT_EQ(smdInfo.status, 0) << smdInfo.err;
    const nlohmann::json s = nlohmann::json::parse(smdInfo.out);
    EXPECT_EQ(s["nodes"].size(), 4u);
    EXPECT_EQ(s["nodes"][3]["nodeName"], "Flag");
    EXPECT_EQ(s["frames"][2]["frameTime"], 2.0);
}

TEST(AnimCli, BadInputEndsWithOneLineAndStatusOne)
{
    AnimFiles f;
    // Twenty bytes of 0x01 are not a valid animation file; the error must be a single line that
    // names a byte offset.
    writeFileAtomically(f.mad, std::string(20, '\x01'));
    const CliRun bad = runCli(f.dir, "info " + shellQuoted(f.mad));
    EXPECT_EQ(bad.status, 1);
    EXPECT_THAT(bad.err, HasSubstr("byte offset"));
    EXPECT_EQ(std::count(bad.err.begin(), bad.err.end(), '\n'), 1);

    writeFileAtomically(f.smd, std::string("version 1\nnodes\n5 \"r\" -1\nend\n"));
    const CliRun badSmd = runCli(f.dir, "smd import " + shellQuoted(f.ship) + " " + shellQuoted(f.smd) + " " +
                                            shellQuoted(f.dir.file("out.mad")) + " --yes");
    EXPECT_EQ(badSmd.status, 1);
    EXPECT_THAT(badSmd.err, HasSubstr("line 3"));
    EXPECT_FALSE(std::filesystem::exists(f.dir.file("out.mad")));

    // Too few arguments end with status 2, while asking for help ends with status 0.
    EXPECT_EQ(runCli(f.dir, "smd import " + shellQuoted(f.ship)).status, 2);
    EXPECT_EQ(runCli(f.dir, "smd --help").status, 0);
}
