// skelvar-cli render, run as a program.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <sys/wait.h>

#include "base/atomic_file.h"
#include "base/byte_io.h"
#include "base/event_log.h"
#include "geometry/geometry_writer.h"
#include "support/ship_builder.h"
#include "support/cli_run.h"
#include "support/needs.h"
#include "support/temp_dir.h"

namespace skelvar {
namespace {

using ::testing::HasSubstr;

using test::CliRun;

// Each call puts the render subcommand in front, so tests pass only its arguments.
CliRun runRender(const test::TempDir& dir, const std::string& args)
{
    return test::runCli(dir, "render " + args);
}

// Builds a ship with one material and two objects, Gun under Root, and saves it as ship.peo in
// dir.
std::string writeShip(const test::TempDir& dir)
{
    test::ShipBuilder b;
    b.material();
    const int root = b.object("Root", -1, 4, 0);
    b.object("Gun", root, 2, 0);
    ShipModel model = b.build();
    EventLog log;
    const std::string path = dir.file("ship.peo");
    saveGeometryFile(model, path, false, NormalsOptions{}, log);
    return path;
}

// A display counts only when DISPLAY is set and not empty, so an empty value is treated as no
// display.
bool haveDisplay()
{
    const char* display = std::getenv("DISPLAY");
    return display && *display;
}

// Reads four bytes with the most significant first, as PNG stores integers. For example, bytes 00
// 00 00 60 give 96.
std::uint32_t bigEndian32(const Bytes& b, std::size_t at)
{
    return (std::uint32_t{b[at]} << 24) | (std::uint32_t{b[at + 1]} << 16) | (std::uint32_t{b[at + 2]} << 8) |
           std::uint32_t{b[at + 3]};
}

TEST(RenderCli, HelpTellsToUseXvfbRunWithoutADisplay)
{
    test::TempDir dir;
    const CliRun r = runRender(dir, "--help");
    EXPECT_EQ(r.status, 0);
    EXPECT_THAT(r.out, HasSubstr("xvfb-run"));
    EXPECT_THAT(r.out, HasSubstr("--wireframe"));
    // An out-of-range background and a missing output path are both usage errors, status 2.
    EXPECT_EQ(runRender(dir, "ship.peo out.png --background 4").status, 2);
    EXPECT_EQ(runRender(dir, "ship.peo").status, 2);
}

TEST(RenderCli, WithoutADisplayTheRefusalSaysToUseXvfbRun)
{
    test::TempDir dir;
    const std::string ship = writeShip(dir);
    const std::string png = dir.file("ship.png");
    // No display, and the platform that needs none: no GL context can be made.
    const CliRun r = test::runCli(dir, "render '" + ship + "' '" + png + "'",
                                  "env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen");
    // With no context possible, the run fails with status 1 and exactly one stderr line that
    // points to xvfb-run, and no partial PNG is left.
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_THAT(r.err, HasSubstr("xvfb-run"));
    EXPECT_FALSE(fileExists(png));
}

TEST(RenderCli, WritesAPngOfTheAskedSize)
{
    SKELVAR_NEED(haveDisplay(), "drawing needs a display (run the tests under xvfb-run, as scripts/test does)");
    test::TempDir dir;
    const std::string ship = writeShip(dir);
    const std::string png = dir.file("ship.png");
    const CliRun r = runRender(dir, "'" + ship + "' '" + png + "' --width 96 --height 64 --wireframe --background 2");
    ASSERT_EQ(r.status, 0) << r.err;
    const Bytes bytes = readWholeFile(png);
    ASSERT_GT(bytes.size(), 24u);
    // A PNG signature starts with byte 0x89 followed by the letters PNG, so bytes 1 to 3 are
    // compared.
    EXPECT_EQ(std::string(bytes.begin() + 1, bytes.begin() + 4), "PNG");
    // The first PNG chunk is IHDR. Its width and height sit at offsets 16 and 20, after the 8-byte
    // signature and the chunk's length and type fields.
    EXPECT_EQ(bigEndian32(bytes, 16), 96u);
    EXPECT_EQ(bigEndian32(bytes, 20), 64u);
}

TEST(RenderCli, AFileThatIsNotAShipIsRefused)
{
    test::TempDir dir;
    const std::string bad = dir.file("bad.peo");
    // Text instead of geometry gives status 1, stderr names the file, and no output image is
    // created.
    writeFileAtomically(bad, std::string("not a geometry file"));
    const CliRun r = runRender(dir, "'" + bad + "' '" + dir.file("out.png") + "'");
    EXPECT_EQ(r.status, 1);
    EXPECT_THAT(r.err, HasSubstr("bad.peo"));
    EXPECT_FALSE(fileExists(dir.file("out.png")));
}


TEST(RenderCli, TurnChangesTheViewpoint)
{
    SKELVAR_NEED(haveDisplay(), "drawing needs a display (run the tests under xvfb-run, as scripts/test does)");
    test::TempDir dir;
    const std::string ship = writeShip(dir);
    const std::string front = dir.file("front.png"), turned = dir.file("turned.png");
    ASSERT_EQ(runRender(dir, "'" + ship + "' '" + front + "' --width 64 --height 48").status, 0);
    ASSERT_EQ(runRender(dir, "'" + ship + "' '" + turned + "' --width 64 --height 48 --turn 60,-20").status, 0);
    // Both images have the same size and differ only in --turn, so any difference between the
    // files comes from the viewpoint.
    EXPECT_NE(readWholeFile(front), readWholeFile(turned));
    // --turn needs two comma-separated values, and a single value is a usage error.
    EXPECT_EQ(runRender(dir, "'" + ship + "' '" + turned + "' --turn 60").status, 2);
}
} // namespace
} // namespace skelvar
