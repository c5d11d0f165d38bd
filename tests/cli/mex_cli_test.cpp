// skelvar-cli info and convert on extension files, run as a program.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>

#include <nlohmann/json.hpp>

#include "base/atomic_file.h"
#include "base/byte_io.h"
#include "mex/mex_file.h"
#include "mex/mex_tree.h"
#include "support/cli_run.h"
#include "support/temp_dir.h"

namespace skelvar {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

using test::CliRun;
using test::quoted;
using test::runCli;

// A Riftfall file with a sphere, an engine, a light and a chunk of unknown type.
std::string writeSample(const test::TempDir& dir)
{
    // The document is built in memory, encoded and then patched by hand, so the file holds one
    // chunk that encodeMexFile would not write itself.
    MexDocument doc;
    MexChunk sphere;
    // The kind decides which fields a chunk uses: the sphere sets level, position and coneAngle,
    // the engine adds direction and edgeAngle, and the light adds longName and colour. The info
    // test expects exactly these values back.
    sphere.kind = "c";
    sphere.name = "Col0";
    sphere.level = 1;
    sphere.position = {1, 2, 3};
    sphere.coneAngle = 10;
    MexChunk engine;
    engine.kind = "e";
    engine.name = "Eng0";
    engine.position = {0, 0, -5};
    engine.direction = {0, 0, -1};
    engine.coneAngle = 12;
    engine.edgeAngle = 3;
    MexChunk light;
    light.kind = "n";
    light.name = "NAV";
    light.longName = "NavLight0";
    light.position = {0.5f, 0, 0};
    light.colour = {10, 30, 20};
    doc.chunks = {sphere, engine, light};
    // The tree is reset before any node is added. Each of the three chunks then gets a node that
    // carries its index 0, 1 or 2, in the same order as doc.chunks.
    resetMexTree(doc.tree);
    for (int i = 0; i < 3; ++i)
        addMexChunkNode(doc.tree, doc.chunks[static_cast<std::size_t>(i)], i);
    // Passing true asks for the Riftfall encoding, which the info tests then report as variant
    // 262.
    Bytes bytes = encodeMexFile(doc, true);
    // A fourth chunk of a type the editor does not know, 4 data bytes.
    bytes[10] = 4;
    const Bytes odd{'X', 'y', 'z', 0, 'O', 'd', 'd', 0, 0xAB, 0xAB, 0xAB, 0xAB, 4, 0, 0, 0, 1, 2, 3, 4};
    bytes.insert(bytes.end(), odd.begin(), odd.end());
    const std::string path = dir.file("ship.mex");
    writeFileAtomically(path, bytes);
    return path;
}

TEST(MexCli, InfoJsonListsEveryChunkWithItsFields)
{
    test::TempDir dir;
    const std::string path = writeSample(dir);
    // runCli runs the built program in dir. Status 0 is required, and stderr is printed if it
    // fails.
    const CliRun run = runCli(dir, "info " + quoted(path) + " --json");
    ASSERT_EQ(run.status, 0) << run.err;
    const auto j = nlohmann::json::parse(run.out);
    EXPECT_EQ(j["variant"], 262);
    ASSERT_EQ(j["chunks"].size(), 4u);

    const auto& sphere = j["chunks"][0];
    EXPECT_EQ(sphere["kind"], "c");
    EXPECT_EQ(sphere["name"], "Col0");
    EXPECT_EQ(sphere["level"], 1);
    EXPECT_EQ(sphere["position"], nlohmann::json::array({1.0, 2.0, 3.0}));
    EXPECT_EQ(sphere["coneAngle"], 10.0);

    const auto& engine = j["chunks"][1];
    EXPECT_EQ(engine["kind"], "e");
    EXPECT_EQ(engine["direction"], nlohmann::json::array({0.0, 0.0, -1.0}));
    EXPECT_EQ(engine["coneAngle"], 12.0);
    EXPECT_EQ(engine["edgeAngle"], 3.0);

    const auto& light = j["chunks"][2];
    EXPECT_EQ(light["kind"], "n");
    EXPECT_EQ(light["longName"], "NavLight0");
    EXPECT_EQ(light["colour"], nlohmann::json::array({10.0, 30.0, 20.0}));

    // The unknown chunk is still listed, with an empty kind, so info shows it instead of dropping
    // it.
    EXPECT_EQ(j["chunks"][3]["kind"], "");
    EXPECT_EQ(j["chunks"][3]["name"], "Odd");
}

TEST(MexCli, InfoTextNamesTheVariantAndTheChunks)
{
    test::TempDir dir;
    const CliRun run = runCli(dir, "info " + quoted(writeSample(dir)));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_THAT(run.out, HasSubstr("variant 262 (FS:R), 4 chunks"));
    EXPECT_THAT(run.out, HasSubstr("NavLight0"));
    EXPECT_THAT(run.out, HasSubstr("unknown chunk type"));
}

TEST(MexCli, ConvertWritesTheOtherVariantAndDropsUnknownChunks)
{
    test::TempDir dir;
    const std::string in = writeSample(dir);
    const std::string out = dir.file("converted.mex");
    const CliRun run = runCli(dir, "convert " + quoted(in) + " " + quoted(out) + " --variant FS");
    ASSERT_EQ(run.status, 0) << run.err;
    // Convert reports the 3 chunks it wrote on stdout and warns about the dropped one on stderr,
    // yet still exits 0.
    EXPECT_THAT(run.out, HasSubstr("3 chunks"));
    EXPECT_THAT(run.err, HasSubstr("1 chunk(s) of unknown type"));

    const Bytes bytes = readWholeFile(out);
    // Header, sphere 16 + 20, engine 16 + 32, light 16 + 36.
    EXPECT_EQ(bytes.size(), 12u + 36 + 48 + 52);
    EXPECT_EQ(bytes[8], 0x02);
    const MexDocument before = parseMexFile(readWholeFile(in), in);
    const MexDocument after = parseMexFile(bytes, out);
    ASSERT_EQ(after.chunkCount(), 3);
    // Comparing each known chunk field by field shows the conversion kept every value.
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(after.chunks[i], before.chunks[i]) << i;

    // Back to Riftfall: the same bytes as a Riftfall save of the same chunks.
    const std::string back = dir.file("back.mex");
    ASSERT_EQ(runCli(dir, "convert " + quoted(out) + " " + quoted(back) + " --variant FSR").status, 0);
    // Converting back must give output byte-identical to encodeMexFile(after, true), so the round
    // trip adds no stray bytes.
    EXPECT_EQ(readWholeFile(back), encodeMexFile(after, true));
}

TEST(MexCli, ConvertRefusesBadInputAndLeavesTheTargetAlone)
{
    test::TempDir dir;
    const std::string target = dir.file("target.mex");
    writeFileAtomically(target, std::string("keep me"));

    const std::string truncated = dir.file("truncated.mex");
    Bytes bytes = readWholeFile(writeSample(dir));
    // Cutting the file to 40 bytes keeps the header but ends it partway through the chunks, and
    // the error text names an offset.
    bytes.resize(40);
    writeFileAtomically(truncated, bytes);
    CliRun run = runCli(dir, "convert " + quoted(truncated) + " " + quoted(target) + " --variant FS");
    EXPECT_EQ(run.status, 1);
    EXPECT_THAT(run.err, HasSubstr("offset"));

    run = runCli(dir, "convert " + quoted(dir.file("missing.mex")) + " " + quoted(target) + " --variant FS");
    EXPECT_EQ(run.status, 1);
    // A missing input gives this exact one-line message, which includes the system's reason.
    EXPECT_EQ(run.err, "cannot open " + dir.file("missing.mex") + ": No such file or directory\n");

    run = runCli(dir, "convert " + quoted(writeSample(dir)) + " " + quoted(target) + " --variant XX");
    // An unknown variant name is a usage error with status 2, unlike the status 1 of unreadable
    // input.
    EXPECT_EQ(run.status, 2);

    // None of the three failed runs touched the existing target.
    EXPECT_EQ(test::readText(target), "keep me");
}

} // namespace
} // namespace skelvar
