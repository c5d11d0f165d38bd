#pragma once
#include <string>
#include <vector>

#include "batch/batch_report.h"

namespace skelvar {

enum class ExportFormat {
    Png,  // every texture as a picture
    Gltf, // every ship as a binary glTF file
};

struct FolderExportRequest {
    std::vector<std::string> paths;
    ExportFormat format = ExportFormat::Png;
    std::string outFolder;
    bool force = false;       // write into an output folder that exists
    bool teamColours = false; // draw the team colour layers in, as the viewer does with them on
};

// Png: every texture file (.lif) under the paths, composed as the editor
// composes it at load time (all layers with team colours, else the base
// layer), to NAME.png at its path under the output folder.
// Gltf: every ship under the paths (one per ship definition file, else per
// level-of-detail file, else per geometry file; the first level of detail)
// loaded as the editor loads it, to NAME.glb named after the file it is
// opened from.
// Throws SaveError before anything is written when the output folder exists
// without force or is an input folder.
BatchWriteReport exportFolders(const FolderExportRequest& request, const BatchRunOptions& options = {});

} // namespace skelvar
