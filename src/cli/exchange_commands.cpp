// The exchange with other 3D tools: export-gltf and import-model.

#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "app/model_exchange_commands.h"
#include "app/preferences.h"
#include "app/scripted_ui_host.h"
#include "app/workspace.h"
#include "base/event_log.h"
#include "base/atomic_file.h"
#include "base/text.h"
#include "batch/ship_glb.h"
#include "cli/commands.h"
#include "exchange/gltf_export.h"
#include "exchange/model_import.h"
#include "geometry/geometry_writer.h"
#include "panels/hierarchy.h"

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
    // takesFiles only steers shell completion; a SHIP of another type is not refused here but
    // reported by the reader inside guarded.
    takesFiles(app.add_option("SHIP", input, "The geometry or ship definition file")->required(), {".peo", ".geo", ".shp"});
    takesFiles(app.add_option("OUT", output, "The .glb file to write")->required(), {".glb"});
    app.add_flag("--team-colours", teamColours, "Draw the team colour layers into the textures");
    int code = 0;
    if (!parseArgs(app, args, code))
        return code;
    // Errors thrown while reading the ship or writing OUT reach guarded, which prints one line and
    // returns kExitBadInput.
    return guarded([&] {
        GltfExportSummary s;
        // shipAsGlb runs and fills s before writeFileAtomically is called, so an error while
        // building the file leaves OUT untouched.
        writeFileAtomically(output, shipAsGlb(input, teamColours, &s));
        std::cout << "Wrote " << output << ": " << s.nodes << " nodes, " << s.meshes << " meshes, " << s.triangles
                  << " triangles, " << s.materials << " materials, " << s.textures << " textures, " << s.animations
                  << " animations\n";
        return kExitOk;
    });
}

const Registration exportRegistration{"export-gltf", "Write a ship as a binary glTF 2.0 file (.glb)", exportGltf};

// Reads IN into a fresh ShipModel, builds its hierarchy, writes the texture files and then the
// geometry file, and prints a summary.
int importModel(const std::vector<std::string>& args)
{
    CLI::App app{"Builds a new ship family from one 3D file (glTF, FBX, Collada, 3DS, STL, PLY and the other formats "
                 "Assimp reads): the geometry file OUT, with every node that holds triangles as an object (its "
                 "hierarchy and local matrix kept; one top node becomes the base object, several hang under a base "
                 "named after the file), the materials, and each picture as a texture file beside OUT. One unit "
                 "of the file is one unit of the ship and no axis is swapped.",
                 "skelvar-cli import-model"};
    std::string input, output, variant = "FS";
    app.add_option("IN", input, "The 3D file to read")->required();
    takesFiles(app.add_option("OUT", output, "The geometry file to write (.peo)")->required(), {".peo"});
    // Both "FSR" and "FS:R" are accepted spellings of the Riftfall variant.
    app.add_option("--variant", variant, "FS (Farstead, version 1026, the default) or FSR (Farstead:Riftfall)")
        ->check(CLI::IsMember({"FS", "FSR", "FS:R"}));
    int code = 0;
    if (!parseArgs(app, args, code))
        return code;
    return guarded([&] {
        // Only "FS" selects the FS version; "FSR" or "FS:R" both set riftfall, since IsMember
        // allows no other value.
        const bool riftfall = variant != "FS";
        const std::string folder = folderOf(output);
        ShipModel model;
        model.formatVersion = riftfall ? kVersionFSR : kVersionFS;
        // The callback tells the reader whether the file folder + name + ".lif" exists beside OUT.
        ModelImport imported =
            readModelFile(input, model, [&](const std::string& name) { return fileExists(folder + name + ".lif"); });
        // The warnings and the triangle count are taken out of imported before it is handed to
        // appendModelImport, and are used only for the final report.
        const std::vector<std::string> warnings = imported.warnings;
        const std::int64_t triangles = imported.triangles;
        appendModelImport(model, imported);
        EventLog quiet;
        quiet.setLogLevel(-1);
        KeyedTree tree;
        // The hierarchy tree is built and calculated on the model before saving, and calcHeirachy
        // logs into quiet.
        buildHierarchyTree(tree, model);
        calcHeirachy(tree, model, quiet);
        // The textures first, the geometry last: a geometry file that cannot
        // be written takes its texture files with it.
        const std::vector<std::string> textures = writeModelTextures(folder, imported);
        // If saving fails, every texture file just written is removed, ignoring removal errors
        // through the error_code. The exception is then rethrown so guarded still reports it.
        try {
            saveGeometryFile(model, output, riftfall, NormalsOptions{}, quiet);
        } catch (...) {
            for (const std::string& path : textures) {
                std::error_code ec;
                std::filesystem::remove(path, ec);
            }
            throw;
        }
        // Warnings are printed only after a successful save, to stderr, each prefixed with the
        // command name and IN.
        for (const std::string& w : warnings)
            std::cerr << "skelvar-cli import-model: " << input << ": " << w << "\n";
        // The variant is printed as "FS:R" whichever spelling was given.
        std::cout << "Wrote " << output << " (" << (riftfall ? "FS:R" : "FS") << "): " << model.objects.size()
                  << " objects, " << triangles << " triangles, " << model.materials.size() << " materials, "
                  << textures.size() << " texture files\n";
        return kExitOk;
    });
}

// This static Registration makes import-model known as a command.
const Registration importRegistration{"import-model", "Build a new ship from a 3D file (glTF, FBX, Collada, ...)",
                                      importModel};

} // namespace

} // namespace skelvar::cli
