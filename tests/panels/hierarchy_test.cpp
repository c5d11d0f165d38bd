#include <gtest/gtest.h>

#include "base/event_log.h"
#include "panels/hierarchy.h"
#include "support/ship_builder.h"

using namespace skelvar;

namespace {

ShipModel sampleModel()
{
    test::ShipBuilder b;
    b.material();
    const int root = b.object("Hull");
    const int gun = b.object("Gun", root);
    b.object("Barrel", gun);
    b.object("Engine", root);
    return b.build();
}

} // namespace

TEST(Hierarchy, TreeFromLinksAndLinksFromTree)
{
    ShipModel model = sampleModel();
    KeyedTree tree;
    buildHierarchyTree(tree, model);
    ASSERT_EQ(tree.size(), 4u);
    ASSERT_EQ(tree.roots().size(), 1u);
    const auto hull = tree.find("o0"), gun = tree.find("o1"), barrel = tree.find("o2"), engine = tree.find("o3");
    EXPECT_EQ(tree.parent(gun), hull);
    EXPECT_EQ(tree.parent(barrel), gun);
    EXPECT_EQ(tree.parent(engine), hull);
    EXPECT_TRUE(tree.tick(barrel));

    // Nodes are moved under their mothers from the last object to the first,
    // each becoming the last child, so siblings end up in descending order.
    EXPECT_EQ(tree.children(hull), (std::vector<KeyedTree::Position>{engine, gun}));

    const ShipModel before = model;
    EventLog log;
    calcHeirachy(tree, model, log);
    for (std::size_t i = 0; i < model.objects.size(); ++i)
        EXPECT_EQ(model.objects[i].mother, before.objects[i].mother) << i;
    EXPECT_EQ(model.objects[0].daughter, 4);
    EXPECT_EQ(model.objects[3].sister, 2);
    EXPECT_EQ(model.objects[1].sister, 0);
    EXPECT_EQ(model.objects[1].daughter, 3);

    // Dropping Engine on Barrel: it becomes Barrel's last child.
    ASSERT_TRUE(tree.move(engine, barrel));
    calcHeirachy(tree, model, log);
    EXPECT_EQ(model.objects[3].mother, 3);
    EXPECT_EQ(model.objects[2].daughter, 4);
    EXPECT_EQ(model.objects[1].sister, 0);
    EXPECT_EQ(model.objects[0].daughter, 2);
    EXPECT_EQ(model.objects[3].sister, 0);
    // A node can't go under its own descendant.
    EXPECT_FALSE(tree.move(hull, barrel));
}

TEST(Hierarchy, CloneNames)
{
    struct Case { std::vector<std::string> names; std::string cloned; std::string expected; };
    const Case cases[] = {
        {{"Hull", "Gun"}, "Gun", "Gun2"},
        {{"Hull", "Gun", "Gun2"}, "Gun", "Gun3"},
        {{"Hull", "Gun01", "Gun02"}, "Gun01", "Gun03"},
        {{"Hull", "Gun001", "Gun012"}, "Gun001", "Gun013"},
        {{"Hull", "Gun009"}, "Gun009", "Gun0010"},
        {{"Hull", "Gun1Rot2"}, "Gun1Rot2", "Gun1Rot3"},
        {{"Hull", "12abc"}, "12abc", "13abc"},
    };
    EventLog log;
    for (const auto& c : cases) {
        KeyedTree tree;
        KeyedTree::Position target = KeyedTree::kNone;
        for (std::size_t i = 0; i < c.names.size(); ++i) {
            const auto p = i == 0 ? tree.addRoot("o0", c.names[0])
                                  : tree.addChild(tree.find("o0"), objectKey(static_cast<int>(i)), c.names[i]);
            if (c.names[i] == c.cloned)
                target = p;
        }
        EXPECT_EQ(checkName(tree, target, log), c.expected) << c.cloned;
    }
}

TEST(Hierarchy, CheckParentAndCheckKey)
{
    KeyedTree tree;
    const auto hull = tree.addRoot("o0", "Hull");
    tree.addChild(hull, "o1", "Gun");
    const auto gun2 = tree.addChild(hull, "o7", "Gun2");
    tree.addChild(hull, "o3", "Engine");
    EXPECT_EQ(checkParent(tree, tree.find("o1")), gun2);
    EXPECT_EQ(checkParent(tree, tree.find("o3")), KeyedTree::kNone);
    EXPECT_EQ(checkKey(tree, 4), 7);
    EXPECT_EQ(checkKey(tree, 12), 11);
    EXPECT_EQ(objectIndexOfKey("o12"), 12);
    EXPECT_EQ(objectIndexOfKey("0c"), -1);
}

// An imported file may hold thousands of groups of one name. Each object takes
// its links from the last node (in collection order) that shows its name, as
// the rebuild did when it looked at every node for every object.
TEST(Hierarchy, LinksOfManyObjectsOfOneName)
{
    test::ShipBuilder b;
    b.material();
    const int hull = b.object("Hull");
    for (int i = 0; i < 200; ++i)
        b.object(i % 3 == 0 ? "part" : "group", hull);
    b.object("Tail", hull);
    ShipModel model = b.build();
    KeyedTree tree;
    buildHierarchyTree(tree, model);
    // Some structure beyond a flat list: a few nodes under other ones.
    tree.move(tree.find("o5"), tree.find("o9"));
    tree.move(tree.find("o200"), tree.find("o2"));

    ShipModel expected = model;
    for (PolygonObject& o : expected.objects) {
        for (const KeyedTree::Position p : tree.collectionOrder()) {
            if (tree.text(p) != o.name)
                continue;
            const auto parent = tree.parent(p), next = tree.nextSibling(p), first = tree.firstChild(p);
            const bool base = tree.key(p) == "o0";
            o.mother = !base && parent ? objectIndexOfKey(tree.key(parent)) + 1 : 0;
            o.sister = !base && next ? objectIndexOfKey(tree.key(next)) + 1 : 0;
            o.daughter = first ? objectIndexOfKey(tree.key(first)) + 1 : 0;
        }
    }
    EventLog log;
    calcHeirachy(tree, model, log);
    for (std::size_t i = 0; i < model.objects.size(); ++i) {
        EXPECT_EQ(model.objects[i].mother, expected.objects[i].mother) << i;
        EXPECT_EQ(model.objects[i].daughter, expected.objects[i].daughter) << i;
        EXPECT_EQ(model.objects[i].sister, expected.objects[i].sister) << i;
    }
    // Every "group" object carries the links of the last "group" node.
    const auto lastGroup = tree.find("o200");
    ASSERT_EQ(tree.text(lastGroup), "group");
    EXPECT_EQ(model.objects[1 + 1].mother, 3); // o200 hangs under o2
}
