/*
 * Maps gun type numbers 1 to 4 to the definition file's type text and to the captions of the type
 * list through two parallel tables, and maps type text back to its number; each lookup by number
 * rejects anything outside 1..4 before indexing.
 */
#include "shp/gun_info.h"

#include <array>

namespace skelvar {

namespace {
// Entry 0 is an empty placeholder, so a type number indexes both tables directly.
constexpr std::array<const char*, 5> kTypeNames{"", "GUN_Gimble", "GUN_NewGimble", "GUN_MissileLauncher",
                                                "GUN_MineLauncher"};
constexpr std::array<const char*, 5> kTypeCaptions{"", "Fixed", "Turreted", "Missiles", "Mines"};
} // namespace

std::string gunTypeName(std::int32_t gunType)
{
    if (gunType < 1 || gunType > 4)
        return {};
    return kTypeNames[static_cast<std::size_t>(gunType)];
}

std::string gunTypeName(const GunInfo& gun) { return gunTypeName(gun.gunType); }

std::int32_t gunTypeFromName(std::string_view name)
{
    for (std::int32_t t = 1; t <= 4; ++t)
        if (name == kTypeNames[static_cast<std::size_t>(t)])
            return t;
    return kGunTypeNone;
}

std::string gunTypeCaption(std::int32_t gunType)
{
    if (gunType < 1 || gunType > 4)
        return {};
    return kTypeCaptions[static_cast<std::size_t>(gunType)];
}

GunInfo blankGun()
{
    GunInfo gun;
    gun.blank = true;
    return gun;
}

int objectIndexByName(const ShipModel& model, std::string_view name)
{
    for (std::size_t i = 0; i < model.objects.size(); ++i)
        if (model.objects[i].name == name)
            return static_cast<int>(i);
    // A name that matches nothing gives 0, the same result as a match on the first object.
    return 0;
}

} // namespace skelvar
