#pragma once
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "base/byte_io.h"

namespace skelvar {

// Replaces the file at path by the given bytes: they are written to a
// temporary file beside it, flushed, synced and renamed over the target, so
// the target is either the old file or the new one, never a half-written one.
// A target that is a symbolic link is written through: the file it points to
// is replaced and the link stays. Throws SaveError naming the file and the
// reason when anything fails; the target is then untouched and the temporary
// file removed.
//
// While a SaveTransaction is open on the calling thread the file is only
// staged: written and synced beside its target, replaced when the transaction
// commits.
//
// Temporaries are named ".NAME.skelvar-tmp-PID-N" beside the target; one left
// behind by a process that no longer runs (killed in the middle of a save) is
// removed by the next save of the same file.
void writeFileAtomically(const std::string& path, const Bytes& data);
void writeFileAtomically(const std::string& path, const std::string& text);

bool fileExists(const std::string& path);

// Several files that must change together (the documents of one ship): every
// file written while the transaction is open is staged, and commit() replaces
// them all, or none: when one cannot be replaced, those already replaced are
// put back, and the SaveError names the file that failed. A transaction that
// is destroyed without commit() removes its staged files and changes nothing.
class SaveTransaction {
public:
    SaveTransaction();
    ~SaveTransaction();
    SaveTransaction(const SaveTransaction&) = delete;
    SaveTransaction& operator=(const SaveTransaction&) = delete;

    void commit();
    std::size_t stagedCount() const { return staged_.size(); }

private:
    friend struct AtomicWriter;
    struct Staged {
        std::string path;   // as the caller named it, for messages
        std::string target; // the file actually replaced (a link's target)
        std::string temp;
    };

    std::vector<Staged> staged_;
    SaveTransaction* outer_;
};

// The steps of writing one file, in order. Tests fail each in turn through
// ScopedWriteFault to check that a failed save leaves the old file as it was.
enum class WriteStep { Open, Write, Flush, Sync, Rename };

// While alive, fault(step, target) runs before every step of every atomic
// write on this process; a non-zero result is taken as that step failing with
// this errno value.
class ScopedWriteFault {
public:
    using Fault = std::function<int(WriteStep step, const std::string& target)>;
    explicit ScopedWriteFault(Fault fault);
    ~ScopedWriteFault();
    ScopedWriteFault(const ScopedWriteFault&) = delete;
    ScopedWriteFault& operator=(const ScopedWriteFault&) = delete;

private:
    Fault previous_;
};

// A file size limit (ulimit -f) must fail a write with "File too large"
// rather than kill the process in the middle of a save; both programs call
// this first thing.
void ignoreFileSizeSignal();

// The temporaries beside path (any process), for tests and tools.
std::vector<std::string> temporariesOf(const std::string& path);

} // namespace skelvar
