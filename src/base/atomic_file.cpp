#include "base/atomic_file.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/text.h"

namespace skelvar {

namespace fs = std::filesystem;

namespace {

thread_local SaveTransaction* currentTransaction = nullptr;
ScopedWriteFault::Fault writeFault;

constexpr const char* kTempMarker = ".skelvar-tmp-";

// errno for a step: the injected fault when there is one, else 0.
int injected(WriteStep step, const std::string& target)
{
    return writeFault ? writeFault(step, target) : 0;
}

[[noreturn]] void fail(const std::string& path, const std::string& reason)
{
    throw SaveError("Cannot write " + path + ": " + reason);
}

[[noreturn]] void failErrno(const std::string& path, int error)
{
    fail(path, std::strerror(error));
}

std::string folderPart(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string namePart(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string tempPrefixOf(const std::string& target)
{
    std::string prefix = ".";
    prefix += namePart(target);
    prefix += kTempMarker;
    return prefix;
}

std::string newTempName(const std::string& target)
{
    static std::atomic<unsigned long> counter{0};
    return folderPart(target) + tempPrefixOf(target) + std::to_string(::getpid()) + "-" +
           std::to_string(counter.fetch_add(1));
}

// The process that wrote a temporary, from the digits after the marker.
long ownerOf(const std::string& name, const std::string& prefix)
{
    long pid = 0;
    std::size_t i = prefix.size();
    for (; i < name.size() && name[i] >= '0' && name[i] <= '9' && pid < 100000000; ++i)
        pid = pid * 10 + (name[i] - '0');
    return i == prefix.size() || i >= name.size() || name[i] != '-' ? 0 : pid;
}

// The file a write to path replaces: path itself, or for a symbolic link the
// file it finally points to, so the link survives the save.
std::string resolveTarget(const std::string& path)
{
    std::error_code ec;
    fs::path at = path;
    // Links are followed one by one, so a link to a file not yet there
    // (a new save through it) still names that file.
    for (int hops = 0; fs::is_symlink(at, ec); ++hops) {
        if (hops == 40)
            failErrno(path, ELOOP);
        const fs::path next = fs::read_symlink(at, ec);
        if (ec)
            failErrno(path, ec.value());
        at = next.is_absolute() ? next : at.parent_path() / next;
    }
    return at.lexically_normal().string();
}

void removeStaleTemporaries(const std::string& target)
{
    const std::string prefix = tempPrefixOf(target);
    for (const std::string& temp : temporariesOf(target)) {
        const long pid = ownerOf(namePart(temp), prefix);
        if (pid > 0 && pid != ::getpid() && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
            ::unlink(temp.c_str());
    }
}

void syncFolderOf(const std::string& target)
{
    const std::string folder = folderPart(target);
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Writes the bytes into a new temporary beside target and syncs it; returns
// its name. On failure the temporary is gone and SaveError names path.
std::string writeTemporary(const std::string& path, const std::string& target, const void* data, std::size_t size)
{
    struct stat st{};
    const bool exists = ::stat(target.c_str(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode))
        fail(path, "it is a folder, not a file");
    removeStaleTemporaries(target);

    const std::string temp = newTempName(target);
    int error = injected(WriteStep::Open, target);
    const int fd = error ? -1 : ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        failErrno(path, error ? error : errno);
    FILE* out = ::fdopen(fd, "wb");
    if (!out) {
        error = errno;
        ::close(fd);
        ::unlink(temp.c_str());
        failErrno(path, error);
    }
    // The steps one after another; the first failure keeps its reason.
    auto step = [&](WriteStep which, auto&& action) {
        if (error)
            return;
        error = injected(which, target);
        if (!error && !action())
            error = errno ? errno : EIO;
    };
    step(WriteStep::Write, [&] {
        errno = 0;
        return size == 0 || std::fwrite(data, 1, size, out) == size;
    });
    step(WriteStep::Flush, [&] { return std::fflush(out) == 0; });
    step(WriteStep::Sync, [&] { return ::fsync(::fileno(out)) == 0; });
    if (std::fclose(out) != 0 && !error)
        error = errno;
    if (!error && exists)
        ::chmod(temp.c_str(), st.st_mode & 07777); // keep the permissions of the file being replaced
    if (error) {
        ::unlink(temp.c_str());
        failErrno(path, error);
    }
    return temp;
}

// Puts temp in target's place; returns 0 or the errno of the failure.
int renameOver(const std::string& temp, const std::string& target)
{
    if (const int error = injected(WriteStep::Rename, target))
        return error;
    return std::rename(temp.c_str(), target.c_str()) == 0 ? 0 : errno;
}

} // namespace

struct AtomicWriter {
    static void write(const std::string& path, const void* data, std::size_t size)
    {
        const std::string target = resolveTarget(path);
        const std::string temp = writeTemporary(path, target, data, size);
        if (currentTransaction) {
            currentTransaction->staged_.push_back({path, target, temp});
            return;
        }
        if (const int error = renameOver(temp, target)) {
            ::unlink(temp.c_str());
            failErrno(path, error);
        }
        syncFolderOf(target);
    }
};

void writeFileAtomically(const std::string& path, const Bytes& data)
{
    AtomicWriter::write(path, data.data(), data.size());
}

void writeFileAtomically(const std::string& path, const std::string& text)
{
    AtomicWriter::write(path, text.data(), text.size());
}

bool fileExists(const std::string& path)
{
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

SaveTransaction::SaveTransaction() : outer_(currentTransaction) { currentTransaction = this; }

SaveTransaction::~SaveTransaction()
{
    for (const Staged& s : staged_)
        ::unlink(s.temp.c_str());
    currentTransaction = outer_;
}

void SaveTransaction::commit()
{
    // Every old file keeps a second name until all new ones are in place, so
    // a rename that fails half way can put back the files already replaced.
    // A file system without hard links gets no way back for that file, which
    // is no worse than saving the files one by one.
    struct OldFile {
        bool existed = false;
        std::string keep; // the old file's second name, empty when it has none
    };
    std::vector<OldFile> old(staged_.size());
    auto cleanUp = [&] {
        for (const OldFile& o : old)
            if (!o.keep.empty())
                ::unlink(o.keep.c_str());
        for (const Staged& s : staged_)
            ::unlink(s.temp.c_str());
        staged_.clear();
    };
    for (std::size_t i = 0; i < staged_.size(); ++i) {
        old[i].existed = ::access(staged_[i].target.c_str(), F_OK) == 0;
        old[i].keep = newTempName(staged_[i].target);
        if (!old[i].existed || ::link(staged_[i].target.c_str(), old[i].keep.c_str()) != 0)
            old[i].keep.clear();
    }
    for (std::size_t i = 0; i < staged_.size(); ++i) {
        const int error = renameOver(staged_[i].temp, staged_[i].target);
        if (!error)
            continue;
        for (std::size_t j = i; j-- > 0;) {
            if (!old[j].keep.empty() && std::rename(old[j].keep.c_str(), staged_[j].target.c_str()) == 0)
                old[j].keep.clear();
            else if (!old[j].existed)
                ::unlink(staged_[j].target.c_str());
        }
        const std::string failed = staged_[i].path;
        cleanUp();
        failErrno(failed, error);
    }
    for (const Staged& s : staged_)
        syncFolderOf(s.target);
    cleanUp();
}

ScopedWriteFault::ScopedWriteFault(Fault fault) : previous_(std::move(writeFault)) { writeFault = std::move(fault); }

ScopedWriteFault::~ScopedWriteFault() { writeFault = std::move(previous_); }

void ignoreFileSizeSignal() { std::signal(SIGXFSZ, SIG_IGN); }

std::vector<std::string> temporariesOf(const std::string& path)
{
    const std::string target = resolveTarget(path);
    const std::string folder = folderPart(target);
    const std::string prefix = tempPrefixOf(target);
    std::vector<std::string> found;
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir)
        return found;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.compare(0, prefix.size(), prefix) == 0)
            found.push_back(folder + name);
    }
    ::closedir(dir);
    return found;
}

} // namespace skelvar
