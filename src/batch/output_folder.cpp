/*
 * Prepares the output folder of a folder command and builds the paths written inside it.
 * prepareOutputFolder runs before any writing: it refuses a folder that is one of the inputs, or
 * that exists when force is false, and creates it only when some input exists. pathUnder joins two
 * paths without touching the disk. outputPathUnder builds a file's path one part at a time, making
 * each missing folder and refusing symbolic links and parts that are not plain names.
 */
#include "batch/output_folder.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "base/format_error.h"

namespace skelvar {

namespace fs = std::filesystem;

void prepareOutputFolder(const std::string& folder, bool force, const std::vector<std::string>& inputs)
{
    std::error_code ec;
    for (const std::string& input : inputs)
        if (fs::is_directory(input, ec) && fs::equivalent(folder, input, ec))
            throw SaveError("The output folder " + folder +
                            " is an input folder; give another one, or --in-place to convert where the files are");
    // symlink_status counts a link at the folder's path as existing even when it points nowhere,
    // so such a link also needs --force.
    if (fs::exists(fs::symlink_status(folder, ec))) {
        if (!force)
            throw SaveError("The output folder " + folder + " exists; give --force to write into it");
        if (!fs::is_directory(folder, ec))
            throw SaveError("Cannot write into " + folder + ": it is not a folder");
        return;
    }
    // Nothing can be written when none of the paths is there: each is
    // reported missing, and no empty folder is left behind to need --force
    // on the next run.
    if (std::none_of(inputs.begin(), inputs.end(), [](const std::string& in) {
            std::error_code missing;
            return fs::exists(in, missing);
        }))
        return;
    fs::create_directories(folder, ec);
    if (ec)
        throw SaveError("Cannot create the output folder " + folder + ": " + ec.message());
}

std::string pathUnder(const std::string& folder, const std::string& relative)
{
    // A separator is added only when one is missing: "out/" and "out" both give "out/a.peo" for
    // "a.peo".
    return folder + (folder.ends_with('/') ? "" : "/") + relative;
}

std::string outputPathUnder(const std::string& folder, const std::string& relative)
{
    std::string path = folder;
    std::size_t start = 0;
    // The <= lets a trailing separator give a last, empty part, which is refused: "ships/" throws,
    // as do "" and "/a". For example, "ships/a.peo" under "out" makes the folder "out/ships" and
    // returns "out/ships/a.peo"; the file itself is not created.
    while (start <= relative.size()) {
        const std::size_t slash = relative.find('/', start);
        const bool last = slash == std::string::npos;
        const std::string part = relative.substr(start, last ? std::string::npos : slash - start);
        if (part.empty() || part == "." || part == "..")
            throw SaveError("Cannot write " + relative + " into " + folder + ": not a path inside the folder");
        path += (path.ends_with('/') ? "" : "/") + part;
        std::error_code ec;
        // Each part is checked before the next one is added, so a link anywhere on the way stops
        // the walk before anything is made beneath it.
        const fs::file_status st = fs::symlink_status(path, ec);
        if (fs::is_symlink(st))
            throw SaveError("Cannot write " + path + ": it is a symbolic link, and the output stays inside " +
                            folder);
        if (last)
            break;
        if (!fs::exists(st)) {
            fs::create_directory(path, ec);
            // Another job may have made it meanwhile; only a folder will do.
            if (!fs::is_directory(fs::symlink_status(path, ec)))
                throw SaveError("Cannot create the folder " + path + (ec ? ": " + ec.message() : std::string()));
        } else if (!fs::is_directory(st)) {
            throw SaveError("Cannot write into " + path + ": it is not a folder");
        }
        start = slash + 1;
    }
    return path;
}

} // namespace skelvar
