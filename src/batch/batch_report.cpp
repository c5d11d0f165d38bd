/*
 * Keeps the per-file record of a folder command that writes. refuseClashingOutputs fails results
 * whose outputs collide, and runFileJobs then runs a job on every result not yet failed, both over
 * the same results vector. A clash is therefore refused before any job runs, and runFileJobs skips
 * results already Failed. count and anyFailure summarise the finished report.
 */
#include "batch/batch_report.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

#include "base/format_error.h"
#include "batch/file_problem.h"
#include "batch/ship_families.h"

namespace skelvar {

const char* outcomeWord(FileOutcome outcome)
{
    switch (outcome) {
    case FileOutcome::NotWritten: return "not written";
    case FileOutcome::Converted: return "converted";
    case FileOutcome::Copied: return "copied";
    case FileOutcome::Exported: return "exported";
    case FileOutcome::Unchanged: return "unchanged";
    case FileOutcome::Failed: return "failed";
    }
    // Reached only for a value outside the enumerators, since every case returns.
    return "";
}

std::size_t BatchWriteReport::count(FileOutcome outcome) const
{
    return static_cast<std::size_t>(
        std::count_if(results.begin(), results.end(), [&](const FileResult& r) { return r.outcome == outcome; }));
}

bool BatchWriteReport::anyFailure() const
{
    return count(FileOutcome::Failed) > 0 ||
           std::any_of(passedOver.begin(), passedOver.end(), [](const PassedOverPath& p) { return p.failure; });
}

namespace {

std::string canonicalKey(const std::string& path)
{
    std::error_code ec;
    const std::filesystem::path canonical = std::filesystem::weakly_canonical(path, ec);
    // When weakly_canonical reports an error, the key falls back to pathKey of the raw path, so an
    // unresolvable path still gets a key to compare.
    return ec ? pathKey(path) : canonical.string();
}

} // namespace

void refuseClashingOutputs(BatchWriteReport& report, const std::vector<FoundFile>& inputs)
{
    std::set<std::string> inputKeys;
    for (const FoundFile& f : inputs)
        inputKeys.insert(canonicalKey(f.path));
    std::map<std::string, std::string> writer; // output key -> the input that writes it
    for (FileResult& r : report.results) {
        if (r.outcome == FileOutcome::Failed)
            continue; // already refused for a reason of its own
        const std::string key = canonicalKey(r.output);
        // The first result to claim an output key keeps it, and a later one with the same key
        // fails and names that first input. For example, if a.peo and b.peo both map to out/x.peo,
        // a stays and b fails.
        const auto [it, fresh] = writer.emplace(key, r.input);
        if (!fresh) {
            r.outcome = FileOutcome::Failed;
            r.message = "would write " + r.output + ", which " + it->second + " writes";
        } else if (inputKeys.count(key)) {
            r.outcome = FileOutcome::Failed;
            r.message = "would overwrite the input file " + r.output;
        }
    }
}

void runFileJobs(BatchWriteReport& report, const BatchRunOptions& options, const std::function<void(FileResult&)>& job)
{
    auto& results = report.results;
    const bool all = runBatch(
        results.size(), options, [&](std::size_t i) { return results[i].input; },
        [&](std::size_t i) {
            FileResult& r = results[i];
            if (r.outcome == FileOutcome::Failed)
                return std::string(outcomeWord(r.outcome));
            catchFailure([&] { job(r); },
                         [&](std::exception_ptr failure) {
                             r.outcome = FileOutcome::Failed;
                             r.message = problemFromFailure(r.input, failure).message;
                         });
            return std::string(outcomeWord(r.outcome));
        });
    // runBatch returns false when a stop cut the run short, and results never reached keep
    // NotWritten.
    report.stopped = !all;
    if (options.progress)
        options.progress->finished();
}

} // namespace skelvar
