/*
 * Turns a parsed skeletal sequence into a replacement animation set and a track link for each
 * geometry object, and asks the caller's SmdQuestions before going past a rotation order it cannot
 * reproduce or unmatched bone names. importSequence converts the bone angles, moves the root's
 * translation onto a single root child, matches nodes to objects by exact name, and builds one
 * track per matched node with a padding key at each end. Nothing changes until applySequenceImport
 * copies an Imported result into the AnimationSet and the objects; importSequenceFile only adds
 * the existence check and the file read.
 */
#include "anim/smd_import.h"

#include "anim/smd_rotation.h"
#include "base/atomic_file.h"

namespace skelvar {

namespace {

// Only a No answer or an input with no nodes or frames produces this. Its animations and indices
// are empty, and applySequenceImport ignores it.
SequenceImport declined()
{
    SequenceImport result;
    result.outcome = SequenceImportOutcome::Declined;
    return result;
}

// Only the converted angles reach the key, never the raw rx, ry and rz. Tension, continuity and
// bias keep the Keyframe defaults.
Keyframe keyFromBone(const SequenceBone& bone, float time)
{
    Keyframe key;
    key.time = time;
    key.x = bone.px;
    key.y = bone.py;
    key.z = bone.pz;
    key.rotX = bone.angles.x;
    key.rotY = bone.angles.y;
    key.rotZ = bone.angles.z;
    return key;
}

} // namespace

SequenceImport importSequence(SequenceFile sequence, const ShipModel& model, SmdQuestions& questions)
{
    const std::size_t nodeCount = sequence.nodes.size();
    // Later steps read frames.back() and bones[0], so at least one frame and one node must exist.
    if (nodeCount == 0 || sequence.frames.empty())
        return declined();

    // Every bone but the root gets angles in the keyframe convention; a bone
    // whose rotation the keys cannot reproduce asks whether to go on.
    for (SequenceFrame& frame : sequence.frames) {
        // The loop starts at 1 because bone 0 is the root, which is reset to an empty pose below.
        for (std::size_t j = 1; j < frame.bones.size(); ++j) {
            SequenceBone& bone = frame.bones[j];
            const SequenceRotation rotation = convertSequenceRotation(bone.rx, bone.ry, bone.rz);
            bone.fileQuat = rotation.fileQuat;
            bone.checkQuat = rotation.checkQuat;
            bone.angles = rotation.angles;
            // Every mismatching bone asks again, so a file with many such bones can ask many
            // times. One No ends the import with nothing kept.
            if (!rotation.orderMatches && !questions.ask(kRotationOrderQuestion))
                return declined();
        }
    }

    // A single child of the root carries the root's movement, in the
    // preview's axes.
    std::size_t rootChildren = 0, rootChild = 0;
    // This counts the nodes whose parent is node 0.
    for (std::size_t j = 1; j < nodeCount; ++j) {
        if (sequence.nodes[j].parentId == 0) {
            ++rootChildren;
            rootChild = j;
        }
    }
    for (SequenceFrame& frame : sequence.frames) {
        SequenceBone& root = frame.bones[0];
        // For example, a root at (1, 2, 3) gives the child (1, 3, -2). With no root child, or with
        // several, the root's movement is dropped.
        if (rootChildren == 1) {
            SequenceBone& child = frame.bones[rootChild];
            child.px = root.px;
            child.py = root.pz;
            child.pz = 0.0f - root.py;
        }
        const std::int16_t rootId = root.boneId;
        root = SequenceBone{};
        root.boneId = rootId;
    }

    // Matching by exact name; the root stands for object 0. A node takes
    // every object of its name that no earlier node took, so an object is
    // animated by one track only.
    SequenceImport result;
    // Object 0 is never matched by name, so its entry, like that of every unmatched object, stays
    // -1.
    result.animationIndices.assign(model.objects.size(), -1);
    std::vector<bool> taken(model.objects.size(), false);
    std::size_t unmatched = 0;
    std::int16_t nextTrack = 0;
    for (std::size_t j = 1; j < nodeCount; ++j) {
        SequenceNode& node = sequence.nodes[j];
        for (std::size_t i = 1; i < model.objects.size(); ++i) {
            if (taken[i] || model.objects[i].name != node.nodeName)
                continue;
            // Only the first object a node takes gets a new track number. Later objects of the
            // same name share that number.
            if (node.objectIndex < 0) {
                node.objectIndex = static_cast<int>(i);
                node.trackIndex = nextTrack++;
            }
            taken[i] = true;
            result.animationIndices[i] = static_cast<std::int16_t>(node.trackIndex);
        }
        // A node also counts as unmatched when every object of its name was already taken by an
        // earlier node.
        if (node.objectIndex < 0)
            ++unmatched;
    }
    if (unmatched > 0 && !questions.ask(kBoneNamesQuestion))
        return declined();

    const std::size_t frameCount = sequence.frames.size();
    // The single animation runs from 0 to the last frame's time, whatever the first frame's time
    // is.
    const float lastTime = sequence.frames.back().frameTime;
    AnimationEntry animation;
    animation.name = "Animation_#1";
    animation.startTime = 0;
    animation.endTime = lastTime;
    animation.loop = 0;
    result.animations.animations.push_back(animation);

    // Tracks are pushed in the same node order in which nextTrack handed out numbers, so track k
    // lands at index k of tracks, where animationIndices points.
    for (std::size_t j = 1; j < nodeCount; ++j) {
        const SequenceNode& node = sequence.nodes[j];
        if (node.trackIndex < 0)
            continue;
        AnimationTrack track;
        track.name = model.objects[static_cast<std::size_t>(node.objectIndex)].name;
        track.animBits = 1;
        track.keys.reserve(frameCount + 2);
        // Each track gets frameCount + 2 keys. For example, ten frames ending at 0.3 give keys at
        // -1, at the ten frame times, and at 1.3; the outer two copy the first and last poses.
        track.keys.push_back(keyFromBone(sequence.frames.front().bones[j], -1.0f));
        for (const SequenceFrame& frame : sequence.frames)
            track.keys.push_back(keyFromBone(frame.bones[j], frame.frameTime));
        track.keys.push_back(keyFromBone(sequence.frames.back().bones[j], lastTime + 1.0f));
        result.animations.tracks.push_back(std::move(track));
    }

    result.sequence = std::move(sequence);
    result.outcome = SequenceImportOutcome::Imported;
    return result;
}

SequenceImport importSequenceFile(const std::string& path, const ShipModel& model, SmdQuestions& questions)
{
    // A fresh SequenceImport already carries FileMissing. A FormatError from readSequenceFile
    // propagates to the caller.
    if (!fileExists(path))
        return SequenceImport{};
    return importSequence(readSequenceFile(path), model, questions);
}

void applySequenceImport(const SequenceImport& import, AnimationSet& set, ShipModel& model)
{
    if (import.outcome != SequenceImportOutcome::Imported)
        return;
    // The whole animation document is replaced. Objects beyond the stored indices, such as objects
    // added after the import, get -1.
    set = import.animations;
    for (std::size_t i = 0; i < model.objects.size(); ++i)
        model.objects[i].animationIndex =
            i < import.animationIndices.size() ? import.animationIndices[i] : std::int16_t{-1};
}

} // namespace skelvar
