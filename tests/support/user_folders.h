#pragma once
// The per-user folders a program keeps its files in (the XDG base
// directories: settings, data such as recovery copies, caches), pointed at a
// folder the test owns, so that nothing a test runs reads or writes the
// user's own.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace skelvar::test {

inline std::vector<std::pair<std::string, std::string>> userFolderVariables(const std::filesystem::path& root)
{
    return {{"XDG_CONFIG_HOME", (root / "config").string()},
            {"XDG_DATA_HOME", (root / "data").string()},
            {"XDG_CACHE_HOME", (root / "cache").string()},
            {"XDG_STATE_HOME", (root / "state").string()}};
}

// For this process and what it starts.
inline void useUserFolders(const std::filesystem::path& root)
{
    for (const auto& [name, value] : userFolderVariables(root))
        ::setenv(name.c_str(), value.c_str(), 1);
}

// "XDG_CONFIG_HOME='…' XDG_DATA_HOME='…' … " to put before a shell command.
inline std::string userFolderAssignments(const std::filesystem::path& root)
{
    std::string out;
    for (const auto& [name, value] : userFolderVariables(root))
        out += name + "='" + value + "' ";
    return out;
}

} // namespace skelvar::test
