#include "batch/ship_files.h"

#include <dirent.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <exception>
#include <filesystem>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <system_error>
#include <unordered_set>
#include <utility>

#include "base/text.h"
#include "batch/job_pool.h"
#include "batch/ship_families.h"

namespace skelvar {

namespace fs = std::filesystem;

ShipFileKind shipFileKindOf(std::string_view path)
{
    // Every extension is a dot and three letters: the last four characters
    // are put in lower case once, not once for each extension tried. No
    // extension holds a separator: the path ends with one exactly when its
    // file name does.
    static const struct {
        std::string_view extension;
        ShipFileKind kind;
    } kinds[] = {
        {".peo", ShipFileKind::Geometry},  {".geo", ShipFileKind::Geometry},   {".mex", ShipFileKind::Extension},
        {".mad", ShipFileKind::Animation}, {".lif", ShipFileKind::Texture},    {".shp", ShipFileKind::Definition},
        {".lod", ShipFileKind::LevelList},
    };
    if (path.size() < 4)
        return ShipFileKind::Other;
    char last[4];
    for (std::size_t i = 0; i < 4; ++i) {
        const char c = path[path.size() - 4 + i];
        last[i] = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
    for (const auto& k : kinds)
        if (std::string_view(last, 4) == k.extension)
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

// Why a file is left out; empty when it is taken.
std::string leftOutBecause(const std::string& name, ShipFileKind kind, const FileSearchOptions& options)
{
    if (name.find(kTemporaryMarker) != std::string::npos && name.starts_with('.'))
        return "the temporary file of an unfinished save";
    if (options.skipBackups && name.starts_with(kBackupPrefix))
        return "a backup, left as it is";
    if (options.shipFilesOnly && kind == ShipFileKind::Other)
        return "not a ship file (.peo, .geo, .mex, .mad, .lif, .shp, .lod)";
    return {};
}

// The names in a folder ("." and ".." left out), each with what it is as
// the listing says: the link itself for a symbolic link. Taking the type
// from the listing spares a look-up of each file, which would cost the
// search as much as reading the files; std::filesystem's iterator would
// also build a path object for each. Returns why the folder cannot be
// listed, or nothing.
std::string listFolder(const std::string& folder, std::vector<std::pair<std::string, fs::file_status>>& entries)
{
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
    if (!dir)
        return std::generic_category().message(errno);
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(dir.get());
        if (!entry) {
            if (errno != 0)
                return std::generic_category().message(errno);
            return {};
        }
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        fs::file_type type = fs::file_type::unknown;
        switch (entry->d_type) {
        case DT_DIR:
            type = fs::file_type::directory;
            break;
        case DT_REG:
            type = fs::file_type::regular;
            break;
        case DT_LNK:
            type = fs::file_type::symlink;
            break;
        default: // a device, a pipe, or a file system that does not say
            break;
        }
        std::error_code ec;
        entries.emplace_back(std::string(name), type == fs::file_type::unknown
                                                    ? fs::symlink_status(joined(folder, std::string(name)), ec)
                                                    : fs::file_status(type));
    }
}

// A file found, with the key under which a second path to it is known.
struct KeyedFile {
    FoundFile file;
    std::string key;
};

const std::string& pathOf(const FoundFile& f) { return f.path; }
const std::string& pathOf(const KeyedFile& f) { return f.file.path; }
const std::string& pathOf(const PassedOverPath& p) { return p.path; }

template <typename T>
bool byPath(const T& a, const T& b)
{
    return pathOf(a) < pathOf(b);
}

// What the search of one tree found.
struct TreeFindings {
    std::vector<KeyedFile> files;
    std::vector<PassedOverPath> passedOver;
    std::vector<std::string> listedFolders, linkedFiles;

    void passOver(const std::string& path, const std::string& reason, bool failure)
    {
        passedOver.push_back({path, reason, failure});
    }
};

// The folders of one tree, listed on several threads: listing a mod of
// hundreds of folders costs as much as reading it, and the reading cannot
// start before the listing has ended.
class TreeSearch {
public:
    // keyed: each file found gets its key (only needed when another path
    // given could name it again).
    TreeSearch(const FileSearchOptions& options, const std::string& excluded, bool keyed)
        : options_(options), excluded_(excluded), keyed_(keyed)
    {
    }

    // key: the folder's key; an entry's is that key and its name, as a
    // listing holds no "." or ".." and no name with a separator. Gives what
    // each thread found, each in order.
    std::vector<TreeFindings> run(const std::string& folder, const std::string& prefix, const std::string& key)
    {
        pending_.push_back({folder, prefix, key});
        std::optional<JobPool> own;
        JobPool& pool = options_.pool ? *options_.pool : own.emplace(options_.jobs);
        std::vector<TreeFindings> found(pool.eachThreadCount());
        pool.onEachThread([&](std::size_t t) { work(found[t]); });
        if (failure_)
            std::rethrow_exception(failure_);
        return found;
    }

    bool isExcluded(const std::string& folder) const
    {
        std::error_code ec;
        return !excluded_.empty() && fs::equivalent(folder, excluded_, ec);
    }

private:
    struct Folder {
        std::string path, prefix, key;
    };

    void work(TreeFindings& found)
    {
        std::unique_lock lock(mutex_);
        for (;;) {
            changed_.wait(lock, [&] { return !pending_.empty() || listing_ == 0; });
            if (pending_.empty())
                break; // nothing left to list, and nobody listing who could add some
            const Folder folder = std::move(pending_.back());
            pending_.pop_back();
            ++listing_;
            lock.unlock();
            std::vector<Folder> inside;
            try {
                list(folder, found, inside);
            } catch (...) {
                // Out of memory, say: the search stops and the failure
                // comes out of run() once every thread has ended.
                lock.lock();
                if (!failure_)
                    failure_ = std::current_exception();
                pending_.clear();
                --listing_;
                changed_.notify_all();
                return;
            }
            lock.lock();
            --listing_;
            if (!failure_) // else another thread failed: the search ends
                std::move(inside.begin(), inside.end(), std::back_inserter(pending_));
            changed_.notify_all();
        }
        lock.unlock();
        // Each thread puts its own findings in order, so that run() only
        // has to merge them.
        std::sort(found.files.begin(), found.files.end(), byPath<KeyedFile>);
        std::sort(found.passedOver.begin(), found.passedOver.end(), byPath<PassedOverPath>);
    }

    void list(const Folder& folder, TreeFindings& found, std::vector<Folder>& inside) const
    {
        std::vector<std::pair<std::string, fs::file_status>> entries;
        if (const std::string failure = listFolder(folder.path, entries); !failure.empty()) {
            found.passOver(folder.path, "cannot list the folder: " + failure, true);
            return;
        }
        found.listedFolders.push_back(folder.path);
        for (const auto& [name, link] : entries) {
            std::string path = joined(folder.path, name);
            if (fs::is_directory(link)) {
                if (!isExcluded(path))
                    inside.push_back({path, folder.prefix + name + "/", keyed_ ? joined(folder.key, name) : std::string()});
                continue;
            }
            // A link to a file is read through (a read never changes
            // anything); a link to a folder is not followed, so the search
            // stays inside the tree and cannot run in a circle. A broken
            // link is taken like a file: reading it names the failure.
            std::error_code ec;
            const fs::file_status target = fs::is_symlink(link) ? fs::status(path, ec) : link;
            if (fs::is_directory(target)) {
                found.passOver(path, "a symbolic link to a folder, not followed", false);
                continue;
            }
            const ShipFileKind kind = shipFileKindOf(name);
            if (!leftOutBecause(name, kind, options_).empty())
                continue;
            if (fs::is_symlink(link))
                found.linkedFiles.push_back(path);
            if (fs::is_regular_file(target) || !fs::exists(target))
                found.files.push_back({{std::move(path), options_.relativePaths ? folder.prefix + name : std::string(), kind},
                                       keyed_ ? joined(folder.key, name) : std::string()});
            else
                found.passOver(path, "not a regular file", false);
        }
    }

    const FileSearchOptions& options_;
    const std::string& excluded_;
    const bool keyed_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Folder> pending_;
    int listing_ = 0;
    std::exception_ptr failure_;
};

class Search {
public:
    Search(const FileSearchOptions& options, bool several) : options_(options), several_(several)
    {
        if (!options.excludedFolder.empty())
            excluded_ = options.excludedFolder;
    }

    // With several paths given, each one's files are placed under its name.
    void given(const std::string& asGiven, bool underItsName)
    {
        const std::string path = withoutTrailingSeparators(asGiven);
        if (std::string normal; pathKey(path, normal).data() != path.data())
            result_.pathsAreKeys = false;
        const std::string prefix = underItsName ? nameOf(path) : std::string();
        std::error_code ec;
        const fs::file_status st = fs::status(path, ec);
        if (!fs::exists(st)) {
            passOver(asGiven, ec ? ec.message() : "No such file or directory", true);
        } else if (fs::is_directory(st)) {
            TreeSearch tree(options_, excluded_, several_);
            if (tree.isExcluded(path)) {
                passOver(asGiven, "it is the output folder", true);
                return;
            }
            std::vector<TreeFindings> found = tree.run(path, prefix.empty() ? prefix : prefix + "/", keyOf(path));
            // The threads' findings are merged straight into the result, in
            // order; what was passed over is put in order at the end.
            std::size_t count = 0;
            for (TreeFindings& f : found) {
                count += f.files.size();
                std::move(f.passedOver.begin(), f.passedOver.end(), std::back_inserter(result_.passedOver));
                // With several paths given, a file found twice is kept
                // under one path only: its other folder is not complete.
                if (!several_) {
                    std::move(f.listedFolders.begin(), f.listedFolders.end(),
                              std::back_inserter(result_.listedFolders));
                    std::move(f.linkedFiles.begin(), f.linkedFiles.end(), std::back_inserter(result_.linkedFiles));
                }
            }
            result_.files.reserve(result_.files.size() + count);
            std::vector<std::size_t> next(found.size(), 0);
            for (;;) {
                std::size_t least = found.size();
                for (std::size_t t = 0; t < found.size(); ++t)
                    if (next[t] < found[t].files.size() &&
                        (least == found.size() ||
                         byPath(found[t].files[next[t]], found[least].files[next[least]])))
                        least = t;
                if (least == found.size())
                    break;
                add(std::move(found[least].files[next[least]++]));
            }
        } else if (!fs::is_regular_file(st)) {
            passOver(asGiven, "not a file or a folder", true);
        } else if (const std::string name = fileNameOf(path), why = leftOutBecause(name, shipFileKindOf(name), options_);
                   !why.empty()) {
            passOver(asGiven, why, false);
        } else {
            add({{path, name, shipFileKindOf(name)}, keyOf(path)});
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
        // One path given: the tree's search has put them in order.
        if (several_ && !std::is_sorted(result_.files.begin(), result_.files.end(), byPath<FoundFile>))
            std::sort(result_.files.begin(), result_.files.end(), byPath<FoundFile>);
        std::sort(result_.passedOver.begin(), result_.passedOver.end(), byPath<PassedOverPath>);
        std::sort(result_.listedFolders.begin(), result_.listedFolders.end());
        std::sort(result_.linkedFiles.begin(), result_.linkedFiles.end());
        return std::move(result_);
    }

private:
    // The same file given twice (a folder and a file in it, "mod/./a.peo")
    // has one key: its absolute path, normalised.
    static std::string keyOf(const std::string& path)
    {
        std::error_code ec;
        const fs::path absolute = fs::absolute(path, ec);
        return ec ? path : absolute.lexically_normal().string();
    }

    void passOver(const std::string& path, const std::string& reason, bool failure)
    {
        result_.passedOver.push_back({path, reason, failure});
    }

    void add(KeyedFile&& f)
    {
        // The files of one tree are each found once: only several paths
        // given can name a file twice.
        if (!several_ || seen_.insert(std::move(f.key)).second)
            result_.files.push_back(std::move(f.file));
    }

    const FileSearchOptions& options_;
    const bool several_;
    std::string excluded_;
    FileSearch result_;
    std::unordered_set<std::string> seen_;
};

} // namespace

bool searchTakes(const std::string& name, const FileSearchOptions& options)
{
    return leftOutBecause(name, shipFileKindOf(name), options).empty();
}

FileSearch findFiles(const std::vector<std::string>& paths, const FileSearchOptions& options)
{
    const bool several = paths.size() > 1;
    Search search(options, several);
    for (const std::string& path : paths)
        search.given(path, several);
    return search.take();
}

} // namespace skelvar
