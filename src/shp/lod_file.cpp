/*
 * Reads the "pMeshFile" lines of a level-of-detail file into its levels and works out what those
 * levels change in the workspace. A missing file gives an empty LodFile with exists false. Each
 * name is resolved inside the file's folder, with a ".peo" fall-back. lodListUpdate then picks the
 * current geometry and the list entries from the levels.
 */
#include "shp/lod_file.h"

#include "base/atomic_file.h"
#include "base/format_error.h"
#include "base/text.h"
#include "shp/relative_name.h"
#include "shp/text_lines.h"

namespace skelvar {

LodFile readLodFile(const std::string& lodFilePath)
{
    if (!fileExists(lodFilePath))
        return LodFile{};
    return parseLodFile(readTextFile(lodFilePath), lodFilePath);
}

LodFile parseLodFile(std::string_view text, const std::string& lodFilePath)
{
    return parseLodFile(text, lodFilePath, fileExists);
}

LodFile parseLodFile(std::string_view text, const std::string& lodFilePath,
                     const std::function<bool(const std::string&)>& isFile)
{
    LodFile lod;
    lod.exists = true;
    lod.folder = folderOf(lodFilePath);
    LineCursor cursor(text);
    TextLine line;
    while (cursor.next(line)) {
        std::string_view t = line.text;
        while (!t.empty() && isBlank(t.back()))
            t.remove_suffix(1);
        // The line must be longer than the nine characters of "pMeshFile", so a line holding only
        // the keyword is skipped.
        if (t.size() <= 9 || t.substr(0, 9) != "pMeshFile")
            continue;
        // A tab before the name counts as the space it stands for.
        const std::size_t space = t.find_last_of(" \t");
        // With no blank in the line, the whole line, keyword included, becomes the name:
        // "pMeshFilehull.peo" gives that whole text.
        std::string name(space == std::string_view::npos ? t : t.substr(space + 1));
        auto path = joinNameToFolder(lod.folder, name);
        if (!path)
            throw FormatError(lodFilePath, static_cast<std::int64_t>(line.offset),
                              "a \"pMeshFile\" name inside the level-of-detail file's folder");
        // The last four characters are replaced whatever they are, so "hull.abc" becomes
        // "hull.peo". The replacement path is not checked for existence. A name shorter than four
        // characters keeps its first path.
        if (!isFile(*path) && name.size() >= 4) {
            name = name.substr(0, name.size() - 4) + ".peo";
            path = joinNameToFolder(lod.folder, name);
            if (!path)
                throw FormatError(lodFilePath, static_cast<std::int64_t>(line.offset),
                                  "a \"pMeshFile\" name inside the level-of-detail file's folder");
        }
        lod.levels.push_back(LodLevel{name, *path, line.offset});
    }
    return lod;
}

LodListUpdate lodListUpdate(const LodFile& lod, bool initial, const std::string& currentGeometryPath)
{
    LodListUpdate update;
    if (!lod.exists)
        return update;
    for (std::size_t i = 0; i < lod.levels.size(); ++i) {
        const LodLevel& level = lod.levels[i];
        if (initial) {
            if (i == 0) {
                update.setsCurrentGeometry = true;
                update.currentGeometryPath = level.path;
            } else {
                update.entries.push_back(level.name);
            }
        } else if (!equalsNoCase(level.path, currentGeometryPath)) {
            update.entries.push_back(level.name);
        }
    }
    return update;
}

} // namespace skelvar
