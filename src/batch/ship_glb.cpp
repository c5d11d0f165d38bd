#include "batch/ship_glb.h"

#include "app/headless_ship.h"
#include "app/model_exchange_commands.h"
#include "base/format_error.h"

namespace skelvar {

Bytes shipAsGlb(const std::string& path, bool teamColours, GltfExportSummary* summary)
{
    Preferences prefs;
    prefs.DrawTeamColours = teamColours;
    // The headless ship logs nothing, so no ship log is made beside the input.
    HeadlessShip ship(prefs);
    if (const auto why = ship.load(path))
        throw FileError(path + ": " + *why, path);
    return encodeGlb(gltfExportSourceOf(ship.workspace()), summary);
}

} // namespace skelvar
