/*
 * Brings outside data into the open ship: objects picked from another geometry file, the objects
 * of an OBJ file, and an SMD sequence as a new animation. Each import has a do-function that reads
 * the source, appends to the model and the panel lists, adds tree nodes, rebuilds the links with
 * calcHeirachy and sends notifications. The public wrappers at the end open an EditRecorder around
 * it and commit only on success. The object import is used in steps: activateImportWindow resets
 * the window, chooseImportFile or listImportFile lists a file, tickImportRecord marks records, and
 * importSelectedObjects brings in the ticked ones.
 */
#include "app/import_commands.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "anim/smd_import.h"
#include "app/animation_commands.h"
#include "app/object_commands.h"
#include "app/edit_history.h"
#include "app/workspace.h"
#include "base/atomic_file.h"
#include "base/format_error.h"
#include "base/number_format.h"
#include "base/text.h"
#include "lif/lif_texture_loader.h"
#include "panels/hierarchy.h"
#include "tools/obj_reader.h"
#include "app/failure_report.h"
#include "preview/preview_scene.h"

namespace skelvar {

namespace {

// Matches the model's object count, which is narrowed to std::int16_t whose largest value is
// 32767.
constexpr std::size_t kMaxObjects = 32767;

// The base object's node, under which every imported object hangs.
KeyedTree::Position baseNode(const KeyedTree& tree)
{
    // Prefers the node keyed "o0". Without it the first root is used, or kNone when the tree has
    // no roots.
    const KeyedTree::Position base = tree.find("o0");
    if (base != KeyedTree::kNone)
        return base;
    return tree.roots().empty() ? KeyedTree::kNone : tree.roots().front();
}

bool samePath(const std::string& a, const std::string& b)
{
    // Any filesystem error, such as a missing file, makes the paths count as different.
    std::error_code ec;
    return std::filesystem::equivalent(a, b, ec) && !ec;
}

// The sequence import's questions, asked through the window.
class HostSmdQuestions : public SmdQuestions {
public:
    explicit HostSmdQuestions(UiHost& host) : host_(host) {}
    // Each sequence-import question becomes a yes/no question to the host.
    bool ask(const std::string& text) override { return host_.askYesNo(text); }

private:
    UiHost& host_;
};

} // namespace

void addImportedObjectNode(Workspace& ws, int index, int parentObject)
{
    const std::string& name = ws.model.objects[static_cast<std::size_t>(index)].name;
    KeyedTree& tree = ws.hierarchy;
    // Object 0 becomes a root. Other objects hang under the base node, unless a parent object with
    // a tree node is given, in which case that node is used.
    KeyedTree::Position base = index == 0 ? KeyedTree::kNone : baseNode(tree);
    if (parentObject >= 0 && tree.find(objectKey(parentObject)) != KeyedTree::kNone)
        base = tree.find(objectKey(parentObject));
    // With no base node at all, the object is added as a root.
    const KeyedTree::Position node = base == KeyedTree::kNone ? tree.addRoot(objectKey(index), name)
                                                              : tree.addChild(base, objectKey(index), name);
    // The new node is ticked and expanded, and its parent is expanded too so that the node shows.
    tree.setTick(node, true);
    tree.setExpanded(node, true);
    if (base != KeyedTree::kNone)
        tree.setExpanded(base, true);
}

// Adds `count` to the number shown in "Public:".
void addToPublicBox(Workspace& ws, int count)
{
    // Only the box's leading number is kept and rounded before count is added, so a box showing 12
    // plus a count of 3 becomes 15.
    ws.panels.txtPublic = formatInt(roundToInteger(leadingNumber(ws.panels.txtPublic)) + count);
}

// ---- Object import from another geometry file ----

void activateImportWindow(ImportWindow& window)
{
    // The previous source, list and status are cleared, so nothing from an earlier file can be
    // imported.
    window.visible = true;
    window.source = ImportSource{};
    window.tree.clear();
    window.statusText.clear();
}

bool chooseImportFile(Workspace& ws, ImportWindow& window)
{
    OpenFileRequest request;
    request.title = kImportWindowCaption;
    request.filter = kImportFileFilter;
    // Filter 2 is preselected. The dialog starts in the loaded ship's folder, else in the custom
    // folder when the preferences ask for one, else in the dialog's own default.
    request.filterIndex = 2;
    if (ws.shipLoaded)
        request.startFolder = folderOf(ws.currentGeometryPath);
    else if (ws.prefs().UseCustomStartDir)
        request.startFolder = ws.prefs().CustomStartDir;
    const auto chosen = ws.host().chooseOpenFile(request);
    // A cancelled dialog or an empty path lists nothing and returns false.
    if (!chosen || chosen->path.empty())
        return false;
    return listImportFile(ws, window, chosen->path);
}

bool listImportFile(Workspace& ws, ImportWindow& window, const std::string& path)
{
    window.statusText = path;
    // Events are processed so the path shows before a possibly slow read.
    ws.host().processEvents();
    // The old list and source are cleared first, so a failed read leaves the window empty rather
    // than still showing the previous file.
    window.tree.clear();
    window.source = ImportSource{};
    try {
        // The current sourceRiftfall setting goes into the read and is updated from its result.
        // Source and tree are built in locals and moved into the window only when both steps
        // succeed.
        ImportSource source = readImportSource(path, window.sourceRiftfall);
        KeyedTree tree = buildImportTree(source);
        window.sourceRiftfall = source.isRiftfall;
        window.source = std::move(source);
        window.tree = std::move(tree);
    } catch (const std::exception&) {
        reportFailure(ws, "Cannot import from", path, std::current_exception());
        return false;
    }
    return true;
}

bool tickImportRecord(ImportWindow& window, int record, bool ticked)
{
    // The window's tree keys each record as "o" plus its number; an unknown record returns false
    // and ticks nothing.
    const KeyedTree::Position node = window.tree.find("o" + std::to_string(record));
    if (node == KeyedTree::kNone)
        return false;
    window.tree.setTick(node, ticked);
    return true;
}

static bool doImportSelectedObjects(Workspace& ws, ImportWindow& window, ObjectImportReport* report)
{
    // The records to import are the ticked nodes of the listed tree. If any are ticked, a ship
    // must be loaded, with objects and a geometry path, or the import is refused with a message.
    const std::vector<int> records = tickedImportRecords(window.tree);
    // Without a loaded ship there is no base object to hang the objects on
    // and no ship folder for their texture files.
    if (!records.empty() && (!ws.shipLoaded || ws.model.objects.empty() || ws.currentGeometryPath.empty())) {
        ws.host().showMessage(kImportNeedsShipMessage);
        return false;
    }
    EventLog& log = ws.log();
    // These counts, taken before the import, are the first new indices passed with MaterialsAdded.
    const int firstMaterial = static_cast<int>(ws.model.materials.size());
    const int firstTexture = static_cast<int>(ws.model.textures.size());
    ImportResult result;
    // With nothing ticked, the result stays empty: nothing is added, yet the function still closes
    // the window and returns true.
    if (!records.empty()) {
        // The records are read from the bytes the window listed, so what is
        // imported is what the tree showed even if the file changed since.
        try {
            // importRecords appends to ws.model directly. On a throw this returns false, and the
            // wrapper's recorder stays uncommitted.
            result = importRecords(ws.model, window.source, records, ws.currentGeometryPath);
        } catch (const std::exception&) {
            reportFailure(ws, "Cannot import from", window.source.path, std::current_exception());
            return false;
        }
    }
    for (const std::string& line : result.infoLines)
        log.infoLine(line);
    for (const std::string& line : result.programLogLines)
        log.programLogLine(line);

    // The material list and "Public:".
    for (int m : result.materialIndices) {
        const ObjectMaterial& mat = ws.model.materials[static_cast<std::size_t>(m)];
        // Each new material is listed under the name of its texture.
        ws.panels.materialList.push_back(ws.model.textures[static_cast<std::size_t>(mat.texture)].name);
    }
    addToPublicBox(ws, static_cast<int>(result.materialIndices.size()));

    // The texture files: each new entry's file is copied beside the ship
    // (write to a temporary file, then rename, so a failed copy leaves no
    // half file) and read from there.
    std::vector<std::string> problems = result.warnings;
    std::vector<std::string> copied;
    LifComposeOptions colours;
    colours.baseTeamColour = ws.prefs().PlayerBaseColor;
    colours.stripeTeamColour = ws.prefs().PlayerStripeColor;
    // The loader composes the preference team colours and writes to the workspace log.
    LifTextureLoader loader(ws.prefs().DrawTeamColours, colours, &log);
    for (const ImportedTexture& t : result.newTextures) {
        TextureEntry& entry = ws.model.textures[static_cast<std::size_t>(t.entryIndex)];
        // loaded starts false and is set only when both the copy and the load succeed; the
        // texture's list row is added either way.
        entry.loaded = false;
        if (t.sourceExists && !t.sourceLifPath.empty()) {
            bool inPlace = false;
            try {
                // When source and target are the same file, nothing is copied, but the texture
                // still counts as in place and is reported as copied.
                if (!samePath(t.sourceLifPath, t.targetLifPath))
                    writeFileAtomically(t.targetLifPath, readWholeFile(t.sourceLifPath));
                inPlace = true;
                copied.push_back(t.targetLifPath);
            } catch (const std::exception&) {
                problems.push_back("the texture file could not be copied: " + describeFailure(std::current_exception()));
            }
            if (inPlace && loader.load(t.targetLifPath, entry)) {
                entry.loaded = true;
                log.logLine(3, "  -> lif texture " + std::to_string(t.entryIndex) + " as " + t.targetLifPath);
            }
        }
        ws.panels.textureList.push_back(textureRowOf(entry));
    }
    // Pictures the loader decoded go into the workspace by name, replacing any picture already
    // stored under the same name.
    for (auto& [name, picture] : loader.takeImages())
        ws.textureImages[name] = std::move(picture);
    // If any newly loaded texture file is damaged, the fixLifs control is set.
    if (!result.newTextures.empty() && loader.anyDamaged())
        ws.panels.controls.fixLifs = true;

    // The objects: the preview, the tree, the lists and the links.
    if (!result.materialIndices.empty() || !result.newTextures.empty())
        ws.notify(Change::MaterialsAdded, firstMaterial, firstTexture);
    // Objects are announced and given nodes first. calcHeirachy then runs once for all of them,
    // and only after that are reparent notices sent and frames refreshed, so both see the rebuilt
    // links.
    for (int index : result.objectIndices) {
        ws.notify(Change::ObjectAdded, index);
        addImportedObjectNode(ws, index);
    }
    if (!result.objectIndices.empty())
        ws.calcHeirachy();
    // After the links are rebuilt every new frame hangs under the base
    // object's, as it will after the next load.
    for (int index : result.objectIndices) {
        ws.notify(Change::ObjectReparented, index);
        refreshObjectFrame(ws, index);
    }

    // Problems do not fail the import; they are gathered into one message shown after it.
    if (!problems.empty()) {
        std::string text = "Imported from " + window.source.path + ", but:";
        for (const std::string& p : problems)
            text += "\n- " + p;
        ws.host().showMessage(text);
    }
    // report is optional; passing null skips filling it.
    if (report) {
        report->objects = result.objectIndices;
        report->materials = result.materialIndices;
        report->copiedTextures = copied;
    }
    window.visible = false;
    ws.host().requestRender();
    return true;
}

// ---- OBJ import ----

static int doImportObjIntoWorkspace(Workspace& ws, const std::string& path)
{
    // first is passed to readObjFile and is also the index the first new object will have.
    const int first = static_cast<int>(ws.model.objects.size());
    ObjImport imported;
    try {
        imported = readObjFile(path, first);
    } catch (const std::exception&) {
        reportFailure(ws, "Cannot import", path, std::current_exception());
        return -1;
    }
    // The limit is checked before anything changes; for example, 32760 existing objects plus 10
    // imported ones are refused.
    if (ws.model.objects.size() + imported.objects.size() > kMaxObjects) {
        ws.reportFileError("Cannot import", path, "a ship holds at most 32767 objects");
        return -1;
    }
    EventLog& log = ws.log();
    // The info log is cleared so that it shows only this file's lines.
    log.clearInfo();
    for (const std::string& line : imported.infoLines)
        log.infoLine(line);

    // Every polygon of the file uses material 0; a workspace without
    // materials gets one without texture, so no polygon names a material
    // that does not exist.
    const int firstMaterial = static_cast<int>(ws.model.materials.size());
    const int firstTexture = static_cast<int>(ws.model.textures.size());
    bool anyPolygon = false;
    for (const PolygonObject& o : imported.objects)
        anyPolygon = anyPolygon || !o.polygons.empty();
    // A material is added only when some imported object has polygons and the workspace has no
    // materials at all. Objects without polygons never add one.
    const bool addMaterial = anyPolygon && ws.model.materials.empty();
    if (addMaterial) {
        bool added = false;
        // findOrAddTexture reuses an existing no-texture entry; only a newly added entry gets a
        // row in the texture list.
        const int entry = ws.model.findOrAddTexture(kNoTextureName, &added);
        if (added)
            ws.panels.textureList.push_back(textureRowOf(ws.model.textures.back()));
        ObjectMaterial m;
        m.texture = static_cast<std::int16_t>(entry);
        ws.model.materials.push_back(m);
        // Both counts are narrowed to std::int16_t, and the public count rises by one for the new
        // material.
        ws.model.materialCount = static_cast<std::int16_t>(ws.model.materials.size());
        ws.model.publicMaterialCount = static_cast<std::int16_t>(ws.model.publicMaterialCount + 1);
        ws.panels.materialList.push_back(kNoTextureName);
        addToPublicBox(ws, 1);
    }

    for (PolygonObject& o : imported.objects)
        ws.model.objects.push_back(std::move(o));
    ws.model.objectCount = static_cast<std::int16_t>(ws.model.objects.size());
    const int last = static_cast<int>(ws.model.objects.size());

    // The tree is the source of the links while a ship is open: an object
    // without a node would lose its place at the next structural edit.
    for (int i = first; i < last; ++i)
        addImportedObjectNode(ws, i);
    // Runs after every new node exists, so the links take in all the imported objects at once.
    ws.calcHeirachy();

    if (addMaterial)
        ws.notify(Change::MaterialsAdded, firstMaterial, firstTexture);
    for (int i = first; i < last; ++i) {
        ws.notify(Change::ObjectAdded, i);
        ws.notify(Change::ObjectReparented, i);
        refreshObjectFrame(ws, i);
    }
    // The view scale is grown once for each new object's size, in turn.
    for (int i = first; i < last; ++i)
        ws.viewScale = static_cast<float>(grownViewScale(ws.viewScale, ws.model.objects[static_cast<std::size_t>(i)].size));
    // Objects brought into an empty workspace are a ship to look at and
    // edit: its pages open as a load opens them.
    if (first == 0)
        ws.panels.controls.allTabs = true;
    ws.notify(Change::ObjectsImported, first);
    ws.host().requestRender();
    // Returns the number of objects added: 0 when the file held none, and -1 after a reported
    // failure.
    return last - first;
}

// ---- Sequence (SMD) import ----

SmdImportResult chooseAndImportSmd(Workspace& ws)
{
    OpenFileRequest request;
    request.filter = kSequenceFileFilter;
    request.filterIndex = 1;
    // Starts in the lod folder when one is set, else in the geometry file's folder.
    request.startFolder = !ws.lodFolder.empty() ? ws.lodFolder : folderOf(ws.currentGeometryPath);
    const auto chosen = ws.host().chooseOpenFile(request);
    // A cancelled dialog or an empty path counts as Cancelled.
    if (!chosen || chosen->path.empty())
        return SmdImportResult::Cancelled;
    // Goes through the undoable wrapper, so a successful import is one undo step.
    return importSmdFile(ws, chosen->path);
}

static SmdImportResult doImportSmdFile(Workspace& ws, const std::string& path)
{
    // A missing file is reported as Cancelled rather than Failed.
    if (!fileExists(path))
        return SmdImportResult::Cancelled;
    HostSmdQuestions questions(ws.host());
    SequenceImport imported;
    try {
        imported = importSequenceFile(path, ws.model, questions);
    } catch (const std::exception&) {
        reportFailure(ws, "Cannot import", path, std::current_exception());
        return SmdImportResult::Failed;
    }
    // FileMissing is also Cancelled, and any other outcome except Imported is returned as
    // Declined, with nothing applied.
    if (imported.outcome == SequenceImportOutcome::FileMissing)
        return SmdImportResult::Cancelled;
    if (imported.outcome != SequenceImportOutcome::Imported)
        return SmdImportResult::Declined;
    applySequenceImport(imported, ws.animations, ws.model);
    // Both animation lists show the one new animation, selected.
    animationsLoaded(ws, false);
    selectAnimation(ws, 0);
    // The preview plays only when the user answers Yes and the workspace has a scene.
    if (ws.host().askYesNo(kSequencePreviewQuestion) && ws.scene())
        ws.scene()->playSequencePreview(ws, imported.sequence);
    selectObjectAnimation(ws, 0);
    ws.panels.controls.keyframesTab = true;
    ws.host().requestRender();
    return SmdImportResult::Imported;
}

// ---- The undoable forms ----

bool importSelectedObjects(Workspace& ws, ImportWindow& window, ObjectImportReport* report)
{
    // The recorder opens before the import and is committed only when the import returns true; on
    // false it is left uncommitted.
    EditRecorder edit(ws, "Import Objects");
    const bool imported = doImportSelectedObjects(ws, window, report);
    if (imported)
        edit.commit();
    return imported;
}

int importObjIntoWorkspace(Workspace& ws, const std::string& path)
{
    EditRecorder edit(ws, "Import OBJ File");
    const int added = doImportObjIntoWorkspace(ws, path);
    // Only a positive count commits, so both 0 and -1 leave the recorder uncommitted.
    if (added > 0)
        edit.commit();
    return added;
}

SmdImportResult importSmdFile(Workspace& ws, const std::string& path)
{
    EditRecorder edit(ws, "Import Sequence File");
    const SmdImportResult result = doImportSmdFile(ws, path);
    // Cancelled, Declined and Failed results all leave the recorder uncommitted.
    if (result == SmdImportResult::Imported)
        edit.commit();
    return result;
}

} // namespace skelvar
