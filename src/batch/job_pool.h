#pragma once
#include <atomic>
#include <cstddef>
#include <functional>

namespace skelvar {

// The number of jobs that run at once when the user names none: one per
// core the system reports (at least one).
int defaultJobCount();

struct JobEvents {
    // Called on the calling thread after job i has finished, in the order
    // the jobs finish.
    std::function<void(std::size_t i)> finished;
    // Called on the calling thread about ten times a second while jobs run,
    // so a progress display can follow the time.
    std::function<void()> tick;
};

// Runs job(0) .. job(count - 1) on `threads` threads of their own while
// the calling thread waits and reports; with no events to report, the
// calling thread is one of the `threads`. Jobs are handed out in index
// order, in runs of neighbours.
// Once *stop is set no further job starts; those running finish. Returns
// true when every job ran.
//
// A job reports its own failures in its result; an exception that escapes
// one stops the hand-out and is thrown again here once the running jobs
// have finished.
bool runJobs(std::size_t count, int threads, const std::function<void(std::size_t i)>& job,
             const JobEvents& events = {}, const std::atomic<bool>* stop = nullptr);

} // namespace skelvar
