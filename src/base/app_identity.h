#pragma once
#include "skelvar_version.h"

namespace skelvar {

inline constexpr const char* kAppName = "Tovash's Skelvar";
// The project's one version number (project() in the top CMakeLists.txt).
inline constexpr const char* kAppVersion = SKELVAR_VERSION;
inline constexpr const char* kAppFullTitle = "Tovash's Skelvar v" SKELVAR_VERSION;

} // namespace skelvar
