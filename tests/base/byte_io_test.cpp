/*
 * Tests the little-endian ByteWriter and ByteReader: value round trips, stores at unaligned
 * addresses, record lists written in blocks and taken back as one pointer, and bounds checks that
 * throw FormatError carrying the file name and byte offset. Further tests check that
 * writeFileAtomically fully replaces a target, and that five whole-file readers refuse missing
 * files, folders and FIFOs with the same messages and enforce size limits. The last test checks
 * that a ByteReader over FilePages, which reads the file as it goes, gives every value and error
 * message a ByteReader over the whole file in memory gives, including after the file is cut short
 * on disk.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "base/atomic_file.h"
#include "base/byte_io.h"
#include "support/temp_dir.h"

using namespace skelvar;

TEST(ByteIo, RoundTripsLittleEndianValues)
{
    ByteWriter w;
    // Sizes add up as 4 for i32, 2 for u16, 4 for f32, 8 for the seven-character C string plus its
    // terminating zero, and 8 for the padded fixed string.
    w.i32(-2);
    w.u16(0xBEEF);
    w.f32(1.5f);
    w.cString("RMF99ba");
    w.fixedString("abc", 8);
    const Bytes bytes = w.data();
    ASSERT_EQ(bytes.size(), 4u + 2 + 4 + 8 + 8);
    // -2 is stored lowest byte first, so the first byte is 0xFE.
    EXPECT_EQ(bytes[0], 0xFE);
    // The u16 starts at offset 4, low byte first.
    EXPECT_EQ(bytes[4], 0xEF);
    EXPECT_EQ(bytes[5], 0xBE);

    ByteReader r(bytes, "t");
    EXPECT_EQ(r.i32(), -2);
    EXPECT_EQ(r.u16(), 0xBEEF);
    EXPECT_EQ(r.f32(), 1.5f);
    EXPECT_EQ(r.cString(), "RMF99ba");
    // The fixed field spans 8 bytes, but the padding after "abc" is dropped from the returned
    // text.
    EXPECT_EQ(r.fixedString(8), "abc");
    EXPECT_EQ(r.remaining(), 0u);
}

TEST(ByteIo, NeverReadsOutsideTheData)
{
    const Bytes bytes{1, 2, 3};
    ByteReader r(bytes, "small.peo");
    // Three bytes: a 4-byte read fails, and so does a seek to 4 or to -1.
    EXPECT_THROW(r.i32(), FormatError);
    EXPECT_THROW(r.seek(4), FormatError);
    EXPECT_THROW(r.seek(-1), FormatError);
    EXPECT_THROW(r.cStringAt(0), FormatError); // no terminating zero
    EXPECT_THROW(r.requireRecords(0, 1, 4, "a record"), FormatError);
    // 2000000000 records of 40 bytes each are far beyond three bytes and must be refused without
    // reading anything.
    EXPECT_THROW(r.requireRecords(0, 2000000000, 40, "polygons"), FormatError);
    // One 3-byte record fills the data exactly and is accepted.
    EXPECT_NO_THROW(r.requireRecords(0, 1, 3, "a record"));
    try {
        // Only one byte is left at offset 2, so the 2-byte read fails, and the error reports
        // offset 2, where the failed read began.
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
    // 0x04030201 at offset 1 lands as bytes 1, 2, 3, 4 in that order.
    ByteWriter::storeLe32(buf + 1, 0x04030201u);
    ByteWriter::storeLe16(buf + 5, 0x0605u);
    // The four float bytes at offsets 7 to 10 come out as 0, 0, 0, 0xC0, putting the top byte
    // last.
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
    // 3000 records split into blocks of 1365, 1365 and 270.
    constexpr std::size_t kCount = 3000; // 8192 / 6 = 1365 records a block
    ByteWriter w;
    w.u8(0x7F);
    w.records<kRecord>(kCount, [](std::size_t k, std::uint8_t* at) {
        ByteWriter::storeLe16(at, static_cast<std::uint16_t>(k));
        ByteWriter::storeF32(at + 2, 0.5f * static_cast<float>(k));
    });
    const Bytes bytes = w.take();
    ASSERT_EQ(bytes.size(), 1 + kRecord * kCount);
    // The leading byte shifts the data by one, so record 1365 starts at 1 + 6 × 1365 = 8191, and
    // its first byte is the low byte of 1365.
    EXPECT_EQ(bytes[1 + kRecord * 1365], 1365 & 0xFF) << "the first record of the second block";

    ByteReader r(bytes, "list.bin");
    // takeRecords returns a pointer into the reader's own bytes and moves the position past the
    // whole list.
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
    // 3001 records need 6 bytes more than the data holds, -1 is no valid count, and an offset one
    // past the end starts outside the data.
    for (const Case& c : {Case{"one record too many", 1, kCount + 1}, Case{"a negative count", 1, -1},
                          Case{"an offset past the end", static_cast<std::int64_t>(bytes.size()) + 1, 1}}) {
        r.seek(5);
        EXPECT_THROW(r.takeRecords(c.offset, c.count, kRecord, "the list"), FormatError) << c.what;
        EXPECT_EQ(r.pos(), 5u) << c.what << ": a refused list leaves the position";
    }
    // A count of zero gives nullptr and leaves the position unchanged.
    EXPECT_EQ(r.takeRecords(3, 0, kRecord, "no records"), nullptr);
    EXPECT_EQ(r.pos(), 5u) << "an empty list leaves the position";
}

TEST(AtomicFile, ReplacesWholeOrNotAtAll)
{
    namespace fs = std::filesystem;
    const test::TempDir scratch;
    const fs::path& dir = scratch.path();
    const std::string target = (dir / "a.bin").string();
    writeFileAtomically(target, std::string(100, 'x'));
    // Writing 5 bytes over 100 leaves a 5-byte file, so the old tail is gone.
    writeFileAtomically(target, std::string("short"));
    EXPECT_EQ(fs::file_size(target), 5u);
    // A target in a folder that does not exist fails with SaveError, and the folder holds only
    // a.bin afterwards.
    EXPECT_THROW(writeFileAtomically((dir / "missing" / "a.bin").string(), std::string("x")), SaveError);
    // Nothing but the target is left beside it.
    int files = 0;
    for (auto& e : fs::directory_iterator(dir)) {
        (void)e;
        ++files;
    }
    EXPECT_EQ(files, 1);
}

TEST(ByteIo, FilesThatCannotBeReadNameTheSystemsReason)
{
    namespace fs = std::filesystem;
    const test::TempDir scratch;
    const fs::path& dir = scratch.path();
    fs::create_directories(dir / "x.peo");
    const std::string missing = (dir / "missing.peo").string(), folder = (dir / "x.peo").string();
    const std::string pipe = (dir / "pipe.lif").string();
    // Opening a FIFO for reading waits for a writer, so a reader that opened this path without
    // checking its type would hang the test.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    struct Case {
        std::string path, message;
    };
    const Case cases[] = {
        {missing, "cannot open " + missing + ": No such file or directory"},
        {folder, "cannot open " + folder + ": it is a folder, not a file"},
        {pipe, "cannot open " + pipe + ": it is not a regular file"},
    };
    for (const Case& c : cases) {
        // The same three bad paths go through all five readers, and each must give the same
        // message and name the path.
        for (int kind = 0; kind < 5; ++kind) {
            try {
                if (kind == 0)
                    readWholeFile(c.path);
                else if (kind == 1)
                    readWholeTextFile(c.path);
                else if (kind == 2)
                    checkReadableFile(c.path);
                else if (kind == 3)
                    readListedFile(c.path);
                else
                    readWholeFileText(c.path);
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
    // The second argument is a size limit: the 5-byte file is read with a limit of 5 and refused
    // with a limit of 4.
    EXPECT_EQ(readWholeTextFile(small, 5), "12345");
    EXPECT_THROW(readWholeTextFile(small, 4), FormatError);
    EXPECT_THROW(readListedFile(small, 4), FormatError);
    EXPECT_EQ(readWholeFileText(small, 5).view(), "12345");
    EXPECT_THROW(readWholeFileText(small, 4), FormatError);

    // A listed file read in one piece, or the whole way when it fills the
    // first piece or is empty: the same bytes as readWholeFile gives.
    // (The last is a text large enough to be read onto large pages.)
    for (const std::size_t size : {std::size_t{0}, std::size_t{5}, std::size_t{65535}, std::size_t{65536},
                                   std::size_t{200000}, std::size_t{(9u << 20) + 3}}) {
        std::string bytes(size, '\0');
        for (std::size_t i = 0; i < size; ++i)
            bytes[i] = static_cast<char>(i * 7 + i / 251);
        const std::string file = (dir / ("listed" + std::to_string(size))).string();
        writeFileAtomically(file, bytes);
        const Bytes listed = readListedFile(file);
        EXPECT_EQ(listed, readWholeFile(file)) << size;
        EXPECT_EQ(std::string(listed.begin(), listed.end()), bytes) << size;
        EXPECT_EQ(readWholeFileText(file).view(), bytes) << size;
    }
}

namespace {

// What one step of reading gives: the value as text, or the error's message.
std::string outcome(const std::function<std::string()>& step)
{
    try {
        return step();
    } catch (const FormatError& e) {
        return std::string("error: ") + e.what();
    }
}

} // namespace

// A file read as the reader goes gives every field, name and list the whole
// file in memory gives, and the same message where reading fails: across
// page boundaries, past the end, a list taken after a larger one.
TEST(ByteIo, FilesReadAsTheyGoGiveWhatTheWholeFileGives)
{
    namespace fs = std::filesystem;
    const test::TempDir scratch;
    const fs::path& dir = scratch.path();
    const std::string path = (dir / "ship.peo").string();

    // Three and a half pages of counting bytes, with names ending on both
    // sides of the page boundaries and one running to the end unterminated.
    Bytes bytes(4096 * 3 + 2048);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(i % 251 + 1);
    for (std::size_t zero : {100u, 4095u, 4097u, 8190u, 8200u, 9000u})
        bytes[zero] = 0;
    writeFileAtomically(path, bytes);

    ByteReader whole(bytes, path);
    // The same file read through FilePages instead of from memory; its size must match.
    FilePages file(path);
    ByteReader paged(file);
    EXPECT_EQ(paged.size(), whole.size());

    struct Step {
        const char* what;
        std::function<std::string(ByteReader&)> run;
    };
    const auto list = [](std::int64_t offset, std::int64_t count, std::int64_t size) {
        return [=](ByteReader& r) {
            const std::uint8_t* at = r.takeRecords(offset, count, size, "a list");
            return at ? std::string(reinterpret_cast<const char*>(at), static_cast<std::size_t>(count * size))
                      : std::string("none");
        };
    };
    const auto fieldAt = [](std::int64_t offset) {
        return [=](ByteReader& r) {
            r.seek(offset);
            // Each field reads six bytes, a u32 then a u16, and reports the position after them.
            return std::to_string(r.u32()) + " " + std::to_string(r.u16()) + " @" + std::to_string(r.pos());
        };
    };
    const std::vector<Step> steps = {
        {"a field in the first page", fieldAt(8)},
        {"a field across the first boundary", fieldAt(4093)},
        {"a field in the last page", fieldAt(12300)},
        {"a field past the end", fieldAt(static_cast<std::int64_t>(bytes.size()) - 3)},
        {"a name in one page", [](ByteReader& r) { return r.cStringAt(20); }},
        {"a name ending after a boundary", [](ByteReader& r) { return r.cStringAt(4000); }},
        {"a name from a boundary", [](ByteReader& r) { return r.cStringAt(4096); }},
        {"a name over a page and more", [](ByteReader& r) { return r.cStringAt(4098); }},
        {"a name without its end", [](ByteReader& r) { return r.cStringAt(9001); }},
        {"a name outside the file", [](ByteReader& r) { return r.cStringAt(1 << 20); }},
        {"a large list", list(10, 1000, 12)},
        {"a smaller list after it", list(5000, 7, 16)},
        {"a list to the last byte", list(static_cast<std::int64_t>(bytes.size()) - 40, 1, 40)},
        {"a list past the end", list(14000, 100, 40)},
        {"an empty list", list(0, 0, 40)},
        {"fixed text and bytes", [](ByteReader& r) {
             // The 16 text bytes from 8180 cross the boundary at 8192 and hold the zero at 8190.
             // The 6 raw bytes follow from 8196.
             r.seek(8180);
             char raw[6];
             std::string text = r.fixedString(16);
             r.bytes(raw, sizeof raw);
             return text + "|" + std::string(raw, sizeof raw);
         }},
    };
    for (const Step& s : steps)
        EXPECT_EQ(outcome([&] { return s.run(paged); }), outcome([&] { return s.run(whole); })) << s.what;

    // Cut short on disk after it was opened: a clear error, never a fault.
    FilePages cut(path);
    ByteReader cutReader(cut);
    fs::resize_file(path, 5000);
    // The list runs from 4000 to 6000, and the error reports 5000, the first byte no longer
    // present.
    EXPECT_EQ(outcome([&] { return list(4000, 20, 100)(cutReader); }),
              "error: " + path + ": at byte offset 5000: expected the 14336 bytes the file held when it was opened "
                                 "(it became shorter while it was read)");
    // Offset 12300 lies in the page starting at 3 × 4096 = 12288, and that page start is the
    // offset reported.
    EXPECT_EQ(outcome([&] { return fieldAt(12300)(cutReader); }),
              "error: " + path + ": at byte offset 12288: expected the 14336 bytes the file held when it was opened "
                                 "(it became shorter while it was read)");

    // An empty file reads as one, and a missing one names the system's reason.
    writeFileAtomically((dir / "empty.peo").string(), Bytes{});
    // An empty file opens with size 0 and refuses even a one-byte read, while a missing file fails
    // already when FilePages is constructed.
    FilePages empty((dir / "empty.peo").string());
    ByteReader emptyReader(empty);
    EXPECT_EQ(emptyReader.size(), 0u);
    EXPECT_THROW(emptyReader.u8(), FormatError);
    EXPECT_THROW(FilePages((dir / "none.peo").string()), FormatError);
}
