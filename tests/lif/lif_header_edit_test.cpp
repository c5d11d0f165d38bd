/*
 * Exercises the LIF header editor: lifHeaderFieldValue turns typed field text into a signed 32-bit
 * header value, writeLifHeaderValues patches only the chosen header fields of a file in place, and
 * applyPaletteCrcToAll repeats the palette checksum patch over a texture list. Files are made with
 * LifBuilder and read back whole, so every byte outside the patched fields can be compared.
 */
#include <gtest/gtest.h>

#include <limits>

#include "base/atomic_file.h"
#include "lif/lif_header_edit.h"
#include "support/lif_builder.h"
#include "support/temp_dir.h"

namespace skelvar {
namespace {

using test::getI32;
using test::LifBuilder;

TEST(LifHeaderEdit, FieldTextsBecome32BitValues)
{
    // Each row pairs typed text with its expected value. Leading blanks and trailing words are
    // ignored, and text with no number gives 0. Fractions round to the nearest integer with ties
    // to even. Values up to 4294967295 keep their 32-bit pattern, so 4294967295 becomes -1.
    const struct {
        const char* text;
        std::int32_t value;
    } cases[] = {
        {"50", 50},
        {"", 0},
        {"abc", 0},
        {"  7 apples", 7},
        {"12.5", 12}, // halves to even
        {"13.5", 14},
        {"-3", -3},
        {"2147483647", std::numeric_limits<std::int32_t>::max()},
        {"-2147483648", std::numeric_limits<std::int32_t>::min()},
        {"2147483648", std::numeric_limits<std::int32_t>::min()}, // unsigned form of the same bits
        {"4294967295", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(lifHeaderFieldValue(c.text, "Flags:"), c.value) << c.text;

    // Anything beyond both the unsigned and the signed 32-bit range, in plain or exponent form,
    // must throw SaveError. The message must name the field label passed in.
    for (const char* text : {"4294967296", "-2147483649", "1e20", "-1e300"}) {
        try {
            lifHeaderFieldValue(text, "Palette CRC:");
            ADD_FAILURE() << text;
        } catch (const SaveError& e) {
            EXPECT_NE(std::string(e.what()).find("Palette CRC:"), std::string::npos) << e.what();
        }
    }
}

TEST(LifHeaderEdit, SaveChangesWritesTheThreeFieldsAndKeepsEveryOtherByte)
{
    test::TempDir dir;
    const std::string path = dir.file("hull.lif");
    // Flags start at 0, so the written 50 is a visible change.
    const Bytes old = LifBuilder(2, 2).flags(0).paletted();
    writeFileAtomically(path, old);

    LifHeaderValues values;
    values.flags = lifHeaderFieldValue("50", "Flags:");
    values.paletteCrc = -2;
    values.imageCrc = 0x01020304;
    writeLifHeaderValues(path, values);

    const Bytes now = readWholeFile(path);
    ASSERT_EQ(now.size(), old.size());
    // Fields are little-endian: flags at 12, palette checksum at 24, image checksum at 28. So -2
    // lands as fe ff ff ff and 0x01020304 as 04 03 02 01.
    EXPECT_EQ(Bytes(now.begin() + 12, now.begin() + 16), (Bytes{50, 0, 0, 0}));
    EXPECT_EQ(Bytes(now.begin() + 24, now.begin() + 32), (Bytes{0xfe, 0xff, 0xff, 0xff, 4, 3, 2, 1}));
    for (std::size_t i = 0; i < now.size(); ++i) {
        if ((i >= 12 && i < 16) || (i >= 24 && i < 32))
            continue;
        ASSERT_EQ(now[i], old[i]) << i;
    }

    // Only the values given are written.
    LifHeaderValues flagsOnly;
    flagsOnly.flags = 8;
    writeLifHeaderValues(path, flagsOnly);
    const Bytes again = readWholeFile(path);
    // Flags change while both checksums from the first write read back intact.
    EXPECT_EQ(getI32(again, 12), 8);
    EXPECT_EQ(getI32(again, 24), -2);
    EXPECT_EQ(getI32(again, 28), 0x01020304);
}

TEST(LifHeaderEdit, FileTooShortForAHeaderIsNeitherPatchedNorLengthened)
{
    test::TempDir dir;
    const std::string path = dir.file("short.lif");
    writeFileAtomically(path, Bytes{1, 2, 3});
    LifHeaderValues values;
    values.flags = 50;
    // A three-byte file has no 48-byte header, so the patch is refused and the file keeps its size
    // and content.
    EXPECT_THROW(writeLifHeaderValues(path, values), FormatError);
    EXPECT_EQ(readWholeFile(path), (Bytes{1, 2, 3}));
}

TEST(LifHeaderEdit, ApplyToAllWritesThePaletteChecksumOfLoadedTexturesOnly)
{
    test::TempDir dir;
    const std::string folder = dir.path().string() + "/";
    const Bytes file = LifBuilder(1, 1).crcs(5, 6).paletted();
    for (const char* name : {"a", "b", "c"})
        writeFileAtomically(folder + name + ".lif", file);
    writeFileAtomically(folder + "short.lif", Bytes{1});
    std::vector<TextureEntry> textures(6);
    const char* names[] = {"a", "b", "c", "gone", "short", "../a"};
    for (int i = 0; i < 6; ++i) {
        textures[i].name = names[i];
        textures[i].loaded = i != 1;
    }

    // Results follow texture order. a and c are patched, and gone (no file), short (one byte) and
    // ../a fail without stopping the batch. The ../a failure is reported by its bare name, not a
    // folder path. b is not loaded, so it appears in neither list.
    const LifBatchResult result = applyPaletteCrcToAll(folder, textures, 777);
    EXPECT_EQ(result.written, (std::vector<std::string>{folder + "a.lif", folder + "c.lif"}));
    ASSERT_EQ(result.failures.size(), 3u);
    EXPECT_EQ(result.failures[0].path, folder + "gone.lif");
    EXPECT_EQ(result.failures[1].path, folder + "short.lif");
    EXPECT_EQ(result.failures[2].path, "../a");

    const Bytes a = readWholeFile(folder + "a.lif");
    EXPECT_EQ(getI32(a, 24), 777);
    EXPECT_EQ(getI32(a, 28), 6);  // image checksum untouched
    EXPECT_EQ(getI32(a, 12), 50); // flags untouched
    EXPECT_EQ(getI32(readWholeFile(folder + "b.lif"), 24), 5); // not loaded
    EXPECT_EQ(readWholeFile(folder + "short.lif"), Bytes{1});
}

} // namespace
} // namespace skelvar
