#pragma once
#include <string>
#include <vector>

#include "base/keyed_tree.h"
#include "preview/pick_target.h"

namespace skelvar {

class Workspace;

inline constexpr const char* kChildOfOwnChildMessage = "A node can't be made a child of its own children.";
inline constexpr const char* kCantCloneBaseMessage = "Can't clone base object!";
inline constexpr const char* kCantDeleteBaseMessage = "Can't delete base object!";

// ---- Selection and visibility ----

// Makes object i the selected one and fills the panels; the caller sets
// selectedObject first.
void selectObject(Workspace& ws, int index);
// Makes object index (-1: none) the selected one and announces it; the
// preview draws the old one in its own colour again and the new one in the
// selection colour.
void setSelectedObject(Workspace& ws, int index);
void showObject(Workspace& ws, int index);
void hideObject(Workspace& ws, int index);
// The object's frame must be placed again from its local matrix.
void refreshObjectFrame(Workspace& ws, int index);

// A node of the hierarchy tree is clicked.
void hierarchyNodeClicked(Workspace& ws, KeyedTree::Position node);
// A node's tick box changed.
void hierarchyNodeTicked(Workspace& ws, KeyedTree::Position node, bool ticked);

// A click on the preview canvas at (x, y): asks the scene what lies there.
void pickObjectAt(Workspace& ws, double x, double y);
// The same with the hits given: the object pickedObject names is selected;
// hits on anything else leave the selection; no hits at all clear it.
void pickObjectFromHits(Workspace& ws, const std::vector<PickTarget>& hits);
// Clears the selection (a click on empty space).
void deselectObject(Workspace& ws);

// ---- The hierarchy tree ----

// Timing of a press on the tree: dragging starts only once the button has
// been held for more than a second. Times are seconds of the day.
void hierarchyMouseDown(Workspace& ws, double timeOfDay);
// True when a drag should start now.
bool hierarchyMouseMove(Workspace& ws, double timeOfDay, bool leftButtonHeld);
void hierarchyMouseUp(Workspace& ws);

// Drops the node `dragged` on `target` (kNone: dropped on no node). Returns
// true when the node moved: it becomes target's last child, its links are
// recomputed and its frame follows. A drop on the node's own subtree is
// refused with kChildOfOwnChildMessage (OK clears the drop highlight).
bool dropHierarchyNode(Workspace& ws, KeyedTree::Position dragged, KeyedTree::Position target);

// The user finished editing the label of `node`. Returns true when the name
// was taken; an empty name, a reserved one, or one another object already
// has is refused with a message and the label keeps the old name, since
// links, tracks and guns find objects by name.
bool renameHierarchyNode(Workspace& ws, KeyedTree::Position node, const std::string& newText);

// "Clone Object" and "Delete Object" on the tree's selected node.
bool cloneSelectedObject(Workspace& ws);
bool deleteSelectedObject(Workspace& ws);

// "Only show objects with current animations" clicked, with its new state.
void setOnlyShowAnimated(Workspace& ws, bool ticked);

// "Edit Matrix" and the preview's context menu.
void showObjectPage(Workspace& ws, int page);

} // namespace skelvar
