#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace skelvar {

// The model behind the editor's tree views (the object hierarchy and the
// extension tree): nodes with a unique key, a text, a tick and an expanded
// flag, nested in ordered children.
//
// A node is addressed by its position: nodes are numbered from 1 in the order
// they were added, and a number is never given again until the tree is
// cleared, so a position held by a caller keeps naming the same node (or no
// node, once that one is removed). 0 means "no node".
//
// The collection order is the order in which the nodes were added (ascending
// positions, removed nodes left out). It is independent of where a node hangs:
// moving a node keeps its place in the collection. Walks that must match what a
// tree control's node collection gives (saving the extensions in tree order,
// rebuilding object links, making unique names) use this order.
//
// The tree is a plain value: copying it copies every node.
class KeyedTree {
public:
    using Position = int;
    static constexpr Position kNone = 0;

    enum class Place { First, Last };

    // Removes every node; positions start again at 1.
    void clear();

    // Number of nodes in the tree.
    std::size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }

    // Adding throws std::invalid_argument when the key is empty or already
    // used by a node of the tree, or when the relative node does not exist.
    // Each returns the new node's position.

    // A top-level node, first or last among the top-level nodes.
    Position addRoot(std::string key, std::string text, Place place = Place::Last);
    // A child of parent, first or last among its children.
    Position addChild(Position parent, std::string key, std::string text, Place place = Place::Last);
    // A sibling placed right before or right after the given node.
    Position addBefore(Position sibling, std::string key, std::string text);
    Position addAfter(Position sibling, std::string key, std::string text);

    // Makes node the last child of newParent (the last top-level node when
    // newParent is kNone), with its whole subtree. Refuses, changing nothing,
    // when newParent is the node itself or one of its descendants; returns
    // whether the node moved. Throws std::invalid_argument for a position
    // that names no node.
    bool move(Position node, Position newParent);

    // Removes the node with its whole subtree; their keys become free.
    // Removing a position that names no node does nothing.
    void remove(Position node);

    bool contains(Position node) const;
    // Position of the node with this key, kNone when there is none.
    Position find(std::string_view key) const;

    // Node properties. Reading or writing a position that names no node throws
    // std::out_of_range.
    const std::string& key(Position node) const;
    const std::string& text(Position node) const;
    void setText(Position node, std::string text);
    bool tick(Position node) const;
    void setTick(Position node, bool ticked);
    bool expanded(Position node) const;
    void setExpanded(Position node, bool value);

    // Structure. kNone where there is no such node.
    Position parent(Position node) const;
    const std::vector<Position>& children(Position node) const;
    std::size_t childCount(Position node) const { return children(node).size(); }
    Position firstChild(Position node) const;
    Position lastChild(Position node) const;
    Position nextSibling(Position node) const;
    Position previousSibling(Position node) const;
    const std::vector<Position>& roots() const { return roots_; }
    // The node itself or an ancestor of it is ancestor.
    bool isSameOrDescendant(Position node, Position ancestor) const;

    // Every node in collection order (order of addition).
    std::vector<Position> collectionOrder() const;
    // Every node depth first, parents before children, children in order.
    std::vector<Position> depthFirstOrder() const;

private:
    struct Node {
        std::string key;
        std::string text;
        bool tick = false;
        bool expanded = false;
        bool alive = false;
        Position parent = kNone;
        // Where the node stands among its siblings, kept up to date by every
        // change of a sibling list, so a sibling is found without a search
        // (rebuilding the links of every object walks every node's sibling).
        std::size_t indexInParent = 0;
        std::vector<Position> children;
    };

    Node& node(Position p);
    const Node& node(Position p) const;
    Position create(std::string key, std::string text, Position parent);
    std::vector<Position>& siblingsOf(Position parent);
    void detach(Position p);
    // Inserts p into its parent's sibling list at index and renumbers the
    // siblings after it.
    void insertSibling(std::vector<Position>& siblings, std::size_t index, Position p);
    void renumberFrom(std::vector<Position>& siblings, std::size_t index);

    std::vector<Node> nodes_;  // index = position - 1
    std::vector<Position> roots_;
    std::unordered_map<std::string, Position> byKey_;
    std::size_t count_ = 0;
};

} // namespace skelvar
