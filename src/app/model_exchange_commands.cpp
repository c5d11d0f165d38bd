/*
 * Imports 3D model files into the open ship and exports the ship as binary glTF.
 * chooseAndImportModel asks for a path and calls importModelIntoWorkspace, which wraps
 * doImportModel in an EditRecorder that is committed only when objects were added. doImportModel
 * reads the file and writes its textures under runReportingFailure, then appends the result to the
 * model. It then brings the material and texture lists, the texture pictures, the object tree and
 * the preview up to date through change notices. Export points a GltfExportSource at the
 * workspace's model, chunks, texture images and animations, and logs writeGlbFile's summary on
 * success.
 */
#include "app/model_exchange_commands.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "app/edit_history.h"
#include "app/failure_report.h"
#include "app/import_commands.h"
#include "app/object_commands.h"
#include "app/workspace.h"
#include "base/atomic_file.h"
#include "base/text.h"
#include "exchange/model_import.h"
#include "lif/lif_texture_loader.h"
#include "preview/preview_scene.h"

namespace skelvar {

namespace {

// Imported textures are both looked for and written in the folder of the current geometry file.
std::string shipFolder(const Workspace& ws) { return folderOf(ws.currentGeometryPath); }

int doImportModel(Workspace& ws, const std::string& path, EditRecorder& edit, ModelImportReport* report)
{
    // The ship folder and its objects are needed, so the import is refused with -1 when they are
    // absent.
    if (!ws.shipLoaded || ws.model.objects.empty() || ws.currentGeometryPath.empty()) {
        ws.host().showMessage(kImportNeedsShipMessage);
        return -1;
    }
    const std::string folder = shipFolder(ws);
    ModelImport imported;
    std::vector<std::string> written;
    // Reading and texture writing run inside runReportingFailure, and a failure returns -1 before
    // appendModelImport, so the model is untouched. The lambda tells readModelFile which texture
    // names already have a .lif file beside the ship.
    const bool read = runReportingFailure(ws, "Cannot import", path, [&] {
        imported = readModelFile(path, ws.model, [&](const std::string& name) { return fileExists(folder + name + ".lif"); });
        written = writeModelTextures(folder, imported);
    });
    if (!read)
        return -1;

    EventLog& log = ws.log();
    // These counts, taken before appending, mark where the new items start. With 12 objects and a
    // file of 3 nodes, the new indices are 12 to 14, and the method returns 3.
    const int firstObject = static_cast<int>(ws.model.objects.size());
    const int firstMaterial = static_cast<int>(ws.model.materials.size());
    const int firstTexture = static_cast<int>(ws.model.textures.size());
    const std::vector<std::string> warnings = imported.warnings;
    log.infoLine("Importing " + path + ": " + std::to_string(imported.objects.size()) + " objects, " +
                 std::to_string(imported.triangles) + " triangles");
    appendModelImport(ws.model, imported);
    const int lastObject = static_cast<int>(ws.model.objects.size());

    // The material list, "Public:" and the texture list; the new texture
    // files are read back as the load reads them, so the preview shows them.
    for (int m = firstMaterial; m < static_cast<int>(ws.model.materials.size()); ++m) {
        const ObjectMaterial& mat = ws.model.materials[static_cast<std::size_t>(m)];
        // Each new material row shows its texture's name, and mat.texture indexes the texture
        // list, which already holds the imported textures at this point.
        ws.panels.materialList.push_back(ws.model.textures[static_cast<std::size_t>(mat.texture)].name);
    }
    addToPublicBox(ws, static_cast<int>(ws.model.materials.size()) - firstMaterial);
    LifComposeOptions colours;
    colours.baseTeamColour = ws.prefs().PlayerBaseColor;
    colours.stripeTeamColour = ws.prefs().PlayerStripeColor;
    LifTextureLoader loader(ws.prefs().DrawTeamColours, colours, &log);
    for (int t = firstTexture; t < static_cast<int>(ws.model.textures.size()); ++t) {
        TextureEntry& entry = ws.model.textures[static_cast<std::size_t>(t)];
        // A texture named kNoTextureName is never read from disk. For the others, loaded records
        // whether the .lif file was read. A list row is added either way.
        entry.loaded = entry.name != kNoTextureName && loader.load(folder + entry.name + ".lif", entry);
        ws.panels.textureList.push_back(textureRowOf(entry));
    }
    // Pictures the loader composed replace any entry of the same name in textureImages.
    for (auto& [name, picture] : loader.takeImages())
        ws.textureImages[name] = std::move(picture);

    // MaterialsAdded is sent only when the material or texture list grew, and it carries both
    // first new indices.
    if (static_cast<int>(ws.model.materials.size()) > firstMaterial ||
        static_cast<int>(ws.model.textures.size()) > firstTexture)
        ws.notify(Change::MaterialsAdded, firstMaterial, firstTexture);
    for (int i = firstObject; i < lastObject; ++i) {
        ws.notify(Change::ObjectAdded, i);
        // The file's top nodes hang under the base object, the others under
        // their own parents (which come first).
        const int mother = ws.model.objects[static_cast<std::size_t>(i)].mother - 1;
        addImportedObjectNode(ws, i, mother >= firstObject ? mother : -1);
    }
    // The hierarchy is recalculated once all nodes exist, before the reparent notices and frame
    // refreshes, so frames are placed in the final tree.
    ws.calcHeirachy();
    for (int i = firstObject; i < lastObject; ++i) {
        ws.notify(Change::ObjectReparented, i);
        refreshObjectFrame(ws, i);
        // viewScale is passed through grownViewScale once for each new object's size.
        ws.viewScale = static_cast<float>(grownViewScale(ws.viewScale, ws.model.objects[static_cast<std::size_t>(i)].size));
    }
    ws.notify(Change::ObjectsImported, firstObject);

    if (!written.empty())
        edit.setNote("The texture files written beside the ship stay on disk");
    if (!warnings.empty()) {
        std::string text = "Imported from " + path + ", but:";
        for (const std::string& w : warnings)
            text += "\n- " + w;
        ws.host().showMessage(text);
    }
    // The report is filled only when the caller passed one, and its object list is cleared first.
    if (report) {
        report->objects.clear();
        for (int i = firstObject; i < lastObject; ++i)
            report->objects.push_back(i);
        report->textureFiles = written;
        report->warnings = warnings;
    }
    ws.host().requestRender();
    // A file that adds no objects returns 0, and importModelIntoWorkspace then leaves the edit
    // uncommitted.
    return lastObject - firstObject;
}

} // namespace

bool chooseAndImportModel(Workspace& ws)
{
    if (!ws.shipLoaded) {
        ws.host().showMessage(kImportNeedsShipMessage);
        return false;
    }
    OpenFileRequest request;
    request.title = kModelImportTitle;
    request.filter = kModelFileFilter;
    request.filterIndex = 1;
    request.startFolder = shipFolder(ws);
    const auto chosen = ws.host().chooseOpenFile(request);
    if (!chosen || chosen->path.empty())
        return false;
    // Only an import that added at least one object counts as success; 0 and -1 both give false.
    return importModelIntoWorkspace(ws, chosen->path) > 0;
}

int importModelIntoWorkspace(Workspace& ws, const std::string& path, ModelImportReport* report)
{
    EditRecorder edit(ws, "Import 3D Model");
    const int added = doImportModel(ws, path, edit, report);
    // The EditRecorder is committed only when objects were added, so a refused or empty import
    // makes no undo step.
    if (added > 0)
        edit.commit();
    return added;
}

GltfExportSource gltfExportSourceOf(const Workspace& ws)
{
    GltfExportSource source;
    source.model = &ws.model;
    source.chunks = &ws.mex.chunks;
    source.textures = &ws.textureImages;
    source.animations = &ws.animations;
    // The scene is named after the geometry file's name without folder or extension.
    source.sceneName = std::filesystem::path(ws.currentGeometryPath).stem().string();
    return source;
}

bool chooseAndExportGltf(Workspace& ws)
{
    if (!ws.shipLoaded) {
        ws.host().showMessage(kExportNeedsShipMessage);
        return false;
    }
    OpenFileRequest request;
    request.title = kGltfExportTitle;
    request.filter = kGltfFileFilter;
    request.startFolder = shipFolder(ws);
    // The proposed file name is the geometry file's stem with ".glb" appended.
    request.fileName = std::filesystem::path(ws.currentGeometryPath).stem().string() + ".glb";
    const auto chosen = ws.host().chooseSaveFile(request);
    if (!chosen || chosen->path.empty())
        return false;
    return exportGltfFile(ws, chosen->path);
}

bool exportGltfFile(Workspace& ws, const std::string& path)
{
    if (!ws.shipLoaded) {
        ws.host().showMessage(kExportNeedsShipMessage);
        return false;
    }
    GltfExportSummary s;
    // writeGlbFile runs under runReportingFailure, and its summary s is logged only when that call
    // returned normally.
    const bool written = runReportingFailure(ws, "Cannot export to", path,
                                             [&] { s = writeGlbFile(path, gltfExportSourceOf(ws)); });
    if (written)
        ws.log().infoLine("Exported " + path + ": " + std::to_string(s.nodes) + " nodes, " +
                          std::to_string(s.triangles) + " triangles, " + std::to_string(s.animations) +
                          " animations");
    return written;
}

} // namespace skelvar
