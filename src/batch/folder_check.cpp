#include "batch/folder_check.h"

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <set>

#include "anim/mad_file.h"
#include "base/atomic_file.h"
#include "base/byte_io.h"
#include "base/event_log.h"
#include "base/text.h"
#include "batch/job_pool.h"
#include "batch/ship_families.h"
#include "geometry/geometry_reader.h"
#include "lif/lif_image.h"
#include "lif/lif_reader.h"
#include "mex/mex_file.h"
#include "shp/lod_file.h"
#include "shp/relative_name.h"
#include "shp/shp_questions.h"
#include "shp/shp_reader.h"
#include "tools/geometry_inspection.h"

namespace skelvar {

namespace {

// What the family checks need to know of a file once it is read.
struct FileFacts {
    bool read = false; // its reader took it
    // Geometry.
    std::vector<std::string> objectNames;
    struct Texture {
        std::string name;
        // The materials that name it ("3", "1, 4"), written out while the
        // file is read: one short text holds no block of its own to free.
        std::string materials;
        bool oneMaterial = false;
    };
    std::vector<Texture> textures;
    // Ship definition.
    DefinitionFacts definition;
    // Level-of-detail list.
    std::vector<std::string> levels;
    // Animations: the tracks that hold keys.
    std::vector<std::string> trackNames;
};

struct CheckedFile {
    FoundFile file;
    FileFacts facts;
    std::vector<CheckProblem> problems;
    // The files it names that the run did not know of when it was read and
    // that are on disk: the next round's candidates.
    std::vector<std::string> namedUnknown;
};

void add(std::vector<CheckProblem>& to, const std::string& file, std::optional<std::int64_t> offset,
         std::string message)
{
    to.push_back({file, offset, std::move(message)});
}

std::string listText(const std::vector<int>& numbers)
{
    std::string text;
    for (const int n : numbers)
        text += (text.empty() ? "" : ", ") + std::to_string(n);
    return text;
}

void inspectionProblems(const GeometryInspection& in, CheckedFile& c)
{
    const std::string& path = c.file.path;
    if (in.version != kVersionFS && in.version != kVersionFSR)
        add(c.problems, path, kHeaderVersionAt,
            "version " + std::to_string(in.version) + " is neither 1026 (FS) nor 1280 (FS:R); read as FS");
    if (!in.materialRecordsFit)
        add(c.problems, path, kHeaderPublicMaterialListAt,
            "the header's " + std::to_string(in.materialCount) + " material records do not fit in the file");
    if (in.materialsNeedRepair && in.computedMaterialCount)
        add(c.problems, path, kHeaderPublicMaterialCountAt,
            "the header claims " + std::to_string(in.materialCount) + " materials (" +
                std::to_string(in.publicMaterialCount) + " public + " + std::to_string(in.localMaterialCount) +
                " local), the file's layout gives " + std::to_string(*in.computedMaterialCount) +
                (in.materialsRepairable ? " (\"skelvar-cli peo repair-materials\" rewrites the header)"
                                        : ", a count the header cannot take"));
    if (in.recordsTruncated)
        add(c.problems, path, kHeaderObjectCountAt,
            "the header claims " + std::to_string(in.objectCount) + " objects, only " +
                std::to_string(in.records.size()) + " records fit in the file");
}

void readGeometry(const Bytes& data, CheckedFile& c)
{
    const std::string& path = c.file.path;
    catchFailure(
        [&] {
            EventLog quiet;
            quiet.setLogLevel(-1);
            GeometryReadOptions options;
            options.objectSharing = true;
            const ShipModel model = parseGeometryFile(data, path, kVersionFS, options, quiet);
            for (const PolygonObject& o : model.objects)
                c.facts.objectNames.push_back(o.name);
            for (std::size_t t = 0; t < model.textures.size(); ++t) {
                if (model.textures[t].name == kNoTextureName)
                    continue;
                std::vector<int> users;
                for (std::size_t m = 0; m < model.materials.size(); ++m)
                    if (model.materials[m].texture == static_cast<int>(t))
                        users.push_back(static_cast<int>(m));
                c.facts.textures.push_back({model.textures[t].name, listText(users), users.size() == 1});
            }
            c.facts.read = true;
        },
        [&](std::exception_ptr failure) { c.problems.push_back(problemFromFailure(path, failure)); });
    // The inspection only fails on a file shorter than its header, which the
    // reader has already named.
    catchFailure([&] { inspectionProblems(inspectGeometryBytes(data, path), c); }, [](std::exception_ptr) {});
}

// Why the damage checks find a texture damaged, in the words of its layout.
std::string textureDamage(const LifImage& header, std::size_t fileSize)
{
    const std::int64_t count = static_cast<std::int64_t>(header.width) * header.height;
    const auto size = static_cast<std::int64_t>(fileSize);
    std::vector<std::string> why;
    if (header.flags == 0)
        why.push_back("its header flags are 0");
    if (size != count + kLifStandardExtra && !(header.flags & kLifFlagAlpha)) {
        if (size == 4 * count + kLifHeaderSize)
            why.push_back("4 colour bytes per pixel without the alpha flag");
        else if (size == 3 * count + kLifHeaderSize)
            why.push_back("3 colour bytes per pixel and no palette");
        else if (size == count + kLifNoTeamExtra)
            why.push_back("no team colour tables");
        else
            why.push_back(std::to_string(size) + " bytes where the standard layout of " +
                          std::to_string(header.width) + " x " + std::to_string(header.height) + " pixels has " +
                          std::to_string(count + kLifStandardExtra));
    }
    std::string text;
    for (const std::string& w : why)
        text += (text.empty() ? "" : ", ") + w;
    return text;
}

void readTexture(const Bytes& data, CheckedFile& c)
{
    LifImage header;
    const LifReadResult result = parseLifFile(data, c.file.path, false, header);
    if (result.damaged)
        add(c.problems, c.file.path, std::nullopt,
            "damaged texture (\"3dex\"): " + textureDamage(header, data.size()) +
                " (\"skelvar-cli lif repair\" writes a repaired copy)");
    LifImage image;
    if (!parseLifFile(data, c.file.path, true, image).ok)
        add(c.problems, c.file.path, kLifWidthOffset,
            "holds no pixels (" + std::to_string(header.width) + " x " + std::to_string(header.height) + ")");
}

std::string textOf(const Bytes& data) { return std::string(data.begin(), data.end()); }

// isFile: whether a regular file of that path exists.
void readShipFile(CheckedFile& c, const std::function<bool(const std::string&)>& isFile)
{
    const std::string& path = c.file.path;
    catchFailure(
        [&] {
            // The search listed it as a regular file, or a look on the disk
            // found it one.
            const Bytes data = readListedFile(path);
            switch (c.file.kind) {
            case ShipFileKind::Geometry:
                readGeometry(data, c);
                return; // it reports its own failures
            case ShipFileKind::Extension:
                parseMexFile(data, path);
                break;
            case ShipFileKind::Animation: {
                EventLog quiet;
                quiet.setLogLevel(-1);
                for (const AnimationTrack& t : parseAnimationFile(data, path, quiet).tracks)
                    if (t.keyCount() > 0 && t.name != kDeletedName)
                        c.facts.trackNames.push_back(t.name);
                break;
            }
            case ShipFileKind::Texture:
                readTexture(data, c);
                break;
            case ShipFileKind::Definition: {
                FixedShpAnswers keep(true);
                const ShpFileContents shp = parseShpFile(textOf(data), path, keep);
                c.facts.definition = {shp.lodFilePath, shp.mexPath, shp.madPath};
                for (const std::string& w : shp.warnings)
                    add(c.problems, path, std::nullopt, w);
                break;
            }
            case ShipFileKind::LevelList:
                for (const LodLevel& level : parseLodFile(textOf(data), path, isFile).levels)
                    c.facts.levels.push_back(level.path);
                break;
            case ShipFileKind::Other:
                break;
            }
            c.facts.read = true;
        },
        [&](std::exception_ptr failure) { c.problems.push_back(problemFromFailure(path, failure)); });
}

std::string outcomeOf(const CheckedFile& c)
{
    if (c.problems.empty())
        return "ok";
    return std::to_string(c.problems.size()) + (c.problems.size() == 1 ? " problem" : " problems");
}

// The files of a family that the files read so far name.
std::vector<std::string> namedFiles(const CheckedFile& c)
{
    std::vector<std::string> named;
    const FileFacts& f = c.facts;
    switch (c.file.kind) {
    case ShipFileKind::Definition:
        named = {f.definition.lodFilePath, f.definition.mexPath, f.definition.madPath};
        break;
    case ShipFileKind::LevelList:
        named = f.levels;
        break;
    case ShipFileKind::Geometry:
        named = {fileBaseOf(c.file.path) + "mex", fileBaseOf(c.file.path) + "mad"};
        for (const FileFacts::Texture& t : f.textures)
            if (isSafeFileComponent(t.name))
                named.push_back(folderOf(c.file.path) + t.name + ".lif");
        break;
    default:
        break;
    }
    return named;
}

class FolderCheck {
public:
    explicit FolderCheck(const BatchRunOptions& options) : options_(options), pool_(options.jobs) {}

    FolderCheckReport run(const std::vector<std::string>& paths)
    {
        FileSearchOptions& search = search_;
        search.shipFilesOnly = true;
        search.jobs = options_.jobs;
        search.pool = &pool_;
        search.relativePaths = false;
        FileSearch found = findFiles(paths, search);
        for (const PassedOverPath& p : found.passedOver) {
            if (p.failure)
                add(report_.problems, p.path, std::nullopt, p.reason);
            else
                report_.notes.push_back(p);
        }
        if (found.pathsAreKeys) {
            listedFolders_ = std::move(found.listedFolders);
            linkedFiles_ = std::move(found.linkedFiles);
        }
        std::vector<FoundFile> next = std::move(found.files);
        bool ownKeys = found.pathsAreKeys;
        // Each round reads the files the last one named and nobody gave.
        while (!next.empty()) {
            if (!readRound(next, ownKeys)) {
                report_.stopped = true;
                break;
            }
            next = unreadNamedFiles();
            ownKeys = false;
        }
        if (!report_.stopped)
            checkFamilies();
        report_.files = checked_.size();
        finish();
        return std::move(report_);
    }

private:
    // ownKeys: every path is its own key.
    bool readRound(std::vector<FoundFile>& files, bool ownKeys)
    {
        const std::size_t first = checked_.size();
        checked_.reserve(first + files.size());
        for (FoundFile& f : files)
            checked_.push_back(CheckedFile{std::move(f), {}, {}, {}});
        const std::size_t count = checked_.size() - first;
        indexRound(first, ownKeys);
        std::vector<char> ran(count, 0); // one byte each: workers write their own
        const bool all = runBatch(
            pool_, count, options_, [&](std::size_t i) { return checked_[first + i].file.path; },
            [&](std::size_t i) {
                CheckedFile& c = checked_[first + i];
                readShipFile(c, [this](const std::string& path) { return isRegularFile(path); });
                // Here rather than between the rounds, where it would hold
                // up every thread: the index is only read while a round runs.
                std::string normal;
                for (std::string& path : namedFiles(c))
                    if (!path.empty() && !lookUp(pathKey(path, normal)) && !inListedFolder(path) &&
                        std::filesystem::is_regular_file(path))
                        c.namedUnknown.push_back(std::move(path));
                ran[i] = 1;
                return outcomeOf(c);
            });
        if (!all) {
            // Files never started are not counted as read.
            std::vector<CheckedFile> kept(checked_.begin(), checked_.begin() + static_cast<std::ptrdiff_t>(first));
            for (std::size_t i = 0; i < count; ++i)
                if (ran[i])
                    kept.push_back(std::move(checked_[first + i]));
            checked_ = std::move(kept);
            normalKeys_.clear();
            byKey_.clear();
            keys_.clear();
        }
        return all;
    }

    // The key under which checked_[i] is looked up.
    std::string_view keyOf(std::size_t i) const
    {
        return normalKeys_[i].empty() ? std::string_view(checked_[i].file.path) : std::string_view(normalKeys_[i]);
    }

    // Adds the files of the round from `first` on to the index. A round's
    // files come sorted by path, which for paths already normal (most) is
    // the order of their keys: no table of copied keys is built, and none
    // is left to free at the end. When the search vouches that every path is
    // its own key, no path is even looked at.
    void indexRound(std::size_t first, bool ownKeys)
    {
        const auto byKey = [&](std::size_t a, std::size_t b) { return keyOf(a) < keyOf(b); };
        const auto middle = static_cast<std::ptrdiff_t>(byKey_.size());
        for (std::size_t i = first; i < checked_.size(); ++i)
            byKey_.push_back(i);
        if (ownKeys) {
            normalKeys_.resize(checked_.size());
        } else {
            std::string normal;
            for (std::size_t i = first; i < checked_.size(); ++i) {
                const std::string& path = checked_[i].file.path;
                normalKeys_.push_back(pathKey(path, normal).data() == path.data() ? std::string() : normal);
            }
            if (!std::is_sorted(byKey_.begin() + middle, byKey_.end(), byKey))
                std::stable_sort(byKey_.begin() + middle, byKey_.end(), byKey);
        }
        std::inplace_merge(byKey_.begin(), byKey_.begin() + middle, byKey_.end(), byKey);
        // The keys side by side, in order: a look-up's halvings read one
        // small array (and the text of the keys) instead of a file's whole
        // record and its key's string at each step. Made again for each
        // round, as a short path's text moves with its record.
        keys_.resize(byKey_.size());
        for (std::size_t k = 0; k < byKey_.size(); ++k)
            keys_[k] = keyOf(byKey_[k]);
    }

    const CheckedFile* lookUp(std::string_view key) const
    {
        const auto it = std::lower_bound(keys_.begin(), keys_.end(), key);
        return it == keys_.end() || *it != key ? nullptr : &checked_[byKey_[static_cast<std::size_t>(it - keys_.begin())]];
    }

    std::vector<FoundFile> unreadNamedFiles()
    {
        std::vector<FoundFile> more;
        std::set<std::string> added;
        std::string normal;
        for (const CheckedFile& c : checked_) {
            for (const std::string& path : c.namedUnknown) {
                const std::string_view key = pathKey(path, normal);
                if (lookUp(key) || !added.emplace(key).second)
                    continue;
                more.push_back({path, fileNameOf(path), shipFileKindOf(path)});
            }
        }
        std::sort(more.begin(), more.end(), [](const FoundFile& a, const FoundFile& b) { return a.path < b.path; });
        return more;
    }

    const CheckedFile* lookUp(const std::string& path) const
    {
        std::string normal;
        return lookUp(pathKey(path, normal));
    }

    // Exists as far as the run knows: read (whatever came of it), or on disk.
    bool exists(const std::string& path) const
    {
        return lookUp(path) || (!inListedFolder(path) && fileExists(path));
    }

    // Whether path (a path that is its own key) lies in a folder the search
    // listed to the end: every regular file there is in the index, and one
    // that is not needs no look on the disk. A mod's files name about two
    // files each that are not there (a level's ".geo" before its ".peo", a
    // geometry's ".mex" and ".mad"), and each look walks the whole path.
    bool inListedFolder(const std::string& path) const
    {
        std::string normal;
        const std::size_t slash = path.rfind('/');
        return !listedFolders_.empty() && slash != std::string::npos && pathKey(path, normal).data() == path.data() &&
               std::binary_search(listedFolders_.begin(), listedFolders_.end(), std::string_view(path).substr(0, slash)) &&
               searchTakes(path.substr(slash + 1), search_);
    }

    // Whether a regular file of that path exists, the index answering where
    // it can: a file the search found in a folder (not through a link), or
    // a look on the disk found, is one.
    bool isRegularFile(const std::string& path) const
    {
        std::string normal;
        const std::string_view key = pathKey(path, normal);
        if (lookUp(key))
            return !std::binary_search(linkedFiles_.begin(), linkedFiles_.end(), key) || fileExists(path);
        return !inListedFolder(path) && fileExists(path);
    }

    const FileFacts* readFacts(const std::string& path) const
    {
        const CheckedFile* c = lookUp(path);
        return c && c->facts.read ? &c->facts : nullptr;
    }

    // The facts of the file with this key, when it is of that kind and was read.
    const FileFacts* readFacts(std::string_view key, ShipFileKind kind) const
    {
        const CheckedFile* c = lookUp(key);
        return c && c->facts.read && c->file.kind == kind ? &c->facts : nullptr;
    }

    void checkFamilies()
    {
        std::vector<const FoundFile*> files;
        files.reserve(checked_.size());
        for (const CheckedFile& c : checked_)
            files.push_back(&c.file);
        FamilyLinks links;
        links.definition = [this](std::string_view key) {
            const FileFacts* f = readFacts(key, ShipFileKind::Definition);
            return f ? &f->definition : nullptr;
        };
        links.levels = [this](std::string_view key) {
            const FileFacts* f = readFacts(key, ShipFileKind::LevelList);
            return f ? &f->levels : nullptr;
        };
        const std::vector<ShipFamily> families = groupShipFamilies(files, links);
        report_.ships = families.size();
        // The ships are checked on the pool too: each looks up only what the
        // rounds have read, and its findings keep the ships' order.
        std::vector<std::vector<CheckProblem>> found(families.size());
        pool_.run(families.size(), [&](std::size_t i) { checkFamily(families[i], links, found[i]); });
        for (std::vector<CheckProblem>& problems : found)
            std::move(problems.begin(), problems.end(), std::back_inserter(familyProblems_));
    }

    void checkFamily(const ShipFamily& family, const FamilyLinks& links, std::vector<CheckProblem>& out) const
    {
        std::string normal;
        if (!family.definition.empty()) {
            if (const DefinitionFacts* definition = links.definition(pathKey(family.definition, normal))) {
                const DefinitionFacts& d = *definition;
                if (d.lodFilePath.empty())
                    add(out, family.definition, std::nullopt,
                        "names no level-of-detail file (no \"LODFile\" line): the editor cannot open this ship");
                else if (!exists(d.lodFilePath))
                    add(out, family.definition, std::nullopt,
                        "\"LODFile\" names " + d.lodFilePath + ", which is missing");
                if (!d.mexPath.empty() && !exists(d.mexPath))
                    add(out, family.definition, std::nullopt,
                        "\"pMexData\" names " + d.mexPath + ", which is missing");
            }
        }
        if (!family.levelList.empty()) {
            if (family.geometries.empty())
                add(out, family.levelList, std::nullopt, "names no geometry file (no \"pMeshFile\" line)");
            for (const std::string& level : family.geometries)
                if (!exists(level))
                    add(out, family.levelList, std::nullopt, "\"pMeshFile\" names " + level + ", which is missing");
        }
        for (const std::string& geometry : family.geometries)
            if (const FileFacts* g = readFacts(geometry))
                checkTextures(geometry, *g, out);
        if (family.geometries.empty())
            return;
        const FileFacts* main = readFacts(family.geometries.front());
        const FileFacts* animation = readFacts(family.animation);
        if (!main || !animation)
            return;
        // Looked up in views of the names, in order: no copy of each.
        std::vector<std::string_view> objects(main->objectNames.begin(), main->objectNames.end());
        std::sort(objects.begin(), objects.end());
        for (const std::string& track : animation->trackNames)
            if (!std::binary_search(objects.begin(), objects.end(), std::string_view(track)))
                add(out, family.animation, std::nullopt,
                    "the track \"" + track + "\" names an object " + family.geometries.front() + " lacks");
    }

    void checkTextures(const std::string& geometry, const FileFacts& g, std::vector<CheckProblem>& out) const
    {
        // Each texture's file is named in the one string, its folder kept.
        std::string lif = folderOf(geometry);
        const std::size_t folderLength = lif.size();
        for (const FileFacts::Texture& t : g.textures) {
            const auto users = [&] {
                return t.oneMaterial ? "material " + t.materials + " names" : "materials " + t.materials + " name";
            };
            if (!isSafeFileComponent(t.name))
                add(out, geometry, std::nullopt,
                    users() + " the texture \"" + escapeControlCharacters(t.name) +
                        "\", which cannot be a file name beside it");
            else if (lif.resize(folderLength), lif.append(t.name).append(".lif"); !exists(lif))
                add(out, geometry, std::nullopt,
                    users() + " the texture \"" + t.name + "\"; " + lif + " is missing");
        }
    }

    void finish()
    {
        std::vector<CheckProblem> all = std::move(report_.problems);
        for (CheckedFile& c : checked_)
            for (CheckProblem& p : c.problems)
                all.push_back(std::move(p));
        for (CheckProblem& p : familyProblems_)
            all.push_back(std::move(p));
        std::stable_sort(all.begin(), all.end(),
                         [](const CheckProblem& a, const CheckProblem& b) { return a.file < b.file; });
        // A file two families share is checked by both; its findings are
        // shown once. A file's findings are next to each other by now, and
        // few.
        std::vector<CheckProblem>& kept = report_.problems;
        kept.clear(); // moved from above
        kept.reserve(all.size());
        for (CheckProblem& p : all) {
            bool seen = false;
            for (auto k = kept.rbegin(); k != kept.rend() && k->file == p.file && !seen; ++k)
                seen = k->message == p.message;
            if (!seen)
                kept.push_back(std::move(p));
        }
        if (options_.progress)
            options_.progress->finished();
    }

    const BatchRunOptions& options_;
    JobPool pool_; // kept from the search to the last check
    FolderCheckReport report_;
    FileSearchOptions search_;
    // The search's, with one folder given whose paths are their own keys.
    std::vector<std::string> listedFolders_, linkedFiles_;
    std::vector<CheckedFile> checked_;
    // Parallel to checked_: a file's key when it is not its path.
    std::vector<std::string> normalKeys_;
    std::vector<std::size_t> byKey_; // indexes into checked_, in the order of their keys
    std::vector<std::string_view> keys_; // parallel to byKey_: the keys
    std::vector<CheckProblem> familyProblems_;
};

} // namespace

FolderCheckReport checkFolders(const std::vector<std::string>& paths, const BatchRunOptions& options)
{
    return FolderCheck(options).run(paths);
}

} // namespace skelvar
