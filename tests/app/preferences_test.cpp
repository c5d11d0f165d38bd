/*
 * Checks how preferences load from and save to a name-to-text store, and how the event log filters
 * and prefixes lines. An empty store gets every default written and logged, and stored text is
 * parsed by fixed rules. Log level decides which lines reach a ship's log, whose path is derived
 * from the geometry file path.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/preferences.h"
#include "base/event_log.h"
#include "support/temp_dir.h"

using namespace skelvar;

TEST(Preferences, FirstStartWritesEveryDefault)
{
    test::TempDir dir;
    EventLog log;
    // The program log is started first so that each default written during loading is recorded in
    // a file.
    log.startProgramLog(dir.file("skelvar.log"));
    MemoryPreferenceStore store;
    Preferences prefs;
    prefs.LogLevel = 3; // loading must put the default back
    loadPreferences(prefs, store, log);

    EXPECT_EQ(prefs.LogLevel, 1);
    // One stored value per known preference name, and no extra names.
    EXPECT_EQ(store.values.size(), preferenceNames().size());
    EXPECT_EQ(store.values["PlayerBaseColor"], "0 128 255");
    EXPECT_EQ(store.values["PlayerStripeColor"], "0 0 160");
    EXPECT_EQ(store.values["DrawTeamColours"], "1");
    EXPECT_EQ(store.values["UseCustomStartDir"], "0");
    EXPECT_EQ(store.values["CustomStartDir"], " ");
    EXPECT_EQ(store.values["DefaultFileFormat"], "1026");
    EXPECT_EQ(store.values["CreaseAngle"], "90");

    const std::string text = test::readText(dir.file("skelvar.log"));
    std::size_t count = 0;
    // Each occurrence is counted, so one log line is expected per default written.
    for (auto p = text.find("Setting default preferences"); p != std::string::npos;
         p = text.find("Setting default preferences", p + 1))
        ++count;
    EXPECT_EQ(count, preferenceNames().size());
    EXPECT_NE(text.find("Version set: Tovash's Skelvar v1.35"), std::string::npos);
    EXPECT_NE(text.find("Skelvar log opened: "), std::string::npos);
}

TEST(Preferences, StoredTextRules)
{
    MemoryPreferenceStore store;
    // Flags read "1" as true and "-1" or "yes" as false; numbers accept a leading space, "abc"
    // becomes 0, "4.9" becomes 4 and "-0.5" becomes -1.
    store.values = {{"DrawTeamColours", "-1"}, {"AlwaysShowBackup", "yes"}, {"ShowMexObjects", "1"},
                    {"LogLevel", " 3"},       {"CreaseAngle", "abc"},      {"NavLightSize", "4.9"},
                    {"CustomStartDir", " "},  {"selectionColour", "1 2 3"}, {"MouseControl", "-0.5"}};
    // Every other name is filled with "0" so that no preference is missing from the store.
    for (const auto& name : preferenceNames())
        if (!store.values.count(name))
            store.values[name] = "0";
    EventLog log;
    Preferences prefs;
    loadPreferences(prefs, store, log);
    EXPECT_FALSE(prefs.DrawTeamColours);
    EXPECT_FALSE(prefs.AlwaysShowBackup);
    EXPECT_TRUE(prefs.ShowMexObjects);
    EXPECT_EQ(prefs.LogLevel, 3);
    EXPECT_EQ(prefs.CreaseAngle, 0);
    EXPECT_EQ(prefs.NavLightSize, 4);
    EXPECT_EQ(prefs.MouseControl, -1); // truncated toward minus infinity
    EXPECT_EQ(prefs.CustomStartDir, " ");
    EXPECT_EQ(prefs.selectionColour, (ColourTriple{1, 2, 3}));

    // Saving writes the single-space folder unchanged and writes the log level as "3", without the
    // leading space it was read with.
    savePreferences(prefs, store);
    EXPECT_EQ(store.values["CustomStartDir"], " ");
    EXPECT_EQ(store.values["LogLevel"], "3");
}

TEST(EventLog, LevelRuleAndPrefix)
{
    test::TempDir dir;
    const std::string geometry = dir.file("hull.peo");
    // Each level from 0 to 3 opens a fresh log and writes the same three lines.
    for (int level = 0; level <= 3; ++level) {
        EventLog log;
        std::vector<std::string> info;
        log.setInfoSink([&](const std::string& t) { info.push_back(t); });
        log.setLogLevel(level);
        // The ship log for "hull.peo" is written as "hull.log" in the same folder.
        log.startShipLog(geometry);
        log.logLine(2, "verbose line");
        log.logLine(0, "normal line");
        log.infoLine("info line");
        log.flush();
        const std::string text = test::readText(dir.file("hull.log"));
        // A level-2 line appears only at level 2 or above; the info line is written with prefix
        // [1] and needs level 1.
        EXPECT_EQ(text.find("[2] verbose line") != std::string::npos, level >= 2) << level;
        EXPECT_NE(text.find("[0] normal line"), std::string::npos);
        EXPECT_EQ(text.find("[1] info line") != std::string::npos, level >= 1);
        EXPECT_EQ(text.find("[0] Tovash's Skelvar v1.35 log opened: "), 0u);
        EXPECT_NE(text.find("[0] ------------------------------\n"), std::string::npos);
        // The info sink receives the info line at every level, even level 0, where the file leaves
        // it out.
        EXPECT_EQ(info, std::vector<std::string>{"info line"});
    }
    // Below level 0 nothing is logged: the log a ship already has stays as it
    // is (a command that only reads the ship must not empty it).
    {
        // A log that already exists must survive a session whose level is below 0.
        std::ofstream(dir.file("hull.log")) << "kept\n";
        EventLog quiet;
        quiet.setLogLevel(-1);
        quiet.startShipLog(geometry);
        quiet.logLine(0, "normal line");
        quiet.flush();
        EXPECT_EQ(test::readText(dir.file("hull.log")), "kept\n");
        std::filesystem::remove(dir.file("hull.log"));
        // At level -1 starting the ship log neither truncates an existing file nor creates a
        // missing one.
        quiet.startShipLog(geometry);
        EXPECT_FALSE(std::filesystem::exists(dir.file("hull.log")));
    }
    // Only the last path component's extension is replaced; without one ".log" is appended, and
    // dots in folder names are ignored.
    EXPECT_EQ(EventLog::shipLogPathFor("noext"), "noext.log");
    EXPECT_EQ(EventLog::shipLogPathFor("/a/b.c/hull.peo"), "/a/b.c/hull.log");
    // A level-of-detail entry without an extension keeps its log beside it,
    // never "game.log" two folders up.
    EXPECT_EQ(EventLog::shipLogPathFor("game.data/ship/sam"), "game.data/ship/sam.log");
    // Backslash separators are treated as folder separators too.
    EXPECT_EQ(EventLog::shipLogPathFor("game.data\\ship\\sam"), "game.data\\ship\\sam.log");
}
