/*
 * Reads files for the decoders and writes little-endian data. The whole-file reads for Bytes,
 * std::string and FileText share one path: open, check the file's kind and length, then read into
 * a buffer sized by that length. FilePages keeps a large file as an anonymous mapping that pread
 * fills page by page, only as far as asked. ByteReader checks every read against its size. Over a
 * FilePages it first asks for the needed bytes to be loaded, so data() may be read only where
 * need, cStringAt or takeRecords has loaded it.
 */
#include "base/byte_io.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <memory>
#include <new>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace skelvar {

namespace {

// Owns the descriptor and closes it on scope exit; FilePages takes it over by setting fd to -1.
struct OpenFile {
    int fd = -1;
    std::uint64_t size = 0;
    ~OpenFile()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// Checks the kind of an opened file, so that a folder or a device never
// passes for a file of some huge size, and notes its length.
void checkOpenedFile(const std::string& path, OpenFile& file)
{
    // Only a regular file's st_size is its content length, so any other kind is refused before
    // size is used.
    struct stat st{};
    if (::fstat(file.fd, &st) != 0)
        throw FileReadError(path, std::strerror(errno));
    if (S_ISDIR(st.st_mode))
        throw FileReadError(path, "it is a folder, not a file");
    if (!S_ISREG(st.st_mode))
        throw FileReadError(path, "it is not a regular file");
    file.size = static_cast<std::uint64_t>(st.st_size);
}

// The one place files are opened for reading; the kind is left to check.
void openUnchecked(const std::string& path, OpenFile& file)
{
    // O_NONBLOCK keeps the open of a FIFO from waiting for a writer; the kind check that follows
    // then refuses it.
    file.fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (file.fd < 0)
        throw FileReadError(path, std::strerror(errno));
}

// Opens a file and checks its kind before anything is read.
void openForReading(const std::string& path, OpenFile& file)
{
    openUnchecked(path, file);
    checkOpenedFile(path, file);
}

// Buffer needs a (size, char) constructor, data(), size() and resize(); Bytes, std::string and
// FileText all have them.
template <typename Buffer>
Buffer readOpenedFile(const std::string& path, OpenFile& file, std::uint64_t maxBytes)
{
    const int fd = file.fd;
    const std::uint64_t length = file.size;
    // Checked before the buffer is made, so an oversized file never gets an allocation of its full
    // length.
    if (length > maxBytes)
        throw FormatError(path, 0, "a file of at most " + std::to_string(maxBytes) + " bytes (it has " +
                                       std::to_string(length) + ")");
    // A file that grows after fstat is read only up to its length at that moment.
    Buffer data(static_cast<std::size_t>(length), 0);
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::read(fd, reinterpret_cast<char*>(data.data()) + done, data.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw FileReadError(path, std::strerror(errno));
        // A file of 10 bytes that shrinks to 6 mid-read gives reads of 6 and then 0, and resize
        // leaves a 6-byte buffer.
        if (n == 0)
            break; // the file shrank while it was read: keep what is there
        done += static_cast<std::size_t>(n);
    }
    data.resize(done);
    return data;
}

template <typename Buffer>
Buffer readFile(const std::string& path, std::uint64_t maxBytes)
{
    OpenFile file;
    openForReading(path, file);
    return readOpenedFile<Buffer>(path, file, maxBytes);
}

} // namespace

Bytes readListedFile(const std::string& path, std::uint64_t maxBytes)
{
    OpenFile file;
    openUnchecked(path, file);
    // A read that stops short of a regular file's first piece has reached
    // its end: that is the whole file.
    constexpr std::size_t kPiece = 64 * 1024;
    // One 64 KB buffer per thread, made on first use and reused by every later call on that
    // thread.
    thread_local const std::unique_ptr<std::uint8_t[]> piece(new std::uint8_t[kPiece]);
    ssize_t n;
    do
        n = ::read(file.fd, piece.get(), kPiece);
    while (n < 0 && errno == EINTR);
    // A 3000-byte file reads 3000 bytes, fewer than the piece, so they are the whole file. A
    // 100000-byte file fills the piece, and an empty file or a folder reads nothing or fails, so
    // those fall through.
    if (n > 0 && static_cast<std::size_t>(n) < kPiece && static_cast<std::uint64_t>(n) <= maxBytes)
        return Bytes(piece.get(), piece.get() + n);
    // Anything else goes the whole way, from the start.
    checkOpenedFile(path, file);
    // Any bytes already taken by the first read are given back by seeking to the start. A negative
    // n also seeks here, after checkOpenedFile has passed.
    if (n != 0 && ::lseek(file.fd, 0, SEEK_SET) != 0)
        throw FileReadError(path, std::strerror(errno));
    return readOpenedFile<Bytes>(path, file, maxBytes);
}

// Opens and checks the kind, then OpenFile closes the descriptor again.
void checkReadableFile(const std::string& path)
{
    OpenFile file;
    openForReading(path, file);
}

Bytes readWholeFile(const std::string& path, std::uint64_t maxBytes)
{
    return readFile<Bytes>(path, maxBytes);
}

std::string readWholeTextFile(const std::string& path, std::uint64_t maxBytes)
{
    return readFile<std::string>(path, maxBytes);
}

FileText::FileText(std::size_t size, char) : size_(size)
{
    // A large text is taken on the system's 2 MB pages where it offers them
    // on request: its memory is new to the program (the allocator maps
    // room this large afresh each time), and the read that fills it would
    // otherwise stop at every 4 KB page for the system to supply it.
    constexpr std::size_t kLargePage = 2u << 20;
    void* room = nullptr;
    // From 8 MB up, the size is rounded up to a whole 2 MB, as aligned_alloc needs: 9 MB takes 10
    // MB. A failing madvise is ignored.
    if (size >= 4 * kLargePage) {
        room = std::aligned_alloc(kLargePage, (size + kLargePage - 1) / kLargePage * kLargePage);
        if (room)
            ::madvise(room, size, MADV_HUGEPAGE);
    } else {
        // malloc(0) may return null, which the check below would treat as out of memory, so an
        // empty text asks for one byte.
        room = std::malloc(size == 0 ? 1 : size);
    }
    if (!room)
        throw std::bad_alloc();
    data_.reset(static_cast<char*>(room));
}

// free suits both malloc and aligned_alloc, so one deleter serves both branches.
void FileText::Free::operator()(char* p) const { std::free(p); }

FileText readWholeFileText(const std::string& path, std::uint64_t maxBytes)
{
    return readFile<FileText>(path, maxBytes);
}

FilePages::FilePages(const std::string& path) : path_(path)
{
    OpenFile file;
    openForReading(path, file);
    // An offset plus a count must stay inside size_t in load and the record checks, so half the
    // range is the limit.
    if (file.size > SIZE_MAX / 2)
        throw FormatError(path, 0, "a file this program can address (it has " + std::to_string(file.size) + " bytes)");
    size_ = static_cast<std::size_t>(file.size);
    if (const long page = ::sysconf(_SC_PAGESIZE); page > 0)
        pageSize_ = static_cast<std::size_t>(page);
    if (size_ > 0) {
        // Address room only: a page takes memory once a read fills it.
        mapped_ = (size_ + pageSize_ - 1) / pageSize_ * pageSize_;
        // Writable so that pread can fill it; private and anonymous, so it is zeroed and no later
        // change to the file on disk reaches it.
        void* room = ::mmap(nullptr, mapped_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (room == MAP_FAILED)
            throw std::bad_alloc();
        base_ = static_cast<std::uint8_t*>(room);
        // One flag per mapped page, set once load has read that page.
        present_.assign(mapped_ / pageSize_, false);
    }
    // The descriptor now belongs to this object and is closed by the destructor.
    fd_ = file.fd;
    file.fd = -1;
}

FilePages::~FilePages()
{
    if (base_)
        ::munmap(base_, mapped_);
    if (fd_ >= 0)
        ::close(fd_);
}

// pread at an absolute offset leaves no shared file position. The loop continues across partial
// reads and EINTR.
void FilePages::readAt(std::uint8_t* out, std::size_t offset, std::size_t count)
{
    std::size_t done = 0;
    while (done < count) {
        const ssize_t n = ::pread(fd_, out + done, count - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw FileReadError(path_, std::strerror(errno));
        // An end of file before count bytes means the file is shorter than it was at opening,
        // which is reported at the offset reached.
        if (n == 0)
            throw FormatError(path_, static_cast<std::int64_t>(offset + done),
                              "the " + std::to_string(size_) +
                                  " bytes the file held when it was opened (it became shorter while it was read)");
        done += static_cast<std::size_t>(n);
    }
}

void FilePages::load(std::size_t offset, std::size_t count)
{
    if (count == 0)
        return;
    // With 4096-byte pages, offset 4000 and count 200 reach byte 4199, so pages 0 to 1.
    const std::size_t last = (offset + count - 1) / pageSize_;
    for (std::size_t page = offset / pageSize_; page <= last;) {
        if (present_[page]) {
            ++page;
            continue;
        }
        // One read for each run of missing pages.
        std::size_t end = page + 1;
        while (end <= last && !present_[end])
            ++end;
        const std::size_t from = page * pageSize_;
        // The last page is cut at size_: with size 10000 and a run of pages 1 and 2, 10000 - 4096
        // = 5904 bytes are read from 4096. The rest of that page stays zero.
        readAt(base_ + from, from, std::min(end * pageSize_, size_) - from);
        for (; page < end; ++page)
            present_[page] = true;
    }
}

// Reads from the file on every call with no reuse of loaded pages. The buffer only grows, and the
// pointer holds until the next call.
const std::uint8_t* FilePages::list(std::size_t offset, std::size_t count)
{
    if (listBuffer_.size() < count)
        listBuffer_.resize(count);
    readAt(listBuffer_.data(), offset, count);
    return listBuffer_.data();
}

// data_ is the mapping's base, whose bytes are meaningful only after need or cStringAt has loaded
// them.
ByteReader::ByteReader(FilePages& file)
    : data_(file.base()), size_(file.size()), fileName_(file.path()), pages_(&file)
{
}

ByteReader::ByteReader(const Bytes& data, std::string fileName)
    : ByteReader(data.data(), data.size(), std::move(fileName))
{
}

ByteReader::ByteReader(const std::uint8_t* data, std::size_t size, std::string fileName)
    : data_(data), size_(size), fileName_(std::move(fileName))
{
}

void ByteReader::fail(std::int64_t offset, const std::string& expected) const
{
    throw FormatError(fileName_, offset, expected);
}

void ByteReader::failShort(std::size_t count, const char* what) const
{
    fail(static_cast<std::int64_t>(pos_), std::string(what) + " (" + std::to_string(count) +
                                              " bytes, but the file ends after " + std::to_string(size_ - pos_) +
                                              ")");
}

// An offset equal to the size is allowed, as the position just past the last byte.
void ByteReader::seek(std::int64_t offset, const char* what)
{
    if (offset < 0 || static_cast<std::uint64_t>(offset) > size_)
        fail(offset, std::string(what) + " (the file is " + std::to_string(size_) + " bytes long)");
    pos_ = static_cast<std::size_t>(offset);
}

// Compared with the bytes that remain rather than added to pos_, so a huge count cannot wrap.
void ByteReader::skip(std::int64_t count, const char* what)
{
    if (count < 0 || static_cast<std::uint64_t>(count) > size_ - pos_)
        fail(static_cast<std::int64_t>(pos_), what);
    pos_ += static_cast<std::size_t>(count);
}

void ByteReader::bytes(void* out, std::size_t count, const char* what)
{
    need(count, what);
    // With count 0, out may be null, so memcpy is skipped.
    if (count)
        std::memcpy(out, data_ + pos_, count);
    pos_ += count;
}

std::string ByteReader::cString(const char* what)
{
    std::string s = cStringAt(static_cast<std::int64_t>(pos_), what);
    // Moves past the text and its terminating NUL.
    pos_ += s.size() + 1;
    return s;
}

std::string ByteReader::cStringAt(std::int64_t offset, const char* what) const
{
    // At least one byte must follow the offset, as a NUL has to be found.
    if (offset < 0 || static_cast<std::uint64_t>(offset) >= size_)
        fail(offset, std::string(what) + " (the offset lies outside the file)");
    const auto* start = data_ + offset;
    const std::uint8_t* end = nullptr;
    if (pages_) {
        // A name is short: read on a few hundred bytes at a time until its end.
        constexpr std::size_t kStep = 256;
        // Offset 1000 and a 10-character name load bytes 1000 to 1255 and find the NUL at 1010, so
        // no more is loaded.
        for (auto at = static_cast<std::size_t>(offset); !end && at < size_; at += kStep) {
            const std::size_t n = std::min(kStep, size_ - at);
            pages_->load(at, n);
            end = static_cast<const std::uint8_t*>(std::memchr(data_ + at, 0, n));
        }
    } else {
        end = static_cast<const std::uint8_t*>(std::memchr(start, 0, size_ - static_cast<std::size_t>(offset)));
    }
    if (!end)
        fail(offset, std::string(what) + " (no terminating zero before the end of the file)");
    return std::string(reinterpret_cast<const char*>(start), static_cast<std::size_t>(end - start));
}

std::string ByteReader::fixedString(std::size_t width, const char* what)
{
    need(width, what);
    const auto* start = data_ + pos_;
    std::size_t n = 0;
    while (n < width && start[n] != 0)
        ++n;
    // The whole width is consumed even when the NUL comes earlier.
    pos_ += width;
    return std::string(reinterpret_cast<const char*>(start), n);
}

void ByteReader::requireRecords(std::int64_t offset, std::int64_t count, std::int64_t recordSize,
                                const char* what) const
{
    if (count < 0)
        fail(offset, std::string(what) + " (a count that is not negative, found " + std::to_string(count) + ")");
    if (count == 0)
        return;
    if (offset < 0 || static_cast<std::uint64_t>(offset) > size_)
        fail(offset, std::string(what) + " (the list offset lies outside the file)");
    const std::uint64_t available = size_ - static_cast<std::uint64_t>(offset);
    // Dividing instead of multiplying avoids overflow: 100 bytes with 12-byte records fit 8, so a
    // count of 9 fails. With an offset equal to the size, 0 bytes remain and any count above 0
    // fails here.
    if (static_cast<std::uint64_t>(count) > available / static_cast<std::uint64_t>(recordSize))
        fail(offset, std::string(what) + " (" + std::to_string(count) + " records of " +
                         std::to_string(recordSize) + " bytes, but only " + std::to_string(available) +
                         " bytes follow)");
}

const std::uint8_t* ByteReader::takeRecords(std::int64_t offset, std::int64_t count, std::int64_t recordSize,
                                            const char* what)
{
    requireRecords(offset, count, recordSize, what);
    if (count == 0)
        return nullptr;
    // The check above ensures that count * recordSize fits inside the file, so this sum and the
    // size given to list do not overflow.
    pos_ = static_cast<std::size_t>(offset + count * recordSize);
    if (pages_)
        return pages_->list(static_cast<std::size_t>(offset), static_cast<std::size_t>(count * recordSize));
    return data_ + offset;
}

void ByteWriter::fixedString(std::string_view s, std::size_t width, std::uint8_t pad)
{
    // A longer text is cut to the width, and a shorter one is padded: "ab" with width 4 writes a,
    // b, pad, pad.
    const std::size_t n = s.size() < width ? s.size() : width;
    bytes(s.data(), n);
    fill(pad, width - n);
}

void ByteWriter::patchI32(std::size_t offset, std::int32_t v)
{
    const auto u = static_cast<std::uint32_t>(v);
    for (int i = 0; i < 4; ++i)
        data_.at(offset + static_cast<std::size_t>(i)) = static_cast<std::uint8_t>(u >> (8 * i));
}

} // namespace skelvar
