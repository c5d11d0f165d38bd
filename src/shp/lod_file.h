#pragma once
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace skelvar {

// One level of a level-of-detail file: the geometry file name as the list
// shows it (relative to the level-of-detail file's folder, after the ".peo"
// fall-back) and its full path.
struct LodLevel {
    std::string name;
    std::string path;
    std::size_t lineOffset = 0;
};

struct LodFile {
    bool exists = false;       // false: the file was not there and nothing was read
    std::string folder;        // folder of the level-of-detail file
    std::vector<LodLevel> levels; // in level order
};

// Reads the "pMeshFile" lines of a level-of-detail file. A missing file
// gives exists = false. Each name is the text after the last space of its
// line (a tab counts as a space; blanks at the end of the line do not count); when no file of that
// name exists in the folder, its last four characters become ".peo". Throws
// FormatError (with the line's offset) for a name that leaves the folder.
LodFile readLodFile(const std::string& lodFilePath);

// The same over the text of the file; lodFilePath names the file in errors
// and gives the folder the names are joined to (and looked for in).
LodFile parseLodFile(std::string_view text, const std::string& lodFilePath);
// The same, with isFile telling whether a regular file of that path exists
// (a caller that has listed the folder knows without asking the disk).
LodFile parseLodFile(std::string_view text, const std::string& lodFilePath,
                     const std::function<bool(const std::string&)>& isFile);

// What reading a level-of-detail file changes in the workspace. Initial
// (opening a ship): the first level becomes the current geometry file and the
// others are listed. Not initial ("Add to File List"): every level whose path
// differs from the current geometry path, compared without regard to case,
// is listed.
struct LodListUpdate {
    bool setsCurrentGeometry = false;
    std::string currentGeometryPath;
    std::vector<std::string> entries; // names to append to the level-of-detail list
};
LodListUpdate lodListUpdate(const LodFile& lod, bool initial, const std::string& currentGeometryPath);

} // namespace skelvar
