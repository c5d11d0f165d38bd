#pragma once
#include <string>

#include "lif/lif_reader.h"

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

// What every texture read shows in the main window: the checksums and flags
// of the image in the "Advanced LiF Options" fields; a damaged file enables
// "Fix 3dex Lifs".
void showTextureFields(Workspace& ws, const LifImage& image, const LifReadResult& read);

// Reads the header of a texture file (without its pixels) as every texture
// read does: the "Advanced LiF Options" fields show its checksums and flags,
// and a damaged file enables "Fix 3dex Lifs". A file that cannot be read is
// logged and changes nothing. The result says what the reader found (ok
// false: no such file or no readable header).
LifReadResult readTextureHeader(Workspace& ws, const std::string& path);

// A click on row `row` of the texture list: the row becomes the selected one
// and its file's header is read (when the file exists).
void selectTexture(Workspace& ws, int row);

// The repair of one texture file into path + ".new" (the old file stays as
// it is): shows "Fix Lif done!", writes the new flags into the texture's row,
// clears the viewer's warning, re-reads the old file's header and disables
// "Fix 3dex Lifs". A file the repair cannot handle is reported and nothing
// is written. Returns true when the new file was written.
bool repairTexture(Workspace& ws, const std::string& path);
// "Fix Selected Lif": the repair of the selected row's texture file.
bool fixSelectedLif(Workspace& ws);
// "Fix All Lifs": every texture of the list whose file exists and is found
// damaged is repaired, in list order; the others are left alone. Files that
// cannot be handled are reported together at the end. Returns the number of
// files repaired.
int fixAllLifs(Workspace& ws);

// "Save changes": the three fields go into the header of the selected row's
// texture file (nothing else of the file changes). A field that holds no
// 32-bit number, no selected row or a missing file is refused with a message.
bool saveLifHeaderChanges(Workspace& ws);
// "Apply to all LIFs": the "Palette CRC:" field into every texture file that
// was loaded. Returns the number of files written.
int applyPaletteCrcToAllLifs(Workspace& ws);

} // namespace skelvar
