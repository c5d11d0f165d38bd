/*
 * Describes ship definition (.shp) and level-of-detail (.lod) files for the info command, either
 * as text or as JSON through printJson. An InfoRegistration ties each printer to its file
 * extension. The .shp printer reads with a fixed answer set that keeps every angle setting, then
 * turns the number of questions it was asked into a note after the reader's own warnings. The .lod
 * printer checks on disk whether each level's path exists as it prints.
 */
#include <iostream>
#include <string>

#include <nlohmann/json.hpp>

#include "base/atomic_file.h"
#include "base/format_error.h"
#include "base/number_format.h"
#include "base/text.h"
#include "cli/commands.h"
#include "shp/lod_file.h"
#include "shp/shp_reader.h"

namespace skelvar::cli {

namespace {

// One JSON object per gun; its keys match the GunInfo fields.
nlohmann::json gunJson(const GunInfo& g)
{
    return {{"gunType", g.gunType},
            {"barrelLength", g.barrelLength},
            {"recoilLength", g.recoilLength},
            {"slaveDriver", g.slaveDriver},
            {"boundObject", g.boundObject},
            {"minTurnAngle", g.minTurnAngle},
            {"maxTurnAngle", g.maxTurnAngle},
            {"minDeclination", g.minDeclination},
            {"maxDeclination", g.maxDeclination}};
}

int printShpInfo(const std::string& path, bool json)
{
    // The editor asks whether to keep each angle setting of a gun that is not
    // turreted; a description keeps them all and says how many there were.
    FixedShpAnswers keep(true);
    const ShpFileContents shp = readShpFile(path, keep);
    std::vector<std::string> notes = shp.warnings;
    // Only a non-zero count adds a note; with none, notes is exactly the reader's warnings.
    if (keep.asked() > 0)
        notes.push_back(std::to_string(keep.asked()) +
                        " angle settings belong to guns not of type GUN_NewGimble (kept here; the editor asks)");
    if (json) {
        nlohmann::json out;
        out["file"] = path;
        out["lodFilePath"] = shp.lodFilePath;
        out["madPath"] = shp.madPath;
        out["mexPath"] = shp.mexPath;
        out["gunLineCount"] = shp.gunLineCount;
        out["guns"] = nlohmann::json::array();
        for (const GunInfo& g : shp.guns)
            out["guns"].push_back(gunJson(g));
        out["warnings"] = notes;
        printJson(out);
        return kExitOk;
    }
    std::cout << path << ": ship definition file, " << shp.guns.size() << " guns (" << shp.gunLineCount
              << " GUN lines)\n";
    // An empty LOD path shows as "(none)". The animation path prints even when it is empty, but
    // the pMexData line appears only when there is a path.
    std::cout << "LODFile: " << (shp.lodFilePath.empty() ? "(none)" : shp.lodFilePath) << "\n";
    std::cout << "Animation file: " << shp.madPath << "\n";
    if (!shp.mexPath.empty())
        std::cout << "pMexData: " << shp.mexPath << "\n";
    for (std::size_t i = 0; i < shp.guns.size(); ++i) {
        const GunInfo& g = shp.guns[i];
        // A gun whose type name comes back empty is shown as "(no type)".
        const std::string type = gunTypeName(g);
        std::cout << padLeft(std::to_string(i), 4) << "  " << (type.empty() ? "(no type)" : type) << "  barrel "
                  << formatSingle(g.barrelLength) << "  recoil " << formatSingle(g.recoilLength) << "  slave driver "
                  << g.slaveDriver << "  bound to \"" << g.boundObject << "\"  turn "
                  << formatSingle(g.minTurnAngle) << " to " << formatSingle(g.maxTurnAngle) << "  declination "
                  << formatSingle(g.minDeclination) << " to " << formatSingle(g.maxDeclination) << "\n";
    }
    for (const std::string& n : notes)
        std::cout << "note: " << n << "\n";
    return kExitOk;
}

int printLodInfo(const std::string& path, bool json)
{
    const LodFile lod = readLodFile(path);
    // A missing file comes back with exists false rather than as an error; it becomes a
    // FormatError at offset 0 here, so a missing path fails the command.
    if (!lod.exists)
        throw FormatError(path, 0, "a level-of-detail file (there is no file at this path)");
    if (json) {
        nlohmann::json out;
        out["file"] = path;
        out["levels"] = nlohmann::json::array();
        for (const LodLevel& level : lod.levels)
            out["levels"].push_back({{"name", level.name}, {"path", level.path}, {"exists", fileExists(level.path)}});
        printJson(out);
        return kExitOk;
    }
    std::cout << path << ": level-of-detail file, " << lod.levels.size() << " levels\n";
    for (std::size_t i = 0; i < lod.levels.size(); ++i)
        std::cout << padLeft(std::to_string(i), 4) << "  " << lod.levels[i].name << "  "
                  << (fileExists(lod.levels[i].path) ? "" : "(missing) ") << lod.levels[i].path << "\n";
    return kExitOk;
}

const InfoRegistration shpInfoRegistration{{".shp"}, printShpInfo};
const InfoRegistration lodInfoRegistration{{".lod"}, printLodInfo};

} // namespace

} // namespace skelvar::cli
