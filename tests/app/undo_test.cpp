// Undo and redo of every edit family, checked on the saved files: undo gives
// back the bytes from before the edit, redo the bytes after it.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>

#include "app/script_runner.h"
#include "app/scripted_ui_host.h"
#include "app/workspace.h"
#include "base/byte_io.h"
#include "support/temp_dir.h"
#include "tools/sample_ship.h"

namespace skelvar {
namespace {

// Counts every notice by kind.
struct NoticeCounter : WorkspaceObserver {
    std::map<Change, int> counts;
    void workspaceChanged(Workspace&, const WorkspaceChange& c) override { ++counts[c.what]; }
};

void writeTextFile(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

struct SampleSession {
    test::TempDir dir;
    EventLog log;
    ScriptedUiHost host;
    Preferences prefs;
    std::unique_ptr<Workspace> ws;
    std::unique_ptr<ScriptRunner> runner;

    // Opens the sample by its ship definition, or by the file named.
    explicit SampleSession(const std::string& opened = "sample.shp")
    {
        writeSampleFamily(dir.path().string(), SampleOptions{}, log);
        prefs.AlwaysShowBackup = false;
        prefs.CreateGunChunkOnClone = false;
        ws = std::make_unique<Workspace>(host, prefs, log);
        runner = std::make_unique<ScriptRunner>(*ws, host);
        if (!ws->openChosen({dir.file(opened), opened.ends_with(".shp") ? 2 : 1}))
            throw std::runtime_error("the sample did not load");
    }

    void run(const std::string& script)
    {
        std::istringstream in(script);
        std::string error;
        const int line = runner->run(in, error);
        ASSERT_EQ(line, 0) << "line " << line << ": " << error;
    }

    // Every file "&All" writes, in one text.
    std::string saved()
    {
        EXPECT_TRUE(ws->saveAll());
        std::string all;
        for (const char* ext : {"peo", "mex", "mad", "shp"}) {
            const Bytes b = readWholeFile(dir.file(std::string("sample.") + ext));
            all.append(b.begin(), b.end());
            all += '|';
        }
        return all;
    }
};

TEST(Undo, EveryEditFamilyUndoesAndRedoesToTheSameFiles)
{
    const struct {
        const char* what;
        const char* script;
    } cases[] = {
        {"rename", "rename Turret Cannon"},
        {"drag", "drop Barrel Hull"},
        {"clone", "clone Turret"},
        {"delete", "delete Turret"},
        {"matrix", "matrix apply Turret pos 1 2 3 rot 10 20 30"},
        {"scale", "scale all 150 % peo mex mad"},
        {"rotate", "rotate Y 180"},
        {"bake", "bake Turret"},
        {"copy rotation", "matrix apply Hull rot 0 45 0\ncopy-rotation Turret Hull"},
        {"chunk add", "chunk add gRoot"},
        {"chunk apply", "chunk apply d8 pos=5,6,7"},
        {"chunk delete", "chunk delete d9"},
        {"gun", "gun apply g4 recoil=3 barrel=2"},
        {"animation", "anim add"},
        {"animation with its fields", "anim add Open 0 2 loop"},
        {"chunk clone", "chunk clone g4"},
        {"key", "key apply Turret Sweep 1 x=4"},
        {"material", "material apply 0 ambient 1 2 3"},
        {"texture rename", "texture rename sample_fin fin2"},
        {"obj import", "import obj @/part.obj"},
        {"peo import", "import peo @/sample_lod1.peo Hull"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SampleSession s;
        writeTextFile(s.dir.file("part.obj"), "v 0 0 0\nv 1 0 0\nv 0 1 0\ng Part\nf 1 2 3\n");
        const std::string before = s.saved();
        std::string script = c.script;
        if (const auto at = script.find('@'); at != std::string::npos)
            script.replace(at, 1, s.dir.path().string());
        s.run(script);
        ASSERT_TRUE(s.ws->modified());
        const std::string after = s.saved();
        EXPECT_TRUE(after != before);
        // One line is one step, however many edits its command makes: a
        // two-line script is two steps.
        const int steps = static_cast<int>(std::count(script.begin(), script.end(), '\n')) + 1;
        for (int i = 0; i < steps; ++i)
            ASSERT_TRUE(s.ws->undo());
        EXPECT_FALSE(s.ws->history().canUndo());
        EXPECT_TRUE(s.saved() == before);
        for (int i = 0; i < steps; ++i)
            ASSERT_TRUE(s.ws->redo());
        EXPECT_TRUE(s.saved() == after);
    }
}

// A ship opened by its geometry file has read no gun block; the blank gun a
// new chunk brings must leave the ship definition's values as they are, in
// the save after the edit and in the one after its undo.
TEST(Undo, AChunkAddedToAShipOpenedByItsGeometryFileLeavesItsGunBlocks)
{
    SampleSession s("sample.peo");
    const Bytes shp = readWholeFile(s.dir.file("sample.shp"));
    ASSERT_TRUE(s.ws->guns.empty());
    s.run("chunk add gRoot");
    ASSERT_EQ(s.ws->guns.size(), 1u);
    const std::string after = s.saved();
    EXPECT_TRUE(readWholeFile(s.dir.file("sample.shp")) == shp);
    ASSERT_TRUE(s.ws->undo());
    s.saved();
    EXPECT_TRUE(readWholeFile(s.dir.file("sample.shp")) == shp);
    ASSERT_TRUE(s.ws->redo());
    EXPECT_TRUE(s.saved() == after);
}

TEST(Undo, StepsAreNamedAndScriptsCanUndo)
{
    SampleSession s;
    EXPECT_EQ(s.ws->undoText(), "Undo");
    s.run("rename Turret Cannon");
    EXPECT_EQ(s.ws->undoText(), "Undo Rename Turret");
    s.run("undo");
    EXPECT_EQ(s.ws->model.objects[1].name, "Turret");
    EXPECT_EQ(s.ws->redoText(), "Redo Rename Turret");
    s.run("redo");
    EXPECT_EQ(s.ws->model.objects[1].name, "Cannon");
    // The lists derived from the documents follow.
    EXPECT_NE(std::find(s.ws->panels.objectList.begin(), s.ws->panels.objectList.end(), "Cannon"), s.ws->panels.objectList.end());

    std::string error;
    EXPECT_EQ(s.runner->runLine("redo"), "nothing to redo");
    EXPECT_EQ(s.runner->runLine("undo 0"), "the count must be a whole number of at least 1");
    s.run("undo 1");
    EXPECT_EQ(s.runner->runLine("undo"), "nothing to undo");

    // A refused edit leaves no step.
    s.run("answer yes");
    EXPECT_NE(s.runner->runLine("rename Turret Hull"), "");
    EXPECT_FALSE(s.ws->history().canUndo());
}

TEST(Undo, SavedStateAndLoadsClearTheHistory)
{
    SampleSession s;
    EXPECT_FALSE(s.ws->modified());
    s.run("rename Turret Cannon");
    EXPECT_TRUE(s.ws->modified());
    s.saved();
    EXPECT_FALSE(s.ws->modified());
    // Undo past the save: the documents differ from the files again.
    ASSERT_TRUE(s.ws->undo());
    EXPECT_TRUE(s.ws->modified());
    ASSERT_TRUE(s.ws->redo());
    EXPECT_FALSE(s.ws->modified());
    // A new edit after an undo past the save can never come back to it.
    ASSERT_TRUE(s.ws->undo());
    s.run("rename Barrel Gun");
    EXPECT_TRUE(s.ws->modified());

    ASSERT_TRUE(s.ws->reload());
    EXPECT_FALSE(s.ws->history().canUndo());
    EXPECT_FALSE(s.ws->modified());
}

TEST(Undo, TheMemoryBoundDropsTheOldestSteps)
{
    SampleSession s;
    s.run("rename Turret A\nrename A B\nrename B C");
    ASSERT_EQ(s.ws->history().size(), 3u);
    const std::size_t oneStep = s.ws->history().memoryUsed() / 3;
    s.ws->history().setMemoryLimit(oneStep * 2 + oneStep / 2);
    EXPECT_EQ(s.ws->history().size(), 2u);
    ASSERT_TRUE(s.ws->undo());
    ASSERT_TRUE(s.ws->undo());
    EXPECT_FALSE(s.ws->undo());
    EXPECT_EQ(s.ws->model.objects[1].name, "A");
    // However small the bound, the newest step stays.
    ASSERT_TRUE(s.ws->redo());
    ASSERT_TRUE(s.ws->redo());
    s.ws->history().setMemoryLimit(1);
    EXPECT_EQ(s.ws->history().size(), 1u);
    // Nothing before the oldest kept step can be reached: the saved state is gone.
    EXPECT_TRUE(s.ws->modified());
}

TEST(Undo, EachEditIsAnnouncedOnce)
{
    SampleSession s;
    NoticeCounter counter;
    s.ws->addObserver(&counter);
    s.run("rename Turret Cannon");
    EXPECT_EQ(counter.counts[Change::ObjectRenamed], 1);
    EXPECT_EQ(counter.counts[Change::HistoryChanged], 1);
    counter.counts.clear();
    s.run("chunk apply d8 pos=5,6,7");
    EXPECT_EQ(counter.counts[Change::ChunkEdited], 1);
    counter.counts.clear();
    s.run("anim add");
    EXPECT_EQ(counter.counts[Change::AnimationsChanged], 1);
    counter.counts.clear();
    ASSERT_TRUE(s.ws->undo());
    EXPECT_EQ(counter.counts[Change::DocumentsRestored], 1);
    EXPECT_EQ(counter.counts[Change::HistoryChanged], 1);
    s.ws->removeObserver(&counter);
}

} // namespace
} // namespace skelvar
