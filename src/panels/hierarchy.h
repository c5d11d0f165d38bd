#pragma once
#include <string>

#include "base/keyed_tree.h"
#include "geometry/model.h"

namespace skelvar {

class EventLog;

// The object index a hierarchy node stands for: its key after the first
// character ("o12" -> 12); -1 for a key that does not name one.
int objectIndexOfKey(const std::string& key);
std::string objectKey(int objectIndex);

// Builds the hierarchy tree of a freshly loaded model: a node "o" + i per
// object (children of "o0" when the object has a mother, top level
// otherwise), then, from the last object to the first, every node with a
// mother moves under the node at position mother. Every node is expanded and
// ticked. Deleted objects get no node.
void buildHierarchyTree(KeyedTree& tree, const ShipModel& model);

// Rewrites mother, daughter and sister of every object from the tree.
void calcHeirachy(const KeyedTree& tree, ShipModel& model, EventLog& log);

// A new unique name for a copy of the node at position p, from the last run
// of digits in its text.
std::string checkName(const KeyedTree& tree, KeyedTree::Position p, EventLog& log);
// The node with the same base as the node at q and the highest number above
// 0 (the first found wins a tie); kNone when there is none.
KeyedTree::Position checkParent(const KeyedTree& tree, KeyedTree::Position q);
// The largest object index in any node key, at least objectCount - 1.
int checkKey(const KeyedTree& tree, int objectCount);

// The position of the first node whose key denotes the object, kNone if none.
KeyedTree::Position nodeIndexOfObject(const KeyedTree& tree, int objectIndex);

} // namespace skelvar
