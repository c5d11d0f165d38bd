/*
 * Keeps every node in one vector indexed by position minus one, beside a key index and per-parent
 * lists of child positions. Removed nodes stay as dead slots, so a position is not reused until
 * clear. Each insert goes through create, which appends the node and registers its key, then
 * through insertSibling, which places it in a sibling list and renumbers indexInParent. node() is
 * the checked accessor the other methods rely on.
 */
#include "base/keyed_tree.h"

#include <algorithm>
#include <stdexcept>

namespace skelvar {

namespace {

// Returned by children() for a position that names no node, so callers get an empty list rather
// than an exception.
const std::vector<KeyedTree::Position>& noChildren()
{
    static const std::vector<KeyedTree::Position> none;
    return none;
}

} // namespace

void KeyedTree::clear()
{
    nodes_.clear();
    roots_.clear();
    byKey_.clear();
    // Emptying nodes_ is what lets positions restart at 1, because create takes the next position
    // from its size.
    count_ = 0;
}

bool KeyedTree::contains(Position p) const
{
    // Position 0 and positions past the vector fail; a removed node's slot is still in nodes_, but
    // its alive flag is false.
    return p >= 1 && static_cast<std::size_t>(p) <= nodes_.size() && nodes_[static_cast<std::size_t>(p - 1)].alive;
}

KeyedTree::Node& KeyedTree::node(Position p)
{
    if (!contains(p))
        throw std::out_of_range("No tree node at position " + std::to_string(p));
    return nodes_[static_cast<std::size_t>(p - 1)];
}

const KeyedTree::Node& KeyedTree::node(Position p) const
{
    if (!contains(p))
        throw std::out_of_range("No tree node at position " + std::to_string(p));
    return nodes_[static_cast<std::size_t>(p - 1)];
}

KeyedTree::Position KeyedTree::find(std::string_view key) const
{
    const auto it = byKey_.find(std::string(key));
    return it == byKey_.end() ? kNone : it->second;
}

std::vector<KeyedTree::Position>& KeyedTree::siblingsOf(Position parent)
{
    return parent == kNone ? roots_ : node(parent).children;
}

KeyedTree::Position KeyedTree::create(std::string key, std::string text, Position parent)
{
    // Both checks run before anything is added, so a refused key leaves the tree unchanged.
    if (key.empty())
        throw std::invalid_argument("A tree node needs a key");
    if (byKey_.count(key) != 0)
        throw std::invalid_argument("The tree key '" + key + "' is already used");
    Node n;
    n.key = std::move(key);
    n.text = std::move(text);
    n.alive = true;
    n.parent = parent;
    nodes_.push_back(std::move(n));
    // Positions are 1-based: the first node pushed makes the size 1, so it gets position 1.
    const auto p = static_cast<Position>(nodes_.size());
    // The map key is copied from the stored node, because the argument has already been moved
    // from.
    byKey_.emplace(nodes_.back().key, p);
    ++count_;
    return p;
}

KeyedTree::Position KeyedTree::addRoot(std::string key, std::string text, Place place)
{
    const Position p = create(std::move(key), std::move(text), kNone);
    insertSibling(roots_, place == Place::First ? 0 : roots_.size(), p);
    return p;
}

KeyedTree::Position KeyedTree::addChild(Position parent, std::string key, std::string text, Place place)
{
    if (!contains(parent))
        throw std::invalid_argument("No parent tree node at position " + std::to_string(parent));
    const Position p = create(std::move(key), std::move(text), parent);
    // The parent is looked up after create, because push_back may reallocate nodes_.
    auto& siblings = node(parent).children;
    insertSibling(siblings, place == Place::First ? 0 : siblings.size(), p);
    return p;
}

KeyedTree::Position KeyedTree::addBefore(Position sibling, std::string key, std::string text)
{
    if (!contains(sibling))
        throw std::invalid_argument("No tree node at position " + std::to_string(sibling));
    const Position parentPos = node(sibling).parent;
    const Position p = create(std::move(key), std::move(text), parentPos);
    // This is read after create for the same reason; the new node takes the sibling's own index,
    // and the sibling shifts one to the right.
    const std::size_t at = node(sibling).indexInParent;
    insertSibling(siblingsOf(parentPos), at, p);
    return p;
}

KeyedTree::Position KeyedTree::addAfter(Position sibling, std::string key, std::string text)
{
    if (!contains(sibling))
        throw std::invalid_argument("No tree node at position " + std::to_string(sibling));
    const Position parentPos = node(sibling).parent;
    const Position p = create(std::move(key), std::move(text), parentPos);
    const std::size_t at = node(sibling).indexInParent + 1;
    insertSibling(siblingsOf(parentPos), at, p);
    return p;
}

void KeyedTree::insertSibling(std::vector<Position>& siblings, std::size_t index, Position p)
{
    siblings.insert(siblings.begin() + static_cast<std::ptrdiff_t>(index), p);
    // Every sibling from index on has moved by one, so their stored indexes are rewritten; those
    // before it keep theirs.
    renumberFrom(siblings, index);
}

void KeyedTree::renumberFrom(std::vector<Position>& siblings, std::size_t index)
{
    for (std::size_t i = index; i < siblings.size(); ++i)
        nodes_[static_cast<std::size_t>(siblings[i] - 1)].indexInParent = i;
}

void KeyedTree::detach(Position p)
{
    auto& siblings = siblingsOf(node(p).parent);
    const std::size_t index = node(p).indexInParent;
    // The node's own parent and indexInParent are left as they were; move and remove set or reset
    // them afterwards.
    siblings.erase(siblings.begin() + static_cast<std::ptrdiff_t>(index));
    renumberFrom(siblings, index);
}

bool KeyedTree::isSameOrDescendant(Position p, Position ancestor) const
{
    for (Position at = p; at != kNone; at = node(at).parent)
        if (at == ancestor)
            return true;
    return false;
}

bool KeyedTree::move(Position p, Position newParent)
{
    if (!contains(p))
        throw std::invalid_argument("No tree node at position " + std::to_string(p));
    if (newParent != kNone && !contains(newParent))
        throw std::invalid_argument("No tree node at position " + std::to_string(newParent));
    // Walking up from newParent finds p when the move would form a cycle: moving 2 under 5, whose
    // chain of parents is 5, 3, 2, is refused.
    if (newParent != kNone && isSameOrDescendant(newParent, p))
        return false;
    detach(p);
    // The parent is set only after detach, which needs the old parent to find the list it takes
    // the node out of.
    node(p).parent = newParent;
    auto& siblings = siblingsOf(newParent);
    insertSibling(siblings, siblings.size(), p);
    return true;
}

void KeyedTree::remove(Position p)
{
    if (!contains(p))
        return;
    detach(p);
    // Free the whole subtree without recursion: a deep chain of nodes must not
    // exhaust the stack.
    std::vector<Position> pending{p};
    while (!pending.empty()) {
        const Position at = pending.back();
        pending.pop_back();
        Node& n = node(at);
        // The children are queued before the node is reset, because resetting it clears its
        // children list.
        pending.insert(pending.end(), n.children.begin(), n.children.end());
        // Erasing the key frees it for a new node; resetting to Node{} clears alive, so the
        // position reads as absent while its slot stays in nodes_.
        byKey_.erase(n.key);
        n = Node{};
        --count_;
    }
}

const std::string& KeyedTree::key(Position p) const { return node(p).key; }
const std::string& KeyedTree::text(Position p) const { return node(p).text; }
void KeyedTree::setText(Position p, std::string text) { node(p).text = std::move(text); }
bool KeyedTree::tick(Position p) const { return node(p).tick; }
void KeyedTree::setTick(Position p, bool ticked) { node(p).tick = ticked; }
bool KeyedTree::expanded(Position p) const { return node(p).expanded; }
void KeyedTree::setExpanded(Position p, bool value) { node(p).expanded = value; }

KeyedTree::Position KeyedTree::parent(Position p) const { return node(p).parent; }

const std::vector<KeyedTree::Position>& KeyedTree::children(Position p) const
{
    return contains(p) ? node(p).children : noChildren();
}

KeyedTree::Position KeyedTree::firstChild(Position p) const
{
    const auto& c = children(p);
    return c.empty() ? kNone : c.front();
}

KeyedTree::Position KeyedTree::lastChild(Position p) const
{
    const auto& c = children(p);
    return c.empty() ? kNone : c.back();
}

KeyedTree::Position KeyedTree::nextSibling(Position p) const
{
    const Node& n = node(p);
    const auto& siblings = n.parent == kNone ? roots_ : node(n.parent).children;
    // indexInParent lets the neighbour be read directly, with no search of the list.
    return n.indexInParent + 1 < siblings.size() ? siblings[n.indexInParent + 1] : kNone;
}

KeyedTree::Position KeyedTree::previousSibling(Position p) const
{
    const Node& n = node(p);
    const auto& siblings = n.parent == kNone ? roots_ : node(n.parent).children;
    return n.indexInParent > 0 ? siblings[n.indexInParent - 1] : kNone;
}

std::vector<KeyedTree::Position> KeyedTree::collectionOrder() const
{
    std::vector<Position> order;
    order.reserve(count_);
    // Dead slots are skipped; ascending slot order is the order of addition, whatever moves came
    // later.
    for (std::size_t i = 0; i < nodes_.size(); ++i)
        if (nodes_[i].alive)
            order.push_back(static_cast<Position>(i + 1));
    return order;
}

std::vector<KeyedTree::Position> KeyedTree::depthFirstOrder() const
{
    std::vector<Position> order;
    order.reserve(count_);
    // Pushing in reverse makes the first root pop first; children are pushed the same way, so each
    // subtree is finished before its next sibling.
    std::vector<Position> pending(roots_.rbegin(), roots_.rend());
    while (!pending.empty()) {
        const Position at = pending.back();
        pending.pop_back();
        order.push_back(at);
        const auto& c = node(at).children;
        pending.insert(pending.end(), c.rbegin(), c.rend());
    }
    return order;
}

} // namespace skelvar
