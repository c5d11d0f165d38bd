#pragma once
#include <string>

namespace skelvar {

class Workspace;

// The texture file of a texture entry: its name + ".lif" in the folder of the
// loaded geometry file. Empty when the name cannot name a file there (a path
// separator, "..", a drive letter or a control character).
std::string textureFileOf(const Workspace& ws, const std::string& textureName);

// The user finished editing the name of row `row` (0-based, the row of texture
// entry `row`) of the texture list. The texture file follows the name: when
// no file newName + ".lif" exists the old file is moved to it (one rename, so
// it is never found half copied); when one exists no file is touched and the
// entry now names that file. Every row of the material list that showed the
// old name shows the new one, and the entry takes the new name (the geometry
// file takes it at the next save); the new file's header is read into the
// texture fields. Width, height and flags of the row stay.
//
// A name that is empty or could reach outside the ship's folder is refused
// with a message and nothing changes; so is a rename whose file move fails.
// Returns true when the entry was renamed.
bool renameTexture(Workspace& ws, int row, const std::string& newName);

} // namespace skelvar
