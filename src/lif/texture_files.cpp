/*
 * Builds texture file paths: a name is joined to the folder only when isSafeFileComponent accepts
 * it, and an export path swaps the last four characters for ".bmp".
 */
#include "lif/texture_files.h"

#include "base/text.h"

namespace skelvar {

std::optional<std::string> textureFilePath(const std::string& folder, const std::string& name)
{
    if (!isSafeFileComponent(name))
        return std::nullopt;
    return folder + name + ".lif";
}

std::string lifBitmapExportPath(const std::string& lifPath)
{
    const std::size_t keep = lifPath.size() >= 4 ? lifPath.size() - 4 : 0;
    return lifPath.substr(0, keep) + ".bmp";
}

} // namespace skelvar
