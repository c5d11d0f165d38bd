#pragma once
#include <optional>
#include <string>

namespace skelvar {

// The texture file of a texture name: folder + name + ".lif". No value when
// the name (taken from a geometry file) could reach outside the folder.
std::optional<std::string> textureFilePath(const std::string& folder, const std::string& name);

// Where the viewer exports a texture's picture: the path without its last
// four characters (the ".lif") + ".bmp".
std::string lifBitmapExportPath(const std::string& lifPath);

} // namespace skelvar
