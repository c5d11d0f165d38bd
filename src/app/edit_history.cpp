/*
 * Undo steps are kept as before and after pairs of whole document states, in which only the meshes
 * an edit touches are copied. EditRecorder captures one state when it is built and another at
 * commit, then pushes both as one EditStep. EditGroup's destructor joins every step pushed while
 * it lived. EditHistory holds a position among the steps and the position matching disk, and drops
 * the oldest steps once their estimated bytes pass a limit. A restored state borrows the meshes it
 * lacks from the workspace, so states must be restored in history order.
 */
#include "app/edit_history.h"

#include <algorithm>
#include <exception>

#include "base/atomic_file.h"

#include "app/workspace.h"

namespace skelvar {

namespace {

template <class T>
std::size_t vectorBytes(const std::vector<T>& v)
{
    // Capacity is used rather than size, so reserved but unused space counts toward the memory
    // bound.
    return v.capacity() * sizeof(T);
}

std::size_t meshBytes(const PolygonObject& o)
{
    return vectorBytes(o.polygons) + vectorBytes(o.vertices) + vectorBytes(o.faceNormals) +
           vectorBytes(o.vertexNormals);
}

void swapMesh(PolygonObject& a, PolygonObject& b)
{
    // Only buffers are exchanged, in constant time, and no element is copied.
    a.polygons.swap(b.polygons);
    a.vertices.swap(b.vertices);
    a.faceNormals.swap(b.faceNormals);
    a.vertexNormals.swap(b.vertexNormals);
}

// Everything of an object but its mesh, without copying the mesh first.
PolygonObject withoutMesh(PolygonObject& o)
{
    // The mesh is parked in an empty object while the rest is copied, then swapped back, so o ends
    // as it began.
    PolygonObject parked;
    swapMesh(o, parked);
    PolygonObject copy = o;
    swapMesh(o, parked);
    return copy;
}

} // namespace

bool MeshScope::covers(int index) const
{
    // allObjects covers every index. Otherwise the list is searched linearly, and an empty list
    // covers nothing.
    return allObjects || std::find(objects.begin(), objects.end(), index) != objects.end();
}

MeshScope MeshScope::usingMaterials(const ShipModel& model, const std::vector<int>& materials)
{
    MeshScope scope;
    if (materials.empty())
        return scope;
    for (std::size_t i = 0; i < model.objects.size(); ++i) {
        const auto& polygons = model.objects[i].polygons;
        // An object is listed when any of its polygons uses any of the materials. Indices come out
        // ascending.
        if (std::any_of(polygons.begin(), polygons.end(), [&](const Polygon& p) {
                return std::find(materials.begin(), materials.end(), p.material) != materials.end();
            }))
            scope.objects.push_back(static_cast<int>(i));
    }
    return scope;
}

DocumentState DocumentState::capture(Workspace& ws, const MeshScope& scope, std::size_t meshesFrom)
{
    DocumentState s;
    ShipModel& m = ws.model;
    // Everything of the model but its objects, whatever fields it grows.
    std::vector<PolygonObject> objects;
    // The objects are moved out for the copy of the model, so it copies no mesh, and then moved
    // back.
    objects.swap(m.objects);
    s.model = m;
    objects.swap(m.objects);
    s.model.objects.reserve(m.objects.size());
    s.hasMesh.reserve(m.objects.size());
    for (std::size_t i = 0; i < m.objects.size(); ++i) {
        // meshesFrom is the object count before the edit, so objects the edit added always keep
        // their meshes. With 5 objects before and 7 after, objects 5 and 6 are kept whole. For the
        // before capture, meshesFrom equals the count, so only the scope decides.
        const bool keep = i >= meshesFrom || scope.covers(static_cast<int>(i));
        s.model.objects.push_back(keep ? m.objects[i] : withoutMesh(m.objects[i]));
        s.hasMesh.push_back(keep);
    }
    s.mex = ws.mex;
    s.animations = ws.animations;
    s.guns = ws.guns;
    s.gunCount = ws.gunCount;
    s.hierarchy = ws.hierarchy;
    s.selectedObject = ws.selectedObject;
    return s;
}

void DocumentState::restore(Workspace& ws) const
{
    std::vector<PolygonObject> current = std::move(ws.model.objects);
    // Objects whose mesh this state does not hold take it from what ws holds.
    ShipModel m = model;
    // The loop stops at the shorter of the two lists. Objects the current model no longer has keep
    // only what the state holds.
    for (std::size_t i = 0; i < m.objects.size() && i < current.size(); ++i)
        if (!hasMesh[i])
            swapMesh(m.objects[i], current[i]);
    ws.model = std::move(m);
    ws.mex = mex;
    ws.animations = animations;
    ws.guns = guns;
    ws.gunCount = gunCount;
    ws.hierarchy = hierarchy;
    ws.selectedObject = selectedObject;
}

std::size_t DocumentState::bytes() const
{
    // The result is an estimate. Mesh arrays, names and keys are measured by capacity, and other
    // entries count at a fixed size each.
    std::size_t n = sizeof(DocumentState);
    for (const PolygonObject& o : model.objects)
        n += sizeof(PolygonObject) + o.name.capacity() + meshBytes(o);
    n += vectorBytes(model.materials) + model.textures.size() * (sizeof(TextureEntry) + 16);
    n += mex.chunks.size() * (sizeof(MexChunk) + 32) + mex.tree.size() * 96;
    for (const AnimationTrack& t : animations.tracks)
        n += sizeof(AnimationTrack) + vectorBytes(t.keys) + t.name.capacity();
    n += animations.animations.size() * (sizeof(AnimationEntry) + 32);
    n += guns.size() * (sizeof(GunInfo) + 32) + hierarchy.size() * 96;
    return n;
}

// ---- The history ----

void EditHistory::clear()
{
    steps_.clear();
    position_ = 0;
    // Position 0 and saved position 0 make a cleared history unmodified.
    savedPosition_ = 0;
    used_ = 0;
    ++revision_;
}

void EditHistory::push(EditStep step)
{
    ++revision_;
    // A new edit makes the steps after the position unreachable.
    while (steps_.size() > position_) {
        used_ -= steps_.back().bytes;
        steps_.pop_back();
    }
    // A saved state that was among the dropped steps can never be reached again, so the documents
    // stay modified until the next save.
    if (savedPosition_ > static_cast<long long>(position_))
        savedPosition_ = -1;
    // The byte count is computed here, replacing whatever step.bytes held.
    step.bytes = step.before.bytes() + step.after.bytes();
    used_ += step.bytes;
    steps_.push_back(std::move(step));
    ++position_;
    ++pushes_;
    trim();
}

namespace {

// Gives `target` the meshes `source` holds where it holds none itself.
void takeMissingMeshes(DocumentState& target, const DocumentState& source)
{
    // The mesh arrays are copied rather than moved, because the source is const and still belongs
    // to its step.
    const std::size_t n = std::min(target.model.objects.size(), source.model.objects.size());
    for (std::size_t i = 0; i < n; ++i) {
        if (target.hasMesh[i] || !source.hasMesh[i])
            continue;
        PolygonObject& to = target.model.objects[i];
        const PolygonObject& from = source.model.objects[i];
        to.polygons = from.polygons;
        to.vertices = from.vertices;
        to.faceNormals = from.faceNormals;
        to.vertexNormals = from.vertexNormals;
        target.hasMesh[i] = true;
    }
}

} // namespace

bool EditHistory::joinNewest(std::size_t count)
{
    // This needs at least two steps, no more than exist, and a position at the very end.
    if (count < 2 || count > steps_.size() || position_ != steps_.size())
        return false;
    const std::size_t first = steps_.size() - count;
    EditStep joined;
    joined.name = steps_[first].name;
    // Each step keeps the meshes it changed. A mesh the first step did not
    // touch is, in the first later step that holds it, as it was before all
    // of them; after them, it is as the last step that holds it left it.
    joined.before = std::move(steps_[first].before);
    // Later befores are scanned from old to new, and because a filled mesh is skipped, the
    // earliest one holding a mesh wins.
    for (std::size_t k = first + 1; k < steps_.size(); ++k)
        takeMissingMeshes(joined.before, steps_[k].before);
    joined.after = std::move(steps_.back().after);
    // Earlier afters are scanned from new to old, so the latest step holding a mesh wins. With
    // three steps joined, k takes 1 and then 0.
    for (std::size_t k = steps_.size() - 1; k-- > first;)
        takeMissingMeshes(joined.after, steps_[k].after);
    for (std::size_t k = first; k < steps_.size(); ++k) {
        EditStep& s = steps_[k];
        if (!s.note.empty())
            joined.note += (joined.note.empty() ? "" : "\n") + s.note;
        // Patches stay in push order, so an undo replaying them in reverse still unwinds them
        // newest first.
        for (FilePatch& patch : s.filePatches)
            joined.filePatches.push_back(std::move(patch));
        used_ -= s.bytes;
    }
    steps_.erase(steps_.begin() + static_cast<std::ptrdiff_t>(first), steps_.end());
    joined.bytes = joined.before.bytes() + joined.after.bytes();
    used_ += joined.bytes;
    steps_.push_back(std::move(joined));
    // A save between the joined steps saved a state no step ends in now.
    const auto end = static_cast<long long>(first + count);
    if (savedPosition_ == end)
        savedPosition_ = static_cast<long long>(first) + 1;
    else if (savedPosition_ > static_cast<long long>(first) && savedPosition_ < end)
        savedPosition_ = -1;
    position_ = steps_.size();
    ++revision_;
    return true;
}

const EditStep* EditHistory::stepBack()
{
    if (!canUndo())
        return nullptr;
    --position_;
    ++revision_;
    // After the decrement this is the step just undone, and its before is what the caller
    // restores.
    return &steps_[position_];
}

const EditStep* EditHistory::stepForward()
{
    if (!canRedo())
        return nullptr;
    ++position_;
    ++revision_;
    // This is the step just redone, and its after is what the caller restores.
    return &steps_[position_ - 1];
}

void EditHistory::setMemoryLimit(std::size_t bytes)
{
    limit_ = bytes;
    // A lower limit drops steps at once.
    trim();
}

void EditHistory::trim()
{
    // The newest step always stays, however large: the edit just made can be
    // undone even on a ship larger than the bound.
    while (used_ > limit_ && steps_.size() > 1 && position_ > 1) {
        used_ -= steps_.front().bytes;
        steps_.pop_front();
        --position_;
        // Each dropped front step shifts the positions down by one. A saved position of 0 named
        // the state before the dropped step, which is gone, so it becomes -1.
        savedPosition_ = savedPosition_ > 0 ? savedPosition_ - 1 : -1;
    }
}

// ---- Recording ----

EditRecorder::EditRecorder(Workspace& ws, std::string name, MeshScope scope)
    : ws_(ws), name_(std::move(name)), scope_(std::move(scope)), objectsBefore_(ws.model.objects.size())
{
    // An edit made inside another (a gun chunk added by a clone) is part of
    // the outer step.
    outer_ = ws_.beginEdit();
    // Only the outermost recorder captures a state. An inner one holds none, and its commit does
    // nothing.
    if (outer_)
        before_ = DocumentState::capture(ws_, scope_, objectsBefore_);
}

void EditRecorder::commit()
{
    // A second commit, or one from an inner recorder, does nothing.
    if (!outer_ || committed_)
        return;
    committed_ = true;
    EditStep step;
    step.name = std::move(name_);
    step.note = std::move(note_);
    step.before = std::move(before_);
    // The same scope and starting object count are used as for the before state, so objects added
    // by the edit keep their meshes in the after state.
    step.after = DocumentState::capture(ws_, scope_, objectsBefore_);
    step.filePatches = std::move(patches_);
    ws_.history().push(std::move(step));
    ws_.notifyHistory();
}

// endEdit runs whether or not the edit committed, pairing with the beginEdit in the constructor.
EditRecorder::~EditRecorder() { ws_.endEdit(); }

EditGroup::EditGroup(Workspace& ws) : ws_(ws), pushesBefore_(ws.history().pushes()) {}

EditGroup::~EditGroup()
{
    // Steps left apart (no memory to join them) still undo, one by one.
    try {
        // joinNewest refuses fewer than two steps or any undone ones. An exception while joining
        // is swallowed in this destructor, and the steps stay separate.
        if (ws_.history().joinNewest(static_cast<std::size_t>(ws_.history().pushes() - pushesBefore_)))
            ws_.notifyHistory();
    } catch (const std::exception&) {
    }
}

std::vector<std::string> replayFilePatches(const std::vector<FilePatch>& patches, bool undo)
{
    std::vector<std::string> left;
    const auto apply = [&](const FilePatch& p) {
        // Undo expects the file to hold after and writes before, while redo does the reverse.
        const Bytes& expected = undo ? p.after : p.before;
        const Bytes& wanted = undo ? p.before : p.after;
        try {
            Bytes data = readWholeFile(p.path);
            // The file is left unchanged when the two sides differ in length, the range passes the
            // file's end, or the bytes at the offset are not the expected side.
            if (expected.size() != wanted.size() || p.offset + expected.size() > data.size() ||
                !std::equal(expected.begin(), expected.end(), data.begin() + static_cast<std::ptrdiff_t>(p.offset))) {
                left.push_back(p.path + " has changed since; it was left as it is");
                return;
            }
            std::copy(wanted.begin(), wanted.end(), data.begin() + static_cast<std::ptrdiff_t>(p.offset));
            writeFileAtomically(p.path, data);
        } catch (const std::exception& e) {
            // A read or write error is reported for that file, and the remaining patches are still
            // tried.
            left.push_back(p.path + ": " + e.what());
        }
    };
    if (undo)
        std::for_each(patches.rbegin(), patches.rend(), apply);
    else
        std::for_each(patches.begin(), patches.end(), apply);
    return left;
}

} // namespace skelvar
