// Autosave and recovery: a session killed with unsaved edits leaves a copy
// that the next session restores as the ship it was made from; a clean end,
// a save or an undo back to the saved state leaves none.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>

#include <sys/wait.h>
#include <unistd.h>

#include "app/edits.h"
#include "app/recovery.h"
#include "base/atomic_file.h"
#include "base/byte_io.h"
#include "edit_fixture.h"

namespace skelvar {
namespace {

using test::EditFixture;
using ::testing::HasSubstr;
namespace fs = std::filesystem;

GunInfo gunBoundTo(const std::string& object)
{
    GunInfo g;
    g.gunType = 2;
    g.barrelLength = 1.25f;
    g.recoilLength = 0.1f;
    g.slaveDriver = -1;
    g.boundObject = object;
    g.minTurnAngle = -45.5f;
    g.maxTurnAngle = 45.5f;
    g.minDeclination = -5;
    g.maxDeclination = 60;
    return g;
}

// Runs `edit` on the fixture's ship in a child process, writes the recovery
// copy there and kills the child with SIGKILL while it still runs: no
// destructor, no clean end. The parent's fixture (its ship on disk) stays.
void editInKilledSession(EditFixture& f, const std::string& root, const std::function<void(EditFixture&)>& edit)
{
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(ready[0]);
        RecoverySession session(*f.ws, root);
        edit(f);
        const char ok = session.writeNow() ? 'y' : 'n';
        (void)!::write(ready[1], &ok, 1);
        for (;;)
            ::pause();
    }
    ::close(ready[1]);
    char ok = 0;
    ASSERT_EQ(::read(ready[0], &ok, 1), 1);
    ::close(ready[0]);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_EQ(ok, 'y');
}

TEST(Recovery, AKilledSessionsEditsComeBackAndSaveToTheShipsOwnFiles)
{
    test::TempDir scratch;
    const std::string root = scratch.file("recovery");
    EditFixture first;
    editInKilledSession(
        first, root,
        [](EditFixture& f) {
            ASSERT_TRUE(renameObject(*f.ws, 3, "Thruster"));
            Matrix4 m = f.object(1).localMatrix;
            m.m[12] += 7;
            ASSERT_TRUE(setLocalMatrix(*f.ws, 1, m));
            // Values the copy must keep exactly: a name with a tab and a line
            // break, floats that print with many digits.
            // A blank entry stays blank, so the save still leaves its block.
            f.ws->guns = {gunBoundTo("Gun\tOne\nTwo"), blankGun()};
            f.ws->gunCount = 2;
            f.ws->lodList = {"ship.peo", "lod\\1.peo"};
        });
    const std::string peo = first.peo;
    const Bytes onDisk = readWholeFile(peo);

    const std::vector<RecoveryCopy> copies = findOrphanedRecoveries(root);
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(copies[0].geometryPath, peo);
    EXPECT_THAT(recoveryQuestion(copies[0]), HasSubstr(peo));
    // The ship's own file was never touched by autosave.
    EXPECT_EQ(readWholeFile(peo), onDisk);

    EditFixture next;
    RecoverySession session(*next.ws, root);
    ASSERT_TRUE(restoreRecovery(*next.ws, copies[0]));
    Workspace& ws = *next.ws;
    EXPECT_EQ(ws.currentGeometryPath, peo);
    EXPECT_TRUE(ws.modified());
    EXPECT_EQ(ws.model.objects.at(3).name, "Thruster");
    ASSERT_EQ(ws.guns.size(), 2u);
    EXPECT_EQ(ws.guns[0], gunBoundTo("Gun\tOne\nTwo"));
    EXPECT_EQ(ws.guns[1], blankGun());
    EXPECT_EQ(ws.lodList, (std::vector<std::string>{"ship.peo", "lod\\1.peo"}));

    // Adopting writes this session's copy before the old one goes.
    session.adopt(copies[0]);
    EXPECT_TRUE(session.hasCopy());
    EXPECT_FALSE(fs::exists(copies[0].folder));
    EXPECT_TRUE(findOrphanedRecoveries(root).empty()) << "a running session's copy is not an orphan";

    // Saving writes the ship's own files and removes the copy.
    ASSERT_TRUE(ws.saveAll());
    EXPECT_FALSE(session.hasCopy());
    EventLog log;
    const ShipModel saved = readGeometryFile(peo, 0, GeometryReadOptions{}, log);
    EXPECT_EQ(saved.objects.at(3).name, "Thruster");
    EXPECT_FLOAT_EQ(saved.objects.at(1).localMatrix.m[12], first.object(1).localMatrix.m[12] + 7);
    EXPECT_NE(readWholeFile(peo), onDisk);
}

// Every test program keeps its per-user folders in a temporary folder of its
// own: a window, a script or a command a test forgets to point elsewhere
// still never reads or writes the user's recovery copies, data or settings.
TEST(Recovery, TestsNeverReachTheUsersOwnFolders)
{
    const std::string temp = fs::temp_directory_path().string();
    EXPECT_EQ(defaultRecoveryRoot().rfind(temp, 0), 0u) << defaultRecoveryRoot();
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
        const char* value = std::getenv(name);
        ASSERT_NE(value, nullptr) << name;
        EXPECT_EQ(std::string(value).rfind(temp, 0), 0u) << name << "=" << value;
    }
}

TEST(Recovery, TheCopyFollowsTheUnsavedState)
{
    EditFixture f;
    test::TempDir scratch;
    const std::string root = scratch.file("recovery");
    using Clock = RecoverySession::Clock;
    using std::chrono::seconds;
    Clock::time_point now = Clock::now();
    auto session = std::make_unique<RecoverySession>(*f.ws, root, [&] { return now; });

    // Nothing unsaved: nothing written, even on request.
    EXPECT_FALSE(session->writeNow());
    now += std::chrono::hours(1);
    EXPECT_FALSE(session->tick(2));

    // The interval runs from the edit, not from the first tick that sees it:
    // a tick half a minute later (as the window checks) sets nothing going.
    const Clock::time_point edited = now;
    ASSERT_TRUE(renameObject(*f.ws, 3, "Thruster"));
    now = edited + seconds(30);
    EXPECT_FALSE(session->tick(2));
    EXPECT_FALSE(session->tick(0, edited + std::chrono::hours(1))) << "0 is off";
    now = edited + seconds(119);
    EXPECT_FALSE(session->tick(2));
    now = edited + seconds(120);
    EXPECT_TRUE(session->tick(2));
    now += std::chrono::hours(1);
    EXPECT_FALSE(session->tick(2)) << "nothing new since the last copy";
    EXPECT_TRUE(session->hasCopy());

    // The next edit starts the interval again, from itself.
    const Clock::time_point next = now;
    ASSERT_TRUE(renameObject(*f.ws, 3, "Booster"));
    now = next + seconds(119);
    EXPECT_FALSE(session->tick(2));
    now = next + seconds(120);
    EXPECT_TRUE(session->tick(2));

    // Undo back to the loaded state: nothing left to recover.
    ASSERT_TRUE(f.ws->undo());
    EXPECT_TRUE(session->hasCopy()) << "one edit is still unsaved";
    ASSERT_TRUE(f.ws->undo());
    EXPECT_FALSE(session->hasCopy());
    ASSERT_TRUE(f.ws->redo());
    ASSERT_TRUE(session->writeNow());
    const std::string folder = session->folder();
    EXPECT_TRUE(fs::exists(folder));
    // A session that ends normally has asked about its changes: no copy stays.
    session.reset();
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_TRUE(findOrphanedRecoveries(root).empty());
}

TEST(Recovery, DamagedOrIncompleteCopiesAreNeitherOfferedNorHarmful)
{
    test::TempDir scratch;
    const std::string root = scratch.file("recovery");
    EditFixture first;
    editInKilledSession(first, root, [](EditFixture& f) { ASSERT_TRUE(renameObject(*f.ws, 3, "Thruster")); });
    std::vector<RecoveryCopy> copies = findOrphanedRecoveries(root);
    ASSERT_EQ(copies.size(), 1u);

    // A folder a session left before its first manifest, and one whose
    // manifest is garbage: not offered, cleared away.
    fs::create_directories(root + "/session-1-1-1/g1");
    fs::create_directories(root + "/session-2-1-1");
    writeFileAtomically(root + "/session-2-1-1/manifest", std::string("\x01\x02 not a manifest"));
    EXPECT_EQ(findOrphanedRecoveries(root).size(), 1u);
    removeStaleRecoveryFolders(root);
    EXPECT_FALSE(fs::exists(root + "/session-1-1-1"));
    EXPECT_FALSE(fs::exists(root + "/session-2-1-1"));
    EXPECT_TRUE(fs::exists(copies[0].folder));

    // A copy whose geometry file is damaged: the restore says why and the
    // open ship stays as it was.
    for (const auto& entry : fs::recursive_directory_iterator(copies[0].folder))
        if (entry.path().filename() == "ship.peo")
            writeFileAtomically(entry.path().string(), Bytes{1, 2, 3});
    EditFixture open;
    const std::string before = open.ws->currentGeometryPath;
    const std::size_t objects = open.ws->model.objects.size();
    open.host.messages.clear();
    EXPECT_FALSE(restoreRecovery(*open.ws, copies[0]));
    ASSERT_FALSE(open.host.messages.empty());
    EXPECT_THAT(open.host.messages.back(), HasSubstr("ship.peo"));
    EXPECT_EQ(open.ws->currentGeometryPath, before);
    EXPECT_EQ(open.ws->model.objects.size(), objects);
    EXPECT_FALSE(open.ws->modified());

    // Declined: gone.
    discardRecovery(copies[0]);
    EXPECT_TRUE(findOrphanedRecoveries(root).empty());
}

} // namespace
} // namespace skelvar
