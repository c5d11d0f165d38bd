#include "batch/ship_families.h"

#include <algorithm>
#include <deque>
#include <filesystem>
#include <functional>
#include <unordered_set>
#include <string_view>

#include "shp/relative_name.h"

namespace skelvar {

namespace {

// A path with no empty, "." or ".." part between its separators is its own
// normal form. Most paths are, and a check looks up each one several times.
bool isNormal(std::string_view path)
{
    if (path.empty())
        return true;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = path.find('/', start);
        const std::string_view part = path.substr(start, end == std::string_view::npos ? end : end - start);
        if (part == "." || part == ".." || (part.empty() && start > 0 && end != std::string_view::npos))
            return false;
        if (end == std::string_view::npos)
            return true;
        start = end + 1;
    }
}

} // namespace

std::string pathKey(const std::string& path)
{
    std::string normal;
    return std::string(pathKey(path, normal));
}

std::string_view pathKey(const std::string& path, std::string& normal)
{
    if (isNormal(path))
        return path;
    normal = std::filesystem::path(path).lexically_normal().string();
    return normal;
}

namespace {

const FoundFile& fileOf(const FoundFile& f) { return f; }
const FoundFile& fileOf(const FoundFile* f) { return *f; }

template <typename Files>
std::vector<ShipFamily> groupFamilies(const Files& files, const FamilyLinks& links)
{
    std::vector<ShipFamily> families;
    // The keys claimed, as views of paths that outlive this (the files',
    // and those the links hold) or of the normal forms kept in
    // `normalForms`: copying a key for every file would cost the grouping
    // more than its look-ups.
    std::unordered_set<std::string_view> claimed;
    std::deque<std::string> normalForms;
    std::string normal;
    const auto claim = [&](const std::string& path) {
        const std::string_view key = pathKey(path, normal);
        claimed.insert(key.data() == path.data() ? key : std::string_view(normalForms.emplace_back(normal)));
    };
    // lod: a path that outlives this.
    const auto takeLevels = [&](ShipFamily& family, const std::string& lod) {
        const std::vector<std::string>* levels = links.levels(pathKey(lod, normal));
        if (!levels)
            return;
        family.levelList = lod;
        family.geometries = *levels;
        claim(lod);
        for (const std::string& level : *levels)
            claim(level);
    };

    // Ships start from each kind in turn; a file an earlier ship claims is
    // no ship of its own.
    const auto startFrom = [&](ShipFileKind kind, const std::function<void(const FoundFile&, ShipFamily&)>& fill) {
        for (const auto& entry : files) {
            const FoundFile& f = fileOf(entry);
            if (f.kind != kind || claimed.count(pathKey(f.path, normal)))
                continue;
            ShipFamily family;
            family.start = f.path;
            fill(f, family);
            families.push_back(std::move(family));
        }
    };
    startFrom(ShipFileKind::Definition, [&](const FoundFile& f, ShipFamily& family) {
        family.definition = f.path;
        if (const DefinitionFacts* d = links.definition(pathKey(f.path, normal))) {
            family.animation = d->madPath;
            if (!d->lodFilePath.empty())
                takeLevels(family, d->lodFilePath);
        }
    });
    startFrom(ShipFileKind::LevelList, [&](const FoundFile& f, ShipFamily& family) {
        takeLevels(family, f.path);
        if (!family.geometries.empty())
            family.animation = fileBaseOf(family.geometries.front()) + "mad";
    });
    startFrom(ShipFileKind::Geometry, [&](const FoundFile& f, ShipFamily& family) {
        family.geometries = {f.path};
        family.animation = fileBaseOf(f.path) + "mad";
    });
    std::sort(families.begin(), families.end(),
              [](const ShipFamily& a, const ShipFamily& b) { return a.start < b.start; });
    return families;
}

} // namespace

std::vector<ShipFamily> groupShipFamilies(const std::vector<FoundFile>& files, const FamilyLinks& links)
{
    return groupFamilies(files, links);
}

std::vector<ShipFamily> groupShipFamilies(const std::vector<const FoundFile*>& files, const FamilyLinks& links)
{
    return groupFamilies(files, links);
}

} // namespace skelvar
