#pragma once
#include <optional>
#include <string>
#include <vector>

#include "anim/animation_model.h"
#include "base/byte_io.h"
#include "base/status.h"
#include "geometry/model.h"

namespace skelvar {

class EventLog;

inline constexpr std::size_t kMadHeaderSize = 40;
inline constexpr std::size_t kMadAnimationRecordSize = 16;
inline constexpr std::size_t kMadTrackRecordSize = 48;
inline constexpr std::size_t kMadBytesPerKey = 40;
inline constexpr float kMadVersion = 0.91f;

struct MadWriteOptions {
    // "Save keyframes with inverted X rotation": H is written as -rotX.
    bool invertXRotation = false;
};

// Decodes a whole animation file held in memory. Every offset and count is
// checked against the data; a malformed file throws FormatError naming the
// byte offset. Traces each record with infoLine.
AnimationSet parseAnimationFile(const Bytes& data, const std::string& fileName, EventLog& log);

// Links objects to tracks by exact name: every object named like track j gets
// animationIndex j (a later track of the same name wins); every other object
// gets -1.
void linkTracksToObjects(const AnimationSet& set, ShipModel& model);

// Reads the file at path into set and links the model's objects to its
// tracks. Returns false, changing nothing, when the file does not exist. A
// malformed file throws FormatError and leaves set and model as they were.
bool readAnimationFile(const std::string& path, AnimationSet& set, ShipModel& model, EventLog& log,
                       StatusReporter& status = nullStatus());

// One entry of the object part of the string block: an object linked to a
// track, in object order.
struct LinkedObjectName {
    std::string name;
    int trackIndex = -1;
};

// The objects whose animationIndex points at a track, in index order (a
// deleted object counts under its name "**DELETED**").
std::vector<LinkedObjectName> linkedObjectNames(const AnimationSet& set, const ShipModel& model);

// Every track as if an object of its own name were linked to it: the object
// part of the string block for a file rewritten without its ship.
std::vector<LinkedObjectName> tracksAsLinkedNames(const AnimationSet& set);

// Brings the values the file derives from the keys up to date before a
// save: the end keys of every track of two keys or more are rewritten from
// their neighbours.
void prepareAnimationsForSave(AnimationSet& set);

// The bytes of the file for set, with the given object part of the string
// block (path only names the file in the trace). Only reads set: the caller
// runs prepareAnimationsForSave first. Returns nothing when no object is
// linked or the linked tracks hold no key. Throws SaveError when the
// document cannot be represented in the format.
std::optional<Bytes> encodeAnimationFile(const AnimationSet& set, const std::vector<LinkedObjectName>& linked,
                                         const MadWriteOptions& options, EventLog& log,
                                         const std::string& path = {});

// Writes set to path (atomically: the old file stays whole when anything
// fails). Returns false, writing nothing, when no object is linked to a track
// or the linked tracks hold no key. Throws SaveError on failure.
bool writeAnimationFile(const std::string& path, const AnimationSet& set, const ShipModel& model,
                        const MadWriteOptions& options, EventLog& log);

// Prepares set and writes it: the whole save of one animation file.
bool saveAnimationFile(const std::string& path, AnimationSet& set, const ShipModel& model,
                       const MadWriteOptions& options, EventLog& log);

} // namespace skelvar
