#pragma once
#include <string>
#include <vector>

#include "batch/batch_report.h"
#include "geometry/normals.h"

namespace skelvar {

struct FolderConvertRequest {
    std::vector<std::string> paths;
    bool riftfall = false; // the variant written: FS:R when true, else FS
    // The folder the converted mod goes to, with the input's folder layout.
    // Empty with inPlace.
    std::string outFolder;
    bool force = false;   // write into an output folder that exists
    bool inPlace = false; // convert where the files are, each after its backup
    NormalsOptions normals;
};

// Converts every geometry, extension and animation file under the paths to
// the chosen variant (what `convert IN OUT` does for one file) and, into an
// output folder, copies every other file, each written atomically to the
// path it has under its input folder. With inPlace each file is copied to
// "Backup of " + its name beside it first, then replaced; other files are
// left alone. A file that cannot be read or written is reported in its
// result and the others go on.
//
// Throws SaveError before anything is written when the output folder exists
// without force or is an input folder.
BatchWriteReport convertFolders(const FolderConvertRequest& request, const BatchRunOptions& options = {});

} // namespace skelvar
