#include "batch/ship_files.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <system_error>

#include "base/text.h"

namespace skelvar {

namespace fs = std::filesystem;

ShipFileKind shipFileKindOf(std::string_view path)
{
    const std::string name = toLowerAscii(fileNameOf(path));
    static const struct {
        const char* extension;
        ShipFileKind kind;
    } kinds[] = {
        {".peo", ShipFileKind::Geometry},  {".geo", ShipFileKind::Geometry},   {".mex", ShipFileKind::Extension},
        {".mad", ShipFileKind::Animation}, {".lif", ShipFileKind::Texture},    {".shp", ShipFileKind::Definition},
        {".lod", ShipFileKind::LevelList},
    };
    for (const auto& k : kinds)
        if (name.ends_with(k.extension))
            return k.kind;
    return ShipFileKind::Other;
}

bool isConvertedKind(ShipFileKind kind)
{
    return kind == ShipFileKind::Geometry || kind == ShipFileKind::Extension || kind == ShipFileKind::Animation;
}

namespace {

constexpr std::string_view kBackupPrefix = "Backup of ";
// The temporaries of an atomic write (".NAME.skelvar-tmp-PID-N"): a killed
// save's leftovers, never part of a mod.
constexpr std::string_view kTemporaryMarker = ".skelvar-tmp-";

std::string joined(const std::string& folder, const std::string& name)
{
    return folder.ends_with('/') ? folder + name : folder + "/" + name;
}

std::string withoutTrailingSeparators(std::string path)
{
    while (path.size() > 1 && (path.back() == '/' || path.back() == '\\'))
        path.pop_back();
    return path;
}

class Search {
public:
    explicit Search(const FileSearchOptions& options) : options_(options)
    {
        if (!options.excludedFolder.empty())
            excluded_ = options.excludedFolder;
    }

    // With several paths given, each one's files are placed under its name.
    void given(const std::string& asGiven, bool underItsName)
    {
        const std::string path = withoutTrailingSeparators(asGiven);
        const std::string prefix = underItsName ? nameOf(path) : std::string();
        std::error_code ec;
        const fs::file_status st = fs::status(path, ec);
        if (!fs::exists(st)) {
            passOver(asGiven, ec ? ec.message() : "No such file or directory", true);
        } else if (fs::is_directory(st)) {
            if (isExcluded(path))
                passOver(asGiven, "it is the output folder", true);
            else
                searchFolder(path, prefix.empty() ? prefix : prefix + "/");
        } else if (!fs::is_regular_file(st)) {
            passOver(asGiven, "not a file or a folder", true);
        } else if (const std::string why = leftOutBecause(path); !why.empty()) {
            passOver(asGiven, why, false);
        } else {
            add(path, fileNameOf(path));
        }
    }

    static std::string nameOf(const std::string& path)
    {
        std::error_code ec;
        fs::path p = fs::absolute(path, ec).lexically_normal();
        if (p.filename().empty())
            p = p.parent_path(); // "mod/" or "."
        return p.filename().string();
    }

    FileSearch take()
    {
        std::sort(result_.files.begin(), result_.files.end(),
                  [](const FoundFile& a, const FoundFile& b) { return a.path < b.path; });
        std::sort(result_.passedOver.begin(), result_.passedOver.end(),
                  [](const PassedOverPath& a, const PassedOverPath& b) { return a.path < b.path; });
        return std::move(result_);
    }

private:
    // Why a file is left out; empty when it is taken.
    std::string leftOutBecause(const std::string& relative) const
    {
        const std::string name = fileNameOf(relative);
        if (name.find(kTemporaryMarker) != std::string::npos && name.starts_with('.'))
            return "the temporary file of an unfinished save";
        if (options_.skipBackups && name.starts_with(kBackupPrefix))
            return "a backup, left as it is";
        if (options_.shipFilesOnly && shipFileKindOf(name) == ShipFileKind::Other)
            return "not a ship file (.peo, .geo, .mex, .mad, .lif, .shp, .lod)";
        return {};
    }

    bool wanted(const std::string& relative) const { return leftOutBecause(relative).empty(); }

    bool isExcluded(const std::string& folder) const
    {
        std::error_code ec;
        return !excluded_.empty() && fs::equivalent(folder, excluded_, ec);
    }

    void passOver(const std::string& path, const std::string& reason, bool failure)
    {
        result_.passedOver.push_back({path, reason, failure});
    }

    void add(const std::string& path, const std::string& relative)
    {
        std::error_code ec;
        const fs::path absolute = fs::absolute(path, ec);
        const std::string key = ec ? path : absolute.lexically_normal().string();
        if (seen_.insert(key).second)
            result_.files.push_back({path, relative, shipFileKindOf(relative)});
    }

    void searchFolder(const std::string& folder, const std::string& prefix)
    {
        std::error_code ec;
        std::vector<std::string> names;
        fs::directory_iterator it(folder, ec);
        for (; !ec && it != fs::directory_iterator(); it.increment(ec))
            names.push_back(it->path().filename().string());
        if (ec) {
            passOver(folder, "cannot list the folder: " + ec.message(), true);
            return;
        }
        std::sort(names.begin(), names.end());
        for (const std::string& name : names) {
            const std::string path = joined(folder, name);
            const std::string relative = prefix + name;
            const fs::file_status link = fs::symlink_status(path, ec);
            if (fs::is_directory(link)) {
                if (!isExcluded(path))
                    searchFolder(path, relative + "/");
                continue;
            }
            // A link to a file is read through (a read never changes
            // anything); a link to a folder is not followed, so the search
            // stays inside the tree and cannot run in a circle. A broken
            // link is taken like a file: reading it names the failure.
            const fs::file_status target = fs::is_symlink(link) ? fs::status(path, ec) : link;
            if (fs::is_directory(target)) {
                passOver(path, "a symbolic link to a folder, not followed", false);
                continue;
            }
            if (!wanted(relative))
                continue;
            if (fs::is_regular_file(target) || !fs::exists(target))
                add(path, relative);
            else
                passOver(path, "not a regular file", false);
        }
    }

    const FileSearchOptions& options_;
    std::string excluded_;
    FileSearch result_;
    std::set<std::string> seen_;
};

} // namespace

FileSearch findFiles(const std::vector<std::string>& paths, const FileSearchOptions& options)
{
    Search search(options);
    for (const std::string& path : paths)
        search.given(path, paths.size() > 1);
    return search.take();
}

} // namespace skelvar
