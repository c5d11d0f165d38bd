#include "batch/job_pool.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace skelvar {

int defaultJobCount()
{
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

bool runJobs(std::size_t count, int threads, const std::function<void(std::size_t)>& job, const JobEvents& events,
             const std::atomic<bool>* stop)
{
    if (count == 0)
        return true;
    const std::size_t workers = std::min<std::size_t>(count, static_cast<std::size_t>(std::max(1, threads)));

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

    const auto work = [&] {
        std::size_t i = 0, end = 0;
        for (;; ++i) {
            if (abandon.load() || (stop && stop->load()))
                break;
            if (i == end && !take(i, end))
                break;
            try {
                job(i);
            } catch (...) {
                const std::lock_guard lock(mutex);
                if (!escaped)
                    escaped = std::current_exception();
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
    // jobs instead of waiting: one thread fewer to start, and none at all
    // for a single one.
    const bool reports = events.finished || events.tick;
    std::vector<std::thread> pool;
    pool.reserve(workers);
    for (std::size_t t = reports ? 0 : 1; t < workers; ++t)
        pool.emplace_back(work);
    if (!reports)
        work();

    // The reports are made here, outside the lock, so a slow terminal never
    // holds up a worker.
    std::deque<std::size_t> batch;
    for (bool last = false; !last;) {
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
    for (std::thread& t : pool)
        t.join();
    done += finishedUnreported.load();
    if (escaped)
        std::rethrow_exception(escaped);
    return done == count;
}

} // namespace skelvar
