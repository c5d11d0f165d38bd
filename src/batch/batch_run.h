#pragma once
#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <string>

#include "base/byte_io.h"
#include "batch/batch_progress.h"
#include "batch/job_pool.h"

namespace skelvar {

// How a folder command runs: the threads, the display, the stop request.
struct BatchRunOptions {
    int jobs = defaultJobCount();
    BatchProgress* progress = nullptr; // may be null: nothing shown
    // Set (from a signal handler, say) to stop: no further file is started
    // and no file not yet written is written; what is written stays.
    const std::atomic<bool>* stop = nullptr;
    // For tests of a stop in the middle of a run: each file waits this long
    // just before it is written.
    std::chrono::milliseconds delayBeforeWrite{0};

    bool stopRequested() const { return stop && stop->load(); }
};

// Runs handle(i) for i in 0 .. count - 1 on the pool; handle returns the
// outcome word the display shows beside label(i). Returns true when every
// item was handled (false: stopped).
bool runBatch(std::size_t count, const BatchRunOptions& options, const std::function<std::string(std::size_t)>& label,
              const std::function<std::string(std::size_t)>& handle);
// The same on threads kept for the command's other phases.
bool runBatch(JobPool& pool, std::size_t count, const BatchRunOptions& options,
              const std::function<std::string(std::size_t)>& label, const std::function<std::string(std::size_t)>& handle);

// Writes bytes to path atomically unless a stop was requested; returns
// false, writing nothing, when one was. The one place a folder command
// writes, so a stop leaves every file either whole or as it was.
bool writeUnlessStopped(const BatchRunOptions& options, const std::string& path, const Bytes& bytes);

} // namespace skelvar
