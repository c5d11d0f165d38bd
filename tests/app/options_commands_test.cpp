// The options dialog without a window: filling from the preferences, the
// colour boxes, "OK" storing every preference and "Cancel" none.

#include <gtest/gtest.h>

#include "app/options_commands.h"
#include "base/text.h"
#include "edit_fixture.h"

using namespace skelvar;
using test::EditFixture;

TEST(OptionsCommands, FillShowsThePreferences)
{
    EditFixture f;
    Workspace& ws = *f.ws;
    // A size of 0 is not shown as given: the page selects index 0 and the preference is reset to
    // 2, so size = index + 2.
    f.prefs.NavLightSize = 0;
    // A single space, the stored default start folder, is shown as an empty box.
    f.prefs.CustomStartDir = " ";
    // Mouse control 1 shows the warning; choosing 0 later clears it.
    f.prefs.MouseControl = 1;
    f.prefs.LogLevel = 2;
    f.prefs.CreaseAngle = 45;
    fillOptionsPage(ws);
    const OptionsPage& page = ws.panels.options;
    EXPECT_EQ(page.navLightIndex, 0);
    EXPECT_EQ(f.prefs.NavLightSize, 2);
    EXPECT_EQ(page.customStartDir, "");
    EXPECT_EQ(page.warning, kMouseControlWarning);
    EXPECT_EQ(page.logLevel, 2);
    EXPECT_EQ(page.creaseAngle, "45");

    chooseMouseControl(ws.panels.options, 0);
    EXPECT_EQ(page.warning, "");
}

TEST(OptionsCommands, OkStoresEveryPreference)
{
    EditFixture f;
    Workspace& ws = *f.ws;
    MemoryPreferenceStore store;
    fillOptionsPage(ws);
    OptionsPage& page = ws.panels.options;
    page.objectSharing = !f.prefs.ObjectSharing;
    page.alwaysShowBackup = !f.prefs.AlwaysShowBackup;
    page.fileType = 1;
    page.customDirectory = true;
    page.customStartDir = "/ships";
    chooseMouseControl(page, 1);
    page.logLevel = 3;
    page.drawTeam = !f.prefs.DrawTeamColours;
    page.createGunChunkOnClone = !f.prefs.CreateGunChunkOnClone;
    // Index 10 is stored below as "NavLightSize" 12, following size = index + 2.
    page.navLightIndex = 10;
    // Only the leading number counts, and it is truncated: "30.5 degrees" is stored as "30".
    page.creaseAngle = "30.5 degrees";
    page.checkExisting = true;
    page.invertXRotation = true;
    page.autosaveMinutes = 500; // held at the longest interval
    // One colour is queued per pick, taken in box order: base, stripe, then selection colour.
    f.host.colours = {colourValue(1, 2, 3), colourValue(4, 5, 6), colourValue(7, 8, 9)};
    for (int box = 0; box < 3; ++box)
        ASSERT_TRUE(pickOptionsColour(ws, box));
    EXPECT_TRUE(store.values.empty()) << "a colour reaches the store only with OK";

    // Returns false here; it returns true only in the last test, where face normals are shown and
    // get rebuilt.
    EXPECT_FALSE(confirmOptions(ws, store));
    const std::map<std::string, std::string> expected = {
        {"ObjectSharing", flagText(page.objectSharing)},
        {"AlwaysShowBackup", flagText(page.alwaysShowBackup)},
        {"DefaultFileType", "1"},
        {"UseCustomStartDir", flagText(true)},
        {"CustomStartDir", "/ships"},
        {"MouseControl", "1"},
        {"LogLevel", "3"},
        {"DrawTeamColours", flagText(page.drawTeam)},
        {"CreateGunChunkOnClone", flagText(page.createGunChunkOnClone)},
        {"NavLightSize", "12"},
        {"CreaseAngle", "30"},
        {"PlayerBaseColor", "1 2 3"},
        {"PlayerStripeColor", "4 5 6"},
        {"selectionColour", "7 8 9"},
        {"AutosaveMinutes", std::to_string(kMaxAutosaveMinutes)},
    };
    for (const auto& [name, text] : expected)
        EXPECT_EQ(store.values[name], text) << name;
    // OK writes every preference name, not only the ones changed on the page.
    for (const std::string& name : preferenceNames())
        EXPECT_TRUE(store.values.count(name)) << name << " was not stored";
    // Some page values go to workspace fields and the log rather than only to the store.
    EXPECT_TRUE(ws.checkExistingNormals);
    EXPECT_TRUE(ws.invertXRotation);
    EXPECT_EQ(ws.log().logLevel(), 3);
}

TEST(OptionsCommands, CancelStoresNothingAndTakesBackPickedColours)
{
    EditFixture f;
    Workspace& ws = *f.ws;
    const Preferences before = f.prefs;
    fillOptionsPage(ws);
    // The colour dialog cancelled: nothing changes.
    EXPECT_FALSE(pickOptionsColour(ws, 2));
    EXPECT_EQ(f.prefs.selectionColour, before.selectionColour);
    // A picked selection colour shows at once on the selected object...
    f.click("Gun");
    f.scene->calls.clear();
    f.host.colours.push_back(colourValue(0, 255, 0));
    ASSERT_TRUE(pickOptionsColour(ws, 2));
    EXPECT_EQ(f.prefs.selectionColour, (ColourTriple{0, 255, 0}));
    EXPECT_TRUE(f.scene->called("highlight", 1));
    // ...and Cancel puts it back.
    ws.panels.options.logLevel = 3;
    // Cancel undoes the colour picked earlier and ignores page edits such as the log level.
    cancelOptions(ws);
    EXPECT_EQ(f.prefs.selectionColour, before.selectionColour);
    EXPECT_EQ(f.prefs.LogLevel, before.LogLevel);
}

TEST(OptionsCommands, OkWithNormalsShownRebuildsThemAsOneStep)
{
    EditFixture f;
    Workspace& ws = *f.ws;
    MemoryPreferenceStore store;
    fillOptionsPage(ws);
    ws.panels.options.showFaceNormals = true;
    EXPECT_TRUE(confirmOptions(ws, store));
    EXPECT_FALSE(ws.textured);
    // The normals rebuild becomes an undo step, and the workspace leaves textured view.
    EXPECT_EQ(ws.undoText(), "Undo Recalculate Normals");
}
