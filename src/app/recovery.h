#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/workspace_change.h"

namespace skelvar {

class Workspace;

// Autosave and recovery.
//
// While a ship has unsaved changes, the session writes a recovery copy of its
// documents (the files "&All" would write, plus the gun settings and the
// level-of-detail list) into its own folder under the per-user data folder,
// never beside the ship. The folder holds a lock for as long as the session
// runs; a folder whose lock nobody holds was left by a session that did not
// end cleanly (a crash, a kill), and the next start offers to restore it.
//
// Layout of one session's folder:
//   lock          held (flock) while the session runs
//   manifest      what the copy is of; replaced atomically after the files
//   gN/           the files of the copy the manifest names (ship.peo,
//                 ship.mex, ship.mad); older generations are removed

// <per-user data folder>/recovery
std::string defaultRecoveryRoot();

// A recovery copy left by a session that no longer runs.
struct RecoveryCopy {
    std::string folder;       // the session's folder
    std::string geometryPath; // the ship's geometry file the copy is of
    std::string savedAt;      // local time of the copy, "2026-12-13 16:42"
};

// The copies under root that no running session holds, newest first. A
// folder without a readable manifest (a session that never wrote one) is
// not listed; removeStaleRecoveryFolders clears those away.
std::vector<RecoveryCopy> findOrphanedRecoveries(const std::string& root);
void removeStaleRecoveryFolders(const std::string& root);

// "Skelvar closed without saving the changes to FILE (recovery copy of TIME).
// Restore them?"
std::string recoveryQuestion(const RecoveryCopy& copy);

// Loads the copy as the ship it was made from: the documents come from the
// copy, the textures and every path from the ship's own folder, so a save
// writes the ship's files. The workspace is left unsaved. A copy that cannot
// be read shows why and leaves the workspace as it was. The copy itself is
// kept; the caller discards it once the restored documents are safe again
// (RecoverySession::adopt).
bool restoreRecovery(Workspace& ws, const RecoveryCopy& copy);

// Removes a copy (the user declined it, or it was restored).
void discardRecovery(const RecoveryCopy& copy);

// The recovery copy of one running session. It follows the workspace's
// notices: a clean save, an undo back to the saved state or a new load
// removes the copy at once; so does the end of the session (the destructor),
// as a session that ends normally has asked about its changes.
class RecoverySession : public WorkspaceObserver {
public:
    using Clock = std::chrono::steady_clock;
    // Where the session reads the time (tests turn it forward by hand).
    using ClockFn = std::function<Clock::time_point()>;

    RecoverySession(Workspace& ws, std::string root, ClockFn clock = Clock::now);
    ~RecoverySession() override;
    RecoverySession(const RecoverySession&) = delete;
    RecoverySession& operator=(const RecoverySession&) = delete;

    // Writes a copy when the documents hold changes that the last copy does
    // not and `minutes` have passed since the first of those changes was
    // made (0 turns autosave off). Call it regularly (a timer, each script
    // line): a copy is then never older than the interval plus one call.
    // Returns true when a copy was written.
    bool tick(int minutes) { return tick(minutes, clock_()); }
    bool tick(int minutes, Clock::time_point now);
    // Writes a copy now when the documents are unsaved. A failure is logged
    // and returns false: autosave must never get in the user's way.
    bool writeNow();
    // Removes this session's copy.
    void discard();
    // After a restore: writes this session's copy of the restored documents,
    // then removes the copy they came from.
    void adopt(const RecoveryCopy& restored);

    const std::string& folder() const { return folder_; }
    bool hasCopy() const { return generation_ > 0; }
    const std::string& lastError() const { return lastError_; }

    void workspaceChanged(Workspace& ws, const WorkspaceChange& change) override;

private:
    bool openFolder();

    Workspace& ws_;
    std::string root_, folder_;
    ClockFn clock_;
    int lockFd_ = -1;
    int generation_ = 0;
    // The history revision the last copy holds; -1 none.
    std::int64_t writtenRevision_ = -1;
    // When the first change the copy lacks was made.
    Clock::time_point dirtySince_{};
    bool dirty_ = false;
    std::string lastError_;
};

} // namespace skelvar
