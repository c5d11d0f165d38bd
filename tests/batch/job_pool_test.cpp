/*
 * Tests runJobs, which runs a given number of indexed jobs on a given number of threads, and
 * JobPool, which keeps its threads across several runs and onEachThread tasks. It also tests the
 * lines that report progress. Jobs record their runs in atomics because they run at the same time.
 * The finished callbacks in JobEvents write to plain containers with no lock, which relies on the
 * tests' check that they run on the calling thread. Stopping through an atomic flag and exceptions
 * thrown by a job are both checked to let the jobs already running end first.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "batch/batch_progress.h"
#include "batch/job_pool.h"

namespace skelvar {
namespace {

TEST(JobPool, RunsEveryJobOnceAndReportsEachOnTheCallingThread)
{
    for (int threads : {1, 3, 8}) {
        SCOPED_TRACE(threads);
        // The vector is sized up front because atomics cannot be moved. Each job increments only
        // its own slot, so a count of 1 in every slot means each job ran exactly once.
        std::vector<std::atomic<int>> runs(50);
        std::vector<int> reported;
        const auto caller = std::this_thread::get_id();
        bool reportedElsewhere = false;
        JobEvents events;
        // reported is a plain vector with no lock, so this callback is safe only because it runs
        // on the caller, which the reportedElsewhere check then confirms.
        events.finished = [&](std::size_t i) {
            reported.push_back(static_cast<int>(i));
            reportedElsewhere = reportedElsewhere || std::this_thread::get_id() != caller;
        };
        EXPECT_TRUE(runJobs(runs.size(), threads, [&](std::size_t i) { ++runs[i]; }, events));
        for (const auto& r : runs)
            EXPECT_EQ(r.load(), 1);
        // Sorted because jobs may finish, and be reported, in any order.
        std::sort(reported.begin(), reported.end());
        ASSERT_EQ(reported.size(), runs.size());
        for (std::size_t i = 0; i < reported.size(); ++i)
            EXPECT_EQ(reported[i], static_cast<int>(i));
        EXPECT_FALSE(reportedElsewhere);
    }
}

TEST(JobPool, WithNobodyToReportToEveryJobStillRunsOnceAndCounts)
{
    std::vector<std::atomic<int>> runs(200);
    // There are no events here, so no finished callback runs, and the jobs are still expected to
    // run once each and return true.
    EXPECT_TRUE(runJobs(runs.size(), 3, [&](std::size_t i) { ++runs[i]; }));
    for (const auto& r : runs)
        EXPECT_EQ(r.load(), 1);

    // The calling thread takes its share: on one thread, it runs them all.
    const auto caller = std::this_thread::get_id();
    std::atomic<int> elsewhere{0};
    // With one thread, every job runs on the caller, so the count of jobs run on another thread
    // stays 0.
    EXPECT_TRUE(runJobs(runs.size(), 1, [&](std::size_t) { elsewhere += std::this_thread::get_id() != caller; }));
    EXPECT_EQ(elsewhere.load(), 0);
}

TEST(JobPool, AStopLetsTheRunningJobsFinishAndStartsNoOther)
{
    std::atomic<bool> stop{false};
    std::atomic<int> started{0}, finished{0}, startedAfterStop{0};
    const bool all = runJobs(
        100, 2,
        [&](std::size_t i) {
            if (stop)
                ++startedAfterStop;
            ++started;
            // Job 3 raises the stop while other jobs may still be running.
            if (i == 3)
                stop = true;
            // The sleep keeps jobs overlapping, so the stop lands while the other thread is busy.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            ++finished;
        },
        {}, &stop);
    // false means not every job ran.
    EXPECT_FALSE(all);
    EXPECT_EQ(started.load(), finished.load()) << "no job is left half done";
    EXPECT_LT(started.load(), 100);
    // A thread looks at the stop before it takes a job: at most the one it
    // had already taken starts afterwards.
    EXPECT_LE(startedAfterStop.load(), 2);
}

TEST(JobPool, AnEscapedFailureIsThrownOnceTheRunningJobsEnd)
{
    std::atomic<int> running{0};
    EXPECT_THROW(runJobs(20, 2,
                         [&](std::size_t i) {
                             ++running;
                             if (i == 3) {
                                 // The counter is lowered before the throw, so a count of 0 after
                                 // the throw shows every other running job also ended.
                                 --running;
                                 throw std::runtime_error("job 3");
                             }
                             std::this_thread::sleep_for(std::chrono::milliseconds(1));
                             --running;
                         }),
                 std::runtime_error);
    EXPECT_EQ(running.load(), 0) << "every job had ended when the failure came out";
}

// A pool kept for several phases: each run hands out its own jobs once,
// whether it reports or not, and a thread's number is the same in every
// phase (the calling thread's is 0).
TEST(JobPool, KeptThreadsRunEachPhasesJobsOnceAndKeepTheirNumbers)
{
    JobPool pool(3);
    const auto caller = std::this_thread::get_id();
    std::map<std::size_t, std::thread::id> numbered;
    std::mutex mutex;
    // Each call records the numbers of the threads that ran the task, and the map checks that a
    // number keeps the thread id it had when first seen.
    const auto eachThread = [&] {
        std::vector<std::size_t> seen;
        pool.onEachThread([&](std::size_t t) {
            const std::lock_guard lock(mutex);
            seen.push_back(t);
            const auto [at, added] = numbered.emplace(t, std::this_thread::get_id());
            EXPECT_EQ(at->second, std::this_thread::get_id()) << "thread " << t << " changed";
        });
        std::sort(seen.begin(), seen.end());
        return seen;
    };
    // A pool of 3 numbers its threads 0 to 2, and thread 0 is the caller itself.
    EXPECT_EQ(eachThread(), (std::vector<std::size_t>{0, 1, 2}));
    EXPECT_EQ(numbered.at(0), caller);

    // Runs alternate between reporting and not reporting, so each mode follows the other at least
    // once.
    for (const bool reports : {false, true, false}) {
        SCOPED_TRACE(reports);
        std::vector<std::atomic<int>> runs(100);
        std::size_t reported = 0;
        JobEvents events;
        if (reports)
            events.finished = [&](std::size_t) { ++reported; };
        EXPECT_TRUE(pool.run(runs.size(), [&](std::size_t i) { ++runs[i]; }, events));
        for (const auto& r : runs)
            EXPECT_EQ(r.load(), 1);
        EXPECT_EQ(reported, reports ? runs.size() : 0u);
    }
    // A run that reports keeps the calling thread for the reports and gives
    // the jobs a thread more; from then on each phase runs on it too.
    const std::vector<std::size_t> after = eachThread();
    // After the reporting run, a fourth thread, numbered 3, takes part in later phases.
    EXPECT_EQ(after, (std::vector<std::size_t>{0, 1, 2, 3}));
    EXPECT_EQ(after.size(), pool.eachThreadCount());
    std::set<std::thread::id> distinct;
    for (const auto& [t, id] : numbered)
        distinct.insert(id);
    // Every number maps to a different thread id.
    EXPECT_EQ(distinct.size(), numbered.size());
}

TEST(JobPool, AFailureOnOneOfTheKeptThreadsComesOutAndThePoolStillWorks)
{
    JobPool pool(2);
    std::atomic<int> ran{0};
    EXPECT_THROW(pool.onEachThread([&](std::size_t t) {
        ++ran;
        if (t == 1)
            throw std::runtime_error("thread 1");
    }),
                 std::runtime_error);
    // Both threads ran the task even though thread 1 threw.
    EXPECT_EQ(ran.load(), 2) << "the other thread's task still ran to its end";
    // A job that throws inside a run also surfaces from pool.run.
    EXPECT_THROW(pool.run(10, [](std::size_t i) {
        if (i == 7)
            throw std::runtime_error("job 7");
    }),
                 std::runtime_error);
    std::vector<std::atomic<int>> runs(10);
    // After both failures, a full run still completes every job once.
    EXPECT_TRUE(pool.run(runs.size(), [&](std::size_t i) { ++runs[i]; }));
    for (const auto& r : runs)
        EXPECT_EQ(r.load(), 1);
}

TEST(BatchProgress, TheBarShowsFilesRateAndTimeLeft)
{
    struct Case {
        std::size_t done, total;
        double seconds;
        const char* line;
    };
    for (const Case& c : {
             // For 25 of 100 files in 5 s, the rate is 5.0 files/s and the 75 files left take 15
             // s, shown as 0:15. A bar of 20 cells gets 5 marks. Counts are padded to the width of
             // the total. With 0 done and 0 s, the rate and time left show as dashes.
             Case{0, 100, 0.0, "[--------------------]   0/100 files  -- files/s  --:-- left"},
             Case{25, 100, 5.0, "[#####---------------]  25/100 files  5.0 files/s  0:15 left"},
             Case{1, 3, 0.5, "[######--------------] 1/3 files  2.0 files/s  0:01 left"},
             Case{7, 7, 125.0, "[####################] 7/7 files  0.1 files/s  took 2:05"},
             Case{1, 10000, 0.5, "[--------------------]     1/10000 files  2.0 files/s  1:23:20 left"},
         }) {
        EXPECT_EQ(progressBarLine(c.done, c.total, c.seconds, 20), c.line);
    }
    EXPECT_EQ(progressFileLine(3, 12, "mod/a.peo", "2 problems"), "[3/12] mod/a.peo: 2 problems");
}

} // namespace
} // namespace skelvar
