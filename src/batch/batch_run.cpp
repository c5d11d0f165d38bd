/*
 * Runs numbered batch items on a JobPool, reports each item's label and outcome word to the
 * progress display when there is one, and performs the stop-aware write that folder commands use.
 */
#include "batch/batch_run.h"

#include <thread>
#include <vector>

#include "base/atomic_file.h"

namespace skelvar {

bool runBatch(std::size_t count, const BatchRunOptions& options, const std::function<std::string(std::size_t)>& label,
              const std::function<std::string(std::size_t)>& handle)
{
    JobPool pool(options.jobs);
    return runBatch(pool, count, options, label, handle);
}

bool runBatch(JobPool& pool, std::size_t count, const BatchRunOptions& options,
              const std::function<std::string(std::size_t)>& label, const std::function<std::string(std::size_t)>& handle)
{
    // Each item writes only its own slot of outcomes, and the finished callback reads that slot by
    // the same index.
    std::vector<std::string> outcomes(count);
    if (options.progress)
        options.progress->planned(count);
    JobEvents events;
    if (options.progress) {
        events.finished = [&](std::size_t i) { options.progress->fileDone(label(i), outcomes[i]); };
        events.tick = [&] { options.progress->tick(); };
    }
    return pool.run(count, [&](std::size_t i) { outcomes[i] = handle(i); }, events, options.stop);
}

bool writeUnlessStopped(const BatchRunOptions& options, const std::string& path, const Bytes& bytes)
{
    if (options.delayBeforeWrite.count() > 0)
        std::this_thread::sleep_for(options.delayBeforeWrite);
    // The stop is checked after the delay, so a stop set during the wait still prevents the write.
    if (options.stopRequested())
        return false;
    writeFileAtomically(path, bytes);
    return true;
}

} // namespace skelvar
