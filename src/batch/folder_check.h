#pragma once
#include <string>
#include <vector>

#include "batch/batch_run.h"
#include "batch/file_problem.h"
#include "batch/ship_files.h"

namespace skelvar {

struct FolderCheckReport {
    std::size_t files = 0; // ship files read
    std::size_t ships = 0; // families among them
    // Sorted by file; within a file, the reader's findings first, then the
    // family's. The order does not depend on the number of threads.
    std::vector<CheckProblem> problems;
    // Paths passed over that are not problems (links to folders, ...).
    std::vector<PassedOverPath> notes;
    bool stopped = false; // a stop was requested before every file was read
};

// Reads every ship file under the paths with its reader and checks each
// ship family as the editor's load pipeline would meet it: files named by a
// ship definition or level-of-detail file that are missing, animation
// tracks naming objects the geometry lacks, textures the materials name
// that are missing or damaged, and what the geometry inspection finds.
// A family's files that were not given (a ship definition file given by
// itself) are read too.
FolderCheckReport checkFolders(const std::vector<std::string>& paths, const BatchRunOptions& options = {});

} // namespace skelvar
