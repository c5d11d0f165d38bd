/*
 * Opens a ship, either from a geometry file or from a ship definition file that names its
 * level-of-detail and animation files, and runs the load pipeline. The pipeline reads the
 * geometry, extension and animation files into fresh documents first. Only when all reads succeed
 * does it clear the workspace and move them in. It then fills the pages, builds the hierarchy
 * tree, makes default extension chunks when no extension file exists, and resets the undo history.
 * The callers take a FileStateSnapshot before changing paths, so a failed open puts the previous
 * file state back over the untouched documents.
 */
#include <filesystem>

#include "app/animation_commands.h"
#include "app/chunk_commands.h"
#include "app/workspace.h"
#include "base/atomic_file.h"
#include "base/text.h"
#include "geometry/geometry_reader.h"
#include "lif/lif_texture_loader.h"
#include "mex/mex_tree.h"
#include "panels/hierarchy.h"
#include "app/tools_commands.h"
#include "shp/lod_file.h"
#include "shp/shp_questions.h"
#include "shp/shp_reader.h"
#include "anim/mad_file.h"
#include "app/failure_report.h"
#include "preview/preview_scene.h"

namespace skelvar {

namespace {

// The ship definition reader's questions, asked through the window.
class HostShpQuestions : public ShpQuestionHost {
public:
    // Passes the ship definition reader's warnings on to the window as yes/no questions.
    explicit HostShpQuestions(UiHost& host) : host_(host) {}
    bool askYesNoWarning(const std::string& text, const std::string& title) override
    {
        return host_.askYesNoWarning(text, title);
    }

private:
    UiHost& host_;
};

} // namespace

void Workspace::open()
{
    OpenFileRequest request;
    request.filter = "Geometry Files (*.peo,*.geo)|*.peo;*.geo|Farstead SHP files (*.shp)|*.shp";
    // A DefaultFileType of 1 preselects the SHP filter (index 2); any other value preselects the
    // geometry filter.
    request.filterIndex = prefs_.DefaultFileType == 1 ? 2 : 1;
    if (shipLoaded) {
        // With a ship open, the dialog starts in that ship's folder unless a custom start folder
        // is set, and preselects the current file.
        request.startFolder = prefs_.UseCustomStartDir ? prefs_.CustomStartDir : folderOf(currentGeometryPath);
        request.fileName = currentGeometryPath;
    } else {
        request.startFolder = prefs_.UseCustomStartDir ? prefs_.CustomStartDir : std::string();
    }
    const auto chosen = host_.chooseOpenFile(request);
    if (!chosen)
        return;
    openChosen(*chosen);
}

bool Workspace::openChosen(const ChosenFile& chosen)
{
    // Choosing the file that is already open does nothing and returns false.
    if (chosen.path.empty() || chosen.path == currentGeometryPath)
        return false;
    const FileStateSnapshot before(*this);
    lodFilePath.clear();
    madPath.clear();
    lodList.clear();
    panels.dxLabel1.clear();
    selectedObject = -1;
    bool loaded;
    if (chosen.filterIndex == 1) {
        lodFolder.clear();
        currentGeometryPath = chosen.path;
        panels.controls.shpOnly = false;
        loaded = runLoadPipeline();
    } else {
        loaded = openShipDefinition(chosen.path);
    }
    // A load that did not happen leaves the previous ship as it was, with the
    // file names that belong to it.
    if (!loaded)
        before.restore(*this);
    host_.requestRender();
    return loaded;
}

bool Workspace::openShipDefinition(const std::string& path)
{
    lodFolder = folderOf(path);
    try {
        HostShpQuestions questions(host_);
        ShpFileContents shp = readShpFile(path, questions);
        // The guns and paths are set before the checks below can fail. The caller's snapshot puts
        // them back.
        guns = std::move(shp.guns);
        gunCount = shp.gunLineCount;
        lodFilePath = shp.lodFilePath;
        madPath = shp.madPath;
        if (lodFilePath.empty() || !fileExists(lodFilePath)) {
            host_.showMessage(kNoLodFileMessage);
            return false;
        }
        const LodFile lod = readLodFile(lodFilePath);
        // True asks the update to choose the geometry file to open. Without one, the load stops
        // with the same message as for a missing file.
        const LodListUpdate update = lodListUpdate(lod, true, currentGeometryPath);
        if (!update.setsCurrentGeometry) {
            host_.showMessage(kNoLodFileMessage);
            return false;
        }
        currentGeometryPath = update.currentGeometryPath;
        lodList = update.entries;
    } catch (const std::exception&) {
        reportFailure(*this, "Cannot open", path, std::current_exception());
        return false;
    }
    panels.controls.multiFileMenu = true;
    panels.controls.shpOnly = true;
    return runLoadPipeline();
}

bool Workspace::startWith(const std::string& path)
{
    if (path.empty())
        return false;
    // Only a path whose last three characters are "peo" opens as geometry; anything else is read
    // as a ship definition.
    if (path.size() >= 3 && path.substr(path.size() - 3) == "peo") {
        lodFolder.clear();
        currentGeometryPath = path;
        panels.controls.shpOnly = false;
        return runLoadPipeline();
    }
    const FileStateSnapshot before(*this);
    const bool loaded = openShipDefinition(path);
    if (!loaded)
        before.restore(*this);
    return loaded;
}

void Workspace::checkBackupForLoad(const std::string& path)
{
    // With AlwaysShowBackup off, checkBackup is never called, so no question is asked and only the
    // buttons are set.
    const bool hasBackup = prefs_.AlwaysShowBackup && checkBackup(path);
    panels.controls.revertFromBackup = hasBackup;
    panels.controls.createBackup = !hasBackup;
}

void Workspace::clearWorkspace(bool keepScene)
{
    panels.materialList.clear();
    panels.textureList.clear();
    panels.selectedTexture = -1;
    hierarchy.clear();
    log_.clearInfo();
    model.clearArrays();
    mex.chunks.clear();
    mex.tree.clear();
    animations = AnimationSet{};
    textureImages.clear();
    panels.material.chkFlags = {};
    panels.objectList.clear();
    panels.matrixObjectList.clear();
    panels.gunObjectList.clear();
    // The flag lets the preview keep what it shows.
    notify(Change::Cleared, -1, -1, keepScene);
}

bool Workspace::runLoadPipeline()
{
    log_.startShipLog(currentGeometryPath);
    LogFlushGuard flushAtEnd(log_);
    // The first pages come forward: the load's progress and log are there.
    panels.mainTab = kTabGeneral;
    panels.objectPage = kPageHeirachy;

    checkBackupForLoad(currentGeometryPath);

    const bool wasLoaded = shipLoaded;
    // The ship counts as not loaded while the files are read. A failure puts the earlier value
    // back.
    shipLoaded = false;
    // Range 0 resets the overall bar; processing events lets the window show this before the reads
    // begin.
    host_.setProgressRange(ProgressBar::Overall, 0);
    host_.processEvents();

    // Everything is read before anything is replaced, so a file that cannot
    // be read leaves the previous ship whole.
    ShipModel newModel;
    MexDocument newMex;
    AnimationSet newAnimations;
    bool haveMex = false, haveMad = false;
    LifComposeOptions colours;
    colours.baseTeamColour = prefs_.PlayerBaseColor;
    colours.stripeTeamColour = prefs_.PlayerStripeColor;
    LifTextureLoader textures(prefs_.DrawTeamColours, colours, &log_);
    // Always holds the file being read, so a failure message names it. For a redirected source,
    // that is the file actually read.
    std::string reading = currentGeometryPath;
    try {
        GeometryReadOptions options;
        options.objectSharing = prefs_.ObjectSharing;
        options.textureLoader = &textures;
        const auto source = loadSources.find(currentGeometryPath);
        if (source != loadSources.end()) {
            reading = source->second;
            // The previous model's format version is passed to the reader.
            newModel = parseGeometryFile(readWholeFile(source->second), currentGeometryPath, model.formatVersion,
                                         options, log_, host_);
        } else {
            newModel = readGeometryFile(currentGeometryPath, model.formatVersion, options, log_, host_);
        }

        const std::string mexFile = mexPath();
        reading = mexFile;
        MexReadOptions mexOptions;
        mexOptions.navLightSize = prefs_.NavLightSize;
        mexOptions.log = &log_;
        mexOptions.status = &host_;
        if (const auto redirected = loadSources.find(mexFile); redirected != loadSources.end()) {
            reading = redirected->second;
            // A redirect to an empty path makes the extension file count as absent; a default set
            // of chunks is made later.
            if (!redirected->second.empty()) {
                newMex = parseMexFile(readWholeFile(redirected->second), mexFile, mexOptions);
                haveMex = true;
            }
        } else if (fileExists(mexFile)) {
            checkBackupForLoad(mexFile);
            log_.clearInfo();
            haveMex = readMexFile(mexFile, newMex, mexOptions);
        }

        const std::string madFile = animationPath();
        reading = madFile;
        if (const auto redirected = loadSources.find(madFile); redirected != loadSources.end()) {
            reading = redirected->second;
            if (!redirected->second.empty()) {
                newAnimations = parseAnimationFile(readWholeFile(redirected->second), madFile, log_);
                // Tracks are linked to the new model, because the current one is not yet replaced.
                linkTracksToObjects(newAnimations, newModel);
                haveMad = true;
            }
        } else if (fileExists(madFile)) {
            checkBackupForLoad(madFile);
            haveMad = readAnimationFile(madFile, newAnimations, newModel, log_, host_);
        }
    } catch (const std::exception&) {
        reportFailure(*this, "Cannot open", reading, std::current_exception());
        host_.setStatus(StatusLabel::Main, "");
        shipLoaded = wasLoaded;
        return false;
    }

    // From here on nothing is read, so the old documents can be cleared.
    clearWorkspace(false);
    panels.controls.saveMenu = true;
    model = std::move(newModel);
    textureImages = textures.takeImages();
    lastLif = textures.lastImage();
    panels.controls.fixLifs = textures.anyDamaged();
    for (const TextureEntry& t : model.textures)
        panels.textureList.push_back(textureRowOf(t));
    panels.statusPanelGeometry = currentGeometryPath;
    host_.setStatusPanel(0, currentGeometryPath);

    // The preview.
    viewScale = 0;
    panels.txtPublic = std::to_string(model.publicMaterialCount);
    panels.txtLocal = std::to_string(model.localMaterialCount);
    for (const PolygonObject& o : model.objects) {
        if (o.isDeleted())
            continue;
        host_.setStatus(StatusLabel::Main, "Creating 3d object " + o.name);
        log_.logLine(1, "Creating 3d object " + o.name);
    }
    notify(Change::ObjectsLoaded);
    for (const PolygonObject& o : model.objects)
        if (!o.isDeleted())
            viewScale = static_cast<float>(grownViewScale(viewScale, o.size));
    host_.setStatus(StatusLabel::Main, "Reticulating splines");
    showMaterials();

    // The hierarchy tree and the object lists.
    buildHierarchyTree(hierarchy, model);
    panels.hierarchy.nodX = panels.hierarchy.dropHighlight = KeyedTree::kNone;
    panels.hierarchy.selectedNode = hierarchy.roots().empty() ? KeyedTree::kNone : hierarchy.roots().front();
    if (!model.objects.empty()) {
        panels.lblObjectName = model.objects.front().name;
        showObjectProperties(0);
    }

    // Extensions: the file, or a collision sphere and a bounding box made
    // from the root object.
    if (haveMex) {
        mex = std::move(newMex);
        mexRead = true;
        for (const MexChunk& c : mex.chunks)
            log_.logLine(2, "  chunk: " + c.name);
    } else {
        mexRead = false;
        mex = MexDocument{};
        resetMexTree(mex.tree);
        MexChunk sphere;
        sphere.kind = "c";
        sphere.name = "Col0";
        sphere.level = 1;
        // Relies on viewScale being computed above; a viewScale of 120 gives a cone angle of 60.
        sphere.coneAngle = viewScale / 2;
        MexChunk box;
        box.kind = "r";
        box.name = "Rct0";
        if (!model.objects.empty()) {
            // The box takes the first object's minimum extent as its position and its size as its
            // extent. With no objects it keeps the chunk defaults.
            box.position = model.objects.front().minExtent;
            box.direction = model.objects.front().size;
        }
        box.colour = MexColour{255, 255, 255};
        mex.chunks = {sphere, box};
        // Tree nodes refer to the chunks by index 0 and 1.
        addMexChunkNode(mex.tree, mex.chunks[0], 0);
        addMexChunkNode(mex.tree, mex.chunks[1], 1);
        host_.setStatusPanel(2, "");
    }
    panels.controls.mexDelete = false;
    notify(Change::ChunksLoaded);
    chunkTreeLoaded(*this);

    // Animations.
    madRead = haveMad;
    if (haveMad) {
        animations = std::move(newAnimations);
        panels.controls.keyframesTab = true;
        host_.setStatusPanel(3, "MAD");
    } else {
        host_.setStatusPanel(3, "");
    }
    animationsLoaded(*this, haveMad);

    selectedObject = -1;
    panels.lblKey.clear();
    panels.controls.applyButtons = false;
    panels.controls.allTabs = true;
    panels.controls.addToFileList = true;
    // Selecting the second size entry and then the first runs the list's
    // handler, which works the preset out for the new ship's size.
    chooseSizePreset(*this, 1);
    chooseSizePreset(*this, 0);
    host_.setStatus(StatusLabel::Main, "Ship loaded");
    shipLoaded = true;
    // Undo reaches back to the load, no further.
    history_.clear();
    history_.setMemoryLimit(static_cast<std::size_t>(std::max(1, prefs_.UndoMemoryMB)) << 20);
    notify(Change::LoadFinished);
    notifyHistory();
    return true;
}

bool Workspace::reload()
{
    if (currentGeometryPath.empty())
        return false;
    // The list is emptied and the same geometry path is read again. The level-of-detail file is
    // not re-read.
    lodList.clear();
    return runLoadPipeline();
}

} // namespace skelvar
