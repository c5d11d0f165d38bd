#include "batch/job_pool.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#if defined(__linux__)
#include <sched.h>
#endif

namespace skelvar {

int defaultJobCount()
{
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

namespace {

// How long a thread that has finished its part keeps looking for what comes
// next before it sleeps. Between a command's phases the calling thread works
// alone for a few tenths of a millisecond (the grouping of a check's ships,
// say); a thread woken from its sleep takes about as long to start.
constexpr std::chrono::microseconds kSpin{1000};

// Looks until done() or the time is up; true when done() was.
template <typename Done>
bool spinUntil(const Done& done)
{
    const auto until = std::chrono::steady_clock::now() + kSpin;
    for (;;) {
        for (int i = 0; i < 64; ++i) {
            if (done())
                return true;
            std::this_thread::yield(); // another program wanting the core has it
        }
        if (std::chrono::steady_clock::now() >= until)
            return done();
    }
}

// In a catch block: keeps the failure unless another thread's came first.
void keepFirstFailure(std::mutex& mutex, std::exception_ptr& first)
{
    const std::lock_guard lock(mutex);
    if (!first)
        first = std::current_exception();
}

} // namespace

// Changed under the mutex, so that a sleeper's condition is never missed;
// read without it while a thread looks before it sleeps.
struct JobPool::Shared {
    std::mutex mutex;
    std::condition_variable wake;  // the helpers wait here for a task
    std::condition_variable ended; // the caller waits here for the helpers
    const std::function<void(std::size_t)>* task = nullptr;
    std::size_t taking = 0;                   // helpers 1 .. taking run the current task
    std::atomic<std::uint64_t> generation{0}; // one more for each task
    std::atomic<std::size_t> busy{0};         // helpers still running it
    std::atomic<bool> quit{false};
    std::exception_ptr failure;
    std::vector<std::thread> helpers; // helper t + 1 is helpers[t]

    static void helperLoop(const std::shared_ptr<Shared>& self, std::size_t index)
    {
        ownFileTable();
        self->loop(index);
    }

    // A helper opens and closes files of its own only (every job names its
    // files by path), so it takes a table of open files of its own: threads
    // that share one take a lock for each open and close, and count each
    // use of a file in a read. Two threads reading 2600 small files were
    // 1.4 x as fast as one with the table shared, 1.65 x with one each. The
    // files open when the helper starts stay open in its copy until it ends.
    static void ownFileTable()
    {
#if defined(__linux__)
        ::unshare(CLONE_FILES); // on failure the table stays shared, as before
#endif
    }

    void loop(std::size_t index)
    {
        std::uint64_t seen = 0;
        std::unique_lock lock(mutex);
        for (;;) {
            lock.unlock();
            spinUntil([&] { return quit.load() || generation.load() != seen; });
            lock.lock();
            wake.wait(lock, [&] { return quit || (generation != seen && index <= taking); });
            if (quit)
                return;
            seen = generation;
            const std::function<void(std::size_t)>& run = *task;
            lock.unlock();
            try {
                run(index);
            } catch (...) {
                keepFirstFailure(mutex, failure);
            }
            lock.lock();
            if (--busy == 0)
                ended.notify_one();
        }
    }
};

JobPool::JobPool(int threads) : threads_(std::max(1, threads)), shared_(std::make_shared<Shared>()) {}

JobPool::~JobPool()
{
    {
        const std::lock_guard lock(shared_->mutex);
        shared_->quit = true;
    }
    shared_->wake.notify_all();
    // A thread's end (its memory handed back, its stack released) takes as
    // long as a small phase of work; nobody needs to wait for it. Each
    // keeps the state it shares until it has ended.
    for (std::thread& t : shared_->helpers)
        t.detach();
}

std::size_t JobPool::eachThreadCount() const
{
    const std::lock_guard lock(shared_->mutex);
    return std::max(static_cast<std::size_t>(threads_), shared_->helpers.size() + 1);
}

void JobPool::start(const std::function<void(std::size_t)>& task, std::size_t helpers)
{
    Shared& s = *shared_;
    // Started before the task is set: a thread that cannot be started
    // leaves no task half handed out.
    while (s.helpers.size() < helpers) {
        const std::size_t index = s.helpers.size() + 1;
        s.helpers.emplace_back(&Shared::helperLoop, shared_, index);
    }
    {
        const std::lock_guard lock(s.mutex);
        s.task = &task;
        s.taking = helpers;
        s.busy = helpers;
        s.failure = nullptr;
        ++s.generation;
    }
    s.wake.notify_all();
}

void JobPool::wait()
{
    Shared& s = *shared_;
    spinUntil([&] { return s.busy.load() == 0; });
    std::unique_lock lock(s.mutex);
    s.ended.wait(lock, [&] { return s.busy == 0; });
    s.task = nullptr;
    s.taking = 0;
    if (std::exception_ptr failure = std::exchange(s.failure, nullptr))
        std::rethrow_exception(failure);
}

void JobPool::onEachThread(const std::function<void(std::size_t)>& task)
{
    start(task, eachThreadCount() - 1);
    std::exception_ptr own;
    try {
        task(0);
    } catch (...) {
        own = std::current_exception();
    }
    wait();
    if (own)
        std::rethrow_exception(own);
}

bool JobPool::run(std::size_t count, const std::function<void(std::size_t)>& job, const JobEvents& events,
                  const std::atomic<bool>* stop)
{
    if (count == 0)
        return true;
    const std::size_t workers = std::min<std::size_t>(count, static_cast<std::size_t>(threads_));

    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::size_t> finished;
    std::size_t running = workers;
    std::size_t done = 0;
    std::exception_ptr escaped;
    std::atomic<std::size_t> next{0};
    std::atomic<bool> abandon{false};
    std::atomic<std::size_t> finishedUnreported{0};

    // Jobs are handed out in runs of neighbours, a share of what is left
    // that shrinks to one job at the end: threads taking every other job
    // would write to neighbouring results and open files of the same folder
    // at the same time, each slowing the other, and the last runs are short
    // enough that no thread waits long for another.
    const auto take = [&](std::size_t& from, std::size_t& to) {
        std::size_t at = next.load();
        for (;;) {
            if (at >= count)
                return false;
            const std::size_t piece = std::max<std::size_t>(1, (count - at) / (4 * workers));
            if (next.compare_exchange_weak(at, at + piece)) {
                from = at;
                to = at + piece;
                return true;
            }
        }
    };

    const std::function<void(std::size_t)> work = [&](std::size_t) {
        std::size_t i = 0, end = 0;
        for (;; ++i) {
            if (abandon.load() || (stop && stop->load()))
                break;
            if (i == end && !take(i, end))
                break;
            try {
                job(i);
            } catch (...) {
                keepFirstFailure(mutex, escaped);
                abandon = true;
            }
            if (!events.finished) {
                // Nobody to tell: waking the reporting thread for each job
                // would take a core from the jobs on a machine with few.
                ++finishedUnreported;
                continue;
            }
            const std::lock_guard lock(mutex);
            finished.push_back(i);
            // Only the first of a batch wakes the reporter: it takes the whole
            // queue when it runs.
            if (finished.size() == 1)
                changed.notify_one();
        }
        const std::lock_guard lock(mutex);
        --running;
        changed.notify_one();
    };

    // With nothing to report, the calling thread takes its share of the
    // jobs instead of waiting: one thread fewer to wake, and none at all
    // for a single one.
    const bool reports = events.finished || events.tick;
    start(work, reports ? workers : workers - 1);
    if (!reports)
        work(0);

    // The reports are made here, outside the lock, so a slow terminal never
    // holds up a worker.
    std::deque<std::size_t> batch;
    for (bool last = !reports; !last;) {
        {
            std::unique_lock lock(mutex);
            changed.wait_for(lock, std::chrono::milliseconds(100),
                             [&] { return !finished.empty() || running == 0; });
            batch.swap(finished);
            last = running == 0 && batch.empty();
        }
        for (const std::size_t i : batch) {
            ++done;
            if (events.finished)
                events.finished(i);
        }
        batch.clear();
        if (events.tick)
            events.tick();
    }
    wait();
    done += finishedUnreported.load();
    if (escaped)
        std::rethrow_exception(escaped);
    return done == count;
}

bool runJobs(std::size_t count, int threads, const std::function<void(std::size_t)>& job, const JobEvents& events,
             const std::atomic<bool>* stop)
{
    JobPool pool(threads);
    return pool.run(count, job, events, stop);
}

} // namespace skelvar
