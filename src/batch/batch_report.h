#pragma once
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "batch/batch_run.h"
#include "batch/ship_files.h"

namespace skelvar {

enum class FileOutcome {
    NotWritten, // not reached: the run was stopped first
    Converted,
    Copied,
    Exported,
    Unchanged, // nothing to write (an animation file without keys, converted in place)
    Failed,
};

// "converted", "copied", ..., the word the progress display shows.
const char* outcomeWord(FileOutcome outcome);

// What became of one input of a folder command that writes.
struct FileResult {
    std::string input;
    std::string output; // where it goes (or went)
    FileOutcome outcome = FileOutcome::NotWritten;
    std::string message; // why it failed
    std::vector<std::string> notes;
};

struct BatchWriteReport {
    std::vector<FileResult> results; // in the order of their inputs' paths
    std::vector<PassedOverPath> passedOver;
    bool stopped = false;

    std::size_t count(FileOutcome outcome) const;
    // A file failed or a path given could not be read.
    bool anyFailure() const;
};

// Fails, before anything runs, every result whose output an earlier result
// writes or that would land on one of the input files (an output folder
// inside the input, given with --force).
void refuseClashingOutputs(BatchWriteReport& report, const std::vector<FoundFile>& inputs);

// Runs job(result) for every result not yet failed on the pool; each result comes with its
// input and output filled in and leaves with its outcome. A failure that
// escapes a job becomes the failure of its file; the rest go on. Results
// never started stay NotWritten and the report is marked stopped.
void runFileJobs(BatchWriteReport& report, const BatchRunOptions& options,
                 const std::function<void(FileResult&)>& job);

} // namespace skelvar
