/*
 * Unit tests of the animation model's functions on small hand-built tracks. A track's first and
 * last keys are end keys: the first at time -1, the last one second past the last real key. Only
 * the keys between them count toward animations, and animation ranges include both ends.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "anim/animation_model.h"
#include "anim/anim_fixtures.h"
#include "support/temp_dir.h"

using namespace skelvar;
using namespace skelvar::test;

TEST(AnimationModel, AnimBitsMarkAnimationsWithKeysOtherThanTheLast)
{
    const std::vector<AnimationEntry> animations{animation("a", 0, 1), animation("b", 2, 3),
                                                 animation("c", 5, 6), animation("d", 3.5f, 4)};
    // Keys at -1 (end key), 0.5 (a), 2.5 (b) and the end key at 3.5, which
    // lies in d but never counts.
    const AnimationTrack t = track("T", {key(-1), key(0.5f), key(2.5f), key(3.5f)});
    // Bit i stands for animation i. The key at 0.5 sets bit 0 for a and the key at 2.5 sets bit 1
    // for b, giving 0b0011; c and d get no bit.
    EXPECT_EQ(computeAnimBits(t, animations), 0b0011u);
    EXPECT_EQ(computeAnimBits(track("E", {}), animations), 0u);

    // Range ends are inclusive.
    EXPECT_EQ(computeAnimBits(track("T", {key(-1), key(2), key(3), key(9)}), animations), 0b0010u);
}

TEST(AnimationModel, AnimBitsIgnoreAnimationsBeyondTheThirtySecond)
{
    std::vector<AnimationEntry> animations;
    for (int i = 0; i < 40; ++i)
        animations.push_back(animation("a" + std::to_string(i), static_cast<float>(i), i + 0.5f));
    // The key at 31.2 lies in animation 31 (31 to 31.5) and sets the top bit. The key at 35.2 lies
    // in animation 35, which has no bit.
    const AnimationTrack t = track("T", {key(-1), key(31.2f), key(35.2f), key(99)});
    EXPECT_EQ(computeAnimBits(t, animations), 0x80000000u);
}

TEST(AnimationModel, RefreshEndKeysCopiesNeighbours)
{
    // The end keys start out wrong (times 7 and 0). The refresh copies key 1 whole, tension
    // included, with time -1, and key 2 with time 1.5 + 1 = 2.5.
    AnimationTrack t = track("T", {key(7, 9, 9, 9), key(0.5f, 1, 2, 3, 0.1f), key(1.5f, 4, 5, 6, 0.2f), key(0)});
    t.keys[1].tension = 0.25f;
    refreshEndKeys(t);
    Keyframe first = t.keys[1];
    first.time = -1;
    Keyframe last = t.keys[2];
    last.time = 2.5f;
    EXPECT_EQ(t.keys[0], first);
    EXPECT_EQ(t.keys[3], last);

    AnimationTrack one = track("O", {key(5, 1)});
    refreshEndKeys(one);
    EXPECT_EQ(one.keys[0], key(5, 1));
}

TEST(AnimationModel, RangeQueriesScanEveryKeyWithInclusiveEnds)
{
    const AnimationTrack t = track("T", {key(-1), key(0), key(1), key(2), key(2.1f), key(3)});
    const AnimationEntry a = animation("a", 0, 2);
    // Keys at 0, 1 and 2 fall within 0..2 but 2.1 does not, so there are three keys, the first at
    // index 1 and the last at index 3.
    EXPECT_EQ(countKeysInRange(t, a), 3);
    EXPECT_EQ(firstKeyInRange(t, a), 1);
    EXPECT_EQ(lastKeyInRange(t, a), 3);

    const AnimationEntry none = animation("n", 10, 11);
    EXPECT_EQ(countKeysInRange(t, none), 0);
    EXPECT_EQ(firstKeyInRange(t, none), 0);
    EXPECT_EQ(lastKeyInRange(t, none), 0);

    AnimationSet set;
    set.animations = {a};
    set.tracks = {t};
    EXPECT_EQ(countKeysInRange(set, 0, 0), 3);
    // The set has one animation and one track, so an index past either list gives 0.
    EXPECT_EQ(countKeysInRange(set, 1, 0), 0);
    EXPECT_EQ(lastKeyInRange(set, 0, 5), 0);
}

TEST(AnimationModel, TrackOwnerIsTheFirstLinkedObject)
{
    ShipModel model = shipWithObjects({"root", "a", "b"});
    model.objects[1].animationIndex = 1;
    model.objects[2].animationIndex = 1;
    // Objects 1 and 2 both link track 1, and the lower index wins. No object links track 0, and a
    // negative track has no owner.
    EXPECT_EQ(trackOwner(model, 1), 1);
    EXPECT_EQ(trackOwner(model, 0), -1);
    EXPECT_EQ(trackOwner(model, -1), -1);
}

TEST(AnimationModel, DeletingAnAnimationsKeysEmptiesTracksLeftWithEndKeysOnly)
{
    TempDir dir;
    EventLog log;
    log.setLogLevel(3);
    // Level 3 logging into a file in the temp dir lets the test read back what the deletion
    // logged.
    log.startShipLog(dir.file("ship.peo"));

    ShipModel model = shipWithObjects({"root", "Both", "OnlyFirst", "OnlyFirstTwin"});
    model.objects[1].animationIndex = 0;
    model.objects[2].animationIndex = 1;
    model.objects[3].animationIndex = 1;
    AnimationSet set;
    set.animations = {animation("first", 0, 2), animation("second", 2.5f, 4)};
    set.tracks = {track("Both", {key(-1), key(0, 1), key(2, 2), key(3, 3), key(4, 4)}),
                  track("OnlyFirst", {key(-1), key(1, 5), key(3)})};

    // Animation 0 covers 0..2. Both loses its keys at 0 and 2 and keeps its end keys and the key
    // at 3. OnlyFirst loses its only real key, at 1.
    deleteAnimationKeys(set, model, 0, log);

    ASSERT_EQ(set.tracks[0].keyCount(), 3);
    EXPECT_EQ(set.tracks[0].keys[1], key(3, 3));
    EXPECT_EQ(set.tracks[0].name, "Both");
    EXPECT_EQ(model.objects[1].animationIndex, 0);

    // A track left with only end keys is emptied and renamed, and each object linked to it is
    // unlinked.
    EXPECT_EQ(set.tracks[1].name, "**DELETED**");
    EXPECT_EQ(set.tracks[1].keyCount(), 0);
    EXPECT_EQ(model.objects[2].animationIndex, -1);
    EXPECT_EQ(model.objects[3].animationIndex, -1);
    EXPECT_EQ(set.animations.size(), 2u); // the record is the caller's to remove

    log.flush();
    const std::string text = readText(log.shipLogPath());
    EXPECT_THAT(text, testing::HasSubstr("[3] Object Both\n[3]   Deleted keyframes: 2\n"
                                         "[3]   keyframe 0 (-1) 0\n[3]   keyframe 3 (3) 1\n"
                                         "[3]   keyframe 4 (4) 2\n[3] Total for object: 2\n"));
    EXPECT_THAT(text, testing::HasSubstr("[3] Deleting object: OnlyFirst\n"));
}

TEST(AnimationModel, DeletingKeysWithNoTracksOrABadIndexDoesNothing)
{
    EventLog log;
    ShipModel model = shipWithObjects({"root"});
    AnimationSet set;
    set.animations = {animation("a", 0, 1)};
    deleteAnimationKeys(set, model, 0, log);
    set.tracks = {track("T", {key(-1), key(0.5f), key(1.5f)})};
    const AnimationSet before = set;
    // Animation index 3 is past the only animation, so the set stays as it was.
    deleteAnimationKeys(set, model, 3, log);
    EXPECT_EQ(set, before);
}

TEST(AnimationModel, ScaleTrackPositionsScalesOnlyTheObjectsTrack)
{
    ShipModel model = shipWithObjects({"root", "a", "b"});
    model.objects[1].animationIndex = 0;
    AnimationSet set;
    set.tracks = {track("a", {key(0, 2, 4, -6, 1, 1, 1)}), track("other", {key(0, 2, 2, 2)})};
    // 50 halves the positions of the track linked to object 1, (2, 4, -6) to (1, 2, -3). Rotations
    // and other tracks are left alone.
    scaleTrackPositions(set, model, 1, 50);
    EXPECT_EQ(set.tracks[0].keys[0], key(0, 1, 2, -3, 1, 1, 1));
    EXPECT_EQ(set.tracks[1].keys[0], key(0, 2, 2, 2));
    scaleTrackPositions(set, model, 2, 50); // no track: nothing
    scaleTrackPositions(set, model, 9, 50);
    EXPECT_EQ(set.tracks[1].keys[0], key(0, 2, 2, 2));
}
