#pragma once
#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>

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

// Threads kept for several runs of jobs. A command that works in phases
// (search, reading, checks) starts its threads once instead of once a
// phase: starting and joining one costs more than a tenth of a millisecond
// here, a wake-up far less. The threads are started when a run first needs
// them and wait between runs; the destructor tells them to end and does
// not wait while they do.
class JobPool {
public:
    explicit JobPool(int threads);
    ~JobPool();
    JobPool(const JobPool&) = delete;
    JobPool& operator=(const JobPool&) = delete;

    int threads() const { return threads_; }

    // As runJobs with this pool's threads.
    bool run(std::size_t count, const std::function<void(std::size_t i)>& job, const JobEvents& events = {},
             const std::atomic<bool>* stop = nullptr);

    // Runs task(t) once on each thread the pool has: t is 0 for the calling
    // thread, and a started thread keeps its number for the pool's life.
    // That is threads() of them, or more once a run that reports has
    // started a thread for each of its jobs' threads. Returns when every
    // one has ended; a failure that escapes one is thrown again here.
    void onEachThread(const std::function<void(std::size_t t)>& task);
    // How many threads onEachThread runs on, if called now.
    std::size_t eachThreadCount() const;

private:
    struct Shared;
    void start(const std::function<void(std::size_t)>& task, std::size_t helpers);
    void wait();

    const int threads_;
    std::shared_ptr<Shared> shared_; // the threads' own, for as long as they run
};

} // namespace skelvar
