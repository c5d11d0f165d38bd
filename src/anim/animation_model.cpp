/*
 * Queries and edits on animation tracks. Inclusive range membership (keyInAnimation) drives the
 * animation bit mask, the key counts, the first/last key searches and key deletion. The forms that
 * take indices check them with validIndex and return 0 or nullptr rather than index out of range.
 * deleteAnimationKeys changes both the set and the ship model: it clears the object links to any
 * track it empties, but it never removes a track from the vector, so the other track indices stay
 * put. trackOfObject turns an object's link into a track, which scaleTrackPositions then edits.
 */
#include "anim/animation_model.h"

#include "base/event_log.h"
#include "base/number_format.h"

namespace skelvar {

namespace {

// Negative values are rejected before the cast, so an unlinked index of -1 never becomes a huge
// size_t.
bool validIndex(int index, std::size_t size) { return index >= 0 && static_cast<std::size_t>(index) < size; }

} // namespace

bool keyInAnimation(const Keyframe& key, const AnimationEntry& animation)
{
    return animation.startTime <= key.time && key.time <= animation.endTime;
}

std::uint32_t computeAnimBits(const AnimationTrack& track, const std::vector<AnimationEntry>& animations)
{
    const std::int32_t count = track.keyCount();
    if (count <= 0)
        return 0;
    std::uint32_t bits = 0;
    const std::size_t withBits = animations.size() < 32 ? animations.size() : 32;
    for (std::size_t i = 0; i < withBits; ++i) {
        // Stops before the last key, which is an end key. Example: ranges [0,10] and [20,30] with
        // key times -1, 5, 25, 26. The loop looks only at -1, 5 and 25, so bits 0 and 1 are set,
        // giving 3.
        for (std::int32_t k = 0; k < count - 1; ++k) {
            if (keyInAnimation(track.keys[static_cast<std::size_t>(k)], animations[i])) {
                bits |= std::uint32_t{1} << i;
                break;
            }
        }
    }
    return bits;
}

void refreshEndKeys(AnimationTrack& track)
{
    const std::size_t n = track.keys.size();
    if (n < 2)
        return;
    // The order matters for a track of two keys: the first end key is
    // rewritten before it serves as the source of the last one.
    track.keys[0] = track.keys[1];
    track.keys[0].time = -1.0f;
    // With only two keys, this copies the rewritten key 0, so the track ends with times -1 and 0.
    track.keys[n - 1] = track.keys[n - 2];
    track.keys[n - 1].time = track.keys[n - 2].time + 1.0f;
}

int countKeysInRange(const AnimationTrack& track, const AnimationEntry& animation)
{
    int count = 0;
    for (const Keyframe& key : track.keys)
        if (keyInAnimation(key, animation))
            ++count;
    return count;
}

int firstKeyInRange(const AnimationTrack& track, const AnimationEntry& animation)
{
    for (std::size_t k = 0; k < track.keys.size(); ++k)
        if (keyInAnimation(track.keys[k], animation))
            return static_cast<int>(k);
    return 0;
}

int lastKeyInRange(const AnimationTrack& track, const AnimationEntry& animation)
{
    // The post-decrement test walks from size-1 down to 0 and stops without the unsigned counter
    // wrapping.
    for (std::size_t k = track.keys.size(); k-- > 0;)
        if (keyInAnimation(track.keys[k], animation))
            return static_cast<int>(k);
    return 0;
}

int countKeysInRange(const AnimationSet& set, int trackIndex, int animationIndex)
{
    if (!validIndex(trackIndex, set.tracks.size()) || !validIndex(animationIndex, set.animations.size()))
        return 0;
    return countKeysInRange(set.tracks[static_cast<std::size_t>(trackIndex)],
                            set.animations[static_cast<std::size_t>(animationIndex)]);
}

int firstKeyInRange(const AnimationSet& set, int trackIndex, int animationIndex)
{
    if (!validIndex(trackIndex, set.tracks.size()) || !validIndex(animationIndex, set.animations.size()))
        return 0;
    return firstKeyInRange(set.tracks[static_cast<std::size_t>(trackIndex)],
                           set.animations[static_cast<std::size_t>(animationIndex)]);
}

int lastKeyInRange(const AnimationSet& set, int trackIndex, int animationIndex)
{
    if (!validIndex(trackIndex, set.tracks.size()) || !validIndex(animationIndex, set.animations.size()))
        return 0;
    return lastKeyInRange(set.tracks[static_cast<std::size_t>(trackIndex)],
                          set.animations[static_cast<std::size_t>(animationIndex)]);
}

std::int16_t trackOwner(const ShipModel& model, int trackIndex)
{
    // Unlinked objects hold -1, so without this check a request for track -1 would return the
    // first unlinked object.
    if (trackIndex < 0)
        return -1;
    for (std::size_t i = 0; i < model.objects.size(); ++i)
        if (model.objects[i].animationIndex == trackIndex)
            return static_cast<std::int16_t>(i);
    return -1;
}

void deleteAnimationKeys(AnimationSet& set, ShipModel& model, int animationIndex, EventLog& log)
{
    if (set.tracks.empty() || !validIndex(animationIndex, set.animations.size()))
        return;
    const AnimationEntry& animation = set.animations[static_cast<std::size_t>(animationIndex)];
    for (std::size_t j = 0; j < set.tracks.size(); ++j) {
        AnimationTrack& track = set.tracks[j];
        log.logLine(3, "Object " + track.name);

        // The count comes first so that it can be logged and used to reserve the exact size of the
        // kept keys.
        int deleted = 0;
        for (const Keyframe& key : track.keys)
            if (keyInAnimation(key, animation))
                ++deleted;
        log.logLine(3, "  Deleted keyframes: " + formatInt(deleted));

        std::vector<Keyframe> kept;
        if (deleted > 0) {
            kept.reserve(track.keys.size() - static_cast<std::size_t>(deleted));
            for (std::size_t k = 0; k < track.keys.size(); ++k) {
                const Keyframe& key = track.keys[k];
                if (keyInAnimation(key, animation))
                    continue;
                log.logLine(3, "  keyframe " + formatInt(static_cast<std::int64_t>(k)) + " (" +
                                   formatSingle(key.time) + ") " +
                                   formatInt(static_cast<std::int64_t>(kept.size())));
                kept.push_back(key);
            }
            // The logged total is one less than the number of kept keys.
            log.logLine(3, "Total for object: " + formatInt(static_cast<std::int64_t>(kept.size()) - 1));
        } else {
            // Nothing was in range, so the keys are copied unchanged and the size test below still
            // applies to them.
            kept = track.keys;
        }

        // Exactly two keys left are taken to be only the end keys. A track that was already empty
        // keeps size 0 and is not renamed.
        if (kept.size() == 2) {
            log.logLine(3, "Deleting object: " + track.name);
            // Every object that shares this track loses it, not only the
            // first: a link to an emptied track would keep the object in the
            // next save under a name that no longer animates anything.
            for (PolygonObject& object : model.objects)
                if (object.animationIndex == static_cast<std::int16_t>(j))
                    object.animationIndex = -1;
            // The track stays in the vector, emptied and renamed, so the indices of the tracks
            // after it do not shift.
            track.name = kDeletedName;
            track.keys.clear();
        } else {
            track.keys = std::move(kept);
        }
    }
}

AnimationTrack* trackOfObject(AnimationSet& set, const ShipModel& model, int objectIndex)
{
    if (!validIndex(objectIndex, model.objects.size()))
        return nullptr;
    const int t = model.objects[static_cast<std::size_t>(objectIndex)].animationIndex;
    if (!validIndex(t, set.tracks.size()))
        return nullptr;
    return &set.tracks[static_cast<std::size_t>(t)];
}

const AnimationTrack* trackOfObject(const AnimationSet& set, const ShipModel& model, int objectIndex)
{
    // This reuses the checked lookup. The result goes back out as a const pointer, so callers
    // cannot change the set through it.
    return trackOfObject(const_cast<AnimationSet&>(set), model, objectIndex);
}

void scaleTrackPositions(AnimationSet& set, const ShipModel& model, int objectIndex, double percentage)
{
    AnimationTrack* track = trackOfObject(set, model, objectIndex);
    if (!track)
        return;
    // Only the positions are scaled; time and rotations are left alone. Example: 50 gives a factor
    // of 0.5, so x = 4 becomes 2, computed in double and then narrowed back to float.
    const double factor = percentage / 100.0;
    for (Keyframe& key : track->keys) {
        key.x = static_cast<float>(key.x * factor);
        key.y = static_cast<float>(key.y * factor);
        key.z = static_cast<float>(key.z * factor);
    }
}

} // namespace skelvar
