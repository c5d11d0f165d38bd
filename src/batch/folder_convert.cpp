/*
 * Converts ship files under the given paths to the other variant, either into an output folder
 * that mirrors the input layout (other files copied unchanged) or in place, each file after a
 * backup beside it. convertedBytes picks the conversion by file kind and records notes in the
 * file's result. convertFolders finds the files, builds one result per file in the same order,
 * then hands the results to runFileJobs. Each job finds its file from its result's position in
 * report.results, so that vector must not grow or move once the jobs start.
 */
#include "batch/folder_convert.h"

#include <filesystem>

#include "app/workspace.h"
#include "base/byte_io.h"
#include "batch/file_conversion.h"
#include "batch/output_folder.h"
#include "batch/ship_families.h"

namespace skelvar {

namespace fs = std::filesystem;

namespace {

// The bytes a file becomes in the other variant, with what to tell of it.
// Returns nothing for a file that stays as it is.
std::optional<Bytes> convertedBytes(const FoundFile& file, const Bytes& data, const FolderConvertRequest& request,
                                    FileResult& result)
{
    // A result of nullopt means "no new bytes": the job then copies the original into an output
    // folder, or reports Unchanged in place.
    switch (file.kind) {
    case ShipFileKind::Geometry:
        return convertGeometryBytes(data, file.path, request.riftfall, request.normals).bytes;
    case ShipFileKind::Extension: {
        FileConversion c = convertExtensionBytes(data, file.path, request.riftfall);
        if (c.leftOut > 0)
            result.notes.push_back("left out " + std::to_string(c.leftOut) +
                                   " chunk(s) of a type this editor does not know");
        // Unlike an animation without keys, an extension file with no chunks is still rewritten in
        // the chosen variant.
        if (c.empty)
            result.notes.push_back("holds no chunk: written as an empty file of the variant");
        return std::move(c.bytes);
    }
    case ShipFileKind::Animation: {
        FileConversion c = convertAnimationBytes(data, file.path);
        // An animation without keys is never rewritten, so the converter's empty output cannot
        // replace a file that still holds its data.
        if (c.empty) {
            result.notes.push_back("holds no keys: kept as it is");
            return std::nullopt;
        }
        return std::move(c.bytes);
    }
    default:
        return std::nullopt;
    }
}

} // namespace

BatchWriteReport convertFolders(const FolderConvertRequest& request, const BatchRunOptions& options)
{
    // Prepared before the search, so a refused output folder stops the run before any file is read
    // or written.
    if (!request.inPlace)
        prepareOutputFolder(request.outFolder, request.force, request.paths);

    FileSearchOptions searchOptions;
    // In place, earlier backups beside the files are skipped so they are not converted a second
    // time.
    searchOptions.skipBackups = request.inPlace;
    searchOptions.excludedFolder = request.outFolder;
    searchOptions.jobs = options.jobs;
    FileSearch found = findFiles(request.paths, searchOptions);

    BatchWriteReport report;
    report.passedOver = std::move(found.passedOver);
    std::vector<FoundFile> files;
    // In place, only kinds that convert are kept, since the rest would only be reported unchanged;
    // into a folder every file is kept so that it can be copied.
    for (FoundFile& f : found.files)
        if (!request.inPlace || isConvertedKind(f.kind))
            files.push_back(std::move(f));

    for (const FoundFile& f : files) {
        FileResult r;
        r.input = f.path;
        r.output = request.inPlace
                       ? f.path
                       : pathUnder(request.outFolder, f.relative);
        report.results.push_back(std::move(r));
    }
    if (!request.inPlace)
        refuseClashingOutputs(report, files);

    runFileJobs(report, options, [&](FileResult& r) {
        // The result's offset in report.results is also the file's index in files, because both
        // were filled in the same order above.
        const std::size_t i = static_cast<std::size_t>(&r - report.results.data());
        const FoundFile& file = files[i];
        if (request.inPlace && fs::is_symlink(fs::symlink_status(file.path))) {
            // Writing through the link would change a file elsewhere;
            // replacing it would break the link.
            r.outcome = FileOutcome::Failed;
            r.message = "a symbolic link: left as it is (a conversion in place changes only files of their own)";
            return;
        }
        // These original bytes are also what the backup holds.
        const Bytes data = readWholeFile(file.path);
        const std::optional<Bytes> converted = convertedBytes(file, data, request, r);
        if (request.inPlace) {
            if (!converted) {
                r.outcome = FileOutcome::Unchanged;
                return;
            }
            // The backup is written first; when that write does not happen the original is never
            // replaced, and Converted is set only when both writes succeed.
            if (writeUnlessStopped(options, Workspace::backupPathOf(file.path), data) &&
                writeUnlessStopped(options, file.path, *converted))
                r.outcome = FileOutcome::Converted;
            return;
        }
        const std::string target = outputPathUnder(request.outFolder, file.relative);
        if (writeUnlessStopped(options, target, converted ? *converted : data))
            r.outcome = converted ? FileOutcome::Converted : FileOutcome::Copied;
    });
    return report;
}

} // namespace skelvar
