// The exchange with other 3D tools: export-gltf.

#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "app/preferences.h"
#include "app/scripted_ui_host.h"
#include "app/workspace.h"
#include "base/event_log.h"
#include "base/text.h"
#include "cli/commands.h"
#include "exchange/gltf_export.h"

namespace skelvar::cli {

namespace {

int exportGltf(const std::vector<std::string>& args)
{
    CLI::App app{"Writes a ship as a binary glTF 2.0 file (.glb): the object hierarchy with the local matrices, "
                 "meshes with vertex normals and texture positions, the materials, the composed textures as "
                 "embedded PNG pictures and the extension chunks as empty nodes at their positions. "
                 "SHIP is a geometry file (.peo, .geo) or a ship definition file (.shp); the files beside it "
                 "are read as the editor reads them. Axes and units are kept as the ship holds them.",
                 "skelvar-cli export-gltf"};
    std::string input, output;
    bool teamColours = false;
    app.add_option("SHIP", input, "The geometry or ship definition file")->required();
    app.add_option("OUT", output, "The .glb file to write")->required();
    app.add_flag("--team-colours", teamColours, "Draw the team colour layers into the textures");
    int code = 0;
    if (!parseArgs(app, args, code))
        return code;
    return guarded([&] {
        // The load runs as the editor's would, with the default preferences,
        // no questions and no backup copies.
        Preferences prefs;
        prefs.AlwaysShowBackup = false;
        prefs.DrawTeamColours = teamColours;
        EventLog log;
        log.setLogLevel(-1);
        ScriptedUiHost host;
        host.defaultAnswer = false;
        Workspace ws(host, prefs, log);
        bool loaded = false;
        if (endsWithNoCase(input, ".peo") || endsWithNoCase(input, ".geo")) {
            ws.currentGeometryPath = input;
            loaded = ws.runLoadPipeline();
        } else {
            loaded = ws.startWith(input);
        }
        if (!loaded) {
            std::cerr << "skelvar-cli export-gltf: " << input << ": "
                      << (host.messages.empty() ? std::string("no ship could be loaded from this file")
                                                : host.messages.back())
                      << "\n";
            return kExitBadInput;
        }
        GltfExportSource source;
        source.model = &ws.model;
        source.chunks = &ws.mex.chunks;
        source.textures = &ws.textureImages;
        source.sceneName = std::filesystem::path(ws.currentGeometryPath).stem().string();
        const GltfExportSummary s = writeGlbFile(output, source);
        std::cout << "Wrote " << output << ": " << s.nodes << " nodes, " << s.meshes << " meshes, " << s.triangles
                  << " triangles, " << s.materials << " materials, " << s.textures << " textures\n";
        return kExitOk;
    });
}

const Registration exportRegistration{"export-gltf", "Write a ship as a binary glTF 2.0 file (.glb)", exportGltf};

} // namespace

} // namespace skelvar::cli
