/*
 * Drives keyframe playback and object spin in the preview. Starting an animation records each
 * track's in-range keys into a FrameKeySet attached to the owning object's frame and stores a play
 * length. playbackTick is then called repeatedly with the current time; it evaluates those drivers
 * at the elapsed time and renders. A PlaybackState is shared by all of these: playTrack -1 means
 * every track, a track number means one object's track, and -2 means the spin from toggleSpin. The
 * play-button captions follow that state, and stopPlayback resets it.
 */
#include "preview/playback.h"

#include <cmath>

#include "geometry/matrix_math.h"

namespace skelvar {

namespace {

// Returns null when there is no item or the item has no frame, so callers can use the frame
// directly.
SceneItem* objectItem(PreviewScene& preview, int objectIndex)
{
    SceneItem* item = preview.findObjectItem(objectIndex);
    return item && item->frame ? item : nullptr;
}

// Axis 0 is x, 1 is y, and any other value is z.
float angleOf(const Keyframe& k, int axis) { return axis == 0 ? k.rotX : axis == 1 ? k.rotY : k.rotZ; }

Vector3 anglesOf(const Keyframe& k) { return {k.rotX, k.rotY, k.rotZ}; }

// Both keys are relative to the parent frame, at whatever index the key set was last given.
void recordKey(FrameKeySet& keys, const FrameHandle& parent, const Keyframe& k, const Vector3& angles)
{
    keys.addPositionKey(parent, {k.x, k.y, k.z});
    keys.addRotationKey(parent, keyframeQuaternion(angles));
}

} // namespace

void poseObjectFromKey(PreviewScene& preview, int objectIndex, const Keyframe& key)
{
    SceneItem* item = objectItem(preview, objectIndex);
    if (!item)
        return;
    setItemPosition(*item, {key.x, key.y, key.z});
    setItemAngles(*item, anglesOf(key));
}

// Returns the last in-range key's time minus the animation start, or 0 with no keys. Each key sits
// at that same offset in the driver.
float recordTrackKeys(FrameKeySet& driver, const FrameHandle& parent, const AnimationSet& set, int track,
                      int animation)
{
    if (countKeysInRange(set, track, animation) < 1)
        return 0;
    const int first = firstKeyInRange(set, track, animation);
    const int last = lastKeyInRange(set, track, animation);
    const auto& keys = set.tracks[static_cast<std::size_t>(track)].keys;
    const double start = set.animations[static_cast<std::size_t>(animation)].startTime;
    float length = 0;
    for (int k = first; k <= last; ++k) {
        const Keyframe& key = keys[static_cast<std::size_t>(k)];
        length = static_cast<float>(key.time - start);
        driver.setIndex(key.time - start);
        int split = -1;
        // Key 0 has no predecessor. Otherwise the split axis is the first whose angle jumps by at
        // least the threshold from the previous key, which may lie before the range.
        if (k > 0) {
            const Keyframe& prev = keys[static_cast<std::size_t>(k - 1)];
            for (int axis = 0; axis < 3 && split < 0; ++axis)
                if (std::abs(angleOf(key, axis) - angleOf(prev, axis)) >= kAngleSplitThreshold)
                    split = axis;
        }
        if (split < 0) {
            recordKey(driver, parent, key, anglesOf(key));
            continue;
        }
        const Keyframe& prev = keys[static_cast<std::size_t>(k - 1)];
        const double to = angleOf(key, split), from = angleOf(prev, split);
        // A large jump is cut into n pieces of at most a quarter turn each, so interpolation
        // follows the jump's direction.
        const int n = static_cast<int>(std::ceil(std::abs(from - to) / kQuarterTurn));
        for (int i = 1; i <= n; ++i) {
            // The pieces are evenly spaced in time between the previous key and this one; piece n
            // lands on this key's own offset.
            driver.setIndex(key.time - start - (static_cast<double>(key.time) - prev.time) / n * (n - i));
            Vector3 angles = anglesOf(key);
            // With n = 3, the split angle goes one, two and three thirds of the way from the
            // previous key's angle to this one's; the other angles stay at this key's.
            const auto piece = static_cast<float>(to - (to - from) / n * (n - i));
            (split == 0 ? angles.x : split == 1 ? angles.y : angles.z) = piece;
            recordKey(driver, parent, key, angles);
        }
    }
    // The key after the range closes the last interval, two seconds later.
    if (static_cast<std::size_t>(last) + 1 < keys.size()) {
        const Keyframe& next = keys[static_cast<std::size_t>(last) + 1];
        driver.setIndex(next.time - start + 2);
        recordKey(driver, parent, next, anglesOf(next));
    }
    return length;
}

void buildTrackInterpolator(PreviewScene& preview, PlaybackState& playback, const ShipModel& model,
                            const AnimationSet& set, int track, int animation)
{
    // A track with no keys in the range, or whose owner has no item, is left without a driver.
    if (countKeysInRange(set, track, animation) < 1)
        return;
    SceneItem* item = objectItem(preview, trackOwner(model, track));
    if (!item)
        return;
    auto driver = FrameKeySet::create();
    // The driver is kept on the item so evaluateTrack can find it later, and it is attached only
    // after its keys are recorded.
    item->keyDriver = driver;
    // Each build overwrites playLength, so when all tracks play, the last track built sets the
    // length.
    playback.playLength = recordTrackKeys(*driver, item->frame->parent(), set, track, animation);
    driver->attach(item->frame);
}

void stopPlayback(PlaybackState& playback, PlaybackCaptions& captions, PlayButton button)
{
    // Resetting the whole state stops any play or spin, and only the named button's caption goes
    // back to Play.
    playback = PlaybackState();
    (button == PlayButton::AnimationList ? captions.animationPlay : captions.objectPlay) = kPlayCaption;
}

bool animationPlayClicked(PreviewScene& preview, PlaybackState& playback, PlaybackCaptions& captions,
                          const ShipModel& model, const AnimationSet& set, int selectedAnimation, double now)
{
    // A caption other than Play means the button is acting as Stop.
    if (captions.animationPlay != kPlayCaption) {
        stopPlayback(playback, captions, PlayButton::AnimationList);
        return false;
    }
    if (selectedAnimation < 0 || static_cast<std::size_t>(selectedAnimation) >= set.animations.size())
        return false;
    // Nothing starts unless at least one track has a key in the chosen animation's range.
    int total = 0;
    for (int t = 0; t < static_cast<int>(set.tracks.size()); ++t)
        total += countKeysInRange(set, t, selectedAnimation);
    if (total == 0)
        return false;
    for (int t = 0; t < static_cast<int>(set.tracks.size()); ++t)
        buildTrackInterpolator(preview, playback, model, set, t, selectedAnimation);
    playback.playing = true;
    playback.playTrack = -1;
    playback.playAnimation = static_cast<std::int16_t>(selectedAnimation);
    playback.playStartTime = now;
    captions.animationPlay = kStopCaption;
    return true;
}

bool objectPlayClicked(PreviewScene& preview, PlaybackState& playback, PlaybackCaptions& captions,
                       const ShipModel& model, const AnimationSet& set, int currentObject, int selectedAnimation,
                       double now)
{
    if (captions.objectPlay != kPlayCaption) {
        stopPlayback(playback, captions, PlayButton::ObjectKeys);
        return false;
    }
    if (selectedAnimation < 0 || static_cast<std::size_t>(selectedAnimation) >= set.animations.size())
        return false;
    if (currentObject < 0 || static_cast<std::size_t>(currentObject) >= model.objects.size())
        return false;
    // The object's own track comes from its animationIndex, checked against the track list.
    const int track = model.object(currentObject).animationIndex;
    if (track < 0 || static_cast<std::size_t>(track) >= set.tracks.size())
        return false;
    buildTrackInterpolator(preview, playback, model, set, track, selectedAnimation);
    playback.playing = true;
    playback.playTrack = static_cast<std::int16_t>(track);
    playback.playAnimation = static_cast<std::int16_t>(selectedAnimation);
    playback.playStartTime = now;
    captions.objectPlay = kStopCaption;
    return true;
}

namespace {

void evaluateTrack(PreviewScene& preview, const ShipModel& model, const AnimationSet& set, int track,
                   int animation, double elapsed)
{
    // Tracks with fewer than two keys in range are skipped here, although they were recorded.
    if (countKeysInRange(set, track, animation) <= 1)
        return;
    SceneItem* item = objectItem(preview, trackOwner(model, track));
    if (item && item->keyDriver)
        item->keyDriver->evaluate(elapsed, KeyEvaluation::Once);
}

} // namespace

bool playbackTick(PreviewScene& preview, PlaybackState& playback, PlaybackCaptions& captions,
                  const ShipModel& model, const AnimationSet& set, bool shipLoaded, double now)
{
    bool rendered = false;
    if (playback.playing) {
        const double elapsed = now - playback.playStartTime;
        bool ended = false;
        // Only an animation, playAnimation >= 0, can end; the spin sets -2 and runs until toggled.
        // A looping animation is not stopped, but this tick evaluates nothing.
        if (elapsed > playback.playLength && playback.playAnimation >= 0) {
            ended = true;
            const auto a = static_cast<std::size_t>(playback.playAnimation);
            const bool loops = a < set.animations.size() && set.animations[a].loop == 1;
            if (!loops)
                stopPlayback(playback, captions,
                             playback.playTrack < 0 ? PlayButton::AnimationList : PlayButton::ObjectKeys);
        }
        if (!ended) {
            // The spin keys are evaluated looping, unlike the track drivers, which are evaluated
            // once.
            if (playback.playTrack == -2) {
                if (preview.spinKeys)
                    preview.spinKeys->evaluate(elapsed, KeyEvaluation::Looping);
            } else if (playback.playTrack == -1) {
                for (int t = 0; t < static_cast<int>(set.tracks.size()); ++t)
                    evaluateTrack(preview, model, set, t, playback.playAnimation, elapsed);
            } else {
                evaluateTrack(preview, model, set, playback.playTrack, playback.playAnimation, elapsed);
            }
            preview.renderNow();
            rendered = true;
        }
    }
    // When nothing was rendered, a loaded ship is still rendered on each tick.
    if (!rendered && shipLoaded) {
        preview.renderNow();
        rendered = true;
    }
    return rendered;
}

void toggleSpin(PreviewScene& preview, PlaybackState& playback, int selectedObject, double now)
{
    // Nothing happens with no selection.
    if (selectedObject == -1)
        return;
    // A second click while spinning stops the spin and drops its keys.
    if (playback.playing && playback.playTrack == -2) {
        playback = PlaybackState();
        preview.spinKeys.reset();
        return;
    }
    // The spin always turns object 0's frame, relative to its parent, whichever object is
    // selected.
    SceneItem* root = objectItem(preview, 0);
    if (!root)
        return;
    const FrameHandle reference = root->frame->parent();
    auto keys = FrameKeySet::create();
    const Quaternion turns[9] = {{0, 1, 0, 0}, {1, 0, 0, 0}, {0, -1, 0, 0}, {1, 0, 0, 0}, {0, 1, 0, 0},
                                 {1, 0, 0, 0}, {0, -1, 0, 0}, {1, 0, 0, 0}, {0, 1, 0, 0}};
    // The nine rotation keys sit at indices 0 to 8, so one loop of the spin spans eight index
    // units.
    for (int k = 0; k < 9; ++k) {
        keys->setIndex(k);
        keys->addRotationKey(reference, turns[k]);
    }
    keys->attach(root->frame);
    preview.spinKeys = keys;
    playback.playing = true;
    playback.playStartTime = now;
    playback.playTrack = -2;
    playback.playAnimation = -2;
}

void followPlayback(const PlaybackState& playback, PlaybackCaptions& captions)
{
    // Spin does not count as animating, so both buttons read Play while it runs.
    const bool animating = playback.playing && playback.playAnimation >= 0;
    captions.animationPlay = animating && playback.playTrack == -1 ? kStopCaption : kPlayCaption;
    captions.objectPlay = animating && playback.playTrack >= 0 ? kStopCaption : kPlayCaption;
}

std::string spinCaption(const PlaybackState& playback)
{
    // The spin button reads Stop only while the spin itself is playing.
    return playback.playing && playback.playTrack == -2 ? kStopSpinCaption : kSpinObjectCaption;
}

} // namespace skelvar
