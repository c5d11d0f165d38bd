#include "batch/ship_families.h"

#include <algorithm>
#include <filesystem>
#include <set>

#include "shp/relative_name.h"

namespace skelvar {

std::string pathKey(const std::string& path)
{
    return std::filesystem::path(path).lexically_normal().string();
}

std::vector<ShipFamily> groupShipFamilies(const std::vector<FoundFile>& files, const FamilyLinks& links)
{
    std::vector<ShipFamily> families;
    std::set<std::string> claimed;
    const auto levelsOf = [&](const std::string& lod) -> const std::vector<std::string>* {
        const auto it = links.levelLists.find(pathKey(lod));
        return it == links.levelLists.end() ? nullptr : &it->second;
    };
    const auto takeLevels = [&](ShipFamily& family, const std::string& lod) {
        const std::vector<std::string>* levels = levelsOf(lod);
        if (!levels)
            return;
        family.levelList = lod;
        family.geometries = *levels;
        claimed.insert(pathKey(lod));
        for (const std::string& level : *levels)
            claimed.insert(pathKey(level));
    };

    for (const FoundFile& f : files) {
        if (f.kind != ShipFileKind::Definition)
            continue;
        ShipFamily family;
        family.start = family.definition = f.path;
        if (const auto it = links.definitions.find(pathKey(f.path)); it != links.definitions.end()) {
            family.animation = it->second.madPath;
            if (!it->second.lodFilePath.empty())
                takeLevels(family, it->second.lodFilePath);
        }
        families.push_back(std::move(family));
    }
    for (const FoundFile& f : files) {
        if (f.kind != ShipFileKind::LevelList || claimed.count(pathKey(f.path)))
            continue;
        ShipFamily family;
        family.start = f.path;
        takeLevels(family, f.path);
        if (!family.geometries.empty())
            family.animation = fileBaseOf(family.geometries.front()) + "mad";
        families.push_back(std::move(family));
    }
    for (const FoundFile& f : files) {
        if (f.kind != ShipFileKind::Geometry || claimed.count(pathKey(f.path)))
            continue;
        ShipFamily family;
        family.start = f.path;
        family.geometries = {f.path};
        family.animation = fileBaseOf(f.path) + "mad";
        families.push_back(std::move(family));
    }
    std::sort(families.begin(), families.end(),
              [](const ShipFamily& a, const ShipFamily& b) { return a.start < b.start; });
    return families;
}

} // namespace skelvar
