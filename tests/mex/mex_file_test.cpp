/*
 * Tests the reader and writer of the chunk file. parseMexFile turns bytes into a MexDocument: a
 * chunk list, a variant and a KeyedTree. encodeMexFile turns a document back into bytes, and
 * readMexFile and writeMexFile add disk access around them. Expected bytes are built field by
 * field with MexBytes, so the layout is stated apart from the writer, and documentOf gives the
 * tree a fresh read would build. The tree's collection order decides which chunks are written and
 * in what order. Malformed input must raise FormatError carrying the file name and offset, and
 * documents the layout cannot hold raise SaveError.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>

#include "base/atomic_file.h"
#include "base/event_log.h"
#include "base/format_error.h"
#include "mex/mex_file.h"
#include "mex/mex_test_bytes.h"
#include "support/temp_dir.h"

using namespace skelvar;
using namespace skelvar::test;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// Every parse here reports the file as "test.mex", which the malformed-file cases check through
// e.file(). The light size defaults to 3 unless a test passes its own.
MexDocument parse(const Bytes& bytes, float navLightSize = 3)
{
    MexReadOptions options;
    options.navLightSize = navLightSize;
    return parseMexFile(bytes, "test.mex", options);
}

// Keeps only chunk node keys: the "Root" node and the group nodes ("gRoot" and the others) all
// contain "Root". The keys come out in the order the nodes were added, not the order they are
// shown.
std::vector<std::string> chunkKeysInTree(const KeyedTree& tree)
{
    std::vector<std::string> keys;
    for (auto p : tree.collectionOrder())
        if (tree.key(p).find("Root") == std::string::npos)
            keys.push_back(tree.key(p));
    return keys;
}

// Builds an "n" chunk, the only kind the colour and long-name tests need to fill with a colour.
MexChunk light(std::string name, std::string longName, Vector3 position, MexColour colour)
{
    MexChunk c = makeChunk("n", std::move(name), position);
    c.longName = std::move(longName);
    c.colour = colour;
    return c;
}

// One chunk of every kind, with distinct values in every field the file keeps.
std::vector<MexChunk> everyKind()
{
    // For a collision sphere the radius travels in the cone-angle argument, here 10, and level is
    // kept as a separate field.
    MexChunk sphere = makeChunk("c", "Col0", {1, 2, 3}, {}, 10);
    sphere.level = 1;
    MexChunk box = makeChunk("r", "Rct0", {-4, -5, -6}, {8, 10, 12});
    box.level = 2;
    MexChunk dock = makeChunk("k", "DOCK", {7, 8, 9}, {0, 0, 1}, 15, 5);
    dock.longName = "Dock0";
    MexChunk salvage = makeChunk("s", "SALVAGE", {1.5f, 2.5f, 3.5f}, {0, 1, 0}, 20, 2);
    // Nineteen characters is the longest long name the 20-byte field holds next to its 0
    // terminator.
    salvage.longName = "Salvage19CharsLong!";
    return {sphere,
            box,
            makeChunk("g", "Gun0", {1, 0, 0}, {0, 0, 1}, 30, 10),
            makeChunk("d", "Dmg0", {0, 1, 0}, {1, 0, 0}, 0.25f, 0.5f),
            makeChunk("e", "Eng0", {0, 0, -5}, {0, 0, -1}, 12, 3),
            dock,
            salvage,
            light("NAV", "NavLight0", {3, 3, 3}, {10, 30, 20})};
}

} // namespace

TEST(MexFile, WritesTheSmallestFarsteadFileByteForByte)
{
    MexChunk sphere = makeChunk("c", "Col0", {1, 2, 3}, {}, 10);
    sphere.level = 1;
    // false selects the Farstead layout. The expected bytes below are compared whole, so any
    // change in field order or filler shows up here.
    const Bytes bytes = encodeMexFile(documentOf({sphere}), false);
    const Bytes expected{0x6D, 0x61, 0x6E, 0x6E, 0x6E, 0x67, 0x6F, 0x00, 0x02, 0x01, 0x01, 0x00,
                         0x43, 0x6F, 0x6C, 0x00, 0x43, 0x6F, 0x6C, 0x30, 0x00, 0xAB, 0xAB, 0xAB,
                         0x14, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x3F,
                         0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x40, 0x40, 0x00, 0x00, 0x20, 0x41};
    EXPECT_EQ(bytes, expected);

    // Reading the exact bytes back must give the same chunk and report the Farstead variant.
    const MexDocument back = parse(bytes);
    ASSERT_EQ(back.chunkCount(), 1);
    EXPECT_EQ(back.chunks[0], sphere);
    EXPECT_EQ(back.variant, kMexVariantFarstead);
}

TEST(MexFile, LaysOutEveryKindInBothVariants)
{
    for (const bool riftfall : {false, true}) {
        SCOPED_TRACE(riftfall ? "FS:R" : "FS");
        // The header's variant field is 262 for Riftfall and 258 otherwise, with 8 chunks. Both
        // values match what encodeMexFile writes for each layout.
        MexBytes b(riftfall ? 262 : 258, 8);
        // Size 20 = a 4-byte level plus centre and radius (4 floats). The box below has size 28 =
        // level plus 6 floats.
        b.header("Col", "Col0", 20).i32(1).floats({1, 2, 3, 10});
        b.header("Rct", "Rct0", 28).i32(2).floats({-4, -5, -6, 8, 10, 12});
        b.header("Gun", "Gun0", 32).floats({1, 0, 0, 0, 0, 1, 30, 10});
        b.header("Dmg", "Dmg0", 32).floats({0, 1, 0, 1, 0, 0, 0.25f, 0.5f});
        // In Riftfall an engine grows from 32 to 64 bytes: its 8 floats are followed by the
        // 32-byte tail (a 0 and 31 fillers) written by riftfallTail.
        b.header("Eng", "Eng0", riftfall ? 64 : 32).floats({0, 0, -5, 0, 0, -1, 12, 3});
        if (riftfall)
            b.riftfallTail();
        // Size 52 = 8 floats (32 bytes) plus the 20-byte long-name field. Docking and salvage use
        // the same size in both variants.
        b.header("Dok", "DOCK", 52).floats({7, 8, 9, 0, 0, 1, 15, 5}).longName("Dock0");
        b.header("Sal", "SALVAGE", 52).floats({1.5f, 2.5f, 3.5f, 0, 1, 0, 20, 2}).longName("Salvage19CharsLong!");
        // Size 36 = 3 floats (12) + 3 colour bytes and a 0xCD filler (4) + long name (20).
        // Riftfall adds the 32-byte tail, giving 68.
        b.header("Nav", "NAV", riftfall ? 68 : 36).floats({3, 3, 3}).raw({10, 20, 30, 0xCD}).longName("NavLight0");
        if (riftfall)
            b.riftfallTail();
        EXPECT_EQ(encodeMexFile(documentOf(everyKind()), riftfall), b.bytes());
    }
}

TEST(MexFile, RoundTripsEveryKindInBothVariants)
{
    const MexDocument doc = documentOf(everyKind());
    for (const bool riftfall : {false, true}) {
        // A light size of 7 is passed so the lights' cone angle differs from the default and the
        // check below proves it is taken from the option.
        const MexDocument back = parse(encodeMexFile(doc, riftfall), 7);
        ASSERT_EQ(back.chunkCount(), 8);
        for (std::size_t i = 0; i < 8; ++i) {
            MexChunk expected = doc.chunks[i];
            if (expected.kind == "n")
                expected.coneAngle = 7;  // a light's size comes from the preference
            EXPECT_EQ(back.chunks[i], expected) << i;
        }
        EXPECT_EQ(back.variant, riftfall ? kMexVariantRiftfall : kMexVariantFarstead);
        // Each key is the chunk's kind followed by its index, so "n7" is the light at index 7.
        EXPECT_THAT(chunkKeysInTree(back.tree), ElementsAre("c0", "r1", "g2", "d3", "e4", "k5", "s6", "n7"));
        // Writing what was read gives the same bytes again.
        EXPECT_EQ(encodeMexFile(back, riftfall), encodeMexFile(doc, riftfall));
    }
}

// The chunk layout is worked out from the sizes in the file, not from the variant field. The field
// is only recorded as read.
TEST(MexFile, ReadsRiftfallChunkSizesWhateverTheVariantFieldSays)
{
    const MexDocument doc = documentOf(everyKind());
    Bytes riftfall = encodeMexFile(doc, true);
    Bytes relabelled = riftfall;
    // The variant is little-endian at offsets 8 and 9. 262 is 0x0106, so writing 0x02 into the low
    // byte gives 0x0102, which is 258.
    relabelled[8] = 0x02;  // variant 258
    Bytes unknownVariant = riftfall;
    // 0x99 in the low byte and the untouched 0x01 in the high byte read as 0x0199, a variant
    // matching neither layout.
    unknownVariant[8] = 0x99;
    const MexDocument a = parse(riftfall), b = parse(relabelled), c = parse(unknownVariant);
    EXPECT_EQ(a.chunks, b.chunks);
    EXPECT_EQ(a.chunks, c.chunks);
    EXPECT_EQ(b.variant, 258);
    EXPECT_EQ(c.variant, 0x0199);

    // And a Farstead-sized file labelled Riftfall.
    Bytes farstead = encodeMexFile(doc, false);
    // The reverse case: 258 (0x0102) with its low byte set to 0x06 reads as 262, yet the
    // Farstead-sized chunks still parse.
    farstead[8] = 0x06;
    EXPECT_EQ(parse(farstead).chunks, a.chunks);
}

TEST(MexFile, LightColoursAreStoredRedBlueGreen)
{
    // The colour bytes 10, 20, 30 are red, blue and green, so the chunk's colour comes out as {10,
    // 30, 20}, and re-encoding restores the same byte order.
    const Bytes bytes = MexBytes(258, 1).header("Nav", "NAV", 36).floats({0, 0, 0}).raw({10, 20, 30, 0xCD}).longName("Nav0").bytes();
    const MexDocument doc = parse(bytes);
    ASSERT_EQ(doc.chunkCount(), 1);
    EXPECT_EQ(doc.chunks[0].colour, (MexColour{10, 30, 20}));
    EXPECT_EQ(encodeMexFile(doc, false), bytes);
}

TEST(MexFile, NamesDropTerminatorsAndFillers)
{
    // Gun1, a 0, fillers; and G, u, a 0 in the middle, n, 2, fillers.
    MexBytes b(258, 2);
    b.header("Gun", "Gun1", 32).floats({0, 0, 0, 0, 0, 0, 0, 0});
    // Writes four bytes from the literal: "Gun" and its terminating 0, i.e. the type field of the
    // second chunk.
    b.w.bytes("Gun", 4);
    // This name field has a 0 after "Gu", yet the name reads as "Gun2". Zero bytes are dropped
    // wherever they sit, and so are the 0xAB fillers.
    b.raw({'G', 'u', 0, 'n', '2', 0, 0xAB, 0xAB});
    b.i32(32).floats({0, 0, 0, 0, 0, 0, 0, 0});
    const MexDocument doc = parse(b.bytes());
    ASSERT_EQ(doc.chunkCount(), 2);
    EXPECT_EQ(doc.chunks[0].name, "Gun1");
    EXPECT_EQ(doc.chunks[1].name, "Gun2");

    // Long names: 0 and 0xCD bytes anywhere are dropped.
    MexBytes dock(258, 1);
    dock.header("Dok", "DOCK", 52).floats({0, 0, 0, 0, 0, 0, 0, 0});
    // Seven bytes with a 0xCD and a 0 among the letters. The 13 zero bytes after them complete the
    // 20-byte field, and the name reads as "Dock1".
    dock.raw({'D', 0xCD, 'o', 0, 'c', 'k', '1'});
    dock.w.fill(0, 13);
    EXPECT_EQ(parse(dock.bytes()).chunks.at(0).longName, "Dock1");
}

TEST(MexFile, ReadBuildsGroupTextsAndLeavesNodesUnticked)
{
    const MexDocument doc = documentOf({makeChunk("g", "Gun0"), makeChunk("g", "Gun1"), makeChunk("e", "Eng0")});
    const MexDocument back = parse(encodeMexFile(doc, false));
    const KeyedTree& t = back.tree;
    // A group's text carries the number of chunks under it. A group with no chunks, such as damage
    // points here, keeps its bare text.
    EXPECT_EQ(t.text(t.find("gRoot")), "Guns (2)");
    EXPECT_EQ(t.text(t.find("eRoot")), "Engines (1)");
    EXPECT_EQ(t.text(t.find("dRoot")), "Damage points");
    EXPECT_THAT(t.children(t.find("gRoot")), ElementsAre(t.find("g0"), t.find("g1")));
    // Reading never ticks a node; every node, including root and groups, comes back unticked.
    for (auto p : t.collectionOrder())
        EXPECT_FALSE(t.tick(p)) << t.key(p);
}

TEST(MexFile, UnknownChunksAreSkippedBySizeAndDroppedOnSave)
{
    MexBytes b(258, 4);
    b.header("Gun", "Gun0", 32).floats({1, 2, 3, 0, 0, 1, 5, 6});
    // An unknown type is passed over by its size field: 5 bytes here, then 0 for the next one. The
    // following engine chunk is still read at the right offset.
    b.header("Xyz", "Odd", 5).raw({1, 2, 3, 4, 5});
    b.header("Qqq", "Empty", 0);
    b.header("Eng", "Eng0", 32).floats({4, 5, 6, 0, 0, -1, 7, 8});
    const MexDocument doc = parse(b.bytes());
    ASSERT_EQ(doc.chunkCount(), 4);
    // Unknown chunks stay in the chunk list with an empty kind but get no tree node, so the engine
    // keeps index 3 and the key "e3".
    EXPECT_EQ(doc.chunks[1].kind, "");
    EXPECT_EQ(doc.chunks[2].kind, "");
    EXPECT_EQ(doc.chunks[3].kind, "e");
    EXPECT_EQ(doc.chunks[3].position, (Vector3{4, 5, 6}));
    EXPECT_THAT(chunkKeysInTree(doc.tree), ElementsAre("g0", "e3"));

    // Only the chunks with tree nodes are written, so the header count falls from 4 to 2.
    const Bytes saved = encodeMexFile(doc, false);
    const Bytes expected = MexBytes(258, 2)
                               .header("Gun", "Gun0", 32).floats({1, 2, 3, 0, 0, 1, 5, 6})
                               .header("Eng", "Eng0", 32).floats({4, 5, 6, 0, 0, -1, 7, 8})
                               .bytes();
    EXPECT_EQ(saved, expected);
}

TEST(MexFile, DeletedChunksAreNeitherCountedNorWritten)
{
    MexDocument doc = documentOf({makeChunk("g", "Gun0"), makeChunk("g", "Gun1"), makeChunk("g", "Gun2")});
    // The chunk is both renamed to kDeletedName and removed from the tree. The saved file then
    // counts and holds only Gun0 and Gun2.
    doc.chunks[1].name = std::string(kDeletedName);
    doc.tree.remove(doc.tree.find("g1"));
    const MexDocument back = parse(encodeMexFile(doc, false));
    ASSERT_EQ(back.chunkCount(), 2);
    EXPECT_EQ(back.chunks[0].name, "Gun0");
    EXPECT_EQ(back.chunks[1].name, "Gun2");
}

TEST(MexFile, WritesChunksInTheOrderTheirNodesWereAdded)
{
    MexDocument doc;
    doc.chunks = {makeChunk("g", "Gun0"), makeChunk("g", "Gun1"), makeChunk("c", "Col0"), makeChunk("d", "Dmg0")};
    resetMexTree(doc.tree);
    // Added: g1, d3, c2, g0 (g0 shown first among the guns); then d3 moves
    // under the guns. None of this changes the collection order.
    addMexChunkNode(doc.tree, doc.chunks[1], 1);
    addMexChunkNode(doc.tree, doc.chunks[3], 3);
    addMexChunkNode(doc.tree, doc.chunks[2], 2);
    // The g0 node is added straight to the tree, first among the guns, without addMexChunkNode. It
    // still comes last in collection order.
    doc.tree.addChild(doc.tree.find("gRoot"), "g0", "Gun0", KeyedTree::Place::First);
    doc.tree.move(doc.tree.find("d3"), doc.tree.find("gRoot"));

    // The saved order follows when nodes were added (g1, d3, c2, g0), not the chunk indices or
    // where the nodes hang.
    const MexDocument back = parse(encodeMexFile(doc, false));
    ASSERT_EQ(back.chunkCount(), 4);
    EXPECT_EQ(back.chunks[0].name, "Gun1");
    EXPECT_EQ(back.chunks[1].name, "Dmg0");
    EXPECT_EQ(back.chunks[2].name, "Col0");
    EXPECT_EQ(back.chunks[3].name, "Gun0");
}

TEST(MexFile, AFileWithoutChunksGivesAnEmptyTreeAndIsNotSaved)
{
    const MexDocument doc = parse(MexBytes(258, 0).bytes());
    EXPECT_EQ(doc.chunkCount(), 0);
    // Seven nodes: the root and its six groups, with no chunk nodes.
    EXPECT_EQ(doc.tree.size(), 7u);

    TempDir dir;
    const std::string path = dir.file("empty.mex");
    // With no chunks, writeMexFile returns false and creates no file at all.
    EXPECT_FALSE(writeMexFile(path, doc, false));
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(MexFile, TheMagicIsNotChecked)
{
    Bytes bytes = encodeMexFile(documentOf({makeChunk("g", "Gun0", {1, 2, 3})}), false);
    // All eight bytes before the variant field are overwritten, and the chunk is still read.
    for (int i = 0; i < 8; ++i)
        bytes[static_cast<std::size_t>(i)] = 'X';
    EXPECT_EQ(parse(bytes).chunks.at(0).position, (Vector3{1, 2, 3}));
}

TEST(MexFile, TracesWhatItReadsInInformationLines)
{
    MexBytes b(262, 3);
    b.header("Col", "Col0", 20).i32(1).floats({1, 2.5f, -3, 10});
    b.header("Nav", "NAV", 68).floats({0.5f, 0, 0}).raw({10, 20, 30, 0xCD}).longName("NavLight0").riftfallTail();
    b.header("Xyz", "Odd", 0);
    EventLog log;
    std::vector<std::string> lines;
    log.setInfoSink([&](const std::string& line) { lines.push_back(line); });
    MexReadOptions options;
    options.log = &log;
    parseMexFile(b.bytes(), "t.mex", options);
    // Each chunk line shows type, name and size in brackets, followed by indented field lines. An
    // unknown type gets a warning line instead of fields.
    EXPECT_THAT(lines, ElementsAre("Farstead: Riftfall MEX file", "Number of chunks: 3", "Col    Col0 (20)",
                                   "  Level: 1", "  Center: 1/2.5/-3", "  Radius: 10", "Nav    NAV (68)",
                                   "  Position: 0.5/0/0", "  Colours: 10/30/20", "  Name: NavLight0",
                                   "Xyz    Odd (0)", "  Unknown chunk type!"));

    lines.clear();
    parseMexFile(MexBytes(258, 1).header("Gun", "Gun0", 32).floats({1, 2, 3, 0, 0, 1, 30, 10}).bytes(), "t.mex",
                 options);
    EXPECT_THAT(lines, ElementsAre("Farstead MEX file", "Number of chunks: 1", "Gun    Gun0 (32)",
                                   "  Position: 1/2/3", "  Orientation: 0/0/1", "  coneAngle: 30",
                                   "  edgeAngle: 10"));

    lines.clear();
    // Variant 1 matches neither layout, so no variant line is traced, only the chunk count.
    parseMexFile(MexBytes(1, 0).bytes(), "t.mex", options);
    EXPECT_THAT(lines, ElementsAre("Number of chunks: 0"));
}

TEST(MexFile, RefusesMalformedFilesNamingTheOffset)
{
    const Bytes gun = MexBytes(258, 1).header("Gun", "Gun0", 32).floats({0, 0, 0, 0, 0, 0, 0, 0}).bytes();
    // Dropping the last byte leaves the gun's 32-byte size reaching past the end.
    Bytes cutInData(gun.begin(), gun.end() - 1);
    // Twenty bytes hold the 12-byte file header but only 8 of the 16-byte chunk header.
    Bytes cutInHeader(gun.begin(), gun.begin() + 20);
    Bytes countTooHigh = gun;
    // The count is the little-endian i16 at offset 10; raising it to 2 makes the reader look for a
    // second chunk at offset 60 (12 + 16 + 32), past the end.
    countTooHigh[10] = 2;
    struct Case {
        const char* what;
        Bytes bytes;
        std::int64_t offset;
        const char* message;
    };
    const std::vector<Case> cases{
        {"empty file", {}, 0, "magic"},
        {"header cut short", Bytes(gun.begin(), gun.begin() + 11), 10, "number of chunks"},
        {"negative count", MexBytes(258, -1).bytes(), 10, "chunk count"},
        {"count larger than the file can hold", MexBytes(258, 32767).bytes(), 12, "chunk headers"},
        {"second chunk missing", countTooHigh, 60, "chunk type"},
        {"chunk header cut short", cutInHeader, 12, "chunk headers"},
        {"size past the end", cutInData, 24, "fits in the file"},
        {"negative size", MexBytes(258, 1).header("Xyz", "Odd", -16).bytes(), 24, "0 or more"},
        {"size below the layout", MexBytes(258, 1).header("Col", "Col0", 16).floats({1, 2, 3, 4}).bytes(), 24,
         "at least 20"},
        {"riftfall light without its long name",
         MexBytes(262, 1).header("Nav", "NAV", 16).floats({0, 0, 0}).raw({1, 2, 3, 0}).bytes(), 24,
         "at least 36"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            parse(c.bytes);
            ADD_FAILURE() << "no error";
        } catch (const FormatError& e) {
            EXPECT_EQ(e.offset(), c.offset) << e.what();
            EXPECT_THAT(e.what(), HasSubstr(c.message));
            EXPECT_EQ(e.file(), "test.mex");
        }
    }
}

TEST(MexFile, ReadLeavesTheDocumentAloneWhenThereIsNoFileOrABadOne)
{
    TempDir dir;
    MexDocument doc = documentOf({makeChunk("g", "Gun0")});
    EXPECT_FALSE(readMexFile(dir.file("missing.mex"), doc));
    EXPECT_EQ(doc.chunkCount(), 1);

    const std::string bad = dir.file("bad.mex");
    writeFileAtomically(bad, MexBytes(258, 3).bytes());
    EXPECT_THROW(readMexFile(bad, doc), FormatError);
    EXPECT_EQ(doc.chunkCount(), 1);
    EXPECT_EQ(doc.chunks[0].name, "Gun0");

    const std::string good = dir.file("good.mex");
    ASSERT_TRUE(writeMexFile(good, documentOf(everyKind()), true));
    EXPECT_TRUE(readMexFile(good, doc));
    EXPECT_EQ(doc.chunkCount(), 8);
    EXPECT_EQ(doc.variant, kMexVariantRiftfall);
}

TEST(MexFile, WritingTracesTheCountsAndReplacesTheFile)
{
    TempDir dir;
    const std::string path = dir.file("ship.mex");
    writeFileAtomically(path, std::string("an older, longer file that must be replaced whole"));
    MexDocument doc = documentOf(everyKind());
    // Only the tree node is removed; the chunk stays in the list. That gives 8 total objects but 7
    // active ones.
    doc.tree.remove(doc.tree.find("g2"));

    EventLog log;
    std::vector<std::string> lines;
    int clears = 0;
    log.setInfoSink([&](const std::string& line) { lines.push_back(line); });
    log.setClearInfoSink([&] { ++clears; });
    ASSERT_TRUE(writeMexFile(path, doc, false, &log));
    // Writing clears the information lines exactly once before tracing its two counts.
    EXPECT_EQ(clears, 1);
    EXPECT_THAT(lines, ElementsAre("8 total objects found", "7 active objects found"));
    // The file now holds exactly the encoded document. Nothing of the longer old content is left
    // after its end.
    EXPECT_EQ(readWholeFile(path), encodeMexFile(doc, false));
}

TEST(MexFile, RefusesToSaveWhatTheLayoutCannotHold)
{
    struct Case {
        const char* what;
        MexChunk chunk;
        const char* message;
    };
    MexChunk longDock = makeChunk("k", "DOCK");
    longDock.longName = "Dock-name-of-20-char";
    const std::vector<Case> cases{
        {"name of 8 characters", makeChunk("g", "Gun12345"), "longer than 7 characters"},
        {"long name of 20 characters", longDock, "longer than 19 characters"},
        {"colour above 255", light("NAV", "Nav0", {}, {256, 0, 0}), "outside 0-255"},
        {"colour rounding above 255", light("NAV", "Nav0", {}, {0, 255.5f, 0}), "outside 0-255"},
        {"negative colour", light("NAV", "Nav0", {}, {0, 0, -1}), "outside 0-255"},
        {"colour not a number", light("NAV", "Nav0", {}, {std::numeric_limits<float>::quiet_NaN(), 0, 0}),
         "outside 0-255"},
    };
    TempDir dir;
    const std::string path = dir.file("ship.mex");
    // The existing file holds valid content, so each refused save can be checked to leave it byte
    // for byte unchanged.
    const Bytes before = encodeMexFile(documentOf(everyKind()), false);
    writeFileAtomically(path, before);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const MexDocument doc = documentOf({makeChunk("g", "Gun0"), c.chunk});
        try {
            writeMexFile(path, doc, false);
            ADD_FAILURE() << "saved";
        } catch (const SaveError& e) {
            EXPECT_THAT(e.what(), HasSubstr(c.message));
        }
        EXPECT_EQ(readWholeFile(path), before);
    }
    // The directory listing still starts with ship.mex after all the refused saves.
    EXPECT_EQ(std::filesystem::directory_iterator(dir.path())->path().filename(), "ship.mex");
}

TEST(MexFile, LightColoursRoundHalvesToEven)
{
    // Colour {254.5, 0.5, 1.5} rounds half to even to red 254, green 0 and blue 2.
    const Bytes bytes = encodeMexFile(documentOf({light("NAV", "Nav0", {}, {254.5f, 0.5f, 1.5f})}), false);
    // Red, blue, green at data offsets 12 to 14 (file offsets 40 to 42).
    EXPECT_EQ(bytes[40], 254);
    // Stored in red, blue, green order: offset 41 holds blue, 1.5 rounded to 2.
    EXPECT_EQ(bytes[41], 2);
    // Offset 42 holds green, 0.5 rounded to 0.
    EXPECT_EQ(bytes[42], 0);
}

TEST(MexFile, RefusesATreeNodeThatNamesNoChunk)
{
    MexDocument doc = documentOf({makeChunk("g", "Gun0")});
    // The key "g5" parses, but index 5 is past the single chunk, so encoding refuses it.
    doc.tree.addChild(doc.tree.find("gRoot"), "g5", "Gun5");
    EXPECT_THROW(encodeMexFile(doc, false), SaveError);
    MexDocument odd = documentOf({makeChunk("g", "Gun0")});
    // "0c" is not a valid chunk key, so encoding refuses the node too, even though it hangs under
    // Root.
    odd.tree.addChild(odd.tree.find("Root"), "0c", "Collision Sphere");
    EXPECT_THROW(encodeMexFile(odd, false), SaveError);
}

TEST(MexFile, RefusesMoreChunksThanTheHeaderCanCount)
{
    // 32768 is one more than the largest count the i16 header field holds. One fewer is written
    // and read back in full.
    std::vector<MexChunk> chunks(32768, makeChunk("d", "Dmg"));
    EXPECT_THROW(encodeMexFile(documentOf(chunks), false), SaveError);
    chunks.pop_back();
    EXPECT_EQ(parse(encodeMexFile(documentOf(chunks), false)).chunkCount(), 32767);
}

TEST(MexScale, ScalesTheFieldsOfEachKind)
{
    std::vector<MexChunk> chunks = everyKind();
    // A chunk with an empty kind is passed through the scaling untouched.
    chunks.push_back(makeChunk("", "Odd", {1, 1, 1}, {1, 1, 1}, 1, 1));
    const std::vector<MexChunk> before = chunks;
    // 50 scales by 0.5. Every known kind has its position halved; a box also halves its extents
    // (held in direction), and a sphere its radius (held in coneAngle).
    scaleMexChunks(chunks, 50);
    for (std::size_t i = 0; i < chunks.size(); ++i) {
        const MexChunk& b = before[i];
        const MexChunk& a = chunks[i];
        SCOPED_TRACE(b.name);
        const bool known = !b.kind.empty();
        const float f = known ? 0.5f : 1.0f;
        EXPECT_EQ(a.position, (Vector3{b.position.x * f, b.position.y * f, b.position.z * f}));
        const bool box = b.kind == "r", sphere = b.kind == "c";
        const float fd = box ? 0.5f : 1.0f;
        EXPECT_EQ(a.direction, (Vector3{b.direction.x * fd, b.direction.y * fd, b.direction.z * fd}));
        EXPECT_EQ(a.coneAngle, b.coneAngle * (sphere ? 0.5f : 1.0f));
        EXPECT_EQ(a.edgeAngle, b.edgeAngle);
        EXPECT_EQ(a.colour, b.colour);
        EXPECT_EQ(a.level, b.level);
    }
}

// Every cut-short copy must raise FormatError. A damaged byte may parse or raise FormatError, but
// any other exception, or a crash, fails the test.
TEST(MexFile, EveryTruncationOrSingleByteDamageIsReadOrRefusedCleanly)
{
    const Bytes good = encodeMexFile(documentOf(everyKind()), true);
    for (std::size_t n = 0; n < good.size(); ++n)
        EXPECT_THROW(parse(Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n))), FormatError) << n;
    for (std::size_t i = 0; i < good.size(); ++i) {
        for (const std::uint8_t value : {0x00, 0x7F, 0x80, 0xFF}) {
            Bytes damaged = good;
            damaged[i] = value;
            try {
                parse(damaged);
            } catch (const FormatError&) {
            }
        }
    }
}
