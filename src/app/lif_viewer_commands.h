#pragma once
#include <string>

namespace skelvar {

class Workspace;

inline constexpr const char* kLifViewerCaption = "lifViewer v1.2";
inline constexpr const char* kLifOpenFilter = "All Files (*.*)|*.*|Layered Image Format (*.lif)|*.lif";

// Opening the viewer (frmLifPreview) on a texture file, or without one for
// an empty path ("&Lif Viewer" of the "&Tools" menu). The file is read with
// its pixels and drawn in mode 1 ("&Base layer"); "&View" offers the modes
// of the layers it has. A path whose file does not exist opens nothing and
// returns false; a file that cannot be read opens the viewer with the
// reason in its warning line.
bool showLifViewer(Workspace& ws, const std::string& path);
// A double click on row `row` of the texture list, or a click on its
// thumbnail: the row becomes the selected one, "Fix 3dex Lifs" is disabled
// and the viewer opens on the row's texture file.
bool showLifViewerForTexture(Workspace& ws, int row);
// "<- Previous" (-1) and "Next ->" (+1): the viewer shows the texture of the
// row before or after the selected one, which becomes the selected row; a
// row whose file is missing shows no picture and says so.
void stepLifViewer(Workspace& ws, int delta);
// "&Open": asks for a file (All Files / Layered Image Format, the latter
// preselected); cancelling changes nothing.
bool openFileInLifViewer(Workspace& ws);

// A "&View" entry: mode 1 .. 7 (one the file offers) becomes the mode, the
// team colour boxes show for the team views, and the picture is drawn again.
void chooseLifViewMode(Workspace& ws, int mode);
// Draws the texture held by the viewer in its mode, in the team colours of
// the preferences.
void drawLifViewer(Workspace& ws);
// A click on the base (team 0) or stripe (team 1) colour box: the colour
// dialog starts at the colour now held; a colour chosen becomes that team
// colour (in memory: "OK" of the options dialog stores preferences) and the
// picture is drawn again at once. Cancel changes nothing.
bool pickLifTeamColour(Workspace& ws, int team);
// "Zoom In" / "Zoom Out".
void toggleLifZoom(Workspace& ws);
// "&Fix Lif": the repair of the shown file.
bool fixLifInViewer(Workspace& ws);
// "&Export": the picture as drawn (full size, the current mode) into path, a
// PNG file unless path ends in ".bmp" (any case). Written atomically; a
// failure is reported and leaves no file behind.
bool exportLifPicture(Workspace& ws, const std::string& path);
// Where the export suggests to write: beside the shown file, its name
// without ".lif" + ".png" or ".bmp".
std::string lifExportSuggestion(const Workspace& ws, bool bmp);
// "Close" and "E&xit".
void closeLifViewer(Workspace& ws);

} // namespace skelvar
