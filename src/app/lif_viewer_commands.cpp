/*
 * Drives the texture viewer window kept in the workspace panels: opening it on a path, on a
 * texture-list row or on a chosen file, stepping through the list, switching view modes, picking
 * team colours, zooming, repairing and exporting. Each open and each step ends in readShownFile.
 * That function resets the window with resetViewer, reads the file with its pixels and, when the
 * read succeeds, draws it through drawLifViewer. drawLifViewer combines the held image's layers in
 * the current mode into the picture that export writes, so an export needs a successful draw
 * first. The viewer's row follows the texture list's selected row, and changes to that selection
 * are announced as TexturesChanged.
 */
#include "app/lif_viewer_commands.h"

#include <algorithm>
#include <cctype>

#include "app/failure_report.h"
#include "app/options_commands.h"
#include "app/texture_commands.h"
#include "app/workspace.h"
#include "base/atomic_file.h"
#include "base/format_error.h"
#include "base/text.h"
#include "exchange/png_writer.h"
#include "lif/bmp_writer.h"
#include "lif/lif_compose.h"
#include "lif/lif_reader.h"
#include "lif/texture_files.h"

namespace skelvar {

namespace {

LifViewerWindow& viewer(Workspace& ws) { return ws.panels.lifViewer; }

// "<- Previous" and "Next ->" follow the selected row of the texture list.
void setSteppingButtons(Workspace& ws)
{
    LifViewerWindow& v = viewer(ws);
    const int count = static_cast<int>(ws.panels.textureList.size());
    const int row = ws.panels.selectedTexture;
    // Example: with 3 rows, row 0 turns Previous off and Next on, and row 2 does the reverse. With
    // row -1 (nothing selected), Previous is off but Next is on, since -1 < 2.
    v.previousEnabled = count > 0 && row > 0;
    v.nextEnabled = count > 0 && row < count - 1;
}

// What every read starts from: only "&Base layer", no team boxes, no
// warning, nothing to draw.
void resetViewer(Workspace& ws)
{
    LifViewerWindow& v = viewer(ws);
    // Every mode flag is cleared and then only mode 1 is allowed, so a file that fails to read
    // offers no other view.
    v.viewModes = {};
    v.viewModes[1] = true;
    v.team0Shown = v.team1Shown = false;
    v.warning.clear();
    v.fixLif = false;
    v.exportPicture = false;
    v.viewMenu = false;
    // Dropping the image and the picture turns drawLifViewer into a no-op and makes
    // exportLifPicture refuse until a new read succeeds.
    v.image = LifImage{};
    v.picture = RgbaImage{};
    v.width.clear();
    v.height.clear();
    v.mode = 1;
}

// Reads the file of the viewer with its pixels and draws it in mode 1.
void readShownFile(Workspace& ws)
{
    LifViewerWindow& v = viewer(ws);
    // The reset comes first, so every early return below leaves a window with no picture, only the
    // base mode and, where set, a warning.
    resetViewer(ws);
    // An empty path shows an empty window with no warning.
    if (v.path.empty())
        return;
    if (!fileExists(v.path)) {
        v.warning = "The texture file " + v.path + " does not exist.";
        return;
    }
    LifReadResult read;
    // Errors thrown by the reader become the warning line and a log line instead of reaching the
    // caller.
    try {
        read = readLifFile(v.path, true, v.image, &ws.log());
    } catch (const std::exception&) {
        v.warning = describeFailure(std::current_exception());
        ws.log().logLine(0, "Cannot read texture: " + v.warning);
        return;
    }
    // The image is stored as the workspace's last texture, and its fields are shown, before the
    // read's ok flag is checked. A partly read file therefore still shows its fields.
    ws.lastLif = v.image;
    showTextureFields(ws, ws.lastLif, read);
    v.viewModes = read.viewModeEnabled;
    // Mode 1 is switched on even when the file does not list it, so the base layer is offered
    // after every read that returns.
    v.viewModes[1] = true;
    // A damaged file enables "&Fix Lif".
    v.fixLif = read.damaged;
    v.warning = read.warning;
    // A failed read keeps the reader's own warning when it gave one, and otherwise says the file
    // holds no picture. In either case the View menu stays off and nothing is drawn.
    if (!read.ok) {
        if (v.warning.empty())
            v.warning = "The texture file " + v.path + " holds no picture.";
        return;
    }
    v.viewMenu = true;
    drawLifViewer(ws);
}

// Compares the last four characters without regard to case. For example, "shot.BMP" gives ".bmp"
// and returns true; a path shorter than four characters returns false.
bool endsWithBmp(const std::string& path)
{
    if (path.size() < 4)
        return false;
    std::string tail = path.substr(path.size() - 4);
    std::transform(tail.begin(), tail.end(), tail.begin(), [](unsigned char c) { return std::tolower(c); });
    return tail == ".bmp";
}

} // namespace

// A non-empty path to a missing file returns false and leaves the window untouched. An empty path
// opens the window empty. Each open resets the zoom.
bool showLifViewer(Workspace& ws, const std::string& path)
{
    if (!path.empty() && !fileExists(path))
        return false;
    LifViewerWindow& v = viewer(ws);
    v.path = path;
    v.visible = true;
    v.zoomed = false;
    setSteppingButtons(ws);
    readShownFile(ws);
    return true;
}

// Rejects a row outside the list, and rejects any row while no geometry path is set.
bool showLifViewerForTexture(Workspace& ws, int row)
{
    if (row < 0 || static_cast<std::size_t>(row) >= ws.panels.textureList.size() || ws.currentGeometryPath.empty())
        return false;
    ws.panels.selectedTexture = row;
    ws.panels.controls.fixLifs = false;
    const std::string path = textureFileOf(ws, ws.panels.textureList[static_cast<std::size_t>(row)].name);
    viewer(ws).row = row;
    // When the row's texture file path is empty, the viewer is skipped, but the row stays selected
    // and TexturesChanged is still sent.
    const bool shown = !path.empty() && showLifViewer(ws, path);
    ws.notify(Change::TexturesChanged, row);
    return shown;
}

void stepLifViewer(Workspace& ws, int delta)
{
    const int count = static_cast<int>(ws.panels.textureList.size());
    const int row = ws.panels.selectedTexture + delta;
    // A step past either end does nothing. For example, Next on the last of 3 rows computes row 3
    // and returns.
    if (row < 0 || row >= count)
        return;
    ws.panels.selectedTexture = row;
    LifViewerWindow& v = viewer(ws);
    v.row = row;
    // With no geometry path the viewer path is left empty, so readShownFile shows an empty window
    // and the warning below explains why.
    v.path = ws.currentGeometryPath.empty()
                 ? std::string()
                 : textureFileOf(ws, ws.panels.textureList[static_cast<std::size_t>(row)].name);
    setSteppingButtons(ws);
    readShownFile(ws);
    // This warning is set after readShownFile because the reset inside it clears the warning.
    if (v.path.empty())
        v.warning = "The texture \"" + ws.panels.textureList[static_cast<std::size_t>(row)].name +
                    "\" has no file beside the ship.";
    ws.notify(Change::TexturesChanged, row);
}

bool openFileInLifViewer(Workspace& ws)
{
    OpenFileRequest request;
    request.filter = kLifOpenFilter;
    // Index 2 preselects the Layered Image Format entry, the second one in the filter.
    request.filterIndex = 2;
    // The dialog starts in the folder of the shown file, or in the loaded geometry file's folder
    // when nothing is shown.
    request.startFolder = folderOf(viewer(ws).path.empty() ? ws.currentGeometryPath : viewer(ws).path);
    const auto chosen = ws.host().chooseOpenFile(request);
    if (!chosen || chosen->path.empty())
        return false;
    LifViewerWindow& v = viewer(ws);
    v.path = chosen->path;
    // Row -1 detaches the viewer from the texture list, because the chosen file need not belong to
    // it.
    v.row = -1;
    readShownFile(ws);
    return true;
}

void chooseLifViewMode(Workspace& ws, int mode)
{
    LifViewerWindow& v = viewer(ws);
    // Ignores a mode outside kLifFirstViewMode..kLifLastViewMode, or one the read file did not
    // enable. The range test runs first, so the index into viewModes is always in range.
    if (mode < kLifFirstViewMode || mode > kLifLastViewMode || !v.viewModes[static_cast<std::size_t>(mode)])
        return;
    v.mode = mode;
    const auto m = static_cast<LifViewMode>(mode);
    // The team 0 box shows for Team0, BaseTeam0 and All; the team 1 box shows for Team1, BaseTeam1
    // and All.
    v.team0Shown = m == LifViewMode::Team0 || m == LifViewMode::BaseTeam0 || m == LifViewMode::All;
    v.team1Shown = m == LifViewMode::Team1 || m == LifViewMode::BaseTeam1 || m == LifViewMode::All;
    drawLifViewer(ws);
}

void drawLifViewer(Workspace& ws)
{
    LifViewerWindow& v = viewer(ws);
    // Without pixels (no file, or a failed read) nothing is drawn, and width, height and export
    // stay as the reset left them.
    if (v.image.pixels.empty())
        return;
    LifComposeOptions options;
    options.baseTeamColour = ws.prefs().PlayerBaseColor;
    options.stripeTeamColour = ws.prefs().PlayerStripeColor;
    try {
        composeLifLayers(v.image, v.mode, options, v.picture);
    } catch (const std::exception&) {
        v.picture = RgbaImage{};
        v.warning = describeFailure(std::current_exception());
        return;
    }
    v.width = std::to_string(v.picture.width);
    v.height = std::to_string(v.picture.height);
    // Export is enabled only for a picture with a positive width and height.
    v.exportPicture = v.picture.width > 0 && v.picture.height > 0;
}

bool pickLifTeamColour(Workspace& ws, int team)
{
    if (team != 0 && team != 1)
        return false;
    // Team 0 edits the base colour and team 1 the stripe colour, in place in the preferences, so
    // the redraw below uses the new colour at once.
    ColourTriple& colour = team == 0 ? ws.prefs().PlayerBaseColor : ws.prefs().PlayerStripeColor;
    if (!chooseColourTriple(ws.host(), colour))
        return false;
    drawLifViewer(ws);
    return true;
}

void toggleLifZoom(Workspace& ws) { viewer(ws).zoomed = !viewer(ws).zoomed; }

bool fixLifInViewer(Workspace& ws)
{
    LifViewerWindow& v = viewer(ws);
    // Needs a shown file that exists. After a successful repair "&Fix Lif" is turned off.
    if (v.path.empty() || !fileExists(v.path))
        return false;
    if (!repairTexture(ws, v.path))
        return false;
    v.fixLif = false;
    return true;
}

bool exportLifPicture(Workspace& ws, const std::string& path)
{
    const LifViewerWindow& v = viewer(ws);
    // Refuses, with a message, until a draw has produced a picture.
    if (v.picture.width <= 0 || v.picture.height <= 0) {
        ws.host().showMessage("There is no picture to export: open a texture first.");
        return false;
    }
    return runReportingFailure(ws, "Cannot export the picture to", path, [&] {
        // The encoding is chosen by extension: BMP for ".bmp" in any case, PNG for anything else.
        writeFileAtomically(path, endsWithBmp(path) ? encodeBmp(v.picture) : encodePng(v.picture));
    });
}

std::string lifExportSuggestion(const Workspace& ws, bool bmp)
{
    const std::string& path = ws.panels.lifViewer.path;
    // With no file shown there is nothing to suggest, so the result is empty.
    if (path.empty())
        return {};
    const std::string bitmap = lifBitmapExportPath(path);
    // The PNG suggestion replaces the last four characters of the bitmap path with ".png", e.g.
    // "ship/hull.bmp" becomes "ship/hull.png".
    return bmp ? bitmap : bitmap.substr(0, bitmap.size() - 4) + ".png";
}

void closeLifViewer(Workspace& ws) { viewer(ws).visible = false; }

} // namespace skelvar
