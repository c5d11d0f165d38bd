// The "Textures" tab and the texture viewer without a window: the header
// fields, the repairs, the header edits, the viewer's modes, colours,
// stepping and export.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "app/lif_viewer_commands.h"
#include "app/texture_commands.h"
#include "base/atomic_file.h"
#include "base/text.h"
#include "edit_fixture.h"
#include "lif/lif_compose.h"
#include "lif/lif_reader.h"
#include "support/lif_builder.h"

using namespace skelvar;
using test::EditFixture;
using ::testing::HasSubstr;

namespace {

// The fixture ship's texture rows: 0 "hull", 1 "RMF99ba", 2 "guns".
constexpr int kHullRow = 0, kGunsRow = 2;

// 2 x 2 pixels: indices 0, 1, 1, 2; index 1 is a team colour in both tables.
test::LifBuilder teamTexture()
{
    test::LifBuilder b(2, 2);
    b.indices({0, 1, 1, 2}).colour(0, 10, 20, 30).colour(1, 200, 100, 50).colour(2, 0, 0, 255);
    b.team0(1, 255).team1(1, 255);
    return b;
}

// 2 x 2 pixels of three colour bytes: red, red, green, blue; flags 0.
Bytes threeBytePixels() { return test::LifBuilder(2, 2).flags(0).trueColour({255, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255}); }

// Four colour bytes per pixel, no palette.
Bytes alphaPixels()
{
    std::vector<std::uint8_t> px;
    for (int i = 0; i < 4; ++i)
        px.insert(px.end(), {static_cast<std::uint8_t>(60 * i), 80, 90, static_cast<std::uint8_t>(64 * i)});
    return test::LifBuilder(2, 2).flags(kLifFlagAlpha).trueColour(px);
}

struct TexturePage : EditFixture {
    std::string lif(const std::string& name) { return dir.file(name + ".lif"); }
};

} // namespace

TEST(TexturePage, ClickingARowShowsItsHeaderAndFindsDamage)
{
    TexturePage f;
    Workspace& ws = *f.ws;
    writeFileAtomically(f.lif("hull"), teamTexture().crcs(77, -5).paletted());
    writeFileAtomically(f.lif("guns"), threeBytePixels());

    selectTexture(ws, kHullRow);
    EXPECT_EQ(ws.panels.selectedTexture, kHullRow);
    EXPECT_EQ(ws.panels.lifOptions.txtPalCRC, "77");
    EXPECT_EQ(ws.panels.lifOptions.txtImgCRC, "-5");
    EXPECT_EQ(ws.panels.lifOptions.txtLifFlags, "50");
    EXPECT_FALSE(ws.panels.controls.fixLifs);

    selectTexture(ws, kGunsRow);
    EXPECT_EQ(ws.panels.lifOptions.txtLifFlags, "0");
    EXPECT_TRUE(ws.panels.controls.fixLifs);

    // A row without a file leaves the fields as they were.
    selectTexture(ws, 1);
    EXPECT_EQ(ws.panels.selectedTexture, 1);
    EXPECT_EQ(ws.panels.lifOptions.txtLifFlags, "0");
}

TEST(TexturePage, FixSelectedWritesTheStandardFileBesideTheOldOne)
{
    TexturePage f;
    Workspace& ws = *f.ws;
    const Bytes old = threeBytePixels();
    writeFileAtomically(f.lif("guns"), old);
    selectTexture(ws, kGunsRow);
    ASSERT_TRUE(ws.panels.controls.fixLifs);

    ASSERT_TRUE(fixSelectedLif(ws));
    EXPECT_EQ(f.host.messages, std::vector<std::string>{"Fix Lif done!"});
    EXPECT_EQ(readWholeFile(f.lif("guns")), old);
    const Bytes repaired = readWholeFile(f.lif("guns") + ".new");
    EXPECT_EQ(repaired.size(), 4u + 1584u);
    EXPECT_EQ(ws.panels.textureList[kGunsRow].flags, "50");
    // The old file is read once more afterwards and is still damaged.
    EXPECT_TRUE(ws.panels.controls.fixLifs);

    // Without a selected row or with a missing file nothing is written.
    f.host.messages.clear();
    ws.panels.selectedTexture = 1;
    EXPECT_FALSE(fixSelectedLif(ws));
    ASSERT_EQ(f.host.messages.size(), 1u);
    EXPECT_THAT(f.host.messages[0], HasSubstr("does not exist"));
}

TEST(TexturePage, FixAllRepairsOnlyTheDamagedFiles)
{
    TexturePage f;
    Workspace& ws = *f.ws;
    writeFileAtomically(f.lif("hull"), teamTexture().paletted());
    writeFileAtomically(f.lif("guns"), threeBytePixels());
    EXPECT_EQ(fixAllLifs(ws), 1);
    EXPECT_FALSE(std::filesystem::exists(f.lif("hull") + ".new"));
    EXPECT_TRUE(std::filesystem::exists(f.lif("guns") + ".new"));
    EXPECT_EQ(f.host.messages, std::vector<std::string>{"Fix Lif done!"});

    // A file the repair cannot handle is named and the others still go.
    f.host.messages.clear();
    writeFileAtomically(f.lif("hull"), Bytes(10, 0));
    EXPECT_EQ(fixAllLifs(ws), 1);
    ASSERT_EQ(f.host.messages.size(), 2u);
    EXPECT_EQ(f.host.messages[0], "Fix Lif done!");
    EXPECT_THAT(f.host.messages[1], HasSubstr("hull.lif"));
}

TEST(TexturePage, HeaderEditsWriteOnlyTheirFields)
{
    TexturePage f;
    Workspace& ws = *f.ws;
    const Bytes hull = teamTexture().paletted();
    writeFileAtomically(f.lif("hull"), hull);
    writeFileAtomically(f.lif("guns"), teamTexture().paletted());
    selectTexture(ws, kHullRow);
    ws.panels.lifOptions = {"4294967295", "-3", "50.5"};
    ASSERT_TRUE(saveLifHeaderChanges(ws));
    Bytes expected = hull;
    test::putI32(expected, 12, 50);
    test::putI32(expected, 24, -3);
    test::putI32(expected, 28, -1);
    EXPECT_EQ(readWholeFile(f.lif("hull")), expected);

    // A field that holds no 32-bit number refuses and writes nothing.
    ws.panels.lifOptions.txtLifFlags = "99999999999";
    EXPECT_FALSE(saveLifHeaderChanges(ws));
    EXPECT_EQ(readWholeFile(f.lif("hull")), expected);
    ASSERT_EQ(f.host.messages.size(), 1u);
    EXPECT_THAT(f.host.messages[0], HasSubstr("Flags:"));

    // "Apply to all LIFs" needs the entries loaded: read the ship again.
    ASSERT_TRUE(ws.reload());
    ws.panels.lifOptions.txtPalCRC = "123";
    EXPECT_EQ(applyPaletteCrcToAllLifs(ws), 2);
    for (const char* name : {"hull", "guns"})
        EXPECT_EQ(test::getI32(readWholeFile(f.lif(name)), 24), 123) << name;
    EXPECT_EQ(test::getI32(readWholeFile(f.lif("hull")), 12), 50);
}

// The view entries a file offers, and what the reader says of it.
struct ViewerCase {
    const char* what;
    std::function<Bytes()> bytes;
    std::array<bool, 8> modes; // index 1 .. 7
    bool damaged;
};

class ViewerModes : public ::testing::TestWithParam<ViewerCase> {};

TEST_P(ViewerModes, OfferTheLayersOfTheFile)
{
    TexturePage f;
    Workspace& ws = *f.ws;
    writeFileAtomically(f.lif("hull"), GetParam().bytes());
    ASSERT_TRUE(showLifViewerForTexture(ws, kHullRow));
    const LifViewerWindow& v = ws.panels.lifViewer;
    EXPECT_TRUE(v.visible);
    EXPECT_EQ(v.path, f.lif("hull"));
    EXPECT_EQ(v.mode, 1);
    EXPECT_TRUE(v.viewMenu);
    for (int m = 1; m <= 7; ++m)
        EXPECT_EQ(v.viewModes[static_cast<std::size_t>(m)], GetParam().modes[static_cast<std::size_t>(m)]) << m;
    EXPECT_EQ(v.fixLif, GetParam().damaged);
    EXPECT_EQ(v.warning, GetParam().damaged ? kLifCorruptedWarning : "");
    EXPECT_EQ(v.width, "2");
    EXPECT_EQ(v.picture.width, 2);
    EXPECT_TRUE(v.exportPicture);
    // A mode the file does not offer is not taken.
    for (int m = 1; m <= 7; ++m) {
        chooseLifViewMode(ws, m);
        EXPECT_EQ(v.mode == m, GetParam().modes[static_cast<std::size_t>(m)]) << m;
    }
}

INSTANTIATE_TEST_SUITE_P(
    TexturePage, ViewerModes,
    ::testing::Values(ViewerCase{"paletted with both team tables", [] { return teamTexture().paletted(); },
                                 {false, true, false, true, true, true, true, true}, false},
                      ViewerCase{"alpha", alphaPixels, {false, true, true, false, false, false, false, false}, false},
                      ViewerCase{"damaged", threeBytePixels,
                                 {false, true, false, false, false, false, false, false}, true}),
    [](const auto& info) {
        std::string name = info.param.what;
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name;
    });

TEST(TexturePage, ViewerTeamBoxesColoursAndCancel)
{
    TexturePage f;
    Workspace& ws = *f.ws;
    writeFileAtomically(f.lif("hull"), teamTexture().paletted());
    ASSERT_TRUE(showLifViewerForTexture(ws, kHullRow));
    const LifViewerWindow& v = ws.panels.lifViewer;
    const struct {
        int mode;
        bool team0, team1;
    } boxes[] = {{1, false, false}, {3, true, false}, {4, false, true}, {5, true, false}, {6, false, true}, {7, true, true}};
    for (const auto& b : boxes) {
        chooseLifViewMode(ws, b.mode);
        EXPECT_EQ(v.team0Shown, b.team0) << b.mode;
        EXPECT_EQ(v.team1Shown, b.team1) << b.mode;
    }

    // Mode 4: pixel 1 carries team 1 at full strength, so it shows the
    // stripe colour; a picked colour redraws at once.
    chooseLifViewMode(ws, 4);
    f.host.colours.push_back(colourValue(10, 20, 30));
    ASSERT_TRUE(pickLifTeamColour(ws, 1));
    EXPECT_EQ(ws.prefs().PlayerStripeColor, (ColourTriple{10, 20, 30}));
    EXPECT_EQ(v.picture.pixel(1, 0)[0], 10);
    EXPECT_EQ(v.picture.pixel(1, 0)[2], 30);
    // Cancel (no colour queued) changes nothing.
    const RgbaImage before = v.picture;
    EXPECT_FALSE(pickLifTeamColour(ws, 1));
    EXPECT_EQ(ws.prefs().PlayerStripeColor, (ColourTriple{10, 20, 30}));
    EXPECT_EQ(v.picture.rgba, before.rgba);

    toggleLifZoom(ws);
    EXPECT_TRUE(v.zoomed);
    toggleLifZoom(ws);
    EXPECT_FALSE(v.zoomed);
}

TEST(TexturePage, ViewerStepsThroughTheTextureList)
{
    TexturePage f;
    Workspace& ws = *f.ws;
    writeFileAtomically(f.lif("hull"), teamTexture().paletted());
    writeFileAtomically(f.lif("guns"), alphaPixels());
    ASSERT_TRUE(showLifViewerForTexture(ws, kHullRow));
    LifViewerWindow& v = ws.panels.lifViewer;
    EXPECT_FALSE(v.previousEnabled);
    EXPECT_TRUE(v.nextEnabled);

    // Row 1 has no file: no picture, the reason in the warning line.
    stepLifViewer(ws, 1);
    EXPECT_EQ(ws.panels.selectedTexture, 1);
    EXPECT_TRUE(v.picture.rgba.empty());
    EXPECT_FALSE(v.viewMenu);
    EXPECT_THAT(v.warning, HasSubstr("does not exist"));
    EXPECT_TRUE(v.previousEnabled);
    EXPECT_TRUE(v.nextEnabled);

    stepLifViewer(ws, 1);
    EXPECT_EQ(v.path, f.lif("guns"));
    EXPECT_TRUE(v.viewModes[2]);
    EXPECT_TRUE(v.previousEnabled);
    EXPECT_FALSE(v.nextEnabled);
    stepLifViewer(ws, 1); // past the end: nothing
    EXPECT_EQ(ws.panels.selectedTexture, kGunsRow);

    stepLifViewer(ws, -2);
    EXPECT_EQ(v.path, f.lif("hull"));
    EXPECT_TRUE(v.viewModes[7]);

    // A missing file opens no viewer.
    closeLifViewer(ws);
    EXPECT_FALSE(showLifViewerForTexture(ws, 1));
    EXPECT_FALSE(v.visible);
}

TEST(TexturePage, ViewerOpensAFileAndRepairsIt)
{
    TexturePage f;
    Workspace& ws = *f.ws;
    const std::string other = f.dir.file("elsewhere.lif");
    writeFileAtomically(other, threeBytePixels());
    ASSERT_TRUE(showLifViewer(ws, ""));
    EXPECT_FALSE(ws.panels.lifViewer.viewMenu);

    EXPECT_FALSE(openFileInLifViewer(ws)); // cancelled
    f.host.queueFile({other, 2});
    ASSERT_TRUE(openFileInLifViewer(ws));
    LifViewerWindow& v = ws.panels.lifViewer;
    EXPECT_EQ(v.path, other);
    EXPECT_TRUE(v.fixLif);
    EXPECT_EQ(ws.panels.lifOptions.txtLifFlags, "0");
    const RgbaImage shown = v.picture;

    ASSERT_TRUE(fixLifInViewer(ws));
    EXPECT_FALSE(v.fixLif);
    EXPECT_TRUE(v.warning.empty());
    LifImage repaired;
    ASSERT_TRUE(readLifFile(other + ".new", true, repaired).ok);
    EXPECT_EQ(composeLifLayers(repaired, 1).rgba, shown.rgba);
}

TEST(TexturePage, ViewerExportsPngOrBmpByName)
{
    TexturePage f;
    Workspace& ws = *f.ws;
    writeFileAtomically(f.lif("hull"), teamTexture().paletted());
    ASSERT_TRUE(showLifViewerForTexture(ws, kHullRow));
    EXPECT_EQ(lifExportSuggestion(ws, false), f.dir.file("hull.png"));
    EXPECT_EQ(lifExportSuggestion(ws, true), f.dir.file("hull.bmp"));

    ASSERT_TRUE(exportLifPicture(ws, f.dir.file("out.png")));
    const Bytes png = readWholeFile(f.dir.file("out.png"));
    ASSERT_GE(png.size(), 8u);
    EXPECT_EQ(Bytes(png.begin(), png.begin() + 8), (Bytes{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}));
    ASSERT_TRUE(exportLifPicture(ws, f.dir.file("out.BMP")));
    const Bytes bmp = readWholeFile(f.dir.file("out.BMP"));
    EXPECT_EQ(bmp[0], 'B');
    EXPECT_EQ(bmp[1], 'M');

    // Into a folder that does not exist: the reason, and no file.
    EXPECT_FALSE(exportLifPicture(ws, f.dir.file("no/such/folder/out.png")));
    ASSERT_FALSE(f.host.messages.empty());
    EXPECT_THAT(f.host.messages.back(), HasSubstr("out.png"));
}
