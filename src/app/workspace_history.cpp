/*
 * Moves the documents one edit step back or forward and brings every derived view into line with
 * them. Each step holds a full snapshot from before and after the edit, plus file patches replayed
 * in the matching direction. afterRestore then rebuilds the page lists and the view scale, keeps
 * tree positions valid and reapplies or clears the selection. It sends DocumentsRestored and then
 * HistoryChanged.
 */
#include <algorithm>
#include <cmath>

#include "app/object_commands.h"
#include "app/animation_commands.h"
#include "app/workspace.h"
#include "preview/preview_scene.h"

namespace skelvar {

namespace {

std::string withStep(const char* verb, const EditStep* step)
{
    // With no step, only the verb is returned, for example "Undo".
    return step ? std::string(verb) + " " + step->name : std::string(verb);
}

} // namespace

std::string Workspace::undoText() const { return withStep("Undo", history_.undoStep()); }
std::string Workspace::redoText() const { return withStep("Redo", history_.redoStep()); }

bool Workspace::undo()
{
    const EditStep* step = history_.stepBack();
    if (!step)
        return false;
    step->before.restore(*this);
    // True replays the patches in the undo direction; each line it returns is logged under the
    // step's name.
    for (const std::string& line : replayFilePatches(step->filePatches, true))
        log_.logLine(0, "Undo " + step->name + ": " + line);
    afterRestore("Undo " + step->name, step->note);
    return true;
}

bool Workspace::redo()
{
    const EditStep* step = history_.stepForward();
    if (!step)
        return false;
    step->after.restore(*this);
    for (const std::string& line : replayFilePatches(step->filePatches, false))
        log_.logLine(0, "Redo " + step->name + ": " + line);
    afterRestore("Redo " + step->name, step->note);
    return true;
}

void Workspace::afterRestore(const std::string& what, const std::string& note)
{
    log_.infoLine(note.empty() ? what : what + " (" + note + ")");

    // What the pages list is derived from the documents again.
    panels.materialList.clear();
    // A material whose texture index is negative or past the end of the texture list is listed
    // with an empty name.
    for (const ObjectMaterial& m : model.materials)
        panels.materialList.push_back(m.texture >= 0 && static_cast<std::size_t>(m.texture) < model.textures.size()
                                   ? model.textures[static_cast<std::size_t>(m.texture)].name
                                   : std::string());
    panels.textureList.clear();
    for (const TextureEntry& t : model.textures)
        panels.textureList.push_back(textureRowOf(t));
    panels.txtPublic = std::to_string(model.publicMaterialCount);
    panels.txtLocal = std::to_string(model.localMaterialCount);
    // The scale is grown again from 0 over the objects that are not deleted, as a load does.
    viewScale = 0;
    for (const PolygonObject& o : model.objects)
        if (!o.isDeleted())
            viewScale = static_cast<float>(grownViewScale(viewScale, o.size));

    // Positions the pages hold must name nodes that still exist.
    auto keepNode = [](const KeyedTree& tree, KeyedTree::Position& p) {
        if (!tree.contains(p))
            p = tree.roots().empty() ? KeyedTree::kNone : tree.roots().front();
    };
    keepNode(hierarchy, panels.hierarchy.selectedNode);
    panels.hierarchy.nodX = panels.hierarchy.dropHighlight = KeyedTree::kNone;
    keepNode(mex.tree, panels.chunk.selectedNode);
    animationListsRestored(*this);

    // The views rebuild before the selection is reapplied, so selecting reaches the new objects.
    notify(Change::DocumentsRestored);
    if (objectExists(selectedObject)) {
        selectObject(*this, selectedObject);
    } else {
        selectedObject = -1;
        panels.lblKey.clear();
        panels.dxLabel1 = "Nothing selected";
        panels.controls.applyButtons = false;
    }
    // Sent last, so the Undo and Redo entries show the history's new position.
    notifyHistory();
}

} // namespace skelvar
