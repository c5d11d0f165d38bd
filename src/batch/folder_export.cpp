/*
 * Exports either textures as PNG pictures or ships as binary glTF files into an output folder,
 * each at its input path with a new extension. For glTF, shipsOf reads the ship definition and
 * level-of-detail files first, groups the files into families, and records any failure that is
 * already known before loading. texturePicture composes one texture into PNG bytes. exportFolders
 * builds one result per item in order, then runs jobs that find their item from the result's
 * position, so items and report.results must stay in step.
 */
#include "batch/folder_export.h"

#include <map>

#include "app/workspace.h"
#include "base/atomic_file.h"
#include "base/byte_io.h"
#include "base/format_error.h"
#include "batch/file_problem.h"
#include "batch/output_folder.h"
#include "batch/ship_families.h"
#include "batch/ship_glb.h"
#include "exchange/png_writer.h"
#include "lif/lif_compose.h"
#include "lif/lif_reader.h"
#include "shp/lod_file.h"
#include "shp/shp_questions.h"
#include "shp/shp_reader.h"

namespace skelvar {

namespace {

// relative with its extension (the part after the name's last ".")
// replaced by the new one.
std::string withExtension(const std::string& relative, const std::string& extension)
{
    // A dot counts only after the last slash: "ships/a.b/hull" has its dot at 7 and its slash at
    // 9, so it becomes "ships/a.b/hull.glb", while "ships/hull.shp" becomes "ships/hull.glb".
    const std::size_t slash = relative.find_last_of('/');
    const std::size_t dot = relative.find_last_of('.');
    const bool hasDot = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    return (hasDot ? relative.substr(0, dot) : relative) + extension;
}

// Only openWith differs from input, and only for a level-of-detail file, which is loaded through
// its first geometry while its output is still named after the level-of-detail file.
struct ExportItem {
    std::string input;    // the texture, or the file the ship is opened from
    std::string relative; // its path under its input folder
    std::string openWith; // glTF: the file handed to the load
    std::string failure;  // why the ship cannot be loaded, known before trying
};

// The ships among the files; the ship definition and level-of-detail files
// are read here to find them (the load reads them again: they are short).
std::vector<ExportItem> shipsOf(const std::vector<FoundFile>& files)
{
    // Both maps use std::less<> so the link lookups below can search them by string_view without
    // building a string.
    std::map<std::string, DefinitionFacts, std::less<>> definitions; // by path key
    std::map<std::string, std::vector<std::string>, std::less<>> levelLists;
    std::map<std::string, std::string> unreadable; // why, by path
    for (const FoundFile& f : files) {
        // A definition or level-of-detail file that fails to read is noted by path with its
        // message and does not stop the others from being read.
        catchFailure(
            [&] {
                if (f.kind == ShipFileKind::Definition) {
                    FixedShpAnswers keep(true);
                    const ShpFileContents shp = readShpFile(f.path, keep);
                    definitions[pathKey(f.path)] = {shp.lodFilePath, shp.mexPath, shp.madPath};
                } else if (f.kind == ShipFileKind::LevelList) {
                    std::vector<std::string>& levels = levelLists[pathKey(f.path)];
                    for (const LodLevel& level : readLodFile(f.path).levels)
                        levels.push_back(level.path);
                }
            },
            [&](std::exception_ptr failure) { unreadable[f.path] = problemFromFailure(f.path, failure).message; });
    }
    // The links point into the maps local to this function, so they are valid only for the
    // grouping call below.
    FamilyLinks links;
    links.definition = [&](std::string_view key) -> const DefinitionFacts* {
        const auto it = definitions.find(key);
        return it == definitions.end() ? nullptr : &it->second;
    };
    links.levels = [&](std::string_view key) -> const std::vector<std::string>* {
        const auto it = levelLists.find(key);
        return it == levelLists.end() ? nullptr : &it->second;
    };
    std::map<std::string, std::string> relativeOf;
    for (const FoundFile& f : files)
        relativeOf[f.path] = f.relative;
    std::vector<ExportItem> items;
    for (const ShipFamily& family : groupShipFamilies(files, links)) {
        // The checks run in order: an unreadable start file, then a family with neither geometry
        // nor definition, then a definition whose level-of-detail file does not exist; only when
        // none of these applies can a level-of-detail family get a different file to open.
        ExportItem item{family.start, relativeOf[family.start], family.start, {}};
        if (const auto it = unreadable.find(family.start); it != unreadable.end())
            item.failure = it->second;
        else if (family.geometries.empty() && family.definition.empty())
            item.failure = "names no geometry file";
        else if (family.geometries.empty() && !fileExists(definitions[pathKey(family.start)].lodFilePath))
            item.failure = kNoLodFileMessage; // what the load would say, known before its turn
        else if (family.definition.empty() && !family.levelList.empty())
            item.openWith = family.geometries.front(); // a level-of-detail file is opened through its first level
        items.push_back(std::move(item));
    }
    return items;
}

// An unreadable texture throws FormatError and fails only its own job. A damaged one is still
// exported, with a note saying so. The colour option picks all layers or only the base layer.
Bytes texturePicture(const std::string& path, bool teamColours, FileResult& result)
{
    LifImage image;
    const LifReadResult read = parseLifFile(readWholeFile(path), path, true, image);
    if (!read.ok)
        throw FormatError(path, 16, "a texture of at least one pixel");
    if (read.damaged)
        result.notes.push_back("damaged texture (\"3dex\"): exported as it reads");
    const int mode = static_cast<int>(teamColours ? LifViewMode::All : LifViewMode::Base);
    return encodePng(composeLifLayers(image, mode));
}

} // namespace

BatchWriteReport exportFolders(const FolderExportRequest& request, const BatchRunOptions& options)
{
    prepareOutputFolder(request.outFolder, request.force, request.paths);
    FileSearchOptions searchOptions;
    // Only ship files are listed, because an export writes nothing for any other file.
    searchOptions.shipFilesOnly = true;
    searchOptions.excludedFolder = request.outFolder;
    searchOptions.jobs = options.jobs;
    FileSearch found = findFiles(request.paths, searchOptions);

    BatchWriteReport report;
    report.passedOver = std::move(found.passedOver);
    const bool png = request.format == ExportFormat::Png;
    std::vector<ExportItem> items;
    // In PNG mode each texture is its own item; in glTF mode there is one item per ship family.
    if (png) {
        for (const FoundFile& f : found.files)
            if (f.kind == ShipFileKind::Texture)
                items.push_back({f.path, f.relative, f.path, {}});
    } else {
        items = shipsOf(found.files);
    }
    for (const ExportItem& item : items) {
        FileResult r;
        r.input = item.input;
        // A failure known in advance marks the result Failed before any job runs.
        if (!item.failure.empty()) {
            r.outcome = FileOutcome::Failed;
            r.message = item.failure;
        }
        r.output = pathUnder(request.outFolder, withExtension(item.relative, png ? ".png" : ".glb"));
        report.results.push_back(std::move(r));
    }
    refuseClashingOutputs(report, found.files);

    runFileJobs(report, options, [&](FileResult& r) {
        // The result's position in report.results is the item's index, because results were pushed
        // in the order of items.
        const ExportItem& item = items[static_cast<std::size_t>(&r - report.results.data())];
        // A glTF ship is loaded from openWith, but the output is named after relative, which is
        // the family's start file.
        const Bytes bytes = png ? texturePicture(item.input, request.teamColours, r)
                                : shipAsGlb(item.openWith, request.teamColours);
        const std::string target =
            outputPathUnder(request.outFolder, withExtension(item.relative, png ? ".png" : ".glb"));
        // Exported is set only when the write happens; anything thrown by the reading or loading
        // above leaves the outcome to runFileJobs.
        if (writeUnlessStopped(options, target, bytes))
            r.outcome = FileOutcome::Exported;
    });
    return report;
}

} // namespace skelvar
