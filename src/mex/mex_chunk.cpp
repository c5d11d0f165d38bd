/*
 * Maps one-letter chunk kinds to three-letter type names through a fixed table of eight pairs,
 * searched linearly in either direction; an unknown kind or type yields an empty view.
 */
#include "mex/mex_chunk.h"

#include <array>
#include <utility>

namespace skelvar {

namespace {

constexpr std::array<std::pair<std::string_view, std::string_view>, 8> kKindTypes{{
    {"c", "Col"}, {"g", "Gun"}, {"d", "Dmg"}, {"e", "Eng"},
    {"r", "Rct"}, {"k", "Dok"}, {"s", "Sal"}, {"n", "Nav"},
}};

} // namespace

bool isMexKind(std::string_view kind)
{
    // Only a one-character string can pass, whatever kMexKinds holds.
    return kind.size() == 1 && kMexKinds.find(kind[0]) != std::string_view::npos;
}

bool hasLongName(std::string_view kind)
{
    return kind == "k" || kind == "s" || kind == "n";
}

std::string_view mexTypeOfKind(std::string_view kind)
{
    for (const auto& [k, type] : kKindTypes)
        if (k == kind)
            return type;
    return {};
}

std::string_view mexKindOfType(std::string_view type)
{
    for (const auto& [kind, t] : kKindTypes)
        if (t == type)
            return kind;
    return {};
}

} // namespace skelvar
