/*
 * Handles object selection, visibility, picking from the preview, drag timing in the hierarchy
 * tree, and cloning, deleting, reparenting and renaming objects. The KeyedTree in ws.hierarchy
 * ties nodes to object indices through their keys, and changes reach the preview and panels
 * through ws.notify. A selection first runs setSelectedObject, which stores the index and sends
 * the notice, then selectObject, which fills the name, matrix, rotation, property and keyframe
 * displays. Clone and delete change both the model and the tree and then recalculate the
 * hierarchy. Their public forms wrap them in an EditRecorder that is committed only on success.
 */
#include "app/object_commands.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "app/matrix_commands.h"
#include "app/tools_commands.h"
#include "app/edit_history.h"
#include "app/edits.h"
#include "app/workspace.h"
#include "panels/hierarchy.h"

namespace skelvar {

namespace {

using Position = KeyedTree::Position;

int objectOfNode(const Workspace& ws, Position node)
{
    // A position that is not in the tree gives -1, which validIndex and objectExists both reject.
    return ws.hierarchy.contains(node) ? objectIndexOfKey(ws.hierarchy.key(node)) : -1;
}

bool validIndex(const Workspace& ws, int index)
{
    return index >= 0 && static_cast<std::size_t>(index) < ws.model.objects.size();
}

void expandAll(KeyedTree& tree)
{
    for (Position p : tree.collectionOrder())
        tree.setExpanded(p, true);
}

// After a structural change every frame hangs under its mother again.
void reattachAllFrames(Workspace& ws)
{
    // Deleted objects are skipped. Each other object gets its reparent notice before its frame is
    // refreshed.
    for (std::size_t i = 0; i < ws.model.objects.size(); ++i) {
        if (ws.model.objects[i].isDeleted())
            continue;
        ws.notify(Change::ObjectReparented, static_cast<int>(i));
        refreshObjectFrame(ws, static_cast<int>(i));
    }
}

} // namespace

// ---- Selection and visibility ----

void refreshObjectFrame(Workspace& ws, int index)
{
    if (validIndex(ws, index))
        ws.notify(Change::ObjectMatrix, index);
}

void setSelectedObject(Workspace& ws, int index)
{
    const int before = ws.selectedObject;
    ws.selectedObject = index;
    // The notice carries both the new and the previous index, so listeners can update the old
    // selection as well as the new one.
    ws.notify(Change::SelectionChanged, index, before);
}

void selectObject(Workspace& ws, int index)
{
    if (!ws.objectExists(index))
        return;
    const PolygonObject& o = ws.model.objects[static_cast<std::size_t>(index)];
    ws.panels.lblObjectName = o.name;
    refreshObjectFrame(ws, index);
    getMatrix(ws, index);
    showRotationBoxes(ws, o.localMatrix);
    ws.showObjectProperties(index);
    if (ws.hooks.showObjectKeyframes)
        ws.hooks.showObjectKeyframes(ws, index);
    refreshObjectFrame(ws, index);
    const std::string& name = ws.model.objects[static_cast<std::size_t>(index)].name;
    // The gun recoil control appears only when some gun's boundObject equals this object's name
    // exactly.
    ws.panels.controls.showGunRecoil =
        std::any_of(ws.guns.begin(), ws.guns.end(), [&](const GunInfo& g) { return g.boundObject == name; });
}

void showObject(Workspace& ws, int index)
{
    if (!validIndex(ws, index))
        return;
    // The preview is told first, and then the tree tick is set to match whenever the object has a
    // node.
    ws.notify(Change::ObjectShown, index, -1, true);
    const Position node = nodeIndexOfObject(ws.hierarchy, index);
    if (node != KeyedTree::kNone)
        ws.hierarchy.setTick(node, true);
}

void hideObject(Workspace& ws, int index)
{
    if (!validIndex(ws, index))
        return;
    ws.notify(Change::ObjectShown, index, -1, false);
    const Position node = nodeIndexOfObject(ws.hierarchy, index);
    if (node != KeyedTree::kNone)
        ws.hierarchy.setTick(node, false);
}

void hierarchyNodeClicked(Workspace& ws, Position node)
{
    if (!ws.hierarchy.contains(node))
        return;
    ws.panels.hierarchy.selectedNode = node;
    const int index = objectOfNode(ws, node);
    // A node whose object does not exist still becomes the tree's selected node, but nothing else
    // changes.
    if (!ws.objectExists(index))
        return;
    ws.panels.lblKey = ws.hierarchy.key(node);
    setSelectedObject(ws, index);
    selectObject(ws, index);
    ws.panels.dxLabel1 = "Selected object: " + ws.model.objects[static_cast<std::size_t>(index)].name;
    ws.panels.controls.applyButtons = true;
}

void hierarchyNodeTicked(Workspace& ws, Position node, bool ticked)
{
    const int index = objectOfNode(ws, node);
    if (!ws.objectExists(index))
        return;
    if (ticked)
        showObject(ws, index);
    else
        hideObject(ws, index);
}

void deselectObject(Workspace& ws)
{
    ws.panels.lblKey.clear();
    setSelectedObject(ws, -1);
    ws.panels.dxLabel1 = "Nothing selected";
    ws.panels.controls.applyButtons = false;
}

void pickObjectAt(Workspace& ws, double x, double y)
{
    std::vector<PickTarget> hits;
    // Without a scene there are no hits, so a click deselects. Coordinates are rounded half away
    // from zero: (10.5, 3.4) gives (11, 3).
    if (ws.scene())
        hits = ws.scene()->pick(ws, static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)));
    pickObjectFromHits(ws, hits);
}

void pickObjectFromHits(Workspace& ws, const std::vector<PickTarget>& hits)
{
    if (hits.empty()) {
        deselectObject(ws);
        return;
    }
    const int index = pickedObject(hits);
    // A hit on a deleted object's frame (or one the documents no longer
    // have) names nothing, as a hit on a gizmo does.
    const PolygonObject* picked = ws.objectExists(index) ? &ws.model.object(index) : nullptr;
    ws.panels.dxLabel1 = "Selected object: " + (picked ? picked->name : std::string());
    if (picked) {
        ws.panels.lblKey = objectKey(index);
        setSelectedObject(ws, index);
        selectObject(ws, index);
        // The page switches only when the main tab is ordered before kTabShipInfo and the keyframe
        // page is not open. In that case the objects tab's matrix page is shown.
        if (ws.panels.mainTab < kTabShipInfo && ws.panels.objectPage != kPageKeyframes) {
            ws.panels.mainTab = kTabObjects;
            ws.panels.objectPage = kPageMatrix;
        }
        const Position node = nodeIndexOfObject(ws.hierarchy, index);
        if (node != KeyedTree::kNone)
            ws.panels.hierarchy.selectedNode = node;
    }
    // The Apply buttons follow the selection: a click that hits only gizmos
    // leaves whatever was selected before.
    ws.panels.controls.applyButtons = ws.objectExists(ws.selectedObject);
}

// ---- The hierarchy tree ----

void hierarchyMouseDown(Workspace& ws, double timeOfDay)
{
    HierarchyPanel& hp = ws.panels.hierarchy;
    // -1 means no press is pending. Only the first press time is kept until hierarchyMouseUp
    // resets it.
    if (hp.dragStartTime == -1)
        hp.dragStartTime = timeOfDay;
    hp.nodX = hp.selectedNode;
    hp.dropHighlight = KeyedTree::kNone;
}

bool hierarchyMouseMove(Workspace& ws, double timeOfDay, bool leftButtonHeld)
{
    const HierarchyPanel& hp = ws.panels.hierarchy;
    if (!leftButtonHeld || ws.hierarchy.empty() || hp.dragStartTime < 0)
        return false;
    // Times are seconds of the day. With a press at 86399.5 and a move at 0.7, held is -86398.8 +
    // 86400 = 1.2, which is over one second, so it counts as a drag.
    double held = timeOfDay - hp.dragStartTime;
    if (held < 0)
        held += 86400; // the press began before midnight
    return held > 1.0;
}

void hierarchyMouseUp(Workspace& ws) { ws.panels.hierarchy.dragStartTime = -1; }



namespace {

// A clone is saved as one record that points at its source's lists, which
// the writer allows while the two hold the same data. So the clone shares
// with its source and holds what those lists hold, the source's normal
// indices included; an edit of the clone then makes it write its own lists.
int cloneSharingSource(Workspace& ws, int source, int newIndex, const std::string& name)
{
    const int created = cloneObject(ws, source, newIndex, name);
    if (created < 0)
        return created;
    const PolygonObject& s = ws.model.objects[static_cast<std::size_t>(source)];
    PolygonObject& clone = ws.model.objects[static_cast<std::size_t>(created)];
    // The source index is stored as int16. The 32767-object limit in doCloneSelectedObject keeps
    // it in range for clones made there.
    clone.sharedWith = static_cast<std::int16_t>(source);
    // Normal indices are copied only for vertex positions that both objects have.
    for (std::size_t v = 0; v < clone.vertices.size() && v < s.vertices.size(); ++v)
        clone.vertices[v].normalIndex = s.vertices[v].normalIndex;
    return created;
}

// Copies the subtree below p, where q is the node p hangs under (-1 for the
// clicked node itself, whose copy was made by the caller). copies maps every
// node copied in this clone to its copy.
void traverseTree(Workspace& ws, Position p, int q, std::map<Position, Position>& copies)
{
    KeyedTree& tree = ws.hierarchy;
    EventLog& log = ws.log();
    log.logLine(1, "Checking: " + tree.text(p) + " -- " + std::to_string(q));
    // The root call (q = -1) copies nothing itself. Every recursive call passes the node's
    // original parent as q.
    if (q >= 0) {
        log.logLine(2, tree.text(p) + " " + tree.key(p));
        log.logLine(2, "   orig parent: " + tree.text(q));
        const std::string name = checkName(tree, p, log);
        // The new object's number is one past what checkKey finds for the current object count.
        const int m = checkKey(tree, static_cast<int>(ws.model.objects.size())) + 1;
        log.logLine(2, "   adding: " + name + "/" + std::to_string(m));
        Position r = checkParent(tree, q);
        // The numbering finds the copy of q; should a name outside the clone
        // carry a higher number, the copy made here is the parent all the same.
        const auto made = copies.find(q);
        if (made != copies.end() && r != made->second)
            r = made->second;
        log.logLine(2, "   new parent: " + tree.text(r));
        log.logLine(2, "             : " + tree.key(r));
        // The clone is made of p's own object and added under r with its own key, ticked. It is
        // then recorded in copies so p's children find it as their parent.
        const int created = cloneSharingSource(ws, objectOfNode(ws, p), m, name);
        if (created >= 0) {
            const Position copy = tree.addChild(r, objectKey(created), name);
            tree.setTick(copy, true);
            copies[p] = copy;
        }
    }
    // The child list is taken before the recursion adds nodes to the tree.
    const std::vector<Position> children = tree.children(p);
    for (Position child : children)
        traverseTree(ws, child, p, copies);
}

std::size_t subtreeSize(const KeyedTree& tree, Position p)
{
    // The node counts itself, so a leaf gives 1 and a node with two leaf children gives 3.
    std::size_t n = 1;
    for (Position c : tree.children(p))
        n += subtreeSize(tree, c);
    return n;
}

void traverseTreeDelete(Workspace& ws, Position p)
{
    KeyedTree& tree = ws.hierarchy;
    // Children go first, so every object in the subtree is marked before the caller removes the
    // nodes.
    const std::vector<Position> children = tree.children(p);
    for (Position child : children)
        traverseTreeDelete(ws, child);
    const std::string text = tree.text(p);
    ws.log().logLine(2, "Deleting object: " + text);
    const int index = objectOfNode(ws, p);
    if (!validIndex(ws, index))
        return;
    // Deletion only renames the object to kDeletedName. The object stays in the model, so the
    // other objects keep their indices.
    ws.model.objects[static_cast<std::size_t>(index)].name = kDeletedName;
    ws.log().logLine(2, "  -> Key: " + std::to_string(index) + " Name: " + kDeletedName);
    ws.notify(Change::ObjectDeleted, index);
}

} // namespace

static bool doCloneSelectedObject(Workspace& ws)
{
    KeyedTree& tree = ws.hierarchy;
    const Position node = ws.panels.hierarchy.selectedNode;
    if (!tree.contains(node))
        return false;
    // Only the root node has no parent, and the root holds the base object.
    if (tree.parent(node) == KeyedTree::kNone) {
        ws.host().showMessage(kCantCloneBaseMessage);
        return false;
    }
    // The copy is made of the node's object, whatever the preview selected.
    const int source = objectOfNode(ws, node);
    if (!ws.objectExists(source))
        return false;
    // The whole subtree is counted: 32760 objects plus a 10-node subtree gives 32770, which is
    // refused.
    if (ws.model.objects.size() + subtreeSize(tree, node) > 32767) {
        ws.host().showMessage("Can't clone: a ship holds at most 32767 objects.");
        return false;
    }
    const std::string name = checkName(tree, node, ws.log());
    const int n = checkKey(tree, static_cast<int>(ws.model.objects.size()));
    if (ws.prefs().CreateGunChunkOnClone && ws.hooks.selectChunkForClone)
        ws.hooks.selectChunkForClone(ws);
    ws.log().logLine(2, "Adding object: " + name + "/" + std::to_string(n));
    const int created = cloneSharingSource(ws, source, n + 1, name);
    if (created < 0)
        return false;
    // The copy becomes a sibling of the clicked node, under the same parent.
    const Position copy = tree.addChild(tree.parent(node), objectKey(created), name);
    tree.setTick(copy, true);
    // Seeding copies with the clicked node lets its children find this copy as their parent.
    std::map<Position, Position> copies{{node, copy}};
    traverseTree(ws, node, -1, copies);
    ws.calcHeirachy();
    reattachAllFrames(ws);
    expandAll(tree);
    return true;
}

static bool doDeleteSelectedObject(Workspace& ws)
{
    KeyedTree& tree = ws.hierarchy;
    const Position node = ws.panels.hierarchy.selectedNode;
    if (!tree.contains(node))
        return false;
    const Position parent = tree.parent(node);
    if (parent == KeyedTree::kNone) {
        ws.host().showMessage(kCantDeleteBaseMessage);
        return false;
    }
    // Objects are marked before tree.remove, because traverseTreeDelete reads each node's key to
    // find its object.
    traverseTreeDelete(ws, node);
    tree.remove(node);
    // The parent of the deleted node becomes the tree's selected node.
    ws.panels.hierarchy.selectedNode = parent;
    ws.calcHeirachy();
    expandAll(tree);
    // A deleted object can't stay selected: its matrix and keys are no
    // longer anyone's to edit.
    if (ws.selectedObject >= 0 && !ws.objectExists(ws.selectedObject)) {
        ws.panels.lblKey.clear();
        setSelectedObject(ws, -1);
        ws.panels.dxLabel1 = "Nothing selected";
        ws.panels.controls.applyButtons = false;
    }
    return true;
}

void setOnlyShowAnimated(Workspace& ws, bool ticked)
{
    ws.panels.hierarchy.onlyAnimated = ticked;
    // Unticking shows every object. Ticking hides ticked objects whose animationIndex is -1 and
    // shows animated objects that are not ticked.
    for (Position node : ws.hierarchy.collectionOrder()) {
        const int index = objectOfNode(ws, node);
        if (!ws.objectExists(index))
            continue;
        if (!ticked) {
            showObject(ws, index);
        } else if (ws.model.objects[static_cast<std::size_t>(index)].animationIndex == -1) {
            if (ws.hierarchy.tick(node))
                hideObject(ws, index);
        } else if (!ws.hierarchy.tick(node)) {
            showObject(ws, index);
        }
    }
}

void showObjectPage(Workspace& ws, int page)
{
    ws.panels.mainTab = kTabObjects;
    ws.panels.objectPage = page;
}

bool dropHierarchyNode(Workspace& ws, Position dragged, Position target)
{
    HierarchyPanel& hp = ws.panels.hierarchy;
    const KeyedTree& tree = ws.hierarchy;
    hp.dragStartTime = -1;
    hp.dropHighlight = tree.contains(target) ? target : KeyedTree::kNone;
    if (hp.dropHighlight == KeyedTree::kNone || !tree.contains(dragged))
        return false;
    // Nodes with the same text, including a node dropped on itself, are refused and clear the
    // highlight.
    if (tree.text(target) == tree.text(dragged)) {
        hp.dropHighlight = KeyedTree::kNone;
        return false;
    }
    switch (reparentObject(ws, objectOfNode(ws, dragged), objectOfNode(ws, target))) {
    case ReparentResult::Moved:
        hp.dropHighlight = KeyedTree::kNone;
        return true;
    case ReparentResult::OwnChild:
        // Answering Ok only clears the highlight. In both the OwnChild and the Invalid case
        // nothing moves and false is returned.
        if (ws.host().ask(kChildOfOwnChildMessage, MessageButtons::OkCancel) == MessageAnswer::Ok)
            hp.dropHighlight = KeyedTree::kNone;
        return false;
    case ReparentResult::Invalid:
        break;
    }
    return false;
}

bool renameHierarchyNode(Workspace& ws, Position node, const std::string& newText)
{
    const int index = objectOfNode(ws, node);
    if (!ws.objectExists(index))
        return false;
    const std::string oldName = ws.model.objects[static_cast<std::size_t>(index)].name;
    // objectNameRefusal returns an empty string when the name is acceptable; any other text is the
    // message shown.
    if (const std::string why = objectNameRefusal(ws.model, oldName, newText); !why.empty()) {
        ws.host().showMessage(why);
        return false;
    }
    if (!renameObject(ws, index, newText))
        return false;
    ws.panels.lblObjectName = newText;
    return true;
}

// ---- The undoable forms ----

namespace {

std::string nodeText(const KeyedTree& tree, Position p) { return tree.contains(p) ? tree.text(p) : std::string(); }

} // namespace



bool cloneSelectedObject(Workspace& ws)
{
    // The label is read before the edit runs, because a delete removes the node it names.
    EditRecorder edit(ws, "Clone " + nodeText(ws.hierarchy, ws.panels.hierarchy.selectedNode));
    const bool cloned = doCloneSelectedObject(ws);
    if (cloned)
        edit.commit();
    return cloned;
}

bool deleteSelectedObject(Workspace& ws)
{
    EditRecorder edit(ws, "Delete " + nodeText(ws.hierarchy, ws.panels.hierarchy.selectedNode));
    const bool deleted = doDeleteSelectedObject(ws);
    if (deleted)
        edit.commit();
    return deleted;
}

} // namespace skelvar
