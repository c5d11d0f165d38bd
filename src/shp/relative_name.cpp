/*
 * Builds paths from names read out of ship text files. joinNameToFolder checks every part of a
 * name and rebuilds the name with the folder's separator. fileBaseOf cuts a path back to its base
 * ending in a dot.
 */
#include "shp/relative_name.h"

#include "base/text.h"

namespace skelvar {

std::optional<std::string> joinNameToFolder(std::string_view folder, std::string_view name)
{
    if (name.empty() || name.front() == '/' || name.front() == '\\')
        return std::nullopt;
    // A folder that ends in a separator lends it to every join. Otherwise "/" is used.
    const char separator = (!folder.empty() && (folder.back() == '\\' || folder.back() == '/')) ? folder.back() : '/';
    std::string joined(folder);
    if (!joined.empty() && joined.back() != '\\' && joined.back() != '/')
        joined += separator;
    std::size_t start = 0;
    bool first = true;
    // Using "<=" lets the part after the last separator be checked too. A trailing separator
    // yields an empty last part, which goes through isSafeFileComponent like any other.
    while (start <= name.size()) {
        std::size_t end = name.find_first_of("\\/", start);
        if (end == std::string_view::npos)
            end = name.size();
        const std::string_view part = name.substr(start, end - start);
        if (!isSafeFileComponent(part))
            return std::nullopt;
        if (!first)
            joined += separator;
        joined += part;
        first = false;
        start = end + 1;
    }
    return joined;
}

std::string fileBaseOf(std::string_view path)
{
    const std::size_t dot = path.find_last_of('.');
    const std::size_t sep = path.find_last_of("\\/");
    // A dot before the last separator belongs to a folder name: "a.b/c" gives "a.b/c.".
    if (dot == std::string_view::npos || (sep != std::string_view::npos && dot < sep))
        return std::string(path) + ".";
    return std::string(path.substr(0, dot + 1));
}

} // namespace skelvar
