/*
 * Tests KeyedTree, a tree whose nodes each hold a unique non-empty key, a text, a tick and an
 * expanded flag, and are addressed by positions handed out from 1 in order of addition. Nodes are
 * kept in two orders: collection order, fixed by when they were added, and tree order, changed by
 * the insertion place and by move. Lookup, sibling links, moving and removing subtrees, copying
 * and a very deep chain are checked against these orders.
 */
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <algorithm>
#include <stdexcept>

#include "base/keyed_tree.h"

using namespace skelvar;
using ::testing::ElementsAre;
using P = KeyedTree::Position;

namespace {

// Root
//   a
//     a1
//     a2
//   b
KeyedTree smallTree()
{
    // a is added before b, but a1 and a2 after b, so the positions are Root 1, a 2, b 3, a1 4, a2
    // 5.
    KeyedTree t;
    const P root = t.addRoot("Root", "Root text");
    const P a = t.addChild(root, "a", "A");
    t.addChild(root, "b", "B");
    t.addChild(a, "a1", "A1");
    t.addChild(a, "a2", "A2");
    return t;
}

std::vector<std::string> keysOf(const KeyedTree& t, const std::vector<P>& positions)
{
    std::vector<std::string> keys;
    for (P p : positions)
        keys.push_back(t.key(p));
    return keys;
}

} // namespace

TEST(KeyedTree, PositionsFollowTheOrderOfAdditionFromOne)
{
    const KeyedTree t = smallTree();
    EXPECT_EQ(t.size(), 5u);
    EXPECT_EQ(t.find("Root"), 1);
    EXPECT_EQ(t.find("a"), 2);
    EXPECT_EQ(t.find("b"), 3);
    EXPECT_EQ(t.find("a1"), 4);
    EXPECT_EQ(t.find("a2"), 5);
    EXPECT_EQ(t.find("missing"), KeyedTree::kNone);
    EXPECT_EQ(t.text(4), "A1");
}

TEST(KeyedTree, CollectionOrderIsOrderOfAdditionNotTreeOrder)
{
    const KeyedTree t = smallTree();
    EXPECT_THAT(keysOf(t, t.collectionOrder()), ElementsAre("Root", "a", "b", "a1", "a2"));
    // Depth-first order visits a node before its children and children in sibling order, so a1 and
    // a2 come before b although b was added first.
    EXPECT_THAT(keysOf(t, t.depthFirstOrder()), ElementsAre("Root", "a", "a1", "a2", "b"));
}

TEST(KeyedTree, ChildrenAndSiblings)
{
    const KeyedTree t = smallTree();
    const P root = t.find("Root"), a = t.find("a"), b = t.find("b");
    EXPECT_THAT(t.children(root), ElementsAre(a, b));
    EXPECT_EQ(t.firstChild(a), t.find("a1"));
    EXPECT_EQ(t.lastChild(a), t.find("a2"));
    EXPECT_EQ(t.nextSibling(t.find("a1")), t.find("a2"));
    EXPECT_EQ(t.nextSibling(t.find("a2")), KeyedTree::kNone);
    EXPECT_EQ(t.previousSibling(b), a);
    EXPECT_EQ(t.previousSibling(a), KeyedTree::kNone);
    EXPECT_EQ(t.firstChild(b), KeyedTree::kNone);
    EXPECT_EQ(t.parent(a), root);
    EXPECT_EQ(t.parent(root), KeyedTree::kNone);
    EXPECT_THAT(t.roots(), ElementsAre(root));
}

TEST(KeyedTree, AddsFirstLastBeforeAndAfter)
{
    KeyedTree t;
    const P root = t.addRoot("Root", "");
    const P mid = t.addChild(root, "mid", "");
    // Place::First puts the child in front of its siblings; without it the child is appended after
    // them.
    t.addChild(root, "first", "", KeyedTree::Place::First);
    t.addChild(root, "last", "");
    t.addBefore(mid, "beforeMid", "");
    t.addAfter(mid, "afterMid", "");
    t.addAfter(t.find("last"), "veryLast", "");
    EXPECT_THAT(keysOf(t, t.children(root)),
                ElementsAre("first", "beforeMid", "mid", "afterMid", "last", "veryLast"));
    // Insertion place does not change the collection order.
    EXPECT_THAT(keysOf(t, t.collectionOrder()),
                ElementsAre("Root", "mid", "first", "last", "beforeMid", "afterMid", "veryLast"));

    // addRoot with Place::First and addAfter on a root act on the list of roots in the same way.
    t.addRoot("top0", "", KeyedTree::Place::First);
    t.addAfter(root, "top2", "");
    EXPECT_THAT(keysOf(t, t.roots()), ElementsAre("top0", "Root", "top2"));
}

TEST(KeyedTree, RefusesDuplicateOrEmptyKeysAndMissingRelatives)
{
    KeyedTree t = smallTree();
    // Position 1 is Root, and the add fails because a1 is already used under a: keys must be
    // unique in the whole tree, not only among siblings.
    EXPECT_THROW(t.addChild(1, "a1", "again"), std::invalid_argument);
    EXPECT_THROW(t.addRoot("", "no key"), std::invalid_argument);
    // Position 99 was never handed out and 0 is no position, so a missing parent or sibling throws
    // invalid_argument, while reading text at a bad position throws out_of_range.
    EXPECT_THROW(t.addChild(99, "x", ""), std::invalid_argument);
    EXPECT_THROW(t.addBefore(0, "x", ""), std::invalid_argument);
    EXPECT_THROW(static_cast<void>(t.text(99)), std::out_of_range);
    EXPECT_EQ(t.size(), 5u);
    EXPECT_EQ(t.find("x"), KeyedTree::kNone);
}

TEST(KeyedTree, MoveTakesTheSubtreeAndBecomesLastChild)
{
    KeyedTree t = smallTree();
    const P a = t.find("a"), b = t.find("b");
    t.addChild(b, "b1", "");
    // move returns true when it has reparented the node; a's subtree goes with it and a lands
    // after b's existing child b1.
    ASSERT_TRUE(t.move(a, b));
    EXPECT_EQ(t.parent(a), b);
    EXPECT_THAT(keysOf(t, t.children(b)), ElementsAre("b1", "a"));
    EXPECT_THAT(keysOf(t, t.children(a)), ElementsAre("a1", "a2"));
    EXPECT_THAT(keysOf(t, t.children(t.find("Root"))), ElementsAre("b"));
    // Moving keeps positions and collection order.
    EXPECT_EQ(t.find("a"), 2);
    EXPECT_THAT(keysOf(t, t.collectionOrder()), ElementsAre("Root", "a", "b", "a1", "a2", "b1"));
    // Only tree order changes: b now comes before a depth-first, while positions and collection
    // order stay as they were.
    EXPECT_THAT(keysOf(t, t.depthFirstOrder()), ElementsAre("Root", "b", "b1", "a", "a1", "a2"));

    // Moving under the same parent makes it the last child.
    ASSERT_TRUE(t.move(t.find("a1"), a));
    EXPECT_THAT(keysOf(t, t.children(a)), ElementsAre("a2", "a1"));

    // Moving to the top level.
    ASSERT_TRUE(t.move(a, KeyedTree::kNone));
    EXPECT_THAT(keysOf(t, t.roots()), ElementsAre("Root", "a"));
}

TEST(KeyedTree, RefusesMovingANodeUnderItselfOrItsDescendants)
{
    KeyedTree t = smallTree();
    const KeyedTree before = t;
    const P root = t.find("Root"), a = t.find("a");
    // Each of these moves would make a cycle, so each returns false and changes nothing: a under
    // itself, a under its own child a2, and Root under its descendant b.
    EXPECT_FALSE(t.move(a, a));
    EXPECT_FALSE(t.move(a, t.find("a2")));
    EXPECT_FALSE(t.move(root, t.find("b")));
    EXPECT_THAT(keysOf(t, t.depthFirstOrder()), keysOf(before, before.depthFirstOrder()));
    EXPECT_EQ(t.parent(a), root);
    EXPECT_THROW(t.move(42, root), std::invalid_argument);
}

TEST(KeyedTree, RemoveTakesTheSubtreeAndNeverReusesPositions)
{
    KeyedTree t = smallTree();
    // Removing a takes a1 and a2 with it, leaving 5 - 3 = 2 nodes and positions 2, 4 and 5 empty.
    t.remove(t.find("a"));
    EXPECT_EQ(t.size(), 2u);
    EXPECT_FALSE(t.contains(2));
    EXPECT_FALSE(t.contains(4));
    EXPECT_FALSE(t.contains(5));
    EXPECT_EQ(t.find("a1"), KeyedTree::kNone);
    EXPECT_THAT(keysOf(t, t.collectionOrder()), ElementsAre("Root", "b"));
    EXPECT_THAT(keysOf(t, t.children(1)), ElementsAre("b"));

    // Keys of removed nodes are free again; the new node gets a new position.
    const P again = t.addChild(1, "a", "A again");
    // Positions run on from the highest ever given: five were used, so the next is 6 even though 2
    // is free.
    EXPECT_EQ(again, 6);
    EXPECT_EQ(t.find("a"), 6);
    EXPECT_THAT(keysOf(t, t.collectionOrder()), ElementsAre("Root", "b", "a"));

    t.remove(2);  // already gone: nothing happens
    EXPECT_EQ(t.size(), 3u);
}

TEST(KeyedTree, ClearStartsPositionsAgain)
{
    KeyedTree t = smallTree();
    t.clear();
    EXPECT_TRUE(t.empty());
    EXPECT_TRUE(t.roots().empty());
    // Unlike remove, clear restarts the numbering, so the first new node is 1 again.
    EXPECT_EQ(t.addRoot("Root", ""), 1);
}

TEST(KeyedTree, TicksTextsAndExpansionAreKeptPerNodeAndCopiesAreIndependent)
{
    KeyedTree t = smallTree();
    t.setTick(2, true);
    t.setExpanded(1, true);
    t.setText(3, "renamed");
    // Ticking in the copy and removing its root, which empties it, leaves t's ticks, expansion,
    // texts and size as they were.
    KeyedTree copy = t;
    copy.setTick(2, false);
    copy.remove(1);
    EXPECT_TRUE(t.tick(2));
    EXPECT_FALSE(t.tick(3));
    EXPECT_TRUE(t.expanded(1));
    EXPECT_EQ(t.text(3), "renamed");
    EXPECT_EQ(t.size(), 5u);
    EXPECT_TRUE(copy.empty());
}

TEST(KeyedTree, DeepChainsAreRemovedAndWalkedWithoutRecursion)
{
    KeyedTree t;
    // Each node is the only child of the one before, making a chain 200000 deep; at ends as the
    // deepest node, position 200000.
    P at = t.addRoot("n0", "");
    for (int i = 1; i < 200000; ++i)
        at = t.addChild(at, "n" + std::to_string(i), "");
    EXPECT_EQ(t.depthFirstOrder().size(), 200000u);
    EXPECT_TRUE(t.isSameOrDescendant(at, 1));
    t.remove(1);
    EXPECT_TRUE(t.empty());
}

// Siblings are looked up from where each node stands in its parent's list;
// after every kind of change that place must agree with the lists.
TEST(KeyedTree, SiblingsStayRightThroughEveryChange)
{
    KeyedTree tree;
    // For every node, finds it in its parent's child list, or among the roots when it has no
    // parent, and checks previousSibling and nextSibling against its neighbours there, with kNone
    // at either end.
    auto check = [&](const std::string& step) {
        for (const P p : tree.collectionOrder()) {
            const P parent = tree.parent(p);
            const auto& siblings = parent == KeyedTree::kNone ? tree.roots() : tree.children(parent);
            const auto at = std::find(siblings.begin(), siblings.end(), p);
            ASSERT_NE(at, siblings.end()) << step;
            EXPECT_EQ(tree.previousSibling(p), at == siblings.begin() ? KeyedTree::kNone : *(at - 1))
                << step << " node " << tree.key(p);
            EXPECT_EQ(tree.nextSibling(p), at + 1 == siblings.end() ? KeyedTree::kNone : *(at + 1))
                << step << " node " << tree.key(p);
        }
    };
    const P base = tree.addRoot("o0", "Hull");
    std::vector<P> added;
    for (int i = 1; i <= 12; ++i)
        added.push_back(tree.addChild(base, "o" + std::to_string(i), "g"));
    check("children added last");
    tree.addChild(base, "first", "g", KeyedTree::Place::First);
    tree.addRoot("root0", "r", KeyedTree::Place::First);
    check("added first");
    tree.addBefore(added[5], "before5", "g");
    tree.addAfter(added[5], "after5", "g");
    tree.addAfter(added.back(), "afterLast", "g");
    check("added before and after");
    // added[3] and added[4] go under added[0], and then added[0] becomes a root with them, so
    // three sibling lists change at once.
    ASSERT_TRUE(tree.move(added[3], added[0]));
    ASSERT_TRUE(tree.move(added[4], added[0]));
    ASSERT_TRUE(tree.move(added[0], KeyedTree::kNone));
    check("moved");
    // Removing added[7] and added[4] leaves gaps in the child lists of base and added[0] that
    // their neighbours must close.
    tree.remove(added[7]);
    tree.remove(added[4]);
    check("removed");
    EXPECT_EQ(tree.nextSibling(added[5]), tree.find("after5"));
    EXPECT_EQ(tree.previousSibling(added[5]), tree.find("before5"));
}
