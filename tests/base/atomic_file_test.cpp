/*
 * Tests writeFileAtomically and SaveTransaction by injecting failures through ScopedWriteFault,
 * whose callback sees each write step (Open, Write, Flush, Sync, Rename) with its target path and
 * returns an errno to fail that step or 0 to let it run. After each failure the tests check that
 * the old file content is intact and that temporariesOf finds no leftover temporary files. Other
 * tests cover targets reached through symlinks, a folder as target, kept permissions, removal of
 * stale temporaries named by process id, a RLIMIT_FSIZE limit, and a child process killed with
 * SIGKILL in the middle of a save.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "base/atomic_file.h"
#include "base/byte_io.h"
#include "support/temp_dir.h"

namespace skelvar {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Every write step, so each test can fail each of them in turn.
const WriteStep kAllSteps[] = {WriteStep::Open, WriteStep::Write, WriteStep::Flush, WriteStep::Sync,
                               WriteStep::Rename};

// Labels a step in failure output; "?" is returned only for a value outside the listed steps.
const char* stepName(WriteStep step)
{
    switch (step) {
    case WriteStep::Open: return "open";
    case WriteStep::Write: return "write";
    case WriteStep::Flush: return "flush";
    case WriteStep::Sync: return "sync";
    case WriteStep::Rename: return "rename";
    }
    return "?";
}

// A process id that names no running process: a child that has exited and
// been waited for.
pid_t deadPid()
{
    // The child exits at once and waitpid reaps it, so its id names no running process unless the
    // system hands it out again.
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

TEST(AtomicFile, EachFailedStepLeavesTheOldFileAndNoTemporary)
{
    test::TempDir dir;
    const std::string path = dir.file("ship.peo");
    writeFileAtomically(path, std::string("old bytes"));
    for (const WriteStep failing : kAllSteps) {
        // Only the chosen step fails with ENOSPC; every other step gets 0 and runs normally.
        ScopedWriteFault fault([&](WriteStep step, const std::string&) { return step == failing ? ENOSPC : 0; });
        try {
            writeFileAtomically(path, std::string(100000, 'n'));
            ADD_FAILURE() << stepName(failing) << ": the save did not fail";
        } catch (const SaveError& e) {
            // The error names the target path and the system's text for the injected errno.
            EXPECT_EQ(std::string(e.what()), "Cannot write " + path + ": " + std::strerror(ENOSPC))
                << stepName(failing);
        }
        EXPECT_EQ(test::readText(path), "old bytes") << stepName(failing);
        EXPECT_THAT(temporariesOf(path), IsEmpty()) << stepName(failing);
    }
    // A later save with no fault must still succeed, so no failed attempt leaves state that blocks
    // the next one.
    writeFileAtomically(path, std::string("new"));
    EXPECT_EQ(test::readText(path), "new");
}

TEST(AtomicFile, ATransactionReplacesAllFilesOrNone)
{
    test::TempDir dir;
    const std::string names[] = {"ship.peo", "ship.mex", "ship.mad"};
    // ship.mad does not exist yet: a failed save must not leave a new one.
    auto reset = [&] {
        for (const auto& entry : fs::directory_iterator(dir.path()))
            fs::remove(entry.path());
        writeFileAtomically(dir.file(names[0]), std::string("old peo"));
        writeFileAtomically(dir.file(names[1]), std::string("old mex"));
    };
    // Exactly two entries in the folder means no temporary was left behind and no ship.mad was
    // created.
    auto checkOld = [&](const std::string& context) {
        EXPECT_EQ(test::readText(dir.file(names[0])), "old peo") << context;
        EXPECT_EQ(test::readText(dir.file(names[1])), "old mex") << context;
        EXPECT_FALSE(fs::exists(dir.file(names[2]))) << context;
        std::size_t files = 0;
        for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir.path()))
            ++files;
        EXPECT_EQ(files, 2u) << context << ": temporaries were left";
    };
    // Every step of every file fails in turn, renames included: by then the
    // files before it are already replaced and must be put back.
    for (const std::string& failingFile : names) {
        for (const WriteStep failing : kAllSteps) {
            reset();
            const std::string context = failingFile + " " + stepName(failing);
            const std::string failingPath = dir.file(failingFile);
            // The fault hits one step of one target, so files staged before it have already been
            // written when it fires.
            ScopedWriteFault fault([&](WriteStep step, const std::string& target) {
                return step == failing && target == failingPath ? EACCES : 0;
            });
            try {
                SaveTransaction transaction;
                for (const std::string& name : names)
                    writeFileAtomically(dir.file(name), "new " + name);
                transaction.commit();
                ADD_FAILURE() << context << ": the save did not fail";
            } catch (const SaveError& e) {
                // Only the path and reason are checked, as a substring of the error message.
                EXPECT_THAT(e.what(), HasSubstr(failingPath + ": " + std::strerror(EACCES))) << context;
            }
            checkOld(context);
        }
    }
    // Not committed: nothing changes.
    reset();
    {
        // Writes inside an open transaction are staged: the target keeps its old content until
        // commit, and a transaction dropped without commit leaves everything as it was.
        SaveTransaction transaction;
        writeFileAtomically(dir.file(names[0]), std::string("new"));
        EXPECT_EQ(transaction.stagedCount(), 1u);
        EXPECT_EQ(test::readText(dir.file(names[0])), "old peo");
    }
    checkOld("dropped");
    // Committed: all of them.
    {
        SaveTransaction transaction;
        for (const std::string& name : names)
            writeFileAtomically(dir.file(name), "new " + name);
        transaction.commit();
    }
    for (const std::string& name : names)
        EXPECT_EQ(test::readText(dir.file(name)), "new " + name);
}

TEST(AtomicFile, TargetsThatAreNotPlainFiles)
{
    test::TempDir dir;
    // A link is written through: the file it names changes, the link stays.
    const std::string real = dir.file("real.peo"), link = dir.file("link.peo");
    writeFileAtomically(real, std::string("old"));
    // A relative link target is resolved from the link's own folder, so it names real.peo next to
    // it.
    fs::create_symlink("real.peo", link);
    writeFileAtomically(link, std::string("new"));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(test::readText(real), "new");
    // A chain of links and a link to a file not yet there.
    fs::create_symlink("link.peo", dir.file("chain.peo"));
    writeFileAtomically(dir.file("chain.peo"), std::string("newer"));
    EXPECT_TRUE(fs::is_symlink(dir.file("chain.peo")));
    EXPECT_EQ(test::readText(real), "newer");
    // The link names a file that does not exist yet; writing through it creates later.peo.
    fs::create_symlink("later.peo", dir.file("dangling.peo"));
    writeFileAtomically(dir.file("dangling.peo"), std::string("first"));
    EXPECT_EQ(test::readText(dir.file("later.peo")), "first");

    // A folder is refused before anything is written.
    fs::create_directory(dir.file("x.mad"));
    try {
        writeFileAtomically(dir.file("x.mad"), std::string("data"));
        ADD_FAILURE() << "a folder was written over";
    } catch (const SaveError& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot write " + dir.file("x.mad") + ": it is a folder, not a file");
    }
    EXPECT_TRUE(fs::is_directory(dir.file("x.mad")));
    EXPECT_THAT(temporariesOf(dir.file("x.mad")), IsEmpty());

    // The permissions of the replaced file are kept.
    fs::permissions(real, fs::perms::owner_read | fs::perms::owner_write);
    writeFileAtomically(real, std::string("again"));
    EXPECT_EQ(fs::status(real).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

TEST(AtomicFile, StaleTemporariesOfTheSameFileAreRemoved)
{
    test::TempDir dir;
    const std::string path = dir.file("ship.peo");
    writeFileAtomically(path, std::string("old"));
    const std::string stale = dir.file(".ship.peo.skelvar-tmp-" + std::to_string(deadPid()) + "-0");
    const std::string running = dir.file(".ship.peo.skelvar-tmp-" + std::to_string(::getppid()) + "-0");
    const std::string other = dir.file(".hull.peo.skelvar-tmp-" + std::to_string(deadPid()) + "-0");
    // The leftovers are created with writeFileAtomically itself; temporariesOf(path) then counts
    // the two named after ship.peo but not the hull.peo one.
    for (const std::string& p : {stale, running, other})
        writeFileAtomically(p, std::string("left over"));
    EXPECT_EQ(temporariesOf(path).size(), 2u);

    writeFileAtomically(path, std::string("new"));
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_TRUE(fs::exists(running)) << "a temporary of a running process was removed";
    EXPECT_TRUE(fs::exists(other)) << "a temporary of another file was removed";
    EXPECT_EQ(test::readText(path), "new");
}

TEST(AtomicFile, FileSizeLimitFailsTheWriteInsteadOfKillingTheProcess)
{
    test::TempDir dir;
    const std::string path = dir.file("big.peo");
    writeFileAtomically(path, std::string("old"));
    // The default action for SIGXFSZ ends the process, so it must be ignored for a write past
    // RLIMIT_FSIZE to fail with EFBIG instead.
    ignoreFileSizeSignal();
    rlimit before{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    rlimit limited = before;
    // A 64 KiB limit against a 1 MiB write, so the Write step fails partway through.
    limited.rlim_cur = 64 * 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    std::string message;
    try {
        writeFileAtomically(path, std::string(1024 * 1024, 'x'));
    } catch (const SaveError& e) {
        message = e.what();
    }
    ::setrlimit(RLIMIT_FSIZE, &before);
    EXPECT_EQ(message, "Cannot write " + path + ": File too large");
    EXPECT_EQ(test::readText(path), "old");
    EXPECT_THAT(temporariesOf(path), IsEmpty());
}

// A process killed in the middle of a large save: the old file is read back
// unchanged, and the next save clears the temporary the process left.
TEST(AtomicFile, KilledInTheMiddleOfASaveTheOldFileStays)
{
    test::TempDir dir;
    const std::string path = dir.file("large.peo");
    const std::string old(1 << 20, 'o');
    writeFileAtomically(path, old);
    // The child is stopped at the Write, Sync and Rename steps, by which point a temporary exists
    // on disk.
    for (const WriteStep stop : {WriteStep::Write, WriteStep::Sync, WriteStep::Rename}) {
        int ready[2];
        // The pipe carries one byte from the child when it reaches the chosen step.
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Tell the parent the save has reached the step, then wait to be killed.
            ScopedWriteFault pause([&](WriteStep step, const std::string&) {
                if (step == stop) {
                    const char c = 1;
                    [[maybe_unused]] auto n = ::write(ready[1], &c, 1);
                    for (;;)
                        ::pause();
                }
                return 0;
            });
            try {
                writeFileAtomically(path, std::string(16 << 20, 'n'));
            } catch (...) {
            }
            ::_exit(0);
        }
        ::close(ready[1]);
        char c = 0;
        ASSERT_EQ(::read(ready[0], &c, 1), 1) << stepName(stop);
        ::close(ready[0]);
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status));

        // The 1 MiB old content is still in place, and exactly one temporary from the killed child
        // remains.
        EXPECT_EQ(readWholeFile(path), Bytes(old.begin(), old.end())) << stepName(stop);
        EXPECT_EQ(temporariesOf(path).size(), 1u) << stepName(stop);
        // The child's id has been reaped, so this save removes its temporary as stale.
        writeFileAtomically(path, old);
        EXPECT_THAT(temporariesOf(path), IsEmpty()) << stepName(stop);
    }
}

} // namespace
} // namespace skelvar
