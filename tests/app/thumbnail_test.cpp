/*
 * Checks makeThumbnail and scaledToFit on the sample ship. Ship geometry and definition files must
 * come out as squares of the asked size, with the ship drawn on a transparent background. A
 * texture must come out as its composed picture passed through scaledToFit. Files that give no
 * picture must raise a FileError that names them. Drawing must leave the sample folder exactly as
 * it was. scaledToFit is also checked alone, for the output size it picks and for averaging the
 * pixels each output pixel covers.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "app/thumbnail.h"
#include "base/format_error.h"
#include "lif/lif_texture_loader.h"
#include "support/sample_folder.h"

namespace skelvar {
namespace {

namespace fs = std::filesystem;
using test::SampleFolder;

// A texture of the sample that is not the damaged one.
std::string sampleTexture(const test::SampleFolder& sample) { return sample.file("sample_hull.lif"); }

// Writes in binary mode, so '\x7f' and '\xff' reach the disk unchanged. The stream is a temporary
// that is closed at the end of the statement, so the file is complete before anything reads it.
void writeTextFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

TEST(Thumbnail, ShipFilesAreDrawnOnATransparentSquare)
{
    SampleFolder sample;
    for (const char* name : {"sample.peo", "sample.shp"})
        for (int size : {128, 37}) {
            SCOPED_TRACE(::testing::Message() << name << " " << size);
            const RgbaImage p = makeThumbnail(sample.file(name), size);
            ASSERT_EQ(p.width, size);
            ASSERT_EQ(p.height, size);
            // Pixels are sorted by alpha alone: fully opaque counts as ship and fully clear as
            // background. Partly transparent edge pixels count as neither.
            int opaque = 0, clear = 0;
            std::set<std::uint32_t> colours;
            for (int y = 0; y < size; ++y)
                for (int x = 0; x < size; ++x) {
                    const std::uint8_t* c = p.pixel(x, y);
                    opaque += c[3] == 255;
                    clear += c[3] == 0;
                    // Only opaque pixels add a colour, packed as 0xRRGGBB, so each distinct shade
                    // is counted once.
                    if (c[3] == 255)
                        colours.insert((std::uint32_t{c[0]} << 16) | (std::uint32_t{c[1]} << 8) | c[2]);
                }
            // The ship fills a good part of the square, the background the
            // rest, and the ship is drawn with its shading, not as a silhouette.
            EXPECT_GT(opaque, size * size / 10);
            // Integer division sets the floor. At size 37 each count must exceed 1369 / 10 = 136
            // pixels; at 128 it must exceed 1638.
            EXPECT_GT(clear, size * size / 10);
            // More than eight distinct opaque colours rules out a flat one-colour fill.
            EXPECT_GT(colours.size(), 8u);
        }
}

TEST(Thumbnail, ATextureIsItsComposedPictureScaledToFit)
{
    SampleFolder sample;
    const std::string lif = sampleTexture(sample);
    ASSERT_FALSE(lif.empty());
    LifImage image;
    RgbaImage composed;
    // The reference comes straight from the texture loader, so the thumbnail must match whatever
    // composition the loader does.
    ASSERT_TRUE(loadLifTexture(lif, true, LifComposeOptions{}, image, composed).ok);
    // Wider than 16, so the 16-pixel thumbnail is a real shrink and not a copy.
    ASSERT_GT(composed.width, 16);

    const RgbaImage small = makeThumbnail(lif, 16);
    const RgbaImage expected = scaledToFit(composed, 16);
    EXPECT_EQ(small.width, expected.width);
    EXPECT_EQ(small.height, expected.height);
    // Every RGBA byte is compared, not just the size: makeThumbnail must scale exactly as
    // scaledToFit does.
    EXPECT_EQ(small.rgba, expected.rgba);
    // Never made larger than it is.
    EXPECT_EQ(makeThumbnail(lif, kMaxThumbnailSize).rgba, composed.rgba);
}

TEST(Thumbnail, FilesThatGiveNoPictureAreRefusedByName)
{
    SampleFolder sample;
    const std::string peo = test::readText(sample.file("sample.peo"));
    const std::string lif = test::readText(sampleTexture(sample));
    // The broken inputs are an empty file, a geometry file cut after 100 bytes, 4096 bytes of
    // 0x7f, a texture cut at 40 bytes, 300 bytes of 0xff, a definition naming an absent LOD file,
    // an unknown extension and a folder. "missing.peo" is never written at all.
    writeTextFile(sample.file("empty.peo"), "");
    writeTextFile(sample.file("cut.peo"), peo.substr(0, 100));
    writeTextFile(sample.file("noise.geo"), std::string(4096, '\x7f'));
    writeTextFile(sample.file("cut.lif"), lif.substr(0, 40));
    writeTextFile(sample.file("noise.lif"), std::string(300, '\xff'));
    writeTextFile(sample.file("orphan.shp"), "LODFile missing.lod\n");
    writeTextFile(sample.file("notes.txt"), "a text");
    fs::create_directory(sample.file("folder.peo"));
    for (const char* name :
         {"missing.peo", "empty.peo", "cut.peo", "noise.geo", "cut.lif", "noise.lif", "orphan.shp", "notes.txt",
          "folder.peo"}) {
        SCOPED_TRACE(name);
        try {
            // The result is ignored, so any return fails the case. An exception other than
            // FileError escapes and fails the whole test.
            makeThumbnail(sample.file(name), 64);
            ADD_FAILURE() << "a picture was made";
        } catch (const FileError& e) {
            // The message must contain the file's own name, e.g. "cut.lif", so the failing file of
            // a folder can be told apart.
            EXPECT_NE(std::string(e.what()).find(name), std::string::npos) << e.what();
        }
    }
}

TEST(Thumbnail, DrawingAShipChangesNothingBesideIt)
{
    // The editor restarts a ship's log when it loads the ship; a file
    // manager showing a folder must not.
    SampleFolder sample;
    // A log is written first, so that if drawing restarted it, the folder contents would differ.
    writeTextFile(sample.file("sample.log"), "the log of the last edit\n");
    // The whole folder is snapshotted before any drawing and compared after all three kinds of
    // file are drawn.
    const auto before = sample.contents();
    makeThumbnail(sample.file("sample.peo"), 64);
    makeThumbnail(sample.file("sample.shp"), 64);
    makeThumbnail(sampleTexture(sample), 64);
    EXPECT_EQ(sample.contents(), before);
}

// Traced cases: 300x100 into 128 gives 128 x 42.67, rounded to 43. 64x64 stays 64 because the
// bound only shrinks. 1x1000 gives 1x128, keeping one pixel of width. A bound of 0 still gives
// 1x1.
TEST(ScaledToFit, KeepsTheProportionsAndAveragesWhatEachPixelCovers)
{
    struct Case {
        int width, height, size, outWidth, outHeight;
    };
    for (const Case& c : {Case{300, 100, 128, 128, 43}, Case{100, 300, 128, 43, 128}, Case{64, 64, 128, 64, 64},
                          Case{1, 1000, 128, 1, 128}, Case{1000, 1, 1, 1, 1}, Case{5, 3, 0, 1, 1}}) {
        SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height << " in " << c.size);
        RgbaImage p;
        p.width = c.width;
        p.height = c.height;
        // Every byte, alpha included, is 200, so averaging equal pixels must give 200 back.
        p.rgba.assign(static_cast<std::size_t>(c.width * c.height * 4), 200);
        const RgbaImage out = scaledToFit(p, c.size);
        EXPECT_EQ(out.width, c.outWidth);
        EXPECT_EQ(out.height, c.outHeight);
        ASSERT_EQ(out.rgba.size(), static_cast<std::size_t>(c.outWidth * c.outHeight * 4));
        EXPECT_EQ(out.rgba.front(), 200);
        EXPECT_EQ(out.rgba.back(), 200);
    }
    // A checkerboard of black and white becomes grey.
    RgbaImage board;
    board.width = board.height = 2;
    // Two black and two white opaque pixels average to (0+255+255+0)/4 = 127.5 per channel. The
    // expected 128 shows halves round up, while alpha stays 255.
    board.rgba = {0, 0, 0, 255, 255, 255, 255, 255, 255, 255, 255, 255, 0, 0, 0, 255};
    EXPECT_EQ(scaledToFit(board, 1).rgba, (std::vector<std::uint8_t>{128, 128, 128, 255}));
}

} // namespace
} // namespace skelvar
