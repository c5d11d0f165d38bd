#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "anim/animation_model.h"
#include "base/byte_io.h"
#include "base/keyed_tree.h"
#include "geometry/model.h"
#include "mex/mex_file.h"
#include "shp/gun_info.h"

namespace skelvar {

class Workspace;

// Which objects' meshes (polygons, vertices, normals) an edit changes. The
// meshes are by far the largest part of a ship, so a step keeps copies of
// only those; everything else of the documents is small and kept whole.
struct MeshScope {
    bool allObjects = false;
    std::vector<int> objects;

    static MeshScope none() { return {}; }
    static MeshScope all() { return {true, {}}; }
    static MeshScope of(std::vector<int> indices) { return {false, std::move(indices)}; }
    // The objects with a polygon of one of `materials`. A save rebuilds the
    // vertex normals of the objects with a smoothed material and points their
    // vertices at them; a step that changes a material's smoothing keeps
    // those meshes, so that after undo a save writes what it wrote before.
    static MeshScope usingMaterials(const ShipModel& model, const std::vector<int>& materials);
    bool covers(int index) const;
};

// The documents as one edit step found or left them.
struct DocumentState {
    ShipModel model;             // every object; mesh arrays only where hasMesh
    std::vector<bool> hasMesh;   // per object
    MexDocument mex;
    AnimationSet animations;
    std::vector<GunInfo> guns;
    int gunCount = 0;
    KeyedTree hierarchy;
    int selectedObject = -1;

    // Takes the documents of ws, with the meshes of the objects in scope
    // (and of objects past `meshesFrom`, which the step added).
    // (Each other mesh is set aside while its object is copied, so ws is
    // taken as it is, unchanged.)
    static DocumentState capture(Workspace& ws, const MeshScope& scope, std::size_t meshesFrom);
    // Puts the documents back into ws. Meshes this state does not hold are
    // taken from what ws holds now: a step's states are restored in history
    // order, so those meshes are the ones the state saw.
    void restore(Workspace& ws) const;
    std::size_t bytes() const;
};

// Bytes an edit wrote into a file on disk at once (a material record
// patched in place). Undo writes `before` back and redo `after`, each only
// while the file still holds the other there, so a file saved or changed
// since is left as it is.
struct FilePatch {
    std::string path;
    std::size_t offset = 0;
    Bytes before, after;
};

// One undoable edit.
struct EditStep {
    std::string name;  // "Rename Turret"
    std::string note;  // what undo cannot take back (a file written on disk)
    DocumentState before, after;
    std::vector<FilePatch> filePatches;
    std::size_t bytes = 0;
};

// Puts one side of the patches into their files (undo: `before`, in reverse
// order; redo: `after`). Returns a line for each file left as it was (it no
// longer holds the other side, or could not be written).
std::vector<std::string> replayFilePatches(const std::vector<FilePatch>& patches, bool undo);

// The undo history: steps in order, a position between them, and the
// position at which the documents equal the files last loaded or saved.
class EditHistory {
public:
    void clear();
    void push(EditStep step);

    bool canUndo() const { return position_ > 0; }
    bool canRedo() const { return position_ < steps_.size(); }
    // The step undo or redo would take; nullptr when there is none.
    const EditStep* undoStep() const { return canUndo() ? &steps_[position_ - 1] : nullptr; }
    const EditStep* redoStep() const { return canRedo() ? &steps_[position_] : nullptr; }
    // Moves the position; returns the step to restore from (its before for
    // undo, its after for redo).
    const EditStep* stepBack();
    const EditStep* stepForward();

    // The documents now equal what is on disk.
    void markSaved()
    {
        savedPosition_ = static_cast<long long>(position_);
        ++revision_;
    }
    // The documents differ from what is on disk though no step says so (they
    // came from a recovery copy).
    void markUnsaved()
    {
        savedPosition_ = -1;
        ++revision_;
    }
    bool modified() const { return savedPosition_ != static_cast<long long>(position_); }

    // The bound on the memory the steps hold; the oldest steps go first.
    void setMemoryLimit(std::size_t bytes);
    std::size_t memoryLimit() const { return limit_; }
    std::size_t memoryUsed() const { return used_; }
    std::size_t size() const { return steps_.size(); }
    // Changes whenever the documents or the saved state may have changed
    // (a step pushed, undone or redone, the history cleared, a save).
    std::int64_t revision() const { return revision_; }
    // How many steps were ever pushed; it never goes back.
    std::uint64_t pushes() const { return pushes_; }
    // Joins the newest `count` steps into one named after the first, so what
    // one gesture or script line did is taken back at once. Only steps at the
    // end of the history, none of them undone, are joined; false otherwise.
    bool joinNewest(std::size_t count);

private:
    void trim();

    std::deque<EditStep> steps_;
    std::size_t position_ = 0;
    // -1: the saved state was dropped or overwritten and cannot come back.
    long long savedPosition_ = 0;
    std::size_t used_ = 0;
    std::int64_t revision_ = 0;
    std::uint64_t pushes_ = 0;
    std::size_t limit_ = std::size_t{256} << 20;
};

// Records one edit of ws as an undo step: construct it before the edit
// changes anything, commit() once the edit succeeded. An edit that refuses
// (and so changes nothing) simply does not commit.
class EditRecorder {
public:
    EditRecorder(Workspace& ws, std::string name, MeshScope scope = MeshScope::none());
    ~EditRecorder();
    EditRecorder(const EditRecorder&) = delete;
    EditRecorder& operator=(const EditRecorder&) = delete;
    void setName(std::string name) { name_ = std::move(name); }
    // What undo cannot take back, shown with the step.
    void setNote(std::string note) { note_ = std::move(note); }
    // Bytes the edit wrote into a file, which undo and redo follow.
    void addFilePatch(FilePatch patch) { patches_.push_back(std::move(patch)); }
    void commit();
    bool committed() const { return committed_; }
    // False for an edit made inside another, which is part of the outer step.
    bool outermost() const { return outer_; }

private:
    Workspace& ws_;
    std::string name_, note_;
    std::vector<FilePatch> patches_;
    MeshScope scope_;
    std::size_t objectsBefore_;
    DocumentState before_;
    bool outer_ = false;
    bool committed_ = false;
};

// Makes every step pushed while it lives one step: a script line or a
// gesture of the window that runs several edits is taken back by one undo.
class EditGroup {
public:
    explicit EditGroup(Workspace& ws);
    ~EditGroup();
    EditGroup(const EditGroup&) = delete;
    EditGroup& operator=(const EditGroup&) = delete;

private:
    Workspace& ws_;
    std::uint64_t pushesBefore_;
};

} // namespace skelvar
