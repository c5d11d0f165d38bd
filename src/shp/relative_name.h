#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace skelvar {

// Joins a file name taken from a ship text file to the folder of that file.
// The name may name sub-folders (with "\" or "/"), written with the folder's
// own separator, but it must stay inside the folder: an empty name, an
// absolute name, a drive letter or a ".." part gives no value.
std::optional<std::string> joinNameToFolder(std::string_view folder, std::string_view name);

// The base of a path (up to and including its last "."), when that dot
// belongs to the file name; otherwise the path followed by ".".
std::string fileBaseOf(std::string_view path);

} // namespace skelvar
