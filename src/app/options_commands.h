#pragma once
#include <array>

namespace skelvar {

class PreferenceStore;
class UiHost;
class Workspace;
struct OptionsPage;

inline constexpr const char* kMouseControlWarning = "Warning, this control system disables viewport panning.";

// The options dialog (frmOptions) over ws.panels.options.

// Each time the dialog is shown: the controls from the preferences (a
// NavLightSize of 0 becomes 2, a CustomStartDir of one space shows empty);
// the four run-time-only boxes keep what they held.
void fillOptionsPage(Workspace& ws);
// The colour dialog started at a colour of the preferences (red, green,
// blue in 0 .. 255); a chosen colour replaces it. False, and the colour as
// it was, when the dialog is cancelled.
bool chooseColourTriple(UiHost& host, std::array<float, 3>& colour);
// "Mouse control system": entry 1 ("FS") shows the warning, entry 0 clears it.
void chooseMouseControl(OptionsPage& page, int entry);
// A click on colour box 0 (base team), 1 (stripe team) or 2 (selection):
// the colour dialog starts at the box's colour; a chosen colour goes into the
// box and at once into the preference in memory (the selected object shows
// a new selection colour at once). Cancel changes nothing.
bool pickOptionsColour(Workspace& ws, int box);
// "OK": every control into its preference and every preference into the
// store; the run-time-only boxes into the workspace. With a normals box
// ticked the vertex normals are built again (one undo step) and the preview
// switches to wireframe; the caller draws the normal lines. Returns true
// when normals are to be shown.
bool confirmOptions(Workspace& ws, PreferenceStore& store);
// "Cancel": no preference is stored, and colours picked since the dialog
// was shown go back to what they were.
void cancelOptions(Workspace& ws);

} // namespace skelvar
