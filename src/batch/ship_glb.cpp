#include "batch/ship_glb.h"

#include "app/model_exchange_commands.h"
#include "app/preferences.h"
#include "app/scripted_ui_host.h"
#include "app/workspace.h"
#include "base/event_log.h"
#include "base/format_error.h"
#include "base/text.h"

namespace skelvar {

Bytes shipAsGlb(const std::string& path, bool teamColours, GltfExportSummary* summary)
{
    Preferences prefs;
    prefs.AlwaysShowBackup = false;
    prefs.DrawTeamColours = teamColours;
    EventLog log;
    // Nothing is logged, so no ship log is made beside the input.
    log.setLogLevel(-1);
    ScriptedUiHost host;
    host.defaultAnswer = false;
    Workspace ws(host, prefs, log);
    bool loaded = false;
    if (endsWithNoCase(path, ".peo") || endsWithNoCase(path, ".geo")) {
        ws.currentGeometryPath = path;
        loaded = ws.runLoadPipeline();
    } else {
        loaded = ws.startWith(path);
    }
    if (!loaded)
        throw FileError(path + ": " +
                            (host.messages.empty() ? std::string("no ship could be loaded from this file")
                                                   : host.messages.back()),
                        path);
    return encodeGlb(gltfExportSourceOf(ws), summary);
}

} // namespace skelvar
