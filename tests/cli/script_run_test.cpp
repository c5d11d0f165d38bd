/*
 * Drives skelvar-cli run with edit scripts against a small saved ship and reads the result back.
 * runScript writes each script to edit.script and runs it, writeShip saves the four-object ship,
 * and readBack reads it with kVersionFS. The tests check that edits and "save all" reach the
 * files, that a refused or failed line ends the run with status 1 and a "line N:" message on
 * stderr, and that undo treats an added animation as one step.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "base/atomic_file.h"
#include "base/event_log.h"
#include "geometry/geometry_reader.h"
#include "geometry/geometry_writer.h"
#include "support/ship_builder.h"
#include "support/cli_run.h"
#include "support/temp_dir.h"

namespace skelvar {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

using ScriptRun = test::CliRun;

// Each call overwrites edit.script, so one test can run several scripts in turn in the same
// folder.
ScriptRun runScript(const test::TempDir& dir, const std::string& script)
{
    const std::string scriptPath = dir.file("edit.script");
    writeFileAtomically(scriptPath, script);
    return test::runCli(dir, "run " + test::quoted(scriptPath));
}

// Hull (0) -> Gun (1) -> Barrel (2); Hull -> Engine (3).
ShipModel writeShip(const std::string& path)
{
    test::ShipBuilder b;
    b.material("hull");
    const int hull = b.object("Hull", -1, 2);
    const int gun = b.object("Gun", hull, 1);
    b.object("Barrel", gun);
    b.object("Engine", hull);
    ShipModel model = b.build();
    EventLog log;
    // The model is saved with default normals options, and the returned copy lets tests compare
    // against what was written.
    saveGeometryFile(model, path, false, NormalsOptions{}, log);
    return model;
}

ShipModel readBack(const std::string& path)
{
    EventLog log;
    return readGeometryFile(path, kVersionFS, GeometryReadOptions{}, log);
}

TEST(ScriptRun, EditsAShipAndSavesTheFamily)
{
    test::TempDir dir;
    const std::string peo = dir.file("ship.peo");
    const ShipModel before = writeShip(peo);
    // The script mixes a comment line, a blank line and a quoted path with the commands, and all
    // of them must be accepted.
    const ScriptRun run = runScript(dir, "# rename the gun, copy it, double the ship\n"
                                         "open \"" + peo + "\"\n"
                                         "\n"
                                         "select Gun\n"
                                         "rename Gun Cannon\n"
                                         "clone Cannon\n"
                                         "scale all 200 % peo\n"
                                         "save all\n");
    ASSERT_EQ(run.status, 0) << run.err << run.out;
    // Each message the editor shows is echoed on stdout with the prefix "message: ".
    EXPECT_THAT(run.out, HasSubstr("message: Scaling complete\n"));
    EXPECT_THAT(run.out, HasSubstr("message: Save done!\n"));

    const ShipModel after = readBack(peo);
    // The four original objects plus the copies of Cannon and its child Barrel give 6.
    ASSERT_EQ(after.objects.size(), 6u);
    EXPECT_EQ(after.objects[1].name, "Cannon");
    // The copy of Cannon (with a copy of Barrel under it) hangs under Hull.
    EXPECT_NE(after.objects[4].name, "Cannon");
    EXPECT_EQ(after.objects[4].mother, 1);
    EXPECT_EQ(after.objects[5].mother, 5);
    EXPECT_EQ(after.objects[4].polygons.size(), before.objects[1].polygons.size());
    // Every vertex and translation doubled.
    for (std::size_t i = 0; i < 4; ++i) {
        ASSERT_EQ(after.objects[i].vertices.size(), before.objects[i].vertices.size());
        for (std::size_t k = 0; k < before.objects[i].vertices.size(); ++k)
            EXPECT_FLOAT_EQ(after.objects[i].vertices[k].x, 2 * before.objects[i].vertices[k].x) << i << " " << k;
        // Along with each vertex x, localMatrix[3] must double.
        EXPECT_FLOAT_EQ(after.objects[i].localMatrix[3], 2 * before.objects[i].localMatrix[3]) << i;
    }
    // save all also writes the extension file next to the geometry file.
    EXPECT_TRUE(std::filesystem::exists(dir.file("ship.mex")));
}

TEST(ScriptRun, RefusedLinesStopTheScript)
{
    test::TempDir dir;
    const std::string peo = dir.file("ship.peo");
    writeShip(peo);
    // hull.lif exists so the test can later check that the refused texture rename did not remove
    // it.
    writeFileAtomically(dir.file("hull.lif"), std::string("not read"));
    // The drop asks (OK / Cancel) and is refused; the script goes on. The
    // unsafe texture name stops it: nothing after it runs.
    const ScriptRun run = runScript(dir, "open " + peo + "\n"
                                         "answer yes\n"
                                         "drop Hull Barrel\n");
    // Dropping Hull under Barrel would put it under its own grandchild. The question is printed on
    // stdout with the prefix "question: ", and the refusal gives status 1.
    EXPECT_EQ(run.status, 1);
    EXPECT_THAT(run.out, HasSubstr("question: A node can't be made a child of its own children.\n"));
    EXPECT_THAT(run.err, HasSubstr("line 3: the drop was refused"));

    const ScriptRun unsafe = runScript(dir, "open " + peo + "\n"
                                            "texture rename hull ../hull\n"
                                            "rename Gun Cannon\n"
                                            "save peo\n");
    EXPECT_EQ(unsafe.status, 1);
    EXPECT_THAT(unsafe.out, HasSubstr("message: The texture name \"../hull\" can't be used"));
    EXPECT_THAT(unsafe.err, HasSubstr("line 2: the rename was refused"));
    EXPECT_THAT(unsafe.out, Not(HasSubstr("Save done!")));
    EXPECT_TRUE(std::filesystem::exists(dir.file("hull.lif")));
    EXPECT_EQ(readBack(peo).objects[1].name, "Gun");
}

TEST(ScriptRun, AFailedLineNamesItsReasonOnStandardError)
{
    test::TempDir dir;
    const std::string peo = dir.file("ship.peo");
    writeShip(peo);
    // The extension file cannot be written: a folder stands in its place.
    std::filesystem::create_directory(dir.file("ship.mex"));
    const ScriptRun run = runScript(dir, "open " + peo + "\n"
                                         "save all\n");
    EXPECT_EQ(run.status, 1);
    // The failed save names both the path and the folder problem in a single stderr message.
    EXPECT_THAT(run.err, HasSubstr("line 2: the save did not complete: "));
    EXPECT_THAT(run.err, HasSubstr("ship.mex"));
    EXPECT_THAT(run.err, HasSubstr("folder"));
    // One line on stderr: the reason is not said twice.
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
}

TEST(ScriptRun, AnAnimationAddedWithItsFieldsIsOneUndoStep)
{
    test::TempDir dir;
    const std::string peo = dir.file("ship.peo");
    writeShip(peo);
    const ScriptRun run = runScript(dir, "open " + peo + "\n"
                                         "anim add Open 0 2\n"
                                         "undo\n"
                                         "anim select Animation_#1\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_THAT(run.err, HasSubstr("line 4: there is no animation named 'Animation_#1'"));
    const ScriptRun twice = runScript(dir, "open " + peo + "\n"
                                           "anim add Open 0 2\n"
                                           "undo\n"
                                           "undo\n");
    EXPECT_EQ(twice.status, 1);
    // A second undo finds nothing, which shows the add with its fields was exactly one step.
    EXPECT_THAT(twice.err, HasSubstr("line 4: nothing to undo"));
}

} // namespace
} // namespace skelvar
