#pragma once
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/format_error.h"

namespace skelvar {

using Bytes = std::vector<std::uint8_t>;

// Reads a whole file into memory; throws FileReadError with the system's
// reason when the file cannot be opened or read (a missing file, a folder),
// and FormatError when it is longer than maxBytes.
Bytes readWholeFile(const std::string& path, std::uint64_t maxBytes = UINT64_MAX);
// The same for a file a folder's listing (or a look at it) found regular: a
// small one is read without first asking its kind and size, one call to the
// system fewer (a folder check reads thousands). One that turns out not to
// be small, or empty, or no regular file after all is read as readWholeFile
// reads it, with its checks and messages.
Bytes readListedFile(const std::string& path, std::uint64_t maxBytes = UINT64_MAX);
// Throws the FileReadError reading the file would, without reading it.
void checkReadableFile(const std::string& path);
// The same as text.
std::string readWholeTextFile(const std::string& path, std::uint64_t maxBytes = UINT64_MAX);

// A whole file's text in memory the read filled and nothing cleared first:
// for a large text read once (an OBJ file of tens of megabytes), where a
// string would be cleared to zeros before the read overwrites it.
class FileText {
public:
    FileText() = default;
    // Room for `size` characters, left as they are; `fill` is not used (the
    // form of a buffer's constructor that the file reading calls).
    FileText(std::size_t size, char fill);
    char* data() { return data_.get(); }
    std::size_t size() const { return size_; }
    // Only ever shortens: to what a file that shrank while it was read held.
    void resize(std::size_t size) { size_ = size < size_ ? size : size_; }
    std::string_view view() const { return {data_.get(), size_}; }

private:
    struct Free {
        void operator()(char* p) const;
    };
    std::unique_ptr<char[], Free> data_;
    std::size_t size_ = 0;
};
FileText readWholeFileText(const std::string& path, std::uint64_t maxBytes = UINT64_MAX);

// A file read a piece at a time, as a reader asks for its bytes, so that a
// large file is never held whole beside what is decoded from it. Scattered
// fields (headers, records, names) are read a page at a time into memory laid
// out like the file; a list of records goes into one reused buffer. The
// memory is the program's own, filled by reads: a file that is cut short or
// rewritten on disk meanwhile gives a clear error or other bytes, never a
// fault.
class FilePages {
public:
    // Opens the file; throws FileReadError as readWholeFile does.
    explicit FilePages(const std::string& path);
    ~FilePages();
    FilePages(const FilePages&) = delete;
    FilePages& operator=(const FilePages&) = delete;

    const std::string& path() const { return path_; }
    // The file's length when it was opened.
    std::size_t size() const { return size_; }
    // Where byte 0 of the file lies; a byte is there only once it is loaded.
    const std::uint8_t* base() const { return base_; }
    // Makes the bytes [offset, offset + count) of the file present at
    // base() + offset. The range lies inside size().
    void load(std::size_t offset, std::size_t count);
    // The bytes [offset, offset + count) in the list buffer, which holds them
    // until the next call.
    const std::uint8_t* list(std::size_t offset, std::size_t count);

private:
    void readAt(std::uint8_t* out, std::size_t offset, std::size_t count);

    std::string path_;
    int fd_ = -1;
    std::size_t size_ = 0;
    std::size_t pageSize_ = 4096;
    std::uint8_t* base_ = nullptr;
    std::size_t mapped_ = 0;
    std::vector<bool> present_;
    Bytes listBuffer_;
};

// Little-endian reader over bytes held in memory, or over a file read as it
// goes (FilePages). Every read is checked against the end of the data and
// throws FormatError with the offset and what was being read; nothing is
// ever read outside the buffer.
class ByteReader {
public:
    ByteReader(const Bytes& data, std::string fileName);
    ByteReader(const std::uint8_t* data, std::size_t size, std::string fileName);
    explicit ByteReader(FilePages& file);

    std::size_t size() const { return size_; }
    std::size_t pos() const { return pos_; }
    const std::string& fileName() const { return fileName_; }
    const std::uint8_t* data() const { return data_; }

    // Moves to an absolute offset; an offset past the end (or negative) throws.
    void seek(std::int64_t offset, const char* what = "an offset inside the file");
    void skip(std::int64_t count, const char* what = "more bytes");
    std::size_t remaining() const { return size_ - pos_; }

    // The field reads are inline: a file of a million records makes a
    // million of each, and only the failure is out of line.
    std::uint8_t u8(const char* what = "a byte")
    {
        need(1, what);
        return data_[pos_++];
    }
    std::int16_t i16(const char* what = "a 16-bit integer") { return static_cast<std::int16_t>(u16(what)); }
    std::uint16_t u16(const char* what = "a 16-bit integer")
    {
        need(2, what);
        const std::uint16_t v = loadLe16(data_ + pos_);
        pos_ += 2;
        return v;
    }
    std::int32_t i32(const char* what = "a 32-bit integer") { return static_cast<std::int32_t>(u32(what)); }
    std::uint32_t u32(const char* what = "a 32-bit integer")
    {
        need(4, what);
        const std::uint32_t v = loadLe32(data_ + pos_);
        pos_ += 4;
        return v;
    }
    float f32(const char* what = "a float") { return loadLeFloat(u32(what)); }
    void bytes(void* out, std::size_t count, const char* what = "bytes");

    // Text up to the first NUL from the current position (the NUL is consumed).
    std::string cString(const char* what = "a zero-terminated name");
    // Text up to the first NUL at an absolute offset; the position is kept.
    std::string cStringAt(std::int64_t offset, const char* what = "a zero-terminated name") const;
    // A fixed-width text field: the bytes up to the first NUL within width.
    std::string fixedString(std::size_t width, const char* what = "a name field");

    // Throws unless count records of recordSize bytes fit between offset and
    // the end of the file. Call before sizing an array from a count in a file.
    void requireRecords(std::int64_t offset, std::int64_t count, std::int64_t recordSize,
                        const char* what) const;
    // The same check, then the position moves past the list and the list's
    // first byte is returned (null for an empty list), so that a loop can
    // decode every record with the load functions below and no further check.
    // Over a file read as it goes, the bytes stay valid only until the next
    // list is taken.
    const std::uint8_t* takeRecords(std::int64_t offset, std::int64_t count, std::int64_t recordSize,
                                    const char* what);

    // Little-endian values at p, for lists checked whole by takeRecords.
    static std::uint16_t loadLe16(const std::uint8_t* p)
    {
        return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
    }
    static std::uint32_t loadLe32(const std::uint8_t* p)
    {
        return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
               (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
    }
    static std::int16_t loadI16(const std::uint8_t* p) { return static_cast<std::int16_t>(loadLe16(p)); }
    static std::int32_t loadI32(const std::uint8_t* p) { return static_cast<std::int32_t>(loadLe32(p)); }
    static float loadLeFloat(std::uint32_t bits)
    {
        float v;
        std::memcpy(&v, &bits, 4);
        return v;
    }
    static float loadF32(const std::uint8_t* p) { return loadLeFloat(loadLe32(p)); }

    [[noreturn]] void fail(std::int64_t offset, const std::string& expected) const;

private:
    void need(std::size_t count, const char* what) const
    {
        if (count > size_ - pos_)
            failShort(count, what);
        if (pages_)
            pages_->load(pos_, count);
    }
    [[noreturn]] void failShort(std::size_t count, const char* what) const;

    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
    std::string fileName_;
    FilePages* pages_ = nullptr;
};

// Little-endian writer into a growing buffer.
class ByteWriter {
public:
    std::size_t pos() const { return data_.size(); }
    const Bytes& data() const { return data_; }
    Bytes& data() { return data_; }
    Bytes take() { return std::move(data_); }
    void reserve(std::size_t n) { data_.reserve(n); }

    void u8(std::uint8_t v) { data_.push_back(v); }
    void i16(std::int16_t v) { putLe(static_cast<std::uint16_t>(v), 2); }
    void u16(std::uint16_t v) { putLe(v, 2); }
    void i32(std::int32_t v) { putLe(static_cast<std::uint32_t>(v), 4); }
    void u32(std::uint32_t v) { putLe(v, 4); }
    void f32(float v)
    {
        std::uint32_t bits;
        std::memcpy(&bits, &v, 4);
        putLe(bits, 4);
    }
    void bytes(const void* p, std::size_t n)
    {
        const auto* b = static_cast<const std::uint8_t*>(p);
        data_.insert(data_.end(), b, b + n);
    }
    void fill(std::uint8_t value, std::size_t n) { data_.insert(data_.end(), n, value); }
    // Appends count records of RecordSize bytes, each laid out by
    // encode(index, bytes) with the store functions below. They are put
    // together a block at a time on the stack, so the buffer grows by copies
    // alone, without zeroing it first or growing it byte by byte.
    template <std::size_t RecordSize, typename Encode>
    void records(std::size_t count, Encode&& encode)
    {
        constexpr std::size_t kBlock = 8192;
        static_assert(RecordSize > 0 && RecordSize <= kBlock, "a record fits a block");
        constexpr std::size_t kPerBlock = kBlock / RecordSize;
        std::uint8_t block[kPerBlock * RecordSize];
        for (std::size_t k = 0; k < count;) {
            const std::size_t n = count - k < kPerBlock ? count - k : kPerBlock;
            // Where the block will go, when the buffer has the room already:
            // its lines are asked for while the block is put together, so
            // the copy does not wait on each one (a large buffer is not in
            // the cache).
            std::uint8_t* const to =
                data_.capacity() - data_.size() >= n * RecordSize ? data_.data() + data_.size() : nullptr;
            for (std::size_t j = 0; j < n; ++j) {
                if (to)
                    __builtin_prefetch(to + j * RecordSize, 1);
                encode(k + j, block + j * RecordSize);
            }
            bytes(block, n * RecordSize);
            k += n;
        }
    }
    // On a little-endian machine a store is one move (the compiler does not
    // merge the byte-wise form into one); elsewhere the bytes are laid out
    // one by one.
    static void storeLe16(std::uint8_t* p, std::uint16_t v)
    {
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(p, &v, 2);
        } else {
            p[0] = static_cast<std::uint8_t>(v);
            p[1] = static_cast<std::uint8_t>(v >> 8);
        }
    }
    static void storeLe32(std::uint8_t* p, std::uint32_t v)
    {
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(p, &v, 4);
        } else {
            for (int i = 0; i < 4; ++i)
                p[i] = static_cast<std::uint8_t>(v >> (8 * i));
        }
    }
    static void storeF32(std::uint8_t* p, float v)
    {
        std::uint32_t bits;
        std::memcpy(&bits, &v, 4);
        storeLe32(p, bits);
    }
    // Text followed by one NUL.
    void cString(std::string_view s)
    {
        bytes(s.data(), s.size());
        u8(0);
    }
    // Text in a fixed-width field, padded with NULs (the text must fit).
    void fixedString(std::string_view s, std::size_t width, std::uint8_t pad = 0);

    // Overwrites bytes already written (for headers patched at the end).
    void patchI32(std::size_t offset, std::int32_t v);

private:
    void putLe(std::uint32_t v, int n)
    {
        for (int i = 0; i < n; ++i)
            data_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    Bytes data_;
};

} // namespace skelvar
