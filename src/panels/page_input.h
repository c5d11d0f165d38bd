#pragma once
#include <array>
#include <optional>
#include <string>

#include "anim/animation_model.h"
#include "geometry/math_types.h"
#include "geometry/model.h"
#include "mex/mex_chunk.h"
#include "panels/editor_panels.h"

namespace skelvar {

// What a page shows, read into the typed value an edit takes. These
// functions only read: the edits themselves are in app/edits.h. A page that
// cannot be read gives no value and the message to show.

inline constexpr const char* kNumericInputMessage = "Error in numeric input, please check and re-enter";
inline constexpr const char* kInvalidNumericInputMessage = "Invalid numeric input. Please check and re-enter";
// Refusals of names and values the extension file cannot hold (its name
// fields have fixed widths).
inline constexpr const char* kChunkNameTooLongMessage =
    "A chunk name can be at most 7 characters long. Please choose a shorter name.";
inline constexpr const char* kChunkLongNameTooLongMessage =
    "A chunk's long name can be at most 19 characters long. Please choose a shorter name.";
inline constexpr const char* kChunkNameCharacterMessage =
    "A chunk name can't hold the characters with the codes 0, 171 (0xAB) or 205 (0xCD).";
inline constexpr const char* kLightColourRangeMessage = "A light's colour components must lie between 0 and 255.";
inline constexpr const char* kChunkLevelRangeMessage = "The level must be a whole number that fits 32 bits.";
inline constexpr const char* kNoGunForChunkMessage =
    "The selected chunk names no gun of the ship definition: its name must be Gun followed by a gun number.";

// A value read from a page, or the message saying why it could not be.
template <class T>
struct PageValue {
    std::optional<T> value;
    std::string refusal;

    explicit operator bool() const { return value.has_value(); }
    const T& operator*() const { return *value; }
    static PageValue refused(std::string why) { return {std::nullopt, std::move(why)}; }
};

// ---- The "Matrix" page ----

// The local matrix the ten editable boxes describe: rotation boxes in
// degrees, position, shear and scale. Refused with kNumericInputMessage when
// a box holds no finite number.
PageValue<Matrix4> readMatrixPage(const MatrixPage& page);

// ---- Object names (the "Heirachy" page's labels) ----

// Why newName can't replace oldName, empty when it can: tracks, guns, the
// links rebuilt from the tree and the files all find an object by its name,
// so a name must be there and be its own.
std::string objectNameRefusal(const ShipModel& model, const std::string& oldName, const std::string& newName);

// ---- The "Mex Data" page ----

// Why a chunk name or long name can't be written, empty when it can.
std::string chunkNameRefusal(const std::string& name, const std::string& longName, bool withLongName);

// The chunk the page describes: `current` with the values of the boxes its
// kind shows (a light's size is navLightSize). Refused when a box is not a
// number or a name, level or colour does not fit the file.
PageValue<MexChunk> readChunkPage(const ChunkPanel& page, const MexChunk& current, float navLightSize);

// ---- The "Ship File Data" page ----

struct GunSettings {
    float recoilLength = 0, barrelLength = 0; // stored as absolute values
    float minTurnAngle = 0, maxTurnAngle = 0, minDeclination = 0, maxDeclination = 0;
};

// The gun number a chunk node's text names ("Gun3" -> 3), -1 for none.
int gunNumberOfChunkText(const std::string& text);
// The six boxes; an empty box counts as 0.
PageValue<GunSettings> readGunPage(const ChunkPanel& page);

// ---- The "Keyframes" page ----

// The key the ten boxes describe. An angle box left as it was shown keeps
// current's exact angle: degrees and back would move it by a rounding step.
PageValue<Keyframe> readKeyPage(const KeyPanel& page, const Keyframe& current);

// ---- The "Material Properties" window ----

// The material the window describes: current with its flags, colours and
// full ambient.
ObjectMaterial readMaterialWindow(const MaterialWindow& window, const ObjectMaterial& current);

} // namespace skelvar
