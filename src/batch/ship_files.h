#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace skelvar {

class JobPool;

// What a file of a ship family is, by its extension (any case).
enum class ShipFileKind {
    Geometry,   // .peo, .geo
    Extension,  // .mex
    Animation,  // .mad
    Texture,    // .lif
    Definition, // .shp
    LevelList,  // .lod
    Other,      // anything else: copied by a conversion, not read
};

ShipFileKind shipFileKindOf(std::string_view path);

// The kinds a conversion rewrites in the other game's variant.
bool isConvertedKind(ShipFileKind kind);

// One file found under the paths a folder command was given.
struct FoundFile {
    // The path to open: the folder as given joined with `relative`, or the
    // file as given.
    std::string path;
    // Where it lies under the folder it was found in ('/' between folders);
    // for a file given by itself, its name. When several paths are given,
    // each one's name comes first ("mod/ships/a.peo" for a file found in the
    // folder "mod"), so the files of two folders never meet. Outputs are
    // placed by this path alone, never by a name read out of a file. Empty
    // for a file found in a folder when the search was asked for none.
    std::string relative;
    ShipFileKind kind = ShipFileKind::Other;
};

// A path that was not taken: one given that does not exist, a folder that
// cannot be listed, a symbolic link to a folder (not followed, so a search
// never leaves the tree or runs in a circle), a device or pipe.
struct PassedOverPath {
    std::string path;
    std::string reason;
    bool failure = false; // true when something the user asked for cannot be read
};

struct FileSearchOptions {
    // Only the seven kinds of ship file (a check); otherwise every regular
    // file (a conversion copies the others).
    bool shipFilesOnly = false;
    // Files named "Backup of ..." are left alone (a conversion in place makes
    // them and must not convert its own backups).
    bool skipBackups = false;
    // A folder never searched: the output folder of a conversion that lies
    // inside its input.
    std::string excludedFolder;
    // The threads that list the folders.
    int jobs = 1;
    // Threads kept by the caller to list them on; threads of their own
    // (`jobs` of them) when null.
    JobPool* pool = nullptr;
    // Each file found in a folder gets its `relative` path (a conversion
    // places its output by it); a check needs none.
    bool relativePaths = true;
};

struct FileSearch {
    std::vector<FoundFile> files;          // sorted by path, each file once
    std::vector<PassedOverPath> passedOver; // sorted by path
    // Every path found is its own key (pathKey gives it back unchanged):
    // true when each path given was, as a folder's listing adds no "." or
    // ".." and no empty part.
    bool pathsAreKeys = true;
    // With one folder given: the folders listed to the end, and the files
    // found through a symbolic link (which may point nowhere), each sorted.
    // A file that is not among those found, in a folder listed to the end,
    // is no regular file (as the folder stood when it was listed).
    std::vector<std::string> listedFolders;
    std::vector<std::string> linkedFiles;
};

// Whether a search with these options takes a regular file of this name.
bool searchTakes(const std::string& name, const FileSearchOptions& options);

// Every file under the given files and folders, folders searched to the
// bottom. A file given by itself is taken whatever its extension when
// shipFilesOnly is false, and only when it is a ship file otherwise. The
// order of the result depends on the names alone.
FileSearch findFiles(const std::vector<std::string>& paths, const FileSearchOptions& options = {});

} // namespace skelvar
