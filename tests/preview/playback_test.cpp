/*
 * Tests for the preview's animation playback, built on a Stage fixture whose hull carries two
 * animated children. A test adds tracks of keyframes, then either builds one object's key driver
 * directly with buildTrackInterpolator or starts playback through the play buttons or toggleSpin.
 * playbackTick is then given an absolute clock in seconds and moves the frames according to the
 * time elapsed since the start. The assertions check key counts and times, poses, play length,
 * stopping, the number of renders, and the captions that followPlayback derives from
 * PlaybackState.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "base/event_log.h"
#include "geometry/matrix_math.h"
#include "preview/playback.h"
#include "preview/preview_fixtures.h"

namespace skelvar {
namespace {

using test::modelOf;
using test::squareObject;

// Compares the four components separately, each to 1e-6, because split rotations are computed in
// floating point and are not bit-exact.
void expectQuaternionNear(const Quaternion& a, const Quaternion& b)
{
    EXPECT_NEAR(a.s, b.s, 1e-6);
    EXPECT_NEAR(a.x, b.x, 1e-6);
    EXPECT_NEAR(a.y, b.y, 1e-6);
    EXPECT_NEAR(a.z, b.z, 1e-6);
}

// Angles default to zero, so a call with only a position gives a key with no rotation.
Keyframe key(float time, Vector3 position, Vector3 angles = {})
{
    Keyframe k;
    k.time = time;
    k.x = position.x;
    k.y = position.y;
    k.z = position.z;
    k.rotX = angles.x;
    k.rotY = angles.y;
    k.rotZ = angles.z;
    return k;
}

// A hull and two animated objects; track t belongs to object t + 1.
struct Stage {
    PreviewScene preview;
    ShipModel model;
    AnimationSet set;
    PlaybackState playback;
    PlaybackCaptions captions;
    EventLog log;
    // Counts calls to the preview's renderHook, so a test can tell whether a tick redrew.
    int renders = 0;

    Stage()
    {
        // Both children name object 1, the hull, as their mother, so their frames hang under the
        // hull's frame.
        model = modelOf({squareObject("hull", 0, 1), squareObject("flap", 1, 1), squareObject("gear", 1, 1)});
        model.objects[1].animationIndex = 0;
        model.objects[2].animationIndex = 1;
        initScene(preview, 1);
        preview.renderHook = [this] { ++renders; };
        // Every object is built before any is attached, the same order preview_scene_test uses.
        for (int i = 0; i < 3; ++i)
            buildObjectItem(preview, model, i, log);
        for (int i = 0; i < 3; ++i)
            attachObjectItem(preview, model, i);
        // Animation 0 "open" and animation 1 "spin"; the tests use only these two indices.
        set.animations = {{"open", 0, 1, 0}, {"spin", 3, 5, 1}};
    }

    // Tracks are named t0, t1, … in the order they are added, and their index is what
    // animationIndex refers to.
    void addTrack(std::vector<Keyframe> keys)
    {
        AnimationTrack t;
        t.name = "t" + std::to_string(set.tracks.size());
        t.keys = std::move(keys);
        set.tracks.push_back(t);
    }

    // Dereferences keyDriver without a check, so it is valid only after a track has been built for
    // that object.
    const FrameKeySet& driver(int object) { return *preview.objectItems[static_cast<std::size_t>(object)].keyDriver; }
    // Position relative to the parent frame, not the world.
    Vector3 position(int object)
    {
        const auto& f = preview.objectItems[static_cast<std::size_t>(object)].frame;
        return f->position(f->parent().get());
    }
};

TEST(Playback, WithoutAngleJumpsEveryKeyPlusTheTrailingKey)
{
    Stage s;
    s.addTrack({key(-1, {}), key(0, {0, 0, 0}), key(0.5f, {1, 0, 0}), key(1, {2, 0, 0}, {0, 1, 0}), key(3, {9, 9, 9})});
    buildTrackInterpolator(s.preview, s.playback, s.model, s.set, 0, 0);
    const auto& keys = s.driver(1);
    ASSERT_EQ(keys.positionKeys().size(), 4u);
    ASSERT_EQ(keys.rotationKeys().size(), 4u);
    EXPECT_EQ(keys.positionKeys()[1].time, 0.5);
    EXPECT_EQ(keys.positionKeys()[3].time, 5.0); // the following key's time - start + 2
    EXPECT_EQ(keys.positionKeys()[3].value, (Vector3{9, 9, 9}));
    EXPECT_EQ(keys.rotationKeys()[2].value, keyframeQuaternion({0, 1, 0}));
    EXPECT_EQ(keys.positionKeys()[0].reference, s.preview.objectItems[0].frame); // the parent frame
    EXPECT_EQ(s.playback.playLength, 1.0f); // the trailing key does not count
    EXPECT_EQ(keys.drivenFrame(), s.preview.objectItems[1].frame);
}

// Case 4.7 gives pieces at t = 1/3, 2/3 and 1. The first piece's rotY is 4.7 - 4.7/3·2 ≈ 1.567.
// The float π and -6.5 show that a change of exactly half a turn is split too, into 3 pieces and 5
// pieces.
TEST(Playback, AJumpOfHalfATurnOrMoreIsFedInQuarterTurns)
{
    struct Case {
        float change;
        int pieces;
    };
    // The earlier key's rotY is 0, so each case's change is the later key's rotY itself.
    for (const Case c : {Case{4.7f, 3}, Case{3.1415927f, 3}, Case{-6.5f, 5}}) {
        Stage s;
        s.addTrack({key(-1, {}), key(0, {0, 0, 0}, {0.1f, 0, 0.3f}), key(1, {5, 6, 7}, {0.2f, c.change, 0.4f}),
                    key(2, {})});
        buildTrackInterpolator(s.preview, s.playback, s.model, s.set, 0, 0);
        const auto& rot = s.driver(1).rotationKeys();
        const auto& pos = s.driver(1).positionKeys();
        ASSERT_EQ(rot.size(), static_cast<std::size_t>(1 + c.pieces + 1)) << c.change;
        for (int i = 1; i <= c.pieces; ++i) {
            const auto& k = rot[static_cast<std::size_t>(i)];
            EXPECT_NEAR(k.time, static_cast<double>(i) / c.pieces, 1e-6);
            const double angle = c.change - static_cast<double>(c.change) / c.pieces * (c.pieces - i);
            // rotX and rotZ are the later key's throughout, and so is the position.
            SCOPED_TRACE(c.change);
            expectQuaternionNear(k.value, keyframeQuaternion({0.2f, static_cast<float>(angle), 0.4f}));
            EXPECT_EQ(pos[static_cast<std::size_t>(i)].value, (Vector3{5, 6, 7}));
        }
    }
}

// Both rotX and rotY change by 4, but only rotX is split. Every piece already carries the final
// rotY of 4, as the first piece's angles (4/3, 4, 0) show.
TEST(Playback, OnlyTheFirstJumpingAngleIsSplit)
{
    Stage s;
    s.addTrack({key(-1, {}), key(0, {}), key(1, {}, {4, 4, 0}), key(2, {})});
    buildTrackInterpolator(s.preview, s.playback, s.model, s.set, 0, 0);
    const auto& rot = s.driver(1).rotationKeys();
    ASSERT_EQ(rot.size(), 5u); // key 0, three pieces of rotX, trailing key
    expectQuaternionNear(rot[1].value, keyframeQuaternion({4 - 4.0f / 3 * 2, 4, 0}));
}

// Animation 0 plays every track (playTrack -1). At 100.25 the elapsed time is 0.25 s, so track 0
// has moved x from 0 toward 4 by a quarter (1) and track 1 has moved y from 0 toward 8 by half
// (4).
TEST(Playback, PlayRunsToTheEndOfTheLastTrackBuiltThenStops)
{
    Stage s;
    s.addTrack({key(-1, {}), key(0, {0, 0, 0}), key(1, {4, 0, 0}), key(2, {})});
    s.addTrack({key(-1, {}), key(0, {0, 0, 0}), key(0.5f, {0, 8, 0}), key(1.5f, {})});
    ASSERT_TRUE(animationPlayClicked(s.preview, s.playback, s.captions, s.model, s.set, 0, 100.0));
    EXPECT_EQ(s.captions.animationPlay, kStopCaption);
    EXPECT_EQ(s.playback.playTrack, -1);
    EXPECT_EQ(s.playback.playLength, 0.5f); // the second track was built last

    EXPECT_TRUE(playbackTick(s.preview, s.playback, s.captions, s.model, s.set, true, 100.25));
    EXPECT_NEAR(s.position(1).x, 1, 1e-5);
    EXPECT_NEAR(s.position(2).y, 4, 1e-5);

    // Past the length a non-looping animation stops through its own button.
    playbackTick(s.preview, s.playback, s.captions, s.model, s.set, true, 100.75);
    EXPECT_FALSE(s.playback.playing);
    EXPECT_EQ(s.playback.playAnimation, -1);
    EXPECT_EQ(s.captions.animationPlay, kPlayCaption);
    EXPECT_NEAR(s.position(1).x, 1, 1e-5); // the last pose stays
}

// Animation 1 covers track 0's keys at 3 and 4. The tick at 10.5 is 0.5 s in, which reads as time
// 3.5 and gives x = 2.
TEST(Playback, ALoopingAnimationHoldsItsLastPoseUntilStopped)
{
    Stage s;
    s.addTrack({key(-1, {}), key(3, {0, 0, 0}), key(4, {4, 0, 0}), key(6, {})});
    ASSERT_TRUE(objectPlayClicked(s.preview, s.playback, s.captions, s.model, s.set, 1, 1, 10.0));
    EXPECT_EQ(s.playback.playTrack, 0);
    EXPECT_EQ(s.captions.objectPlay, kStopCaption);
    playbackTick(s.preview, s.playback, s.captions, s.model, s.set, false, 10.5);
    EXPECT_NEAR(s.position(1).x, 2, 1e-5);
    const int rendersBefore = s.renders;
    // At 12.0 the animation is past its keys. The tick returns false and does not render, yet
    // playback stays on and the pose stays at the last one drawn.
    EXPECT_FALSE(playbackTick(s.preview, s.playback, s.captions, s.model, s.set, false, 12.0));
    EXPECT_TRUE(s.playback.playing);
    EXPECT_EQ(s.renders, rendersBefore);
    EXPECT_NEAR(s.position(1).x, 2, 1e-5);
    // A second click on the same object's button acts as stop and returns false.
    EXPECT_FALSE(objectPlayClicked(s.preview, s.playback, s.captions, s.model, s.set, 1, 1, 13.0));
    EXPECT_FALSE(s.playback.playing);
    EXPECT_EQ(s.captions.objectPlay, kPlayCaption);
}

TEST(Playback, ATrackWithOneKeyInRangeIsNotInterpolated)
{
    Stage s;
    s.addTrack({key(-1, {}), key(0.5f, {3, 0, 0}), key(2, {})});
    s.addTrack({key(-1, {}), key(0, {0, 0, 0}), key(1, {0, 2, 0}), key(2, {})});
    setItemPosition(s.preview.objectItems[1], {7, 7, 7});
    ASSERT_TRUE(animationPlayClicked(s.preview, s.playback, s.captions, s.model, s.set, 0, 0.0));
    ASSERT_TRUE(s.preview.objectItems[1].keyDriver);
    playbackTick(s.preview, s.playback, s.captions, s.model, s.set, true, 0.5);
    EXPECT_EQ(s.position(1), (Vector3{7, 7, 7}));
    EXPECT_NEAR(s.position(2).y, 1, 1e-5);
}

// Track 0's only key at 10 lies outside animation 0, and animation -1 does not exist. Both clicks
// return false and leave the caption at Play.
TEST(Playback, NothingToPlayLeavesPlay)
{
    Stage s;
    s.addTrack({key(-1, {}), key(10, {}), key(11, {})});
    EXPECT_FALSE(animationPlayClicked(s.preview, s.playback, s.captions, s.model, s.set, 0, 0.0));
    EXPECT_FALSE(animationPlayClicked(s.preview, s.playback, s.captions, s.model, s.set, -1, 0.0));
    EXPECT_EQ(s.captions.animationPlay, kPlayCaption);
    EXPECT_FALSE(s.playback.playing);
    // Without playback the tick still redraws a loaded ship.
    EXPECT_TRUE(playbackTick(s.preview, s.playback, s.captions, s.model, s.set, true, 1.0));
    EXPECT_FALSE(playbackTick(s.preview, s.playback, s.captions, s.model, s.set, false, 1.0));
}

TEST(Playback, PoseFromAKeySetsPositionAndKeyframeAngles)
{
    Stage s;
    poseObjectFromKey(s.preview, 2, key(0, {1, 2, 3}, {0.1f, 0.2f, 0.3f}));
    EXPECT_EQ(s.position(2), (Vector3{1, 2, 3}));
    const auto& f = s.preview.objectItems[2].frame;
    EXPECT_EQ(f->rotation(f->parent().get()), keyframeQuaternion({0.1f, 0.2f, 0.3f}));
}

// A selection of -1 does nothing. Any other selection, here object 2, spins object 0, and -2 in
// playTrack and playAnimation marks the spin. Its key set of 9 rotation keys drives the hull's
// frame.
TEST(Spin, NeedsASelectionAndTurnsTheRootObjectHalfATurnASecond)
{
    Stage s;
    toggleSpin(s.preview, s.playback, -1, 0.0);
    EXPECT_FALSE(s.playback.playing);
    EXPECT_EQ(spinCaption(s.playback), kSpinObjectCaption);

    toggleSpin(s.preview, s.playback, 2, 50.0); // another object selected: the ship spins
    EXPECT_EQ(s.playback.playTrack, -2);
    EXPECT_EQ(s.playback.playAnimation, -2);
    EXPECT_EQ(spinCaption(s.playback), kStopSpinCaption);
    ASSERT_EQ(s.preview.spinKeys->rotationKeys().size(), 9u);
    EXPECT_EQ(s.preview.spinKeys->drivenFrame(), s.preview.objectItems[0].frame);

    const auto& hull = s.preview.objectItems[0].frame;
    playbackTick(s.preview, s.playback, s.captions, s.model, s.set, true, 51.5);
    Quaternion q = hull->rotation(s.preview.rig.modelRoot.get());
    EXPECT_NEAR(q.s, std::sqrt(0.5), 1e-6); // halfway between (1,0,0,0) and (0,-1,0,0)
    EXPECT_NEAR(q.x, -std::sqrt(0.5), 1e-6);
    // The tick lands after the spin has looped, and the hull's rotation is back to the identity.
    playbackTick(s.preview, s.playback, s.captions, s.model, s.set, true, 59.0); // loops: 9 s is 1 s
    q = hull->rotation(s.preview.rig.modelRoot.get());
    EXPECT_NEAR(q.s, 1, 1e-6);

    toggleSpin(s.preview, s.playback, 2, 60.0);
    EXPECT_FALSE(s.playback.playing);
    EXPECT_EQ(spinCaption(s.playback), kSpinObjectCaption);
}

// Starting animation 0 while the spin runs replaces it: playTrack becomes -1 and the spin caption
// returns to its idle text.
TEST(Spin, AnotherPlaybackReplacesTheSpinAndTheCaptionFollows)
{
    Stage s;
    s.addTrack({key(-1, {}), key(0, {}), key(1, {1, 0, 0}), key(2, {})});
    toggleSpin(s.preview, s.playback, 0, 0.0);
    animationPlayClicked(s.preview, s.playback, s.captions, s.model, s.set, 0, 1.0);
    EXPECT_EQ(spinCaption(s.playback), kSpinObjectCaption);
    EXPECT_EQ(s.playback.playTrack, -1);
}

// The first three PlaybackState fields are playing, playTrack and playAnimation. playTrack -1 puts
// Stop on the animation button, a track index at 0 or above puts it on the object button, and -2
// (the spin) puts it on neither.
TEST(PlayCaptions, TellWhichPlaybackRuns)
{
    struct Case {
        const char* what;
        PlaybackState state;
        const char* animationPlay;
        const char* objectPlay;
    };
    const Case cases[] = {
        {"stopped", {}, kPlayCaption, kPlayCaption},
        {"all tracks", {true, -1, 1, 0, 2}, kStopCaption, kPlayCaption},
        {"one track", {true, 3, 1, 0, 2}, kPlayCaption, kStopCaption},
        {"the spin", {true, -2, -2, 0, 0}, kPlayCaption, kPlayCaption},
    };
    for (const Case& c : cases) {
        PlaybackCaptions captions;
        // Starting from "stale" proves that followPlayback writes both captions in every case.
        captions.animationPlay = captions.objectPlay = "stale";
        followPlayback(c.state, captions);
        EXPECT_EQ(captions.animationPlay, c.animationPlay) << c.what;
        EXPECT_EQ(captions.objectPlay, c.objectPlay) << c.what;
    }
}

} // namespace
} // namespace skelvar
