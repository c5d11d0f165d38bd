#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "geometry/model.h"

namespace skelvar {

class EventLog;

// The editor and the sequence import refuse more animations than an AnimBits
// mask has bits.
inline constexpr int kMaxAnimations = 32;
inline constexpr const char* kTooManyAnimationsMessage = "Can't have more than 32 animations!";

// One key of a track: ten single-precision values in this order. Positions
// and angles are in the preview's axes; angles in radians.
struct Keyframe {
    float time = 0;
    float tension = 0;
    float continuity = 0;
    float bias = 0;
    float x = 0, y = 0, z = 0;
    float rotX = 0, rotY = 0, rotZ = 0;
    friend bool operator==(const Keyframe&, const Keyframe&) = default;
};

// A named time range on the set's common time line.
struct AnimationEntry {
    std::string name;
    float startTime = 0;
    float endTime = 0;
    std::uint8_t loop = 0;
    friend bool operator==(const AnimationEntry&, const AnimationEntry&) = default;
};

// The keys of one object for every animation, in ascending time. When it has
// keys, the first and the last are end keys that belong to no animation.
// The key count is the size of keys, so the two can never disagree.
struct AnimationTrack {
    std::string name;
    std::uint32_t animBits = 0; // as read; recomputed on every write
    std::vector<Keyframe> keys;

    std::int32_t keyCount() const { return static_cast<std::int32_t>(keys.size()); }
    friend bool operator==(const AnimationTrack&, const AnimationTrack&) = default;
};

// The animation document of the workspace. Tracks are never renumbered
// while the document lives, so PolygonObject::animationIndex stays valid.
struct AnimationSet {
    std::vector<AnimationEntry> animations;
    std::vector<AnimationTrack> tracks;

    // Track indices are 16-bit in every object's link.
    std::int16_t trackCount() const { return static_cast<std::int16_t>(tracks.size()); }
    bool empty() const { return animations.empty() && tracks.empty(); }
    void clear()
    {
        animations.clear();
        tracks.clear();
    }
    friend bool operator==(const AnimationSet&, const AnimationSet&) = default;
};

// Range membership: start <= time <= end, both ends inclusive.
bool keyInAnimation(const Keyframe& key, const AnimationEntry& animation);

// Bit i set when some key other than the last belongs to animation i (only
// the first 32 animations have a bit). 0 for a track without keys.
std::uint32_t computeAnimBits(const AnimationTrack& track, const std::vector<AnimationEntry>& animations);

// Rewrites the two end keys from their neighbours: the first becomes a copy of
// key 1 at time -1, the last a copy of the one before it, one second later.
// Tracks of fewer than two keys are left alone.
void refreshEndKeys(AnimationTrack& track);

// Range queries over the whole key array. The first/last forms return 0 when
// no key belongs to the animation.
int countKeysInRange(const AnimationTrack& track, const AnimationEntry& animation);
int firstKeyInRange(const AnimationTrack& track, const AnimationEntry& animation);
int lastKeyInRange(const AnimationTrack& track, const AnimationEntry& animation);
// The same by indices; an index outside the set gives 0.
int countKeysInRange(const AnimationSet& set, int trackIndex, int animationIndex);
int firstKeyInRange(const AnimationSet& set, int trackIndex, int animationIndex);
int lastKeyInRange(const AnimationSet& set, int trackIndex, int animationIndex);

// Index of the first geometry object linked to the track, or -1.
std::int16_t trackOwner(const ShipModel& model, int trackIndex);

// Removes the keys of animation a from every track (the animation record
// itself stays; the caller removes it). A track left with only its end keys
// is emptied, named "**DELETED**", and every object linked to it loses the
// link. Traces to the ship log at level 3.
void deleteAnimationKeys(AnimationSet& set, ShipModel& model, int animationIndex, EventLog& log);

// Multiplies the key positions of the object's track by percentage / 100;
// nothing when the object has no track.
void scaleTrackPositions(AnimationSet& set, const ShipModel& model, int objectIndex, double percentage);

// The track an object is linked to, or nullptr.
AnimationTrack* trackOfObject(AnimationSet& set, const ShipModel& model, int objectIndex);
const AnimationTrack* trackOfObject(const AnimationSet& set, const ShipModel& model, int objectIndex);

} // namespace skelvar
