// skelvar-cli info and convert on geometry files, run as a program.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <filesystem>
#include <string>
#include <sys/wait.h>

#include <nlohmann/json.hpp>

#include "base/byte_io.h"
#include "base/event_log.h"
#include "geometry/geometry_reader.h"
#include "geometry/geometry_writer.h"
#include "support/ship_builder.h"
#include "support/cli_run.h"
#include "support/temp_dir.h"

namespace skelvar {
namespace {

using ::testing::HasSubstr;

using test::CliRun;
using test::quoted;
using test::runCli;

// Root with a child Gun; material 1 has no texture; material 2 is smoothed.
ShipModel sampleModel()
{
    // Materials are indexed 0 to 2 in the order added. Index 1 is added with no texture name, and
    // deck is given the flags 2 | 64. Gun is created as a child of the Root index.
    // localMaterialCount is read back by the info test.
    test::ShipBuilder b;
    b.material("hull");
    b.material();
    b.material("deck", 2 | 64);
    const int root = b.object("Root", -1, 2, 0);
    b.object("Gun", root, 1, 2);
    b.model().localMaterialCount = 1;
    return b.build();
}

// riftfall picks the variant written: the info tests show version 1026 when it is false and FS:R
// version 1280 when it is true. allSmoothed ORs smoothing into every material, which the
// round-trip test needs. The EventLog is thrown away.
std::string writeSample(const test::TempDir& dir, const std::string& name, bool riftfall, bool allSmoothed = false)
{
    EventLog log;
    ShipModel model = sampleModel();
    for (auto& m : model.materials)
        m.smoothing = m.smoothing || allSmoothed;
    const std::string path = dir.file(name);
    saveGeometryFile(model, path, riftfall, NormalsOptions{}, log);
    return path;
}

TEST(GeometryCli, InfoJsonShowsTheModel)
{
    test::TempDir dir;
    const std::string path = writeSample(dir, "ship.peo", false);
    const CliRun r = runCli(dir, "info " + quoted(path) + " --json");
    ASSERT_EQ(r.status, 0) << r.err;
    const auto j = nlohmann::json::parse(r.out);
    EXPECT_EQ(j["formatVersion"], 1026);
    EXPECT_EQ(j["publicMaterialCount"], 3);
    EXPECT_EQ(j["localMaterialCount"], 1);
    // The material without a texture still has an entry in the list, the same name that
    // materials[1] reports below.
    EXPECT_EQ(j["textures"], nlohmann::json({"hull", "RMF99ba", "deck"}));

    ASSERT_EQ(j["objects"].size(), 2u);
    // Object links count from 1, as the text output lists Gun as "2: Gun". So mother 1 is Root,
    // and 0 means no link.
    const auto& gun = j["objects"][1];
    EXPECT_EQ(gun["name"], "Gun");
    EXPECT_EQ(gun["flags"], 0x10006);
    EXPECT_EQ(gun["mother"], 1);
    EXPECT_EQ(gun["daughter"], 0);
    EXPECT_EQ(gun["sister"], 0);
    EXPECT_EQ(gun["sharedWith"], -1);
    EXPECT_EQ(gun["localMatrix"], nlohmann::json({1, 0, 0, 1, 0, 1, 0, 2, 0, 0, 1, -1, 0.5, 0, 0, 1}));
    EXPECT_EQ(gun["vertices"][1], nlohmann::json({0.5, 1.25, 0.375, 2}));
    EXPECT_EQ(gun["polygons"][0], nlohmann::json({{"vertex0", 0}, {"vertex1", 1}, {"vertex2", 2}, {"material", 2},
                                                  {"faceNormal", 0}, {"flags", 165}, {"reserved", 7},
                                                  {"s0", 0}, {"t0", 0}, {"s1", 1}, {"t1", 0.5}, {"s2", 0.5},
                                                  {"t2", 1}}));
    EXPECT_EQ(gun["faceNormals"], nlohmann::json::array({{0, 0, 1}}));
    EXPECT_EQ(gun["faceNormalCount"], 1);
    EXPECT_EQ(gun["vertexNormalCount"], 3) << "the smoothed material gives vertex normals";
    EXPECT_EQ(gun["vertexNormals"].size(), 3u);
    // size is max minus min per axis: (1−0, 1.25−(−0.75), 0.5−0) = (1, 2, 0.5).
    EXPECT_EQ(gun["maxExtent"], nlohmann::json({1, 1.25, 0.5}));
    EXPECT_EQ(gun["minExtent"], nlohmann::json({0, -0.75, 0}));
    EXPECT_EQ(gun["size"], nlohmann::json({1, 2, 0.5}));

    ASSERT_EQ(j["materials"].size(), 3u);
    const auto& deck = j["materials"][2];
    EXPECT_EQ(deck["ambient"], nlohmann::json({16, 20, 30, 0}));
    EXPECT_EQ(deck["kAlpha"], 0.75);
    EXPECT_EQ(deck["fullAmbient"], 3);
    EXPECT_EQ(deck["smoothing"], true);
    EXPECT_EQ(deck["selfIlluminated"], true);
    EXPECT_EQ(deck["twoSided"], false);
    EXPECT_EQ(deck["texture"], "deck");
    EXPECT_EQ(j["materials"][1]["texture"], "RMF99ba");
}

TEST(GeometryCli, InfoTextForBothExtensions)
{
    test::TempDir dir;
    // An upper-case .GEO extension is accepted too, and riftfall true gives the FS:R variant.
    const std::string path = writeSample(dir, "ship.GEO", true);
    const CliRun r = runCli(dir, "info " + quoted(path));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_THAT(r.out, HasSubstr("Variant: FS:R (version 1280)"));
    EXPECT_THAT(r.out, HasSubstr("2: Gun"));
    EXPECT_THAT(r.out, HasSubstr("mother 1, daughter 0, sister 0"));
    EXPECT_THAT(r.out, HasSubstr("texture deck"));
    EXPECT_THAT(r.out, HasSubstr("smoothing, selfIlluminated"));
}

TEST(GeometryCli, ConvertRoundTripsBetweenTheVariants)
{
    test::TempDir dir;
    // Every object smoothed: then FS keeps every vertex normal and the trip
    // through FS:R comes back to the same bytes.
    const std::string fs = writeSample(dir, "ship.peo", false, true);
    const std::string fsr = dir.file("ship_r.peo");
    const std::string back = dir.file("back.peo");

    CliRun r = runCli(dir, "convert " + quoted(fs) + " " + quoted(fsr) + " --variant FSR");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_THAT(r.out, HasSubstr("FS:R, 2 objects"));
    EventLog log;
    // The version passed in is FS, yet formatVersion comes back as FS:R, so the test expects the
    // version stored in the file to win.
    const ShipModel converted = readGeometryFile(fsr, kVersionFS, GeometryReadOptions{}, log);
    EXPECT_EQ(converted.formatVersion, kVersionFSR);
    EXPECT_EQ(converted.objects[0].vertexNormalCount, 4) << "FS:R smooths every object";

    r = runCli(dir, "convert " + quoted(fsr) + " " + quoted(back) + " --variant FS");
    ASSERT_EQ(r.status, 0) << r.err;
    // Converting back to FS must give the very bytes first written, not just an equal model.
    EXPECT_EQ(readWholeFile(back), readWholeFile(fs));

    // Options before the paths are accepted. A crease of 30 is in range, while 500 is refused in
    // the exit-code cases.
    r = runCli(dir, "convert --crease 30 --check-existing " + quoted(fs) + " " + quoted(back) + " --variant FS");
    EXPECT_EQ(r.status, 0) << r.err;
}

TEST(GeometryCli, ExitCodes)
{
    test::TempDir dir;
    const std::string good = writeSample(dir, "ship.peo", false);
    const std::string bad = dir.file("bad.peo");
    {
        // Fifty 'A' bytes, which no geometry read accepts.
        Bytes junk(50, 0x41);
        std::ofstream(bad, std::ios::binary).write(reinterpret_cast<const char*>(junk.data()), 50);
    }
    const std::string out = dir.file("out.peo");
    // Each command line with its expected exit status. Help gives 0, an input that can't be read
    // or converted gives 1, and a usage error gives 2. The usage errors are no variant, an unknown
    // variant, a crease out of range, no output path, an unknown extension and a missing argument.
    struct Case {
        std::string args;
        int code;
    };
    const Case cases[] = {
        {"info " + quoted(bad), 1},
        {"info " + quoted(dir.file("missing.peo")), 1},
        {"convert " + quoted(bad) + " " + quoted(out) + " --variant FS", 1},
        {"convert " + quoted(good) + " " + quoted(out), 2},
        {"convert " + quoted(good) + " " + quoted(out) + " --variant XY", 2},
        {"convert " + quoted(good) + " " + quoted(out) + " --variant FS --crease 500", 2},
        {"convert " + quoted(good), 2},
        {"convert " + quoted(dir.file("ship.txt")) + " " + quoted(out), 2},
        {"info", 2},
        {"convert --help", 0},
        {"convert " + quoted(good) + " " + quoted(out) + " --help", 0},
    };
    for (const Case& c : cases) {
        const CliRun r = runCli(dir, c.args);
        EXPECT_EQ(r.status, c.code) << c.args << "\n" << r.err;
        // A status 1 failure must print exactly one line on stderr.
        if (c.code == 1) {
            EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << "one-line message: " << r.err;
        }
    }
    // out.peo was named by every convert case, including the two help ones, and none may have
    // created it.
    EXPECT_FALSE(std::filesystem::exists(out)) << "no failed or refused convert leaves a file";
    EXPECT_THAT(runCli(dir, "convert " + quoted(good) + " " + quoted(out) + " --help").out, HasSubstr("--variant"));
}

} // namespace
} // namespace skelvar
