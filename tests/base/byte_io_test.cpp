#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "base/atomic_file.h"
#include "base/byte_io.h"

using namespace skelvar;

TEST(ByteIo, RoundTripsLittleEndianValues)
{
    ByteWriter w;
    w.i32(-2);
    w.u16(0xBEEF);
    w.f32(1.5f);
    w.cString("RMF99ba");
    w.fixedString("abc", 8);
    const Bytes bytes = w.data();
    ASSERT_EQ(bytes.size(), 4u + 2 + 4 + 8 + 8);
    EXPECT_EQ(bytes[0], 0xFE);
    EXPECT_EQ(bytes[4], 0xEF);
    EXPECT_EQ(bytes[5], 0xBE);

    ByteReader r(bytes, "t");
    EXPECT_EQ(r.i32(), -2);
    EXPECT_EQ(r.u16(), 0xBEEF);
    EXPECT_EQ(r.f32(), 1.5f);
    EXPECT_EQ(r.cString(), "RMF99ba");
    EXPECT_EQ(r.fixedString(8), "abc");
    EXPECT_EQ(r.remaining(), 0u);
}

TEST(ByteIo, NeverReadsOutsideTheData)
{
    const Bytes bytes{1, 2, 3};
    ByteReader r(bytes, "small.peo");
    EXPECT_THROW(r.i32(), FormatError);
    EXPECT_THROW(r.seek(4), FormatError);
    EXPECT_THROW(r.seek(-1), FormatError);
    EXPECT_THROW(r.cStringAt(0), FormatError); // no terminating zero
    EXPECT_THROW(r.requireRecords(0, 1, 4, "a record"), FormatError);
    EXPECT_THROW(r.requireRecords(0, 2000000000, 40, "polygons"), FormatError);
    EXPECT_NO_THROW(r.requireRecords(0, 1, 3, "a record"));
    try {
        r.seek(2);
        r.i16();
        FAIL();
    } catch (const FormatError& e) {
        EXPECT_EQ(e.file(), "small.peo");
        EXPECT_EQ(e.offset(), 2);
    }
}

// The store functions lay values out least significant byte first, at any
// address (records are packed, so most fields are not aligned).
TEST(ByteIo, StoresAreLittleEndianAtAnyAddress)
{
    std::uint8_t buf[16] = {};
    ByteWriter::storeLe32(buf + 1, 0x04030201u);
    ByteWriter::storeLe16(buf + 5, 0x0605u);
    ByteWriter::storeF32(buf + 7, -2.0f); // 0xC0000000
    const std::uint8_t expected[16] = {0, 1, 2, 3, 4, 5, 6, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0};
    for (std::size_t i = 0; i < 16; ++i)
        EXPECT_EQ(buf[i], expected[i]) << "byte " << i;
}

// A list written a block at a time and taken back whole: more records than
// one block holds, so the blocks join where they should.
TEST(ByteIo, ListsAreWrittenInBlocksAndTakenBackWhole)
{
    constexpr std::size_t kRecord = 6;
    constexpr std::size_t kCount = 3000; // 8192 / 6 = 1365 records a block
    ByteWriter w;
    w.u8(0x7F);
    w.records<kRecord>(kCount, [](std::size_t k, std::uint8_t* at) {
        ByteWriter::storeLe16(at, static_cast<std::uint16_t>(k));
        ByteWriter::storeF32(at + 2, 0.5f * static_cast<float>(k));
    });
    const Bytes bytes = w.take();
    ASSERT_EQ(bytes.size(), 1 + kRecord * kCount);
    EXPECT_EQ(bytes[1 + kRecord * 1365], 1365 & 0xFF) << "the first record of the second block";

    ByteReader r(bytes, "list.bin");
    const std::uint8_t* at = r.takeRecords(1, kCount, kRecord, "the list");
    ASSERT_EQ(at, bytes.data() + 1);
    EXPECT_EQ(r.pos(), bytes.size());
    for (std::size_t k = 0; k < kCount; ++k, at += kRecord) {
        ASSERT_EQ(ByteReader::loadLe16(at), k);
        ASSERT_EQ(ByteReader::loadF32(at + 2), 0.5f * static_cast<float>(k));
    }

    struct Case {
        const char* what;
        std::int64_t offset, count;
    };
    for (const Case& c : {Case{"one record too many", 1, kCount + 1}, Case{"a negative count", 1, -1},
                          Case{"an offset past the end", static_cast<std::int64_t>(bytes.size()) + 1, 1}}) {
        r.seek(5);
        EXPECT_THROW(r.takeRecords(c.offset, c.count, kRecord, "the list"), FormatError) << c.what;
        EXPECT_EQ(r.pos(), 5u) << c.what << ": a refused list leaves the position";
    }
    EXPECT_EQ(r.takeRecords(3, 0, kRecord, "no records"), nullptr);
    EXPECT_EQ(r.pos(), 5u) << "an empty list leaves the position";
}

TEST(AtomicFile, ReplacesWholeOrNotAtAll)
{
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / "skelvar_atomic_test";
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string target = (dir / "a.bin").string();
    writeFileAtomically(target, std::string(100, 'x'));
    writeFileAtomically(target, std::string("short"));
    EXPECT_EQ(fs::file_size(target), 5u);
    EXPECT_THROW(writeFileAtomically((dir / "missing" / "a.bin").string(), std::string("x")), SaveError);
    // Nothing but the target is left beside it.
    int files = 0;
    for (auto& e : fs::directory_iterator(dir)) {
        (void)e;
        ++files;
    }
    EXPECT_EQ(files, 1);
    fs::remove_all(dir);
}

TEST(ByteIo, FilesThatCannotBeReadNameTheSystemsReason)
{
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("skelvar_read_test_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "x.peo");
    const std::string missing = (dir / "missing.peo").string(), folder = (dir / "x.peo").string();
    struct Case {
        std::string path, message;
    };
    const Case cases[] = {
        {missing, "cannot open " + missing + ": No such file or directory"},
        {folder, "cannot open " + folder + ": it is a folder, not a file"},
    };
    for (const Case& c : cases) {
        for (int kind = 0; kind < 3; ++kind) {
            try {
                if (kind == 0)
                    readWholeFile(c.path);
                else if (kind == 1)
                    readWholeTextFile(c.path);
                else
                    checkReadableFile(c.path);
                ADD_FAILURE() << c.path << " was read";
            } catch (const FormatError& e) {
                EXPECT_EQ(std::string(e.what()), c.message) << kind;
                EXPECT_EQ(e.file(), c.path);
            }
        }
    }
    const std::string small = (dir / "small.peo").string();
    writeFileAtomically(small, std::string("12345"));
    EXPECT_EQ(readWholeFile(small).size(), 5u);
    EXPECT_EQ(readWholeTextFile(small, 5), "12345");
    EXPECT_THROW(readWholeTextFile(small, 4), FormatError);
    fs::remove_all(dir);
}
