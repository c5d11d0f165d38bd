/*
 * Reads and writes the binary animation format: a 40-byte header, 16-byte animation records,
 * 48-byte track records, eight key arrays per track and a string block of zero-ended names.
 * parseAnimationFile checks counts and offsets against the data before it resizes or seeks, then
 * converts file axes to the model's through readKeyArray. encodeAnimationFile lays the same parts
 * out in the same order and mirrors that conversion in writeKeyArray. Tracks reach ship objects
 * only by name: linkTracksToObjects sets each object's animationIndex after a read, and
 * linkedObjectNames turns those indices back into the name list a save needs.
 */
#include "anim/mad_file.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <map>

#include "base/atomic_file.h"
#include "base/event_log.h"
#include "base/format_error.h"
#include "base/number_format.h"

namespace skelvar {

namespace {

// The eight magic bytes are written as they stand at the start of every file; the reader skips
// them.
constexpr char kMagic[8] = {'M', 'e', 'l', 'l', 'o', 'n', 'n', '\0'};
// Written into every header; the reader reads the frame rate and discards it.
constexpr float kFrameRate = 30.0f;

// Negation that keeps a zero positive, so equal documents give equal bytes.
float negated(float v) { return 0.0f - v; }
// The reader turns a negative zero angle into +0; writing angles that way
// too lets a file read and written again come out byte for byte the same.
float positiveZero(float v) { return v == 0.0f ? 0.0f : v; }

// Angles this close to zero are stored noise; they are read as exactly 0.
float snappedAngle(float v) { return std::fabs(v) < 0.0001f ? 0.0f : v; }

// Times this close to zero, or absurdly large (or not numbers at all), are
// read as 0.
float snappedTime(float t)
{
    const float a = std::fabs(t);
    // The negated comparison is also true for NaN, since every comparison with NaN is false. For
    // example, 0.00005 and 2e7 both give 0, while -3.5 is kept.
    if (!(a >= 0.0001f) || a >= 10000000.0f)
        return 0.0f;
    return t;
}

// Turns a zero-based byte position into the one-based number the trace shows: position 40 is
// logged as 41.
std::string position1(std::size_t pos) { return formatInt(static_cast<std::int64_t>(pos) + 1); }

// The string block of a file: names are looked up inside it only.
class StringBlock {
public:
    // Keeps a reference to the reader, so the block must not outlive it. Offset and length are
    // taken as given; parseAnimationFile checks them with requireRecords before building one
    // whenever the length is above zero.
    StringBlock(const ByteReader& reader, std::int32_t offset, std::int32_t length)
        : reader_(reader), offset_(offset), length_(length)
    {
    }

    // Returns the bytes from nameOffset up to the first zero byte, searching no further than the
    // block's end. With a 10-byte block and offset 7, only 3 bytes are searched. A zero-length
    // block rejects every offset.
    std::string nameAt(std::int32_t nameOffset, std::size_t fieldPos) const
    {
        // Range failures name fieldPos, the start of the record holding the offset, while a
        // missing terminator names the byte where the name starts.
        if (nameOffset < 0 || nameOffset >= length_)
            reader_.fail(static_cast<std::int64_t>(fieldPos),
                         "a name offset inside the string block of " + formatInt(length_) + " bytes (found " +
                             formatInt(nameOffset) + ")");
        const std::uint8_t* start = reader_.data() + offset_ + nameOffset;
        const std::size_t room = static_cast<std::size_t>(length_ - nameOffset);
        const void* end = std::memchr(start, 0, room);
        if (!end)
            reader_.fail(static_cast<std::int64_t>(offset_) + nameOffset,
                         "a name that ends with a zero byte inside the string block");
        return std::string(reinterpret_cast<const char*>(start),
                           static_cast<std::size_t>(static_cast<const std::uint8_t*>(end) - start));
    }

private:
    const ByteReader& reader_;
    std::int32_t offset_;
    std::int32_t length_;
};

// The order of the eight arrays in a track record and in the key data; the read and write switches
// and both name tables below index by it.
enum class KeyArray { Times, Tcb, X, Y, Z, H, P, B };
constexpr int kArrayCount = 8;
constexpr const char* kArrayNames[kArrayCount] = {"the Times array", "the TCB array", "the X array", "the Y array",
                                                  "the Z array",     "the H array",   "the P array", "the B array"};
constexpr const char* kArrayLogNames[kArrayCount] = {"  Times array is at: ", "  TCB array is at: ",
                                                     "  X array is at: ",     "  Y array is at: ",
                                                     "  Z array is at: ",     "  H array is at: ",
                                                     "  P array is at: ",     "  B array is at: "};

// TCB keys hold tension, continuity and bias as three floats, 12 bytes. Every other array holds
// one float per key, so a key takes 7 × 4 + 12 = 40 bytes in all, the value of kMadBytesPerKey.
std::int64_t arrayRecordSize(int array) { return array == static_cast<int>(KeyArray::Tcb) ? 12 : 4; }

// Reads one key array of n keys at offset into keys, by the axis table.
void readKeyArray(ByteReader& r, int array, std::vector<Keyframe>& keys)
{
    // Reads keys.size() entries from the reader's current position, so the caller seeks to the
    // array first. File X holds the negated z, Y holds x and Z holds y. H is kept as read, while P
    // and B are negated, each after near-zero angles are snapped.
    for (Keyframe& key : keys) {
        switch (static_cast<KeyArray>(array)) {
        case KeyArray::Times: key.time = snappedTime(r.f32("a key time")); break;
        case KeyArray::Tcb:
            key.tension = r.f32("a key tension");
            key.continuity = r.f32("a key continuity");
            key.bias = r.f32("a key bias");
            break;
        case KeyArray::X: key.z = negated(r.f32("a key X value")); break;
        case KeyArray::Y: key.x = r.f32("a key Y value"); break;
        case KeyArray::Z: key.y = r.f32("a key Z value"); break;
        case KeyArray::H: key.rotX = snappedAngle(r.f32("a key H angle")); break;
        case KeyArray::P: key.rotY = negated(snappedAngle(r.f32("a key P angle"))); break;
        case KeyArray::B: key.rotZ = negated(snappedAngle(r.f32("a key B angle"))); break;
        }
    }
}

void writeKeyArray(ByteWriter& w, int array, const std::vector<Keyframe>& keys, const MadWriteOptions& options)
{
    // Mirrors readKeyArray value for value. H is written as rotX with a negative zero turned
    // positive, or negated when invertXRotation is set. The reader does not negate H, so such a
    // file reads back with rotX's sign turned.
    for (const Keyframe& key : keys) {
        switch (static_cast<KeyArray>(array)) {
        case KeyArray::Times: w.f32(key.time); break;
        case KeyArray::Tcb:
            w.f32(key.tension);
            w.f32(key.continuity);
            w.f32(key.bias);
            break;
        case KeyArray::X: w.f32(negated(key.z)); break;
        case KeyArray::Y: w.f32(key.x); break;
        case KeyArray::Z: w.f32(key.y); break;
        case KeyArray::H: w.f32(options.invertXRotation ? negated(key.rotX) : positiveZero(key.rotX)); break;
        case KeyArray::P: w.f32(negated(key.rotY)); break;
        case KeyArray::B: w.f32(negated(key.rotZ)); break;
        }
    }
}

// Names are stored zero-ended, so one with an inner zero byte would split on reading. The message
// quotes the name only up to that zero byte.
void requireWritableName(const std::string& name)
{
    if (name.find('\0') != std::string::npos)
        throw SaveError("The name \"" + std::string(name.c_str()) +
                        "...\" holds a zero byte and cannot be written to an animation file");
}

} // namespace

AnimationSet parseAnimationFile(const Bytes& data, const std::string& fileName, EventLog& log)
{
    // The header read below: magic at 0, version 8, block length 12, block offset 16, animation
    // length 20, frame rate 24, track count 28, track offset 32 and animation count 36, 40 bytes
    // in all. The failures below name these offsets.
    ByteReader r(data, fileName);
    r.skip(8, "the file's magic text");
    const float version = r.f32("the version");
    const std::int32_t blockLength = r.i32("the string block length");
    const std::int32_t blockOffset = r.i32("the string block offset");
    const float animationLength = r.f32("the animation length");
    r.f32("the frame rate");
    const std::int32_t trackCount = r.i32("the track count");
    const std::int32_t trackOffset = r.i32("the track offset");
    const std::int32_t animationCount = r.i32("the animation count");

    log.infoLine("Loaded MAD version: " + formatSingle(version));
    log.infoLine("String block Offset: " + formatInt(blockOffset));
    log.infoLine("String block length: " + formatInt(blockLength));
    log.infoLine("No of animations: " + formatInt(animationCount));
    log.infoLine("No of objects: " + formatInt(trackCount));
    log.infoLine("Animation length: " + formatSingle(animationLength));

    // The animation and track record ranges are checked before any resize, so a small file cannot
    // ask for large vectors. Track records are read directly after the animation records at
    // tracksStart; the header's track offset is only logged.
    r.requireRecords(static_cast<std::int64_t>(kMadHeaderSize), animationCount,
                     static_cast<std::int64_t>(kMadAnimationRecordSize), "the animation records");
    const std::int64_t tracksStart =
        static_cast<std::int64_t>(kMadHeaderSize) + std::int64_t{animationCount} * kMadAnimationRecordSize;
    r.requireRecords(tracksStart, trackCount, static_cast<std::int64_t>(kMadTrackRecordSize), "the track records");
    // Objects hold their track index in 16 bits.
    if (trackCount > std::numeric_limits<std::int16_t>::max())
        r.fail(28, "a track count of at most 32767 (found " + formatInt(trackCount) + ")");
    if (blockLength < 0)
        r.fail(12, "a string block length that is not negative (found " + formatInt(blockLength) + ")");
    // An empty block needs no range check; every name lookup in it then fails.
    if (blockLength > 0)
        r.requireRecords(blockOffset, blockLength, 1, "the string block");
    const StringBlock block(r, blockOffset, blockLength);

    AnimationSet set;
    set.animations.resize(static_cast<std::size_t>(animationCount));
    set.tracks.resize(static_cast<std::size_t>(trackCount));

    log.infoLine("Seeking to " + formatInt(std::int64_t{blockOffset} + 1));
    log.infoLine("Loading " + formatInt(std::int64_t{animationCount} + trackCount) + " names....");
    log.infoLine("Finished getting object names");
    log.infoLine("Getting animation info....");

    r.seek(static_cast<std::int64_t>(kMadHeaderSize));
    for (std::int32_t i = 0; i < animationCount; ++i) {
        AnimationEntry& animation = set.animations[static_cast<std::size_t>(i)];
        const std::size_t recordPos = r.pos();
        const std::int32_t nameOffset = r.i32("an animation's name offset");
        animation.startTime = r.f32("an animation's start time");
        animation.endTime = r.f32("an animation's end time");
        // Only the low byte of the loop word is kept.
        animation.loop = static_cast<std::uint8_t>(r.i32("an animation's loop flag") & 0xFF);
        // The name is resolved after the record's fields are read; an error names recordPos, the
        // record's first byte.
        animation.name = block.nameAt(nameOffset, recordPos);
        log.infoLine("  " + formatSingle(animation.startTime) + " - " + formatSingle(animation.endTime) + " (" +
                     formatInt(animation.loop) + ")");
        log.infoLine("Animation " + formatInt(std::int64_t{i} + 1) + " " + animation.name + " at offset " +
                     position1(r.pos()));
    }

    log.infoLine("Objects offset: " + formatInt(trackOffset));
    // Every key of a written file has its own 40 bytes of array data; key
    // counts beyond that would only be reached by arrays that overlap, and
    // would let a small file claim any amount of memory.
    std::int64_t totalKeys = 0;
    for (std::int32_t j = 0; j < trackCount; ++j) {
        AnimationTrack& track = set.tracks[static_cast<std::size_t>(j)];
        const std::size_t recordPos = r.pos();
        const std::int32_t nameOffset = r.i32("a track's name offset");
        r.i32("a track's reserved word");
        track.animBits = r.u32("a track's AnimBits");
        const std::size_t countPos = r.pos();
        const std::int32_t keyCount = r.i32("a track's key count");
        std::int32_t offsets[kArrayCount];
        for (int a = 0; a < kArrayCount; ++a)
            offsets[a] = r.i32("a key array offset");
        track.name = block.nameAt(nameOffset, recordPos);

        if (keyCount < 0)
            r.fail(static_cast<std::int64_t>(countPos),
                   "a key count that is not negative (found " + formatInt(keyCount) + ")");
        totalKeys += keyCount;
        // This is a running total over all tracks: a 4000-byte file allows 100 keys in all. The
        // check comes before keys.resize, so memory stays bounded by the file size.
        if (totalKeys > static_cast<std::int64_t>(data.size() / kMadBytesPerKey))
            r.fail(static_cast<std::int64_t>(countPos),
                   "key counts whose 40 bytes of key data per key fit in the file (found " + formatInt(keyCount) +
                       " keys in track " + formatInt(j) + ")");
        // Each array must hold keyCount records of its own size at its offset, checked before any
        // seek into it.
        for (int a = 0; a < kArrayCount; ++a)
            r.requireRecords(offsets[a], keyCount, arrayRecordSize(a), kArrayNames[a]);

        log.infoLine("Adding object: " + track.name);
        log.infoLine("  AnimBits: " + formatInt(track.animBits));
        log.infoLine("  Keyframes: " + formatInt(keyCount));

        track.keys.resize(static_cast<std::size_t>(keyCount));
        // Reading the arrays moves the reader away; it returns here so the next pass reads the
        // following track record.
        const std::size_t resume = r.pos();
        for (int a = 0; a < kArrayCount; ++a) {
            // A track without keys needs no seek at all.
            if (keyCount == 0)
                break;
            r.seek(offsets[a], kArrayNames[a]);
            if (a == 0)
                log.infoLine("  Object " + formatInt(j) + " Keyframe 0 Time array is at: " + position1(r.pos()));
            readKeyArray(r, a, track.keys);
        }
        r.seek(static_cast<std::int64_t>(resume));
    }
    return set;
}

void linkTracksToObjects(const AnimationSet& set, ShipModel& model)
{
    // Every link is reset first, so an object with no track of its name loses a link left by an
    // earlier file.
    for (PolygonObject& object : model.objects)
        object.animationIndex = -1;
    for (std::size_t j = 0; j < set.tracks.size(); ++j)
        for (PolygonObject& object : model.objects)
            if (object.name == set.tracks[j].name)
                object.animationIndex = static_cast<std::int16_t>(j);
}

bool readAnimationFile(const std::string& path, AnimationSet& set, ShipModel& model, EventLog& log,
                       StatusReporter& status)
{
    if (!fileExists(path))
        return false;
    LogFlushGuard flush(log);
    // The trace is cleared before decoding, so it describes only this file.
    log.clearInfo();
    const Bytes data = readWholeFile(path);
    status.setStatusPanel(3, "MAD");
    // The whole file is decoded before anything changes, so a damaged file
    // leaves the previous document and its links in place.
    AnimationSet decoded = parseAnimationFile(data, path, log);
    set = std::move(decoded);
    linkTracksToObjects(set, model);
    return true;
}

std::vector<LinkedObjectName> linkedObjectNames(const AnimationSet& set, const ShipModel& model)
{
    std::vector<LinkedObjectName> linked;
    for (const PolygonObject& object : model.objects)
        if (object.animationIndex >= 0 && static_cast<std::size_t>(object.animationIndex) < set.tracks.size())
            linked.push_back({object.name, object.animationIndex});
    return linked;
}

std::vector<LinkedObjectName> tracksAsLinkedNames(const AnimationSet& set)
{
    std::vector<LinkedObjectName> linked;
    for (std::size_t j = 0; j < set.tracks.size(); ++j)
        linked.push_back({set.tracks[j].name, static_cast<int>(j)});
    return linked;
}

void prepareAnimationsForSave(AnimationSet& set)
{
    for (AnimationTrack& track : set.tracks)
        refreshEndKeys(track);
}

std::optional<Bytes> encodeAnimationFile(const AnimationSet& set, const std::vector<LinkedObjectName>& linked,
                                         const MadWriteOptions& options, EventLog& log, const std::string& path)
{
    // Linked entries whose index falls outside the track list add no keys.
    std::int64_t linkedKeys = 0;
    for (const LinkedObjectName& object : linked)
        if (object.trackIndex >= 0 && static_cast<std::size_t>(object.trackIndex) < set.tracks.size())
            linkedKeys += set.tracks[static_cast<std::size_t>(object.trackIndex)].keyCount();
    if (linked.empty() || linkedKeys == 0)
        return std::nullopt;

    // Objects keep track indices in 16 bits, the same limit the reader enforces.
    if (set.tracks.size() > static_cast<std::size_t>(std::numeric_limits<std::int16_t>::max()))
        throw SaveError("Too many animation tracks to save: " + formatInt(static_cast<std::int64_t>(set.tracks.size())));

    // The string block: animation names, the linked objects' names, then the
    // names of tracks that no linked object carries, so that every name
    // offset in the file points at a name.
    std::string strings;
    // Example: animation walk, linked object arm, tracks arm and leg give "walk\0arm\0leg\0", with
    // offsets 0 for walk, 5 for both arm entries and 9 for leg.
    std::vector<std::int32_t> animationNameOffsets;
    for (const AnimationEntry& animation : set.animations) {
        requireWritableName(animation.name);
        animationNameOffsets.push_back(static_cast<std::int32_t>(strings.size()));
        strings += animation.name;
        strings += '\0';
    }
    // A name listed twice is still appended twice, but the map keeps the offset of its first copy,
    // which tracks of that name then share.
    std::map<std::string, std::size_t> objectEntries; // first entry of each name in the object part
    for (const LinkedObjectName& object : linked) {
        requireWritableName(object.name);
        objectEntries.emplace(object.name, strings.size());
        strings += object.name;
        strings += '\0';
    }
    std::vector<std::size_t> trackNameOffsets;
    for (const AnimationTrack& track : set.tracks) {
        requireWritableName(track.name);
        // A track named like a linked object points at that object's copy instead of adding one of
        // its own.
        auto it = objectEntries.find(track.name);
        if (it == objectEntries.end()) {
            it = objectEntries.emplace(track.name, strings.size()).first;
            strings += track.name;
            strings += '\0';
        }
        trackNameOffsets.push_back(it->second);
    }

    const std::uint64_t animationCount = set.animations.size();
    const std::uint64_t trackCount = set.tracks.size();
    // All tracks count here, linked or not, since every track record gets its arrays.
    std::uint64_t totalKeys = 0;
    for (const AnimationTrack& track : set.tracks)
        totalKeys += static_cast<std::uint64_t>(track.keyCount());
    // Example: one animation and two tracks of 3 and 0 keys give dataStart 40 + 16 + 96 = 152 and
    // blockOffset 152 + 3 × 40 = 272.
    const std::uint64_t dataStart = kMadHeaderSize + kMadAnimationRecordSize * animationCount +
                                    kMadTrackRecordSize * trackCount;
    const std::uint64_t blockOffset = dataStart + kMadBytesPerKey * totalKeys;
    // Checked in 64 bits before any byte is written, so every offset cast to int32 below fits.
    if (blockOffset + strings.size() > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()))
        throw SaveError("The animations are too large for an animation file (its offsets are 32-bit)");

    log.clearInfo();
    log.infoLine("Saving MAD anim: " + path, true);
    log.infoLine("Length of string block: " + formatInt(static_cast<std::int64_t>(strings.size())), true);

    // The header's length is the largest end time, or 0 when no animation ends later than that.
    float animationLength = 0;
    for (const AnimationEntry& animation : set.animations)
        if (animation.endTime > animationLength)
            animationLength = animation.endTime;
    // Tracks start right after the animation records, which is where the reader looks for them.
    const auto tracksOffset = static_cast<std::int32_t>(kMadHeaderSize + kMadAnimationRecordSize * animationCount);

    ByteWriter w;
    w.reserve(static_cast<std::size_t>(blockOffset) + strings.size());
    w.bytes(kMagic, sizeof kMagic);
    w.f32(kMadVersion);
    w.i32(static_cast<std::int32_t>(strings.size()));
    w.i32(static_cast<std::int32_t>(blockOffset));
    w.f32(animationLength);
    w.f32(kFrameRate);
    w.i32(static_cast<std::int32_t>(trackCount));
    w.i32(tracksOffset);
    w.i32(static_cast<std::int32_t>(animationCount));
    log.infoLine("String block offset is: " + formatInt(static_cast<std::int64_t>(blockOffset)), true);
    log.infoLine("Animation length: " + formatSingle(animationLength), true);
    log.infoLine("Objects: " + formatInt(static_cast<std::int64_t>(trackCount)), true);
    log.infoLine("Animations: " + formatInt(static_cast<std::int64_t>(animationCount)), true);
    log.infoLine("ObjPath offset: " + formatInt(tracksOffset), true);

    for (std::size_t i = 0; i < set.animations.size(); ++i) {
        const AnimationEntry& animation = set.animations[i];
        log.infoLine("Saving animation: " + animation.name, true);
        w.i32(animationNameOffsets[i]);
        w.f32(animation.startTime);
        w.f32(animation.endTime);
        w.i32(animation.loop);
    }

    // Offsets are handed out in the order the second loop writes the data: per track, the eight
    // arrays in KeyArray order. In the example above, track 0 gets 152, 164, 200, 212, 224, 236,
    // 248 and 260, and the empty track 1 gets 272 eight times.
    auto dataOffset = static_cast<std::int64_t>(dataStart);
    log.infoLine("What the hell is this: " + formatInt(dataOffset), true);
    for (std::size_t j = 0; j < set.tracks.size(); ++j) {
        const AnimationTrack& track = set.tracks[j];
        const std::int32_t n = track.keyCount();
        log.infoLine("Saving object " + formatInt(static_cast<std::int64_t>(j)) + ": " + track.name + " @ " +
                         position1(w.pos()),
                     true);
        const std::uint32_t bits = computeAnimBits(track, set.animations);
        log.infoLine("  " + formatInt(n) + " keyframes", true);
        log.infoLine("  Length: " + formatInt(std::int64_t{n} * static_cast<std::int64_t>(kMadBytesPerKey)), true);
        w.i32(static_cast<std::int32_t>(trackNameOffsets[j]));
        // The reserved word is always written as 0.
        w.i32(0);
        w.u32(bits);
        w.i32(n);
        for (int a = 0; a < kArrayCount; ++a) {
            w.i32(static_cast<std::int32_t>(dataOffset));
            log.infoLine(kArrayLogNames[a] + formatInt(dataOffset), true);
            dataOffset += arrayRecordSize(a) * n;
        }
    }

    // After the track records the writer stands at dataStart, so each array lands at the offset
    // just recorded for it.
    for (std::size_t j = 0; j < set.tracks.size(); ++j) {
        const AnimationTrack& track = set.tracks[j];
        log.infoLine("Object " + formatInt(static_cast<std::int64_t>(j)) + ": " + track.name + " arrays at: " +
                         position1(w.pos()),
                     true);
        for (int a = 0; a < kArrayCount; ++a)
            writeKeyArray(w, a, track.keys, options);
    }

    log.infoLine("Saving strings at " + position1(w.pos()), true);
    // The string block closes the file at blockOffset, matching the header.
    w.bytes(strings.data(), strings.size());
    return w.take();
}

bool writeAnimationFile(const std::string& path, const AnimationSet& set, const ShipModel& model,
                        const MadWriteOptions& options, EventLog& log)
{
    LogFlushGuard flush(log);
    // Encoding throws before writeFileAtomically is reached, so a failed encode leaves the file on
    // disk untouched.
    std::optional<Bytes> bytes = encodeAnimationFile(set, linkedObjectNames(set, model), options, log, path);
    if (!bytes)
        return false;
    writeFileAtomically(path, *bytes);
    return true;
}

bool saveAnimationFile(const std::string& path, AnimationSet& set, const ShipModel& model,
                       const MadWriteOptions& options, EventLog& log)
{
    // This updates the end keys in set itself, so the caller's document changes even when nothing
    // is written.
    prepareAnimationsForSave(set);
    return writeAnimationFile(path, set, model, options, log);
}

} // namespace skelvar
