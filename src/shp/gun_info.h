#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "geometry/model.h"

namespace skelvar {

// Gun types as the ship definition file names them; 0 means no type was read.
inline constexpr std::int32_t kGunTypeNone = 0;
inline constexpr std::int32_t kGunTypeGimble = 1;        // "GUN_Gimble", shown as "Fixed"
inline constexpr std::int32_t kGunTypeNewGimble = 2;     // "GUN_NewGimble", shown as "Turreted"
inline constexpr std::int32_t kGunTypeMissileLauncher = 3;
inline constexpr std::int32_t kGunTypeMineLauncher = 4;

// One gun of the ship definition file, indexed by its gun number.
struct GunInfo {
    std::int32_t gunType = kGunTypeNone;
    float barrelLength = 0;
    float recoilLength = 0;
    std::int16_t slaveDriver = 0; // number of the driving gun, -1 for none
    std::string boundObject;      // geometry object the gun is bound to
    float minTurnAngle = 0, maxTurnAngle = 0;     // degrees
    float minDeclination = 0, maxDeclination = 0; // degrees
    // An entry that holds nothing of a "GUN" block: one added with a chunk,
    // or a number the file skipped. The save leaves the lines of such a
    // gun's block as the file has them, so the zeros of a table that never
    // read the block (a ship opened by its geometry file) cannot overwrite
    // them; the user's own settings for the gun make it an ordinary entry.
    bool blank = false;
    friend bool operator==(const GunInfo&, const GunInfo&) = default;
};

// A gun entry with no settings of its own (GunInfo::blank).
GunInfo blankGun();

// The type text of a gun ("GUN_Gimble" ... "GUN_MineLauncher"); empty for a
// gun without a recognised type.
std::string gunTypeName(const GunInfo& gun);
std::string gunTypeName(std::int32_t gunType);
// The type number of a type text, 0 when the text is not one of the four.
std::int32_t gunTypeFromName(std::string_view name);
// The caption of the gun type list: "Fixed", "Turreted", "Missiles", "Mines".
std::string gunTypeCaption(std::int32_t gunType);

// Index of the first object whose name equals name exactly; 0 when there is
// none (the base object then stands in for the missing one).
int objectIndexByName(const ShipModel& model, std::string_view name);

} // namespace skelvar
