/*
 * Tests the tree side of the chunk document. resetMexTree rebuilds a fixed root and six group
 * nodes. addMexChunkNode hangs a chunk under its group with a key made of kind and index, which
 * parseMexChunkKey splits back apart. Group texts carry a bracketed count kept by
 * changeMexGroupCount. A further test checks the two-way mapping between one-letter kinds and
 * three-letter file types.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "mex/mex_test_bytes.h"
#include "mex/mex_tree.h"

using namespace skelvar;
using skelvar::test::makeChunk;
using ::testing::ElementsAre;

TEST(MexTree, ResetMakesTheRootAndTheSixGroupsAtPositionsTwoToSeven)
{
    KeyedTree tree;
    // A leftover node checks that reset discards what the tree held before.
    tree.addRoot("leftover", "from an earlier ship");
    resetMexTree(tree);
    ASSERT_EQ(tree.size(), 7u);
    // Positions start at 1, so the root is 1 and the six groups are 2 to 7, all children of
    // position 1.
    EXPECT_EQ(tree.key(1), "Root");
    EXPECT_EQ(tree.text(1), "Mex Entries");
    EXPECT_TRUE(tree.expanded(1));
    const std::vector<std::pair<std::string, std::string>> groups{
        {"gRoot", "Guns"},           {"dRoot", "Damage points"},  {"eRoot", "Engines"},
        {"kRoot", "Docking points"}, {"sRoot", "Salvage points"}, {"nRoot", "Navlights"}};
    for (std::size_t i = 0; i < groups.size(); ++i) {
        const auto p = static_cast<KeyedTree::Position>(i + 2);
        EXPECT_EQ(tree.key(p), groups[i].first);
        EXPECT_EQ(tree.text(p), groups[i].second);
        EXPECT_EQ(tree.parent(p), 1);
        EXPECT_FALSE(tree.tick(p));
    }
}

TEST(MexTree, ChunkNodesHangUnderTheirGroupWithTheirText)
{
    KeyedTree tree;
    resetMexTree(tree);
    const MexChunk sphere = makeChunk("c", "Col0");
    const MexChunk box = makeChunk("r", "Rct0");
    const MexChunk gun = makeChunk("g", "Gun3");
    MexChunk dock = makeChunk("k", "DOCK");
    dock.longName = "Dock0";
    MexChunk light = makeChunk("n", "NAV");
    light.longName = "NavLight2";

    // Spheres and boxes hang directly under the root with fixed texts. Other kinds go under their
    // group, using the name, or the long name for docks and lights.
    EXPECT_EQ(tree.parent(addMexChunkNode(tree, sphere, 0)), tree.find("Root"));
    EXPECT_EQ(tree.parent(addMexChunkNode(tree, box, 1)), tree.find("Root"));
    EXPECT_EQ(tree.parent(addMexChunkNode(tree, gun, 12)), tree.find("gRoot"));
    EXPECT_EQ(tree.parent(addMexChunkNode(tree, dock, 13)), tree.find("kRoot"));
    EXPECT_EQ(tree.parent(addMexChunkNode(tree, light, 14)), tree.find("nRoot"));
    EXPECT_EQ(tree.text(tree.find("c0")), "Collision Sphere");
    EXPECT_EQ(tree.text(tree.find("r1")), "Bounding box");
    EXPECT_EQ(tree.text(tree.find("g12")), "Gun3");
    EXPECT_EQ(tree.text(tree.find("k13")), "Dock0");
    EXPECT_EQ(tree.text(tree.find("n14")), "NavLight2");
    EXPECT_FALSE(tree.tick(tree.find("g12")));

    // A chunk with an empty kind has no group and makes addMexChunkNode throw.
    EXPECT_THROW(addMexChunkNode(tree, MexChunk{}, 15), std::invalid_argument);
}

TEST(MexTree, ChunkKeysSplitIntoKindAndIndex)
{
    std::string kind;
    int index = -1;
    ASSERT_TRUE(parseMexChunkKey("g12", kind, index));
    EXPECT_EQ(kind, "g");
    EXPECT_EQ(index, 12);
    ASSERT_TRUE(parseMexChunkKey("c0", kind, index));
    EXPECT_EQ(index, 0);
    // Rejected: group keys, a kind without an index, unknown kinds, trailing letters, a sign, a
    // digit first, and an index too large for an int.
    for (const char* bad : {"Root", "gRoot", "g", "", "x1", "g1a", "g-1", "0c", "g99999999999"})
        EXPECT_FALSE(parseMexChunkKey(bad, kind, index)) << bad;
    EXPECT_EQ(mexChunkKey("s", 7), "s7");
}

TEST(MexTree, GroupTextsCarryTheirCount)
{
    EXPECT_EQ(mexGroupCount("Guns"), 0);
    EXPECT_EQ(mexGroupCount("Guns (3)"), 3);
    EXPECT_EQ(mexGroupCount("Guns (12)"), 12);
    // The number is read from the first "(": "name)" is not a number, so the count is 0.
    EXPECT_EQ(mexGroupCount("Odd (name) (4)"), 0);  // the first "(" starts the number
    // A missing closing bracket still yields the number.
    EXPECT_EQ(mexGroupCount("Guns (5"), 5);

    KeyedTree tree;
    resetMexTree(tree);
    changeMexGroupCount(tree, "g", 1);
    changeMexGroupCount(tree, "g", 1);
    changeMexGroupCount(tree, "n", 1);
    // Spheres have no group node, so this call changes no text.
    changeMexGroupCount(tree, "c", 1);  // no group: nothing changes
    EXPECT_EQ(tree.text(tree.find("gRoot")), "Guns (2)");
    EXPECT_EQ(tree.text(tree.find("nRoot")), "Navlights (1)");
    changeMexGroupCount(tree, "g", -1);
    EXPECT_EQ(tree.text(tree.find("gRoot")), "Guns (1)");
    EXPECT_EQ(tree.text(tree.find("Root")), "Mex Entries");
    EXPECT_EQ(tree.text(tree.find("dRoot")), "Damage points");
}

TEST(MexChunkKinds, TypesAndKindsMatch)
{
    const std::vector<std::pair<std::string, std::string>> pairs{
        {"c", "Col"}, {"g", "Gun"}, {"d", "Dmg"}, {"e", "Eng"}, {"r", "Rct"}, {"k", "Dok"}, {"s", "Sal"}, {"n", "Nav"}};
    for (const auto& [kind, type] : pairs) {
        EXPECT_EQ(mexTypeOfKind(kind), type);
        EXPECT_EQ(mexKindOfType(type), kind);
    }
    EXPECT_EQ(mexKindOfType("Xyz"), "");
    // The lookup is case-sensitive: "col" maps to no kind.
    EXPECT_EQ(mexKindOfType("col"), "");
    EXPECT_FALSE(isMexKind(""));
    EXPECT_FALSE(isMexKind("gg"));
}
