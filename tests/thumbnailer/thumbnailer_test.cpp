/*
 * Runs the built thumbnailer program as a separate process on the sample ship family and on
 * hand-made files. Each test checks the exit status (0 for a written picture, 1 for a file it
 * cannot or will not render, 2 for wrong usage), the messages and which files are left behind.
 * Most runs go through runProgram in the test's own folder. NoDisplay takes the display variables
 * away where the program must work without one.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "base/byte_io.h"
#include "base/event_log.h"
#include "exchange/picture_decode.h"
#include "geometry/geometry_writer.h"
#include "skelvar_version.h"
#include "support/cli_run.h"
#include "support/sample_folder.h"
#include "support/ship_builder.h"
#include "support/temp_dir.h"

namespace skelvar {
namespace {

namespace fs = std::filesystem;
using test::CliRun;
using test::quoted;
using test::TempDir;

// Starts the program at the build's SKELVAR_THUMBNAILER_PATH with the given argument text in the
// test's folder; its output and error text come back in the CliRun.
CliRun thumbnailer(const TempDir& dir, const std::string& args)
{
    return test::runProgram(dir, SKELVAR_THUMBNAILER_PATH, args);
}

// The names of the files in the sample's folder.
std::set<std::string> namesIn(const test::SampleFolder& s)
{
    std::set<std::string> all;
    for (const auto& [name, bytes] : s.contents())
        all.insert(name);
    return all;
}

// Takes the display away from the programs the test runs, until its end.
struct NoDisplay {
    // Only the variables that were set are saved and unset, so the destructor restores exactly
    // those and leaves the others unset.
    std::vector<std::pair<std::string, std::string>> saved;
    NoDisplay()
    {
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"})
            if (const char* value = std::getenv(name)) {
                saved.push_back({name, value});
                ::unsetenv(name);
            }
    }
    ~NoDisplay()
    {
        for (const auto& [name, value] : saved)
            ::setenv(name.c_str(), value.c_str(), 1);
    }
};

TEST(Thumbnailer, WritesAPngOfTheAskedSizeWithoutADisplay)
{
    const NoDisplay noDisplay;
    test::SampleFolder s;
    const CliRun run = thumbnailer(s.dir, "-s 96 " + quoted(s.file("sample.peo")) + " " + quoted(s.file("out.png")));
    ASSERT_EQ(run.status, 0) << run.err;
    const RgbaImage p = decodePicture(readWholeFile(s.file("out.png")), "out.png");
    EXPECT_EQ(p.width, 96);
    EXPECT_EQ(p.height, 96);
    // Alpha is every fourth byte, starting at index 3. More than a tenth of the 96 × 96 = 9216
    // pixels (over 921) must be fully opaque, so an empty or transparent picture fails.
    int opaque = 0;
    for (std::size_t i = 3; i < p.rgba.size(); i += 4)
        opaque += p.rgba[i] == 255;
    EXPECT_GT(opaque, 96 * 96 / 10);

    // The damaged sample texture is still a picture; the size is a default.
    const CliRun lif = thumbnailer(s.dir, quoted(s.file("sample_damaged.lif")) + " " + quoted(s.file("lif.png")));
    ASSERT_EQ(lif.status, 0) << lif.err;
    const RgbaImage t = decodePicture(readWholeFile(s.file("lif.png")), "lif.png");
    // Without -s the longer side stays within 128 and the picture is not empty.
    EXPECT_LE(std::max(t.width, t.height), 128);
    EXPECT_GT(t.width, 0);
}

TEST(Thumbnailer, ADamagedFileGivesNoThumbnailAndLeavesNothing)
{
    test::SampleFolder s;
    // The first 200 bytes of the good sample make a file that is cut short.
    std::ofstream(s.file("broken.peo"), std::ios::binary) << test::readText(s.file("sample.peo")).substr(0, 200);
    const auto before = namesIn(s);
    const CliRun run = thumbnailer(s.dir, "-s 64 " + quoted(s.file("broken.peo")) + " " + quoted(s.file("out.png")));
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("broken.peo"), std::string::npos) << run.err;
    auto after = namesIn(s);
    // These are runProgram's capture files, not output of the thumbnailer, so they are dropped
    // before the two listings are compared.
    after.erase("cli.out");
    after.erase("cli.err");
    EXPECT_EQ(after, before);
}

TEST(Thumbnailer, AFileThatTakesTooLongIsGivenUp)
{
    // A small file of the most work there is: hundreds of copies of one
    // triangle, which the thumbnail's framing makes fill the picture. Within
    // one second of processor time (the limit the program keeps when the
    // caller set a lower one than its own) it gives up.
    TempDir dir;
    test::ShipBuilder b;
    b.material();
    b.object("Hull", -1, 600);
    PolygonObject& hull = b.at(0);
    // The first three vertices become one large triangle; the other 599 vertices the builder made
    // for 600 triangles stay, but no polygon uses them.
    hull.vertices[0].x = -10, hull.vertices[0].y = -10, hull.vertices[0].z = 0;
    hull.vertices[1].x = 10, hull.vertices[1].y = -10, hull.vertices[1].z = 0;
    hull.vertices[2].x = 0, hull.vertices[2].y = 10, hull.vertices[2].z = 0;
    for (std::size_t t = 0; t < hull.polygons.size(); ++t) {
        hull.polygons[t].vertex0 = 0;
        // Odd-numbered copies swap their last two corners, so the copies alternate their winding
        // and half of them face each way.
        hull.polygons[t].vertex1 = t % 2 ? 2 : 1;
        hull.polygons[t].vertex2 = t % 2 ? 1 : 2;
    }
    ShipModel model = b.build();
    EventLog quiet;
    // Log level 0 keeps the save quiet in the test's output.
    quiet.setLogLevel(0);
    saveGeometryFile(model, dir.file("heavy.peo"), false, NormalsOptions{}, quiet);

    // ulimit -S sets a soft limit of one second of processor time in the shell. exec replaces the
    // shell with the program, so the status checked is the program's own. Its error text goes to a
    // file to be searched.
    const std::string command = "ulimit -S -t 1 && exec " + quoted(SKELVAR_THUMBNAILER_PATH) + " -s 1024 " +
                                quoted(dir.file("heavy.peo")) + " " + quoted(dir.file("heavy.png")) + " 2>" +
                                quoted(dir.file("err"));
    const int raw = std::system(command.c_str());
    // WIFEXITED fails the test if the process was ended by a signal instead of exiting by itself
    // with status 1.
    ASSERT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), 1);
    EXPECT_NE(test::readText(dir.file("err")).find("seconds of processor time"), std::string::npos)
        << test::readText(dir.file("err"));
    EXPECT_FALSE(fs::exists(dir.file("heavy.png")));
}

TEST(Thumbnailer, WrongUsageIsStatusTwo)
{
    test::SampleFolder s;
    const std::string in = quoted(s.file("sample.peo")), out = quoted(s.file("out.png"));
    // No arguments, an input without an output, size 0, size 5000, a size that is not a number and
    // an unknown option must each count as wrong usage.
    for (const std::string& args : {std::string(""), in, "-s 0 " + in + " " + out, "-s 5000 " + in + " " + out,
                                    "-s big " + in + " " + out, "--bogus " + in + " " + out}) {
        SCOPED_TRACE(args);
        const CliRun run = thumbnailer(s.dir, args);
        EXPECT_EQ(run.status, 2);
        EXPECT_FALSE(run.err.empty());
    }
    // None of the runs may write the output picture.
    EXPECT_FALSE(fs::exists(s.file("out.png")));
}

TEST(Thumbnailer, HelpAndVersion)
{
    TempDir dir;
    const CliRun version = thumbnailer(dir, "--version");
    EXPECT_EQ(version.status, 0);
    // The version is one line on standard output: the program name, then SKELVAR_VERSION.
    EXPECT_EQ(version.out, std::string("skelvar-thumbnailer ") + SKELVAR_VERSION + "\n");
    const CliRun help = thumbnailer(dir, "--help");
    EXPECT_EQ(help.status, 0);
    for (const char* word : {"-s,--size", "INPUT", "OUTPUT", "--version"})
        EXPECT_NE(help.out.find(word), std::string::npos) << word;
}

} // namespace
} // namespace skelvar
