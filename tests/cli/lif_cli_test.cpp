/*
 * Runs skelvar-cli's lif subcommands and info as a separate program on small LIF textures that
 * LifBuilder builds in memory and writes to a temp folder. Export is checked by decoding the
 * written BMP pixel by pixel for each view mode, with a PNG signature check when the CLI supports
 * it. Repair is checked for writing a ".new" file beside an untouched input, and set-header by
 * reading back header bytes and the info JSON. The tests also pin the exit codes: 2 for bad
 * arguments, 1 for missing or broken input, and no output file after a failure.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "base/atomic_file.h"
#include "base/byte_io.h"
#include "support/lif_builder.h"
#include "support/cli_run.h"
#include "support/temp_dir.h"

namespace skelvar {
namespace {

using test::getI32;
using test::LifBuilder;

using test::CliRun;
using test::runCli;

using Rgb = std::array<int, 3>;

// Pixel (x, y) of a 24-bit bottom-up bitmap.
Rgb bmpPixel(const Bytes& bmp, int x, int y)
{
    // Reads the width at offset 18, the height at 22 and the pixel-data offset at 10 of the BMP
    // header.
    const int width = getI32(bmp, 18);
    const int height = getI32(bmp, 22);
    // Rows are padded to a multiple of 4 bytes: a width of 2 gives 6 bytes, and (6+3) & ~3 makes
    // 8.
    const std::size_t rowBytes = (static_cast<std::size_t>(width) * 3 + 3) & ~std::size_t{3};
    // Rows are stored bottom-up, so y = 0 of a 2-high image is the second stored row.
    const std::size_t at = static_cast<std::size_t>(getI32(bmp, 10)) +
                           static_cast<std::size_t>(height - 1 - y) * rowBytes + static_cast<std::size_t>(x) * 3;
    // Bytes are stored blue, green, red and are reversed to RGB here. at() throws on a position
    // past the end instead of reading it.
    return {bmp.at(at + 2), bmp.at(at + 1), bmp.at(at)};
}

TEST(LifCli, ExportWritesEachViewModeAsTheLayerTableSays)
{
    test::TempDir dir;
    // In a 2×2 image, indices 0 to 3 fall on (0,0), (1,0), (0,1) and (1,1) in that order.
    LifBuilder b(2, 2);
    // Pixels: no team colour, team 0 at 51, team 1 at 51, both at 255.
    b.indices({0, 1, 2, 3}).colour(0, 10, 20, 30, 40).colour(1, 50, 60, 70, 80).colour(2, 90, 100, 110, 120);
    b.colour(3, 130, 140, 150, 160).team0(1, 51).team1(2, 51).team0(3, 255).team1(3, 255);
    const std::string in = dir.file("hull.lif");
    writeFileAtomically(in, b.paletted());

    // The expected team colours fit base × (255 − level)/255 for team 0 and stripe × level/255 for
    // team 1. For example, 100×204/255 = 80, 255×51/255 = 51, and level 255 gives black for team 0
    // and the full stripe for team 1.
    const Rgb bg{1, 2, 3}, team0{80, 160, 204}, team1{51, 10, 2}, black{0, 0, 0}, stripe{255, 50, 10};
    const Rgb c0{10, 20, 30}, c1{50, 60, 70}, c2{90, 100, 110}, c3{130, 140, 150};
    // One row per mode, from 1 to 7. Mode 2 shows each colour's fourth value as grey, and where
    // both teams are set, mode 7 shows the stripe.
    const std::array<Rgb, 4> expected[] = {
        {c0, c1, c2, c3},
        {Rgb{40, 40, 40}, Rgb{80, 80, 80}, Rgb{120, 120, 120}, Rgb{160, 160, 160}},
        {bg, team0, bg, black},
        {bg, bg, team1, stripe},
        {c0, team0, c2, black},
        {c0, c1, team1, stripe},
        {c0, team0, team1, stripe},
    };
    for (int mode = 1; mode <= 7; ++mode) {
        const std::string out = dir.file("hull" + std::to_string(mode) + ".bmp");
        const CliRun run = runCli(dir, "lif export " + in + " " + out + " --mode " + std::to_string(mode) +
                                           " --base 100,200,255 --stripe 255,50,10 --background 1,2,3");
        ASSERT_EQ(run.status, 0) << run.err;
        const Bytes bmp = readWholeFile(out);
        const auto& e = expected[mode - 1];
        EXPECT_EQ(bmpPixel(bmp, 0, 0), e[0]) << "mode " << mode;
        EXPECT_EQ(bmpPixel(bmp, 1, 0), e[1]) << "mode " << mode;
        EXPECT_EQ(bmpPixel(bmp, 0, 1), e[2]) << "mode " << mode;
        EXPECT_EQ(bmpPixel(bmp, 1, 1), e[3]) << "mode " << mode;
    }

    const std::string png = dir.file("hull.png");
    const CliRun run = runCli(dir, "lif export " + in + " " + png + " --mode 7");
    // PNG output needs a Qt build of the CLI, so the check is skipped when the error says so.
    if (run.status != 0 && run.err.find("Qt build") != std::string::npos)
        GTEST_SKIP() << "skelvar-cli built without Qt";
    ASSERT_EQ(run.status, 0) << run.err;
    const Bytes data = readWholeFile(png);
    ASSERT_GE(data.size(), 8u);
    // The full 8-byte PNG file signature.
    EXPECT_EQ(Bytes(data.begin(), data.begin() + 8), (Bytes{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'}));
}

TEST(LifCli, ExportRefusesBadArgumentsAndBrokenFiles)
{
    test::TempDir dir;
    const std::string in = dir.file("t.lif");
    writeFileAtomically(in, LifBuilder(1, 1).paletted());
    writeFileAtomically(dir.file("broken.lif"), Bytes{1, 2, 3});
    // A .jpg output, mode 8 and a colour with only two parts are each usage errors, giving 2.
    EXPECT_EQ(runCli(dir, "lif export " + in + " " + dir.file("x.jpg")).status, 2);
    EXPECT_EQ(runCli(dir, "lif export " + in + " " + dir.file("x.bmp") + " --mode 8").status, 2);
    EXPECT_EQ(runCli(dir, "lif export " + in + " " + dir.file("x.bmp") + " --base 1,2").status, 2);
    EXPECT_EQ(runCli(dir, "lif").status, 2);
    const CliRun broken = runCli(dir, "lif export " + dir.file("broken.lif") + " " + dir.file("x.bmp"));
    EXPECT_EQ(broken.status, 1);
    // The error names offset 0 of the 3-byte file.
    EXPECT_NE(broken.err.find("offset 0"), std::string::npos) << broken.err;
    // None of the refused exports may have created x.bmp.
    EXPECT_FALSE(std::filesystem::exists(dir.file("x.bmp")));
    // A missing input file gives 1, not 2.
    EXPECT_EQ(runCli(dir, "lif export " + dir.file("none.lif") + " " + dir.file("x.bmp")).status, 1);
}

TEST(LifCli, RepairWritesTheNewFileBesideTheOldOne)
{
    test::TempDir dir;
    const std::string in = dir.file("rgb.lif");
    const Bytes old = LifBuilder(2, 2).flags(0).trueColour({255, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255});
    writeFileAtomically(in, old);
    const CliRun run = runCli(dir, "lif repair " + in);
    ASSERT_EQ(run.status, 0) << run.err;
    // The repaired image goes to in + ".new", and the original must keep its bytes.
    EXPECT_EQ(run.out, "Fix Lif done!\n" + in + ".new\n");
    EXPECT_EQ(readWholeFile(in), old);
    const Bytes fresh = readWholeFile(in + ".new");
    ASSERT_EQ(fresh.size(), 1588u);
    EXPECT_EQ(getI32(fresh, 12), 50);
    // The pixels were red, red, green, blue, so the indices 0, 0, 1, 2 show the two reds sharing
    // one palette entry.
    EXPECT_EQ(Bytes(fresh.begin() + 48, fresh.begin() + 52), (Bytes{0, 0, 1, 2}));

    writeFileAtomically(dir.file("broken.lif"), Bytes{1, 2, 3});
    EXPECT_EQ(runCli(dir, "lif repair " + dir.file("broken.lif")).status, 1);
    // A failed repair leaves no ".new" file.
    EXPECT_FALSE(std::filesystem::exists(dir.file("broken.lif.new")));
}

TEST(LifCli, SetHeaderAndInfoShowTheHeaderByFieldName)
{
    test::TempDir dir;
    const std::string path = dir.file("hull.lif");
    // The palette CRC is 11 and the image CRC is 12, so the check below can see that only the
    // palette CRC changed.
    writeFileAtomically(path, LifBuilder(2, 2).flags(0).crcs(11, 12).paletted());

    // 4294967295 fits in 32 bits and reads back as −1 through the signed getI32.
    CliRun run = runCli(dir, "lif set-header " + path + " --flags 50 --palette-crc 4294967295");
    ASSERT_EQ(run.status, 0) << run.err;
    const Bytes data = readWholeFile(path);
    EXPECT_EQ(Bytes(data.begin() + 12, data.begin() + 16), (Bytes{50, 0, 0, 0}));
    EXPECT_EQ(getI32(data, 24), -1);
    EXPECT_EQ(getI32(data, 28), 12);

    run = runCli(dir, "info " + path + " --json");
    ASSERT_EQ(run.status, 0) << run.err;
    const auto j = nlohmann::json::parse(run.out);
    EXPECT_EQ(j["magic"], "Willy 7");
    EXPECT_EQ(j["flags"], 50);
    EXPECT_EQ(j["paletteCrc"], -1);
    EXPECT_EQ(j["imageCrc"], 12);
    EXPECT_EQ(j["width"], 2);
    EXPECT_EQ(j["team1Offset"], 1332);
    EXPECT_EQ(j["hasTeam0"], true);
    EXPECT_EQ(j["hasAlpha"], false);
    EXPECT_EQ(j["rgbData"], false);
    EXPECT_EQ(j["pixelCount"], 4);
    EXPECT_EQ(j["damaged"], false);
    EXPECT_EQ(j["viewModes"], nlohmann::json::array({1, 3, 4, 5, 6, 7}));

    run = runCli(dir, "info " + path);
    EXPECT_NE(run.out.find("flags: 50\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("hasTeam1: true\n"), std::string::npos) << run.out;

    EXPECT_EQ(runCli(dir, "lif set-header " + path).status, 2);
    EXPECT_EQ(runCli(dir, "lif set-header " + path + " --flags abc").status, 2);
    // 4294967296 does not fit in 32 bits and gives exit 1, while "abc" gives 2.
    EXPECT_EQ(runCli(dir, "lif set-header " + path + " --image-crc 4294967296").status, 1);
    // After the three refused runs, the file must still hold the bytes that set-header wrote.
    EXPECT_EQ(readWholeFile(path), data);
}

} // namespace
} // namespace skelvar
