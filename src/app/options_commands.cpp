/*
 * Moves values between the stored preferences and the options dialog's page, and back again on OK
 * or Cancel. fillOptionsPage copies the preferences into the page controls, clamping each to its
 * range, and records the three colours in shownColours. pickOptionsColour writes a chosen colour
 * into the page and at once into the preferences, which is why cancelOptions has to put
 * shownColours back. confirmOptions copies every control into the preferences, saves them all to
 * the store, takes a fresh shownColours snapshot and, with a normals box ticked, rebuilds the
 * vertex normals as one undo step.
 */
#include "app/options_commands.h"

#include <algorithm>
#include <limits>

#include "app/edit_history.h"
#include "app/workspace.h"
#include "base/number_format.h"
#include "base/text.h"
#include "geometry/normals.h"
#include "panels/options_panel.h"

namespace skelvar {

namespace {

// The nav-light list starts at size 2 and ends at 50, so a list entry is the size minus 2: size 10
// is entry 8, and OK turns entry 8 back into 10.
constexpr int kFirstNavLightSize = 2;
constexpr int kLastNavLightSize = 50;

// The preference colours the three boxes stand for, in box order.
std::array<ColourTriple*, 3> preferenceColours(Preferences& p)
{
    // Box order is 0 base team, 1 stripe team, 2 selection; pageColour below must use the same
    // order.
    return {&p.PlayerBaseColor, &p.PlayerStripeColor, &p.selectionColour};
}

std::array<float, 3>* pageColour(OptionsPage& page, int box)
{
    // Any box other than 0 or 1 maps to the selection colour, so callers check the range first.
    return box == 0 ? &page.team0 : box == 1 ? &page.team1 : &page.selectColour;
}

// The selected object is drawn in the selection colour again.
void showSelectionColour(Workspace& ws)
{
    // The event is raised only when the selected index names an existing object, so with nothing
    // selected no redraw is asked for.
    if (ws.objectExists(ws.selectedObject))
        ws.notify(Change::SelectionChanged, ws.selectedObject, -1);
}

} // namespace

void fillOptionsPage(Workspace& ws)
{
    Preferences& p = ws.prefs();
    OptionsPage& page = ws.panels.options;
    page.drawTeam = p.DrawTeamColours;
    // Out-of-range stored values are shown clamped, e.g. a LogLevel of 7 shows as 3; the
    // preference itself keeps 7 until OK.
    page.logLevel = std::clamp<int>(p.LogLevel, 0, 3);
    page.createGunChunkOnClone = p.CreateGunChunkOnClone;
    page.alwaysShowBackup = p.AlwaysShowBackup;
    page.customDirectory = p.UseCustomStartDir;
    page.showMexObjects = p.ShowMexObjects;
    page.objectSharing = p.ObjectSharing;
    page.autosaveMinutes = std::clamp<int>(p.AutosaveMinutes, 0, kMaxAutosaveMinutes);
    // A single space is how writePreferenceString stores empty text, so it is shown as an empty
    // box.
    page.customStartDir = p.CustomStartDir == " " ? std::string() : p.CustomStartDir;
    // A size of 0 is written back into the preferences as 2, not only shown as 2.
    if (p.NavLightSize == 0)
        p.NavLightSize = kFirstNavLightSize;
    page.navLightIndex = std::clamp<int>(p.NavLightSize, kFirstNavLightSize, kLastNavLightSize) - kFirstNavLightSize;
    page.fileType = std::clamp<int>(p.DefaultFileType, 0, 1);
    page.creaseAngle = std::to_string(p.CreaseAngle);
    page.mouseControl = std::clamp<int>(p.MouseControl, 0, 1);
    // Called so the warning text matches the stored mouse-control entry.
    chooseMouseControl(page, page.mouseControl);
    page.team0 = p.PlayerBaseColor;
    page.team1 = p.PlayerStripeColor;
    page.selectColour = p.selectionColour;
    // Snapshot that cancelOptions restores and that tells it whether the selection colour changed.
    page.shownColours = {p.PlayerBaseColor, p.PlayerStripeColor, p.selectionColour};
    page.checkExisting = ws.checkExistingNormals;
    page.invertXRotation = ws.invertXRotation;
}

bool chooseColourTriple(UiHost& host, std::array<float, 3>& colour)
{
    // Each component is rounded to a byte and the three are packed into one colour value for the
    // dialog; a chosen value is unpacked back into floats in 0 .. 255.
    const auto chosen = host.chooseColour(
        static_cast<long>(colourValue(roundToByte(colour[0]), roundToByte(colour[1]), roundToByte(colour[2]))));
    if (!chosen)
        return false;
    colour = {static_cast<float>(colourRed(*chosen)), static_cast<float>(colourGreen(*chosen)),
              static_cast<float>(colourBlue(*chosen))};
    return true;
}

void chooseMouseControl(OptionsPage& page, int entry)
{
    page.mouseControl = entry;
    page.warning = entry == 1 ? kMouseControlWarning : "";
}

bool pickOptionsColour(Workspace& ws, int box)
{
    // Boxes outside 0 .. 2 are refused before any dialog opens.
    if (box < 0 || box > 2)
        return false;
    std::array<float, 3>& colour = *pageColour(ws.panels.options, box);
    if (!chooseColourTriple(ws.host(), colour))
        return false;
    *preferenceColours(ws.prefs())[static_cast<std::size_t>(box)] = colour;
    if (box == 2)
        showSelectionColour(ws);
    return true;
}

bool confirmOptions(Workspace& ws, PreferenceStore& store)
{
    Preferences& p = ws.prefs();
    const OptionsPage& page = ws.panels.options;
    p.ObjectSharing = page.objectSharing;
    // The autosave interval is clamped again on the way out, so a page value past
    // kMaxAutosaveMinutes is stored as the maximum.
    p.AutosaveMinutes = std::clamp(page.autosaveMinutes, 0, kMaxAutosaveMinutes);
    p.AlwaysShowBackup = page.alwaysShowBackup;
    p.DefaultFileType = static_cast<std::int16_t>(page.fileType);
    p.UseCustomStartDir = page.customDirectory;
    p.CustomStartDir = page.customStartDir;
    p.MouseControl = static_cast<std::int16_t>(page.mouseControl);
    p.LogLevel = page.logLevel;
    p.DrawTeamColours = page.drawTeam;
    p.PlayerBaseColor = page.team0;
    p.PlayerStripeColor = page.team1;
    p.selectionColour = page.selectColour;
    p.CreateGunChunkOnClone = page.createGunChunkOnClone;
    p.ShowMexObjects = page.showMexObjects;
    // Entry index back to size: entry 0 is size 2.
    p.NavLightSize = static_cast<std::int16_t>(page.navLightIndex + kFirstNavLightSize);
    // A crease angle beyond the 16-bit field is held at its end.
    p.CreaseAngle = static_cast<std::int16_t>(std::clamp<std::int64_t>(
        roundToInteger(leadingNumber(page.creaseAngle)), std::numeric_limits<std::int16_t>::min(),
        std::numeric_limits<std::int16_t>::max()));
    ws.checkExistingNormals = page.checkExisting;
    ws.invertXRotation = page.invertXRotation;
    // The new log level takes effect before every preference is written to the store.
    ws.log().setLogLevel(p.LogLevel);
    savePreferences(p, store);
    // The saved colours become the new snapshot, so a later Cancel does not undo what OK kept.
    ws.panels.options.shownColours = {p.PlayerBaseColor, p.PlayerStripeColor, p.selectionColour};

    // Without a normals box ticked, nothing about normals or the wireframe is touched.
    if (!page.showVertexNormals && !page.showFaceNormals)
        return false;
    // Normals are rebuilt only with a ship loaded, but textured is cleared either way.
    if (ws.shipLoaded) {
        // One undo step covering all meshes; it is committed only after the normals are built.
        EditRecorder edit(ws, "Recalculate Normals", MeshScope::all());
        NormalsOptions options;
        options.creaseAngle = p.CreaseAngle;
        options.checkExisting = ws.checkExistingNormals;
        // The second argument is true for every format version other than kVersionFS.
        computeVertexNormals(ws.model, ws.model.formatVersion != kVersionFS, options, ws.log());
        edit.commit();
    }
    ws.textured = false;
    return true;
}

void cancelOptions(Workspace& ws)
{
    OptionsPage& page = ws.panels.options;
    // Checked before the colours are restored, so only a changed selection colour causes a redraw.
    const bool selectionChanged = ws.prefs().selectionColour != page.shownColours[2];
    const auto colours = preferenceColours(ws.prefs());
    for (std::size_t i = 0; i < 3; ++i)
        *colours[i] = page.shownColours[i];
    page.team0 = page.shownColours[0];
    page.team1 = page.shownColours[1];
    page.selectColour = page.shownColours[2];
    if (selectionChanged)
        showSelectionColour(ws);
}

} // namespace skelvar
