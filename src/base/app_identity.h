#pragma once

namespace skelvar {

inline constexpr const char* kAppName = "Tovash's Skelvar";
inline constexpr const char* kAppVersion = "1.35";
inline constexpr const char* kAppFullTitle = "Tovash's Skelvar v1.35";

} // namespace skelvar
