/*
 * Tests of the MAD animation format: its byte layout, encoding that leaves its input alone, round
 * trips in memory and on disk, and the X rotation option. Also the reading of tiny angles and huge
 * times, the string block, refusal to write, and rejection of damaged files. The helpers copy a
 * set, prepare its end keys, encode it with the names of its linked objects and decode it.
 * patchInt and patchFloat alter single fields. Patched offsets follow the first test's layout: a
 * 40-byte header, 16-byte animation records from 40, 48-byte track records, the key arrays, then
 * the string block.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>

#include "anim/anim_fixtures.h"
#include "anim/mad_file.h"
#include "base/atomic_file.h"
#include "base/byte_io.h"
#include "support/temp_dir.h"

using namespace skelvar;
using namespace skelvar::test;

namespace {

// One animation "Run" from 0 to 2 (looping) and one track "Hull" with one
// real key between its end keys.
AnimationSet smallSet()
{
    Keyframe real = key(1, 1, 2, 3, 0.1f, 0.2f, 0.3f);
    real.tension = 0.5f;
    real.continuity = 0.25f;
    real.bias = 0.125f;
    AnimationSet set;
    set.animations = {animation("Run", 0, 2, 1)};
    set.tracks = {track("Hull", {key(5), real, key(7)})};
    return set;
}

ShipModel linkedShip(const AnimationSet& set, std::initializer_list<const char*> names)
{
    ShipModel model = shipWithObjects(names);
    linkTracksToObjects(set, model);
    return model;
}

// The set is taken by value, so the caller's end keys are not rewritten. A failed encode is
// reported and yields empty bytes, so the test goes on.
Bytes encode(AnimationSet set, const ShipModel& model, MadWriteOptions options = {})
{
    EventLog log;
    prepareAnimationsForSave(set);
    auto bytes = encodeAnimationFile(set, linkedObjectNames(set, model), options, log);
    EXPECT_TRUE(bytes.has_value());
    return bytes.value_or(Bytes{});
}

AnimationSet decode(const Bytes& bytes)
{
    EventLog log;
    return parseAnimationFile(bytes, "test.mad", log);
}

float floatAt(const Bytes& bytes, std::size_t offset)
{
    ByteReader r(bytes, "t");
    r.seek(static_cast<std::int64_t>(offset));
    return r.f32();
}

// Copies the float's four bytes, as the host stores them, over the field at offset.
void patchFloat(Bytes& bytes, std::size_t offset, float v) { std::memcpy(&bytes[offset], &v, 4); }

void patchInt(Bytes& bytes, std::size_t offset, std::int32_t v)
{
    ByteWriter w;
    w.data() = bytes;
    w.patchI32(offset, v);
    bytes = w.take();
}

} // namespace

TEST(MadFile, SmallFileHasTheDocumentedByteLayout)
{
    const AnimationSet set = smallSet();
    const Bytes bytes = encode(set, linkedShip(set, {"root", "Hull"}));

    ByteWriter e;
    // The header runs: magic, version 0.91 at 8, string block length at 12, string block offset at
    // 16, largest end time at 20, a float at 24, track count at 28, first track record at 32,
    // animation count at 36.
    e.bytes("Mellonn", 8);
    e.f32(0.91f);
    e.i32(9);   // "Run\0Hull\0"
    e.i32(224); // 40 + 16 + 48 + 3 keys * 40
    e.f32(2);   // largest end time
    e.f32(30);
    e.i32(1);  // tracks
    e.i32(56); // first track record
    e.i32(1);  // animations
    // Animation record.
    e.i32(0);
    e.f32(0);
    e.f32(2);
    e.i32(1);
    // Track record: name, reserved, AnimBits, key count, eight arrays.
    e.i32(4);
    e.i32(0);
    e.i32(1);
    e.i32(3);
    // Each array follows the last. Times take 3 keys * 4 bytes from 104. Tension, continuity and
    // bias take 3 * 12 from 116. X, Y, Z, H, P and B take 12 each, from 152 up to 224.
    for (std::int32_t offset : {104, 116, 152, 164, 176, 188, 200, 212})
        e.i32(offset);
    // Times, with the end keys rewritten from their neighbours.
    for (float t : {-1.0f, 1.0f, 2.0f})
        e.f32(t);
    // All three keys carry the real key's tension, continuity and bias, since the end keys are
    // copies of it.
    for (int i = 0; i < 3; ++i) {
        e.f32(0.5f);
        e.f32(0.25f);
        e.f32(0.125f);
    }
    // The real key (1, 2, 3, 0.1, 0.2, 0.3) gives X -3, Y 1, Z 2, H 0.1, P -0.2 and B -0.3, each
    // repeated for the three keys.
    for (float v : {-3.0f, 1.0f, 2.0f, 0.1f, -0.2f, -0.3f}) // X=-z, Y=x, Z=y, H=rotX, P=-rotY, B=-rotZ
        for (int i = 0; i < 3; ++i)
            e.f32(v);
    e.bytes("Run\0Hull\0", 9);
    EXPECT_EQ(bytes, e.data());
}

TEST(MadFile, EncodingAConstSetTwiceGivesTheSameBytesAndChangesNothing)
{
    // Stale end keys: only the preparation rewrites them, never the encoder.
    AnimationSet set;
    set.animations = {animation("Run", 0, 2, 1)};
    set.tracks = {track("Hull", {key(5), key(1, 1, 2, 3), key(1.5f, 4, 5, 6), key(7)})};
    const ShipModel model = linkedShip(set, {"root", "Hull"});
    const AnimationSet before = set;
    const AnimationSet& constSet = set;
    EventLog log;
    const auto first = encodeAnimationFile(constSet, linkedObjectNames(constSet, model), {}, log);
    const auto second = encodeAnimationFile(constSet, linkedObjectNames(constSet, model), {}, log);
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first, second);
    EXPECT_EQ(set.tracks[0].keys, before.tracks[0].keys);
    EXPECT_EQ(decode(*first).tracks[0].keys.front().time, 5.0f) << "the end keys are written as held";

    // Preparation rewrites the end keys: -1 first and 1.5 + 1 = 2.5 last.
    prepareAnimationsForSave(set);
    EXPECT_EQ(set.tracks[0].keys.front().time, -1.0f);
    EXPECT_EQ(set.tracks[0].keys.back().time, 2.5f);
}

TEST(MadFile, RoundTripKeepsRealKeysAndRefreshesEndKeys)
{
    AnimationSet set;
    set.animations = {animation("Idle", 0, 2), animation("Fire", 2.03334f, 4.5f, 1)};
    set.tracks = {track("Hull", {key(-1), key(0, 1, 2, 3, 0.5f, -0.25f, 1.5f), key(2, -4, 5, -6, -1, 2, -3),
                                 key(3, 7, 8, 9, 3.1f, 0, 0.75f), key(9999999)}),
                  track("Turret", {key(-1), key(4.5f, 0, 0, -0.0f, -0.0f, -0.0f, 0), key(5.5f)}),
                  track("Unlinked", {key(-1), key(1, 2), key(2)}), track("**DELETED**", {})};
    set.tracks[0].keys[2].tension = 0.3f;
    set.tracks[0].keys[2].continuity = -0.3f;
    set.tracks[0].keys[2].bias = 1;
    ShipModel model = linkedShip(set, {"root", "Hull", "Turret", "Hull"});
    // Linking goes by name, so object 3, also named Hull, gets track 0.
    ASSERT_EQ(model.objects[3].animationIndex, 0); // both objects named Hull are linked

    AnimationSet written = set;
    const Bytes bytes = encode(written, model);
    const AnimationSet read = decode(bytes);

    ASSERT_EQ(read.animations, set.animations);
    ASSERT_EQ(read.tracks.size(), set.tracks.size());
    for (std::size_t j = 0; j < set.tracks.size(); ++j) {
        const auto& original = set.tracks[j].keys;
        const auto& back = read.tracks[j].keys;
        EXPECT_EQ(read.tracks[j].name, set.tracks[j].name);
        ASSERT_EQ(back.size(), original.size());
        // Middle keys must read back exactly, P and B sign flips included. The end keys are
        // compared with copies of their neighbours, so the end key at 9999999 comes back as 3 + 1
        // = 4.
        for (std::size_t k = 1; k + 1 < original.size(); ++k)
            EXPECT_EQ(back[k], original[k]) << "track " << j << " key " << k;
        if (original.size() >= 2) {
            Keyframe first = original[1], last = original[original.size() - 2];
            first.time = -1;
            last.time += 1;
            EXPECT_EQ(back.front(), first);
            EXPECT_EQ(back.back(), last);
        }
    }
    // Hull has keys in Idle (0 and 2) and in Fire (3). Turret's key at 4.5 sits on Fire's
    // inclusive end. Unlinked's key at 1 lies in Idle.
    EXPECT_EQ(read.tracks[0].animBits, 0b11u);
    EXPECT_EQ(read.tracks[1].animBits, 0b10u);
    EXPECT_EQ(read.tracks[2].animBits, 0b01u);

    // The second save of what was read gives the same bytes.
    AnimationSet again = read;
    // The read set already holds prepared end keys, so saving it again reproduces the bytes.
    EXPECT_EQ(encode(again, model), bytes);
}

TEST(MadFile, InvertedXRotationTwiceRestoresTheSign)
{
    AnimationSet set = smallSet();
    const ShipModel model = linkedShip(set, {"root", "Hull"});
    MadWriteOptions inverted;
    inverted.invertXRotation = true;

    const Bytes first = encode(set, model, inverted);
    // 188 + 4 is H of key 1. The option negates rotX on write and decode does not undo it, so the
    // read key holds -0.1 and a second inverted write restores 0.1.
    EXPECT_EQ(floatAt(first, 188 + 4), -0.1f); // H of the real key
    AnimationSet read = decode(first);
    EXPECT_EQ(read.tracks[0].keys[1].rotX, -0.1f);

    const Bytes second = encode(read, model, inverted);
    EXPECT_EQ(floatAt(second, 188 + 4), 0.1f);
    EXPECT_EQ(decode(second).tracks[0].keys[1].rotX, 0.1f);
}

TEST(MadFile, NearZeroAnglesAndOutlandishTimesReadAsZero)
{
    struct Case {
        float time, angle;
        float expectedTime, expectedAngle;
    };
    // Angles of size 0.00005 and 0.00009 read as 0, while 0.0001 is kept. Times of 10000000 and
    // -20000000 read as 0, while 9999999 is kept. P and B are stored negated, so their
    // expectations are 0.0f minus the angle.
    const Case cases[] = {
        {0.00005f, 0.00005f, 0, 0},
        {-0.00009f, -0.00009f, 0, 0},
        {0.0001f, 0.0001f, 0.0001f, 0.0001f},
        {10000000.0f, 1, 0, 1},
        {-20000000.0f, -1, 0, -1},
        {9999999.0f, 2, 9999999.0f, 2},
    };
    for (const Case& c : cases) {
        AnimationSet set = smallSet();
        const ShipModel model = linkedShip(set, {"root", "Hull"});
        Bytes bytes = encode(set, model);
        patchFloat(bytes, 104 + 4, c.time);       // time of key 1
        for (std::size_t array : {188u, 200u, 212u}) // H, P, B of key 1
            patchFloat(bytes, array + 4, c.angle);
        const Keyframe k = decode(bytes).tracks[0].keys[1];
        EXPECT_EQ(k.time, c.expectedTime) << c.time;
        EXPECT_EQ(k.rotX, c.expectedAngle) << c.angle;
        EXPECT_EQ(k.rotY, 0.0f - c.expectedAngle) << c.angle;
        EXPECT_EQ(k.rotZ, 0.0f - c.expectedAngle) << c.angle;
    }
}

TEST(MadFile, NamesThatBeginOtherNamesGetTheirOwnEntries)
{
    AnimationSet set;
    set.animations = {animation("Gun", 0, 1)};
    // Gun is a prefix of Gun2, and the animation shares the name Gun. Each name must read back
    // whole, on its own record.
    set.tracks = {track("Gun2", {key(-1), key(0.5f, 2), key(1.5f)}), track("Gun", {key(-1), key(0.5f, 1), key(1.5f)})};
    const ShipModel model = linkedShip(set, {"root", "Gun", "Gun2"});
    const AnimationSet read = decode(encode(set, model));
    EXPECT_EQ(read.tracks[0].name, "Gun2");
    EXPECT_EQ(read.tracks[1].name, "Gun");
    EXPECT_EQ(read.animations[0].name, "Gun");
}

TEST(MadFile, TracksThatNoObjectCarriesKeepReadableNames)
{
    AnimationSet set = smallSet();
    set.tracks.push_back(track("Ghost", {key(-1), key(0.5f, 9), key(1.5f)}));
    ShipModel model = linkedShip(set, {"root", "Hull"});
    model.objects[1].name = "**DELETED**"; // deleted in the hierarchy, still linked
    const Bytes bytes = encode(set, model);
    // The block ends with the animation name, the renamed object's name and both track names.
    // Track 0 still reads back as Hull. Ghost, which no object carries, keeps its name and its bit
    // for the key at 0.5.
    EXPECT_EQ(std::string(bytes.end() - 27, bytes.end()), std::string("Run\0**DELETED**\0Hull\0Ghost\0", 27));
    const AnimationSet read = decode(bytes);
    EXPECT_EQ(read.tracks[0].name, "Hull");
    EXPECT_EQ(read.tracks[1].name, "Ghost");
    EXPECT_EQ(read.tracks[1].animBits, 1u);
}

TEST(MadFile, WritesNothingWithoutLinkedKeys)
{
    TempDir dir;
    const std::string path = dir.file("ship.mad");
    EventLog log;
    AnimationSet set = smallSet();
    ShipModel unlinked = shipWithObjects({"root", "Other"});
    // No object is named Hull, so no track is linked: the save returns false and creates no file.
    EXPECT_FALSE(saveAnimationFile(path, set, unlinked, {}, log));
    EXPECT_FALSE(std::filesystem::exists(path));

    set.tracks[0].keys.clear();
    ShipModel linked = linkedShip(set, {"root", "Hull"});
    writeFileAtomically(path, std::string("old"));
    // A linked track with no keys also refuses, and the existing file keeps its old content.
    EXPECT_FALSE(saveAnimationFile(path, set, linked, {}, log));
    EXPECT_EQ(readText(path), "old");
}

TEST(MadFile, FileRoundTripThroughDiskAndLinks)
{
    TempDir dir;
    const std::string path = dir.file("ship.mad");
    EventLog log;
    InfoLines info;
    info.attach(log);
    AnimationSet set = smallSet();
    ShipModel model = linkedShip(set, {"root", "Hull"});
    ASSERT_TRUE(saveAnimationFile(path, set, model, {}, log));
    EXPECT_TRUE(info.has("Saving MAD anim: " + path));
    // Some lines give offsets one past the layout's: record 56 as 57, times at 104 as 105, strings
    // at 224 as 225.
    EXPECT_TRUE(info.has("What the hell is this: 104"));
    EXPECT_TRUE(info.has("  Times array is at: 104"));
    EXPECT_TRUE(info.has("  B array is at: 212"));
    EXPECT_TRUE(info.has("Saving object 0: Hull @ 57"));
    EXPECT_TRUE(info.has("Object 0: Hull arrays at: 105"));
    EXPECT_TRUE(info.has("Saving strings at 225"));

    info.lines.clear();
    AnimationSet read;
    // Reading links tracks by name into another ship. Both Hull objects get track 0. The root and
    // Spare, whose link 4 belongs to an earlier document, end at -1.
    ShipModel other = shipWithObjects({"root", "Hull", "Hull", "Spare"});
    other.objects[3].animationIndex = 4; // a link from an earlier document
    ASSERT_TRUE(readAnimationFile(path, read, other, log));
    EXPECT_EQ(read.tracks[0].keys[1], set.tracks[0].keys[1]);
    EXPECT_EQ(other.objects[0].animationIndex, -1);
    EXPECT_EQ(other.objects[1].animationIndex, 0);
    EXPECT_EQ(other.objects[2].animationIndex, 0);
    EXPECT_EQ(other.objects[3].animationIndex, -1);
    EXPECT_THAT(info.lines, testing::IsSupersetOf({"Loaded MAD version: 0.91", "String block Offset: 224",
                                                   "No of objects: 1", "  0 - 2 (1)", "Animation 1 Run at offset 57",
                                                   "Adding object: Hull", "  AnimBits: 1", "  Keyframes: 3",
                                                   "  Object 0 Keyframe 0 Time array is at: 105"}));

    // A missing file returns false and leaves read with the track from the earlier read.
    EXPECT_FALSE(readAnimationFile(dir.file("missing.mad"), read, other, log));
    EXPECT_EQ(read.tracks.size(), 1u);
}

TEST(MadFile, SaveRefusalLeavesTheOldFile)
{
    TempDir dir;
    const std::string path = dir.file("ship.mad");
    writeFileAtomically(path, std::string("old"));
    EventLog log;
    AnimationSet set = smallSet();
    // The string block ends each name with a zero byte, so an embedded one cannot be stored. The
    // save throws SaveError and the old file stays.
    set.animations[0].name = std::string("Bad\0Name", 8);
    const ShipModel model = linkedShip(set, {"root", "Hull"});
    EXPECT_THROW(saveAnimationFile(path, set, model, {}, log), SaveError);
    EXPECT_EQ(readText(path), "old");
}

TEST(MadFile, MalformedFilesRaiseFormatErrorsAndChangeNothing)
{
    const AnimationSet base = smallSet();
    const ShipModel model = linkedShip(base, {"root", "Hull"});
    const Bytes good = encode(base, model);

    struct Case {
        const char* what;
        std::function<void(Bytes&)> damage;
    };
    // Each case damages a fresh copy of the good bytes. The file is 233 bytes, so 230 as string
    // offset and 228 as B array offset run past the end, and 30 bytes cut the 40-byte header
    // short.
    const Case cases[] = {
        {"truncated header", [](Bytes& b) { b.resize(30); }},
        {"huge animation count", [](Bytes& b) { patchInt(b, 36, 0x7fffffff); }},
        {"negative animation count", [](Bytes& b) { patchInt(b, 36, -1); }},
        {"huge track count", [](Bytes& b) { patchInt(b, 28, 0x10000000); }},
        {"negative string block length", [](Bytes& b) { patchInt(b, 12, -4); }},
        {"string block past the end", [](Bytes& b) { patchInt(b, 16, 230); }},
        {"animation name outside the block", [](Bytes& b) { patchInt(b, 40, 9); }},
        {"negative name offset", [](Bytes& b) { patchInt(b, 56, -1); }},
        {"name without its zero byte", [](Bytes& b) { b.back() = 'x'; }},
        {"huge key count", [](Bytes& b) { patchInt(b, 68, 0x7ffffff0); }},
        {"negative key count", [](Bytes& b) { patchInt(b, 68, -3); }},
        {"key array past the end", [](Bytes& b) { patchInt(b, 72 + 4 * 7, 228); }},
        {"negative array offset", [](Bytes& b) { patchInt(b, 72, -100); }},
    };
    for (const Case& c : cases) {
        Bytes bytes = good;
        c.damage(bytes);
        EXPECT_THROW(decode(bytes), FormatError) << c.what;
    }

    // Reading a damaged file from disk keeps the document and the links.
    TempDir dir;
    const std::string path = dir.file("bad.mad");
    Bytes bad = good;
    patchInt(bad, 68, 0x7ffffff0);
    writeFileAtomically(path, bad);
    AnimationSet set = base;
    ShipModel ship = model;
    EventLog log;
    try {
        readAnimationFile(path, set, ship, log);
        ADD_FAILURE() << "no error";
    } catch (const FormatError& e) {
        // The error carries the offset of the key count field and the file path. Neither the set
        // nor the link changes.
        EXPECT_EQ(e.offset(), 68);
        EXPECT_EQ(e.file(), path);
    }
    EXPECT_EQ(set, base);
    EXPECT_EQ(ship.objects[1].animationIndex, 0);
}

TEST(MadFile, OverlappingArraysCannotClaimMoreKeysThanTheFileHolds)
{
    AnimationSet set;
    set.animations = {animation("Run", 0, 2)};
    set.tracks = {track("A", {key(-1), key(1), key(3)}), track("B", {key(-1), key(1), key(3)})};
    const ShipModel model = linkedShip(set, {"root", "A", "B"});
    Bytes bytes = encode(set, model);
    // 40 + 16 + two 48-byte track records + six keys * 40 + 8 bytes of names (Run, A and B with
    // their zero bytes) = 400.
    ASSERT_EQ(bytes.size(), 400u);
    // Both tracks claim six keys, every array at the start of the key data:
    // each array fits, but twelve keys need 480 bytes.
    for (std::size_t record : {56u, 104u}) {
        // record + 12 is the key count, and record + 16 onward holds the eight array offsets. 152
        // is where the key data starts.
        patchInt(bytes, record + 12, 6);
        for (int a = 0; a < 8; ++a)
            patchInt(bytes, record + 16 + 4 * static_cast<std::size_t>(a), 152);
    }
    EXPECT_THROW(decode(bytes), FormatError);

    // One track of six overlapping keys still fits, and reads.
    patchInt(bytes, 104 + 12, 0);
    EXPECT_EQ(decode(bytes).tracks[0].keyCount(), 6);
}
