/*
 * Holds the editor's shared state (model, panels, view scale and paths) and passes each change to
 * registered observers. Commands change the model and then call notify. notify first refills the
 * pages' object lists for changes to the set or names of objects, then tells every observer, with
 * the preview scene first once setScene has installed it. The other methods derive file paths and
 * fill panel text from the model.
 */
#include "app/workspace.h"

#include <algorithm>

#include "app/tools_commands.h"

#include "app/animation_commands.h"
#include "app/chunk_commands.h"

#include "base/number_format.h"
#include "base/text.h"
#include "geometry/matrix_math.h"
#include "panels/hierarchy.h"

namespace skelvar {

Workspace::Workspace(UiHost& host, Preferences& prefs, EventLog& log, PreferenceStore* store)
    : host_(host), prefs_(prefs), log_(log), store_(store)
{
    // The save format starts from the DefaultFileFormat preference, and the editor hooks are
    // installed before the first size preset is chosen.
    saveRiftfall = prefs_.DefaultFileFormat == kVersionFSR;
    panels.controls.createBackup = false;
    installChunkEditorHooks(*this);
    installAnimationEditorHooks(*this);
    // The size list starts at its first entry against a scene size of 1.
    chooseSizePreset(*this, 0);
}

Workspace::~Workspace() = default;

void Workspace::setScene(std::unique_ptr<WorkspaceScene> scene)
{
    // Replacing a scene first removes the old one from the observers, so the scene destroyed by
    // the move is never told of a change.
    if (scene_)
        removeObserver(scene_.get());
    scene_ = std::move(scene);
    // The preview hears of a change first, so that a page redrawn from the
    // same notice can already ask it about the new state.
    if (scene_)
        observers_.insert(observers_.begin(), scene_.get());
}

TextureRow textureRowOf(const TextureEntry& t)
{
    // An unloaded texture shows only its name, with empty width, height and flags.
    TextureRow row{t.name, "", "", ""};
    if (t.loaded) {
        row.width = std::to_string(t.width);
        row.height = std::to_string(t.height);
        row.flags = std::to_string(t.flags);
    }
    return row;
}

const char* changeName(Change what)
{
    switch (what) {
    case Change::Cleared: return "cleared";
    case Change::ObjectsLoaded: return "objects loaded";
    case Change::ChunksLoaded: return "chunks loaded";
    case Change::LoadFinished: return "load finished";
    case Change::DocumentsRestored: return "documents restored";
    case Change::ObjectAdded: return "object added";
    case Change::ObjectDeleted: return "object deleted";
    case Change::ObjectRenamed: return "object renamed";
    case Change::ObjectReparented: return "object reparented";
    case Change::ObjectMatrix: return "object matrix";
    case Change::ObjectMesh: return "object mesh";
    case Change::ObjectShown: return "object shown";
    case Change::SelectionChanged: return "selection";
    case Change::MaterialsAdded: return "materials added";
    case Change::MaterialChanged: return "material changed";
    case Change::TexturesChanged: return "textures changed";
    case Change::ObjectsImported: return "objects imported";
    case Change::ChunkAdded: return "chunk added";
    case Change::ChunkEdited: return "chunk edited";
    case Change::ChunkDeleted: return "chunk deleted";
    case Change::ChunkShown: return "chunk shown";
    case Change::ChunkHighlighted: return "chunk highlighted";
    case Change::ChunksRescaled: return "chunks rescaled";
    case Change::AnimationsChanged: return "animations changed";
    case Change::KeysChanged: return "keys changed";
    case Change::GunsChanged: return "guns changed";
    case Change::HistoryChanged: return "history changed";
    }
    // Reached only for a value outside the listed ones.
    return "?";
}

void Workspace::addObserver(WorkspaceObserver* observer)
{
    // Null and already registered observers are ignored, so each observer is told once per notice.
    if (observer && std::find(observers_.begin(), observers_.end(), observer) == observers_.end())
        observers_.push_back(observer);
}

void Workspace::removeObserver(WorkspaceObserver* observer)
{
    // Removes every occurrence; an observer that is not registered leaves the list unchanged.
    observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
}

void Workspace::notify(const WorkspaceChange& change)
{
    // The object lists of the pages follow every change of the objects.
    switch (change.what) {
    case Change::ObjectsLoaded:
    case Change::ObjectAdded:
    case Change::ObjectDeleted:
    case Change::ObjectRenamed:
    case Change::DocumentsRestored:
        fillObjectLists();
        break;
    default:
        break;
    }
    // An observer may remove itself while being told; work on a copy.
    const std::vector<WorkspaceObserver*> observers = observers_;
    // Each observer on the copy is checked against the live list before it is told, so one removed
    // by an earlier observer during this notice is skipped. One added during the notice is told
    // from the next notice on.
    for (WorkspaceObserver* o : observers)
        if (std::find(observers_.begin(), observers_.end(), o) != observers_.end())
            o->workspaceChanged(*this, change);
}

void Workspace::reportFileError(const std::string& what, const std::string& path, const std::string& reason)
{
    std::string text = what;
    // The path is added only when the reason doesn't already contain it: "Can't open", "a.peo" and
    // the reason "a.peo: not found" give "Can't open: a.peo: not found".
    if (!path.empty() && reason.find(path) == std::string::npos)
        text += " " + path;
    text += ": " + reason;
    host_.showMessage(text);
}

std::string Workspace::mexPath() const { return baseOf(currentGeometryPath) + "mex"; }

std::string Workspace::animationPath() const
{
    // A set madPath takes precedence over the name derived from the geometry path.
    return madPath.empty() ? baseOf(currentGeometryPath) + "mad" : madPath;
}

bool Workspace::objectExists(int index) const
{
    // A deleted object counts as absent, so commands that check this refuse it.
    return index >= 0 && static_cast<std::size_t>(index) < model.objects.size() &&
           !model.objects[static_cast<std::size_t>(index)].isDeleted();
}

void Workspace::fillObjectLists()
{
    panels.objectList.clear();
    panels.matrixObjectList.clear();
    panels.gunObjectList.clear();
    for (const PolygonObject& o : model.objects) {
        // Deleted objects are left out of all three lists, so once one is deleted, a list position
        // no longer equals the object index.
        if (o.isDeleted())
            continue;
        panels.objectList.push_back(o.name);
        panels.matrixObjectList.push_back(o.name);
        panels.gunObjectList.push_back(o.name);
    }
}

void Workspace::showObjectProperties(int index)
{
    // Unlike objectExists, this shows a deleted object too; only the index range is checked.
    if (index < 0 || static_cast<std::size_t>(index) >= model.objects.size())
        return;
    const PolygonObject& o = model.objects[static_cast<std::size_t>(index)];
    panels.lblObjectFlags = "Object flags: " + std::to_string(o.flags) + " (" + bitString(o.flags) + ")";
    // Label slots 0-2 get size, 3-5 maxExtent and 6-8 minExtent, each as x, y, z.
    const Vector3* rows[3] = {&o.size, &o.maxExtent, &o.minExtent};
    for (int r = 0; r < 3; ++r) {
        panels.lblObjectSize[static_cast<std::size_t>(3 * r)] = formatSingle(rows[r]->x);
        panels.lblObjectSize[static_cast<std::size_t>(3 * r + 1)] = formatSingle(rows[r]->y);
        panels.lblObjectSize[static_cast<std::size_t>(3 * r + 2)] = formatSingle(rows[r]->z);
    }
}

void Workspace::calcHeirachy() { skelvar::calcHeirachy(hierarchy, model, log_); }

void Workspace::showMaterials()
{
    log_.infoLine("Loading materials....");
    panels.materialList.clear();
    for (const ObjectMaterial& m : model.materials) {
        // A texture index out of range, such as -1, gives an empty name.
        const std::string name =
            m.texture >= 0 && static_cast<std::size_t>(m.texture) < model.textures.size()
                ? model.textures[static_cast<std::size_t>(m.texture)].name
                : std::string();
        log_.infoLine("  Name: " + name);
        const std::uint16_t word = m.flagsWord();
        // The flag lines appear only when flagsWord is above 0. A name is listed for every
        // material, so list rows match material indices.
        if (word > 0) {
            log_.infoLine("    Flags: " + std::to_string(word));
            if (m.smoothing) log_.infoLine("    -> Smoothing");
            if (m.flatShaded) log_.infoLine("    -> Flat Shaded");
            if (m.twoSided) log_.infoLine("    -> 2 Sided");
            if (m.baseColour) log_.infoLine("    -> Base Colour");
            if (m.stripeColour) log_.infoLine("    -> Stripe Colour");
            if (m.selfIlluminated) log_.infoLine("    -> Self Illuminated");
        }
        panels.materialList.push_back(name);
    }
}

} // namespace skelvar
