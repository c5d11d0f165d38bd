/*
 * Applies typed edits to the workspace's documents: an object's matrix, parent or name, a chunk's
 * fields, a gun's settings, an animation key and a material. Each public edit checks its index or
 * target first and returns false (or Invalid) before touching anything. It then opens an
 * EditRecorder with a label, changes the workspace, calls ws.notify with the matching Change and
 * commits the recorder last. A return after the recorder is opened skips the commit. setMaterial
 * also patches the loaded geometry file before changing the material in memory, and hands the byte
 * patch to the recorder.
 */
#include "app/edits.h"

#include "app/failure_report.h"

#include "app/edit_history.h"
#include "app/material_commands.h"
#include "app/object_commands.h"
#include "app/workspace.h"
#include "base/atomic_file.h"
#include "base/format_error.h"
#include "mex/mex_tree.h"
#include "panels/hierarchy.h"
#include "preview/gizmos.h"

namespace skelvar {

namespace {

// Indexes without a bound check: every caller reaches it only after ws.objectExists(object) has
// passed.
const std::string& objectName(const Workspace& ws, int object)
{
    return ws.model.objects[static_cast<std::size_t>(object)].name;
}


} // namespace

void setKindColour(MexChunk& chunk)
{
    // Kinds whose style has ownColour keep whatever colour the chunk already carries; every other
    // kind gets the style's colour, narrowed to float one component at a time.
    const KindStyle style = kindStyle(chunk.kind);
    if (style.ownColour)
        return;
    chunk.colour = MexColour{static_cast<float>(style.colour[0]), static_cast<float>(style.colour[1]),
                             static_cast<float>(style.colour[2])};
}

// The X, Y and Z flags are shared by position and rotation. For example, with kUsePosition,
// kUseRotation and only kUseX set, dst gets src.x and src.rotX but keeps its own y, z, rotY and
// rotZ. Tension, continuity, bias and time each follow their own flag alone.
void copyKeyFields(const Keyframe& src, Keyframe& dst, const KeyMask& use)
{
    if (use[kUsePosition]) {
        if (use[kUseX])
            dst.x = src.x;
        if (use[kUseY])
            dst.y = src.y;
        if (use[kUseZ])
            dst.z = src.z;
    }
    if (use[kUseRotation]) {
        if (use[kUseX])
            dst.rotX = src.rotX;
        if (use[kUseY])
            dst.rotY = src.rotY;
        if (use[kUseZ])
            dst.rotZ = src.rotZ;
    }
    if (use[kUseTension])
        dst.tension = src.tension;
    if (use[kUseContinuity])
        dst.continuity = src.continuity;
    if (use[kUseBias])
        dst.bias = src.bias;
    if (use[kUseTime])
        dst.time = src.time;
}

bool setLocalMatrix(Workspace& ws, int object, const Matrix4& matrix)
{
    if (!ws.objectExists(object))
        return false;
    // The label is built before the change, so it carries the object's current name.
    EditRecorder edit(ws, "Edit Matrix of " + objectName(ws, object));
    ws.model.objects[static_cast<std::size_t>(object)].localMatrix = matrix;
    ws.notify(Change::ObjectMatrix, object);
    edit.commit();
    return true;
}

ReparentResult reparentObject(Workspace& ws, int object, int newMother)
{
    KeyedTree& tree = ws.hierarchy;
    // Both node lookups run before the existence checks, and their results are used only once
    // objectExists has passed for both objects.
    const KeyedTree::Position node = nodeIndexOfObject(tree, object);
    const KeyedTree::Position target = nodeIndexOfObject(tree, newMother);
    // Invalid covers a missing object or mother, either one without a tree node, and moving an
    // object onto itself; none of these opens a recorder.
    if (!ws.objectExists(object) || !ws.objectExists(newMother) || node == KeyedTree::kNone ||
        target == KeyedTree::kNone || node == target)
        return ReparentResult::Invalid;
    EditRecorder edit(ws, "Move " + objectName(ws, object));
    // When tree.move fails, the function returns OwnChild before edit.commit(), so the recorder is
    // left uncommitted.
    if (!tree.move(node, target))
        return ReparentResult::OwnChild;
    // The links are rebuilt from the tree before the notifications are sent, so their listeners
    // see the new parent.
    ws.calcHeirachy();
    ws.notify(Change::ObjectReparented, object);
    ws.notify(Change::ObjectMatrix, object);
    edit.commit();
    return ReparentResult::Moved;
}

bool renameObject(Workspace& ws, int object, const std::string& name)
{
    if (!ws.objectExists(object))
        return false;
    PolygonObject& o = ws.model.objects[static_cast<std::size_t>(object)];
    // Held by value because o.name is overwritten further down, while the old name is still needed
    // to find the bound gun.
    const std::string oldName = o.name;
    // Renaming to the current name succeeds without opening a recorder or sending a notification.
    if (name == oldName)
        return true;
    // A non-empty reason from objectNameRefusal means the name cannot be taken; the reason itself
    // is dropped and false is returned before anything changes.
    if (!objectNameRefusal(ws.model, oldName, name).empty())
        return false;
    EditRecorder edit(ws, "Rename " + oldName);
    // Only the first gun bound under the old name is rebound, because the loop stops at the first
    // match.
    for (GunInfo& gun : ws.guns) {
        if (gun.boundObject == oldName) {
            gun.boundObject = name;
            break;
        }
    }
    o.name = name;
    // A negative or out-of-range animationIndex leaves every track name as it is.
    if (o.animationIndex >= 0 && static_cast<std::size_t>(o.animationIndex) < ws.animations.tracks.size())
        ws.animations.tracks[static_cast<std::size_t>(o.animationIndex)].name = name;
    const KeyedTree::Position node = nodeIndexOfObject(ws.hierarchy, object);
    if (node != KeyedTree::kNone)
        ws.hierarchy.setText(node, name);
    ws.notify(Change::ObjectRenamed, object);
    edit.commit();
    return true;
}

bool setChunkFields(Workspace& ws, int chunk, const MexChunk& fields)
{
    // chunkCount bounds the index, and a chunk named kDeletedName is refused as if it were absent.
    if (chunk < 0 || chunk >= ws.mex.chunkCount())
        return false;
    MexChunk& c = ws.mex.chunks[static_cast<std::size_t>(chunk)];
    if (c.name == kDeletedName)
        return false;
    // Kind "e" is checked as carrying a long name even when hasLongName does not say so.
    const bool withLongName = hasLongName(c.kind) || c.kind == "e";
    if (!chunkNameRefusal(fields.name, fields.longName, withLongName).empty())
        return false;
    EditRecorder edit(ws, "Edit " + c.name);
    // The kind is saved before the whole-struct assignment and restored after it. As a result
    // fields.kind is ignored, and setKindColour works from the chunk's existing kind.
    const std::string kind = c.kind;
    c = fields;
    c.kind = kind;
    setKindColour(c);
    // The node shows what the tree shows for the kind everywhere else (an
    // engine keeps its name: it has no long name in the file).
    for (KeyedTree::Position p : ws.mex.tree.collectionOrder()) {
        std::string k;
        int index = -1;
        // Every tree node is scanned, so each node whose key parses to this chunk's index gets the
        // new text, however many there are.
        if (parseMexChunkKey(ws.mex.tree.key(p), k, index) && index == chunk)
            ws.mex.tree.setText(p, mexNodeText(c));
    }
    ws.notify(Change::ChunkEdited, chunk);
    edit.commit();
    return true;
}

bool setGunSettings(Workspace& ws, int gun, const GunSettings& s)
{
    if (gun < 0 || static_cast<std::size_t>(gun) >= ws.guns.size())
        return false;
    EditRecorder edit(ws, "Edit Gun " + std::to_string(gun));
    GunInfo& g = ws.guns[static_cast<std::size_t>(gun)];
    g.recoilLength = s.recoilLength;
    g.barrelLength = s.barrelLength;
    g.minTurnAngle = s.minTurnAngle;
    g.maxTurnAngle = s.maxTurnAngle;
    g.minDeclination = s.minDeclination;
    g.maxDeclination = s.maxDeclination;
    // Storing any settings clears blank, even when every value stored is zero.
    g.blank = false;
    ws.notify(Change::GunsChanged, gun);
    edit.commit();
    return true;
}

bool setKey(Workspace& ws, int track, int index, const Keyframe& key, const std::optional<KeyMask>& mask)
{
    if (track < 0 || static_cast<std::size_t>(track) >= ws.animations.tracks.size())
        return false;
    AnimationTrack& t = ws.animations.tracks[static_cast<std::size_t>(track)];
    // index must name an existing key: this edit never adds a key.
    if (index < 0 || static_cast<std::size_t>(index) >= t.keys.size())
        return false;
    EditRecorder edit(ws, "Edit Key " + std::to_string(index) + " of " + t.name);
    Keyframe& k = t.keys[static_cast<std::size_t>(index)];
    // With a mask only the selected fields change; without one the whole keyframe, time included,
    // is replaced.
    if (mask)
        copyKeyFields(key, k, *mask);
    else
        k = key;
    ws.notify(Change::KeysChanged, track);
    edit.commit();
    return true;
}

bool setMaterial(Workspace& ws, int index, const ObjectMaterial& material)
{
    if (index < 0 || static_cast<std::size_t>(index) >= ws.model.materials.size())
        return false;
    // Only a change of smoothing gives the recorder a MeshScope built from this material; any
    // other change records no mesh.
    const bool smoothingChanges = material.smoothing != ws.model.materials[static_cast<std::size_t>(index)].smoothing;
    EditRecorder edit(ws, "Edit Material " + std::to_string(index),
                      smoothingChanges ? MeshScope::usingMaterials(ws.model, {index}) : MeshScope::none());
    // The record in the geometry file is patched at once; undo and redo put
    // its bytes back with the material in memory.
    ObjectMaterial m = material;
    // The file is patched first; a refusal or a failed write leaves both the
    // file and the material as they were.
    const std::string& path = ws.currentGeometryPath;
    // The whole file is read, patched in memory and written back atomically, so a failure partway
    // leaves the file on disk unchanged.
    try {
        Bytes data = readWholeFile(path);
        std::string why;
        // A negative or out-of-range texture index passes an empty texture name to
        // locateMaterialRecord.
        const std::string textureName =
            m.texture >= 0 && static_cast<std::size_t>(m.texture) < ws.model.textures.size()
                ? ws.model.textures[static_cast<std::size_t>(m.texture)].name
                : std::string();
        // With no offset, the reason in why is shown and false is returned before either the file
        // or the material changes.
        const auto offset = locateMaterialRecord(data, index, m, textureName, why);
        if (!offset) {
            ws.host().showMessage("Cannot apply material " + std::to_string(index) + " to " + path + ": " + why + ".");
            return false;
        }
        // The patch keeps the 32 bytes at the offset both before and after patchMaterialRecord, so
        // undo and redo can put either version back.
        FilePatch patch{path, *offset, Bytes(data.begin() + static_cast<std::ptrdiff_t>(*offset),
                                             data.begin() + static_cast<std::ptrdiff_t>(*offset + 32)),
                        {}};
        patchMaterialRecord(data, *offset, m);
        patch.after.assign(data.begin() + static_cast<std::ptrdiff_t>(*offset),
                           data.begin() + static_cast<std::ptrdiff_t>(*offset + 32));
        // The recorder receives the patch only after the write succeeds; a throwing write skips
        // both steps.
        writeFileAtomically(path, data);
        edit.addFilePatch(std::move(patch));
        // filePosition is one-based: a record at byte offset 100 is stored as 101.
        m.filePosition = static_cast<std::int32_t>(*offset + 1);
    } catch (const std::exception&) {
        // Any exception from the read, the patching or the write is reported together with the
        // path, and the material in memory is left untouched.
        reportFailure(ws, "Cannot apply the material to", path, std::current_exception());
        return false;
    }
    // Memory changes only once the file write has succeeded.
    ws.model.materials[static_cast<std::size_t>(index)] = m;
    ws.notify(Change::MaterialChanged, index);
    edit.commit();
    return true;
}

} // namespace skelvar
