#pragma once
#include <string>

namespace skelvar {

class Workspace;
struct Keyframe;

inline constexpr const char* kReverseCloneQuestion = "Do you want to reverse the keyframes for the new animation?";
inline constexpr const char* kNoKeysForObjectCaption = "No keyframes defined for this object";
inline constexpr const char* kNoKeysForAnimationCaption = "No keyframes defined for this animation";
inline constexpr const char* kKeyframeDumpName = "keyframes.tmp";
inline constexpr const char* kTooManyTracksMessage = "Can't add a track: an animation file holds at most 32767 tracks.";

// ---- The animation list (Animations tab) ----

// A click on entry index of lstAnimations: its name, times and loop box fill
// the fields.
void selectAnimation(Workspace& ws, int index);
// "Add": appends "Animation_#" + its number, two seconds long, after every
// other animation. Returns its index, -1 when refused at 32 animations.
int addAnimation(Workspace& ws);
// "Apply": the fields into the selected animation. Refuses non-numeric times
// with a message; an empty name changes nothing, silently.
bool applyAnimation(Workspace& ws);
// "Delete": the selected animation and its keys in every track.
bool deleteAnimation(Workspace& ws);
// "Clone": asks whether to reverse, adds an animation and copies the
// selected one's keys of every track into it. Returns the new index or -1.
int cloneAnimation(Workspace& ws);

// ---- The key panel (Keyframes tab) ----

// The keys of object index: the panel hides when it has no track, else the
// object-animation list selects its first entry.
void showObjectKeyframes(Workspace& ws, int objectIndex);
// A selection in cmbObjAnims.
void selectObjectAnimation(Workspace& ws, int index);
// The slider, caption and fields for the selected object and animation.
void refreshKeyPanel(Workspace& ws);
void setKeyPanelVisible(Workspace& ws, bool visible);
// lblkeyfdebug and the ten fields from key (angles in degrees).
void showKeyInPanel(Workspace& ws, const Keyframe& key);
// Moving the slider: shows and poses the key at value.
void moveKeySlider(Workspace& ws, int value);
// "Apply To:" in the panel's mode. Refuses non-numeric fields with a message.
bool applyKeyframe(Workspace& ws);
// "Insert Keyframe": returns the index of the new key, -1 when nothing was
// inserted. Without a key in the selected animation the key goes after the
// object's keys of earlier animations and before the end key (index 1 for a
// new track), so the keys stay in ascending time.
int insertKeyframe(Workspace& ws);
// "Delete Keyframe".
bool deleteKeyframe(Workspace& ws);
// "Auto": the current key's evenly spaced time into field 0.
bool autoKeyTime(Workspace& ws);
// "Copy All Keys To:" the object named in KeyPanel::copyTarget.
bool copyAllKeys(Workspace& ws);

// "Attach existing MAD file animation to this ship": asks for the file.
bool attachMadFile(Workspace& ws);
// The steps after the dialog. A file that can't be read is reported and
// leaves the animations as they were.
bool attachMadFileChosen(Workspace& ws, const std::string& path);

// ---- Dumps ----

// A per-user folder for the editor's own files: %LOCALAPPDATA%\Skelvar,
// $XDG_DATA_HOME/skelvar or ~/.local/share/skelvar, else a folder in the
// temporary directory.
std::string defaultUserDataFolder();
// Where the dumps go: KeyPanel::dumpFolder (or the default folder) +
// "keyframes.tmp".
std::string keyframeDumpPath(const Workspace& ws);
// "Dump keyframes" and "Dump All keyframes": write the dump and open it in
// the host's text viewer. The file stays until the next dump replaces it, so
// the viewer can always read it. Return the path, empty when nothing was
// written.
std::string dumpObjectKeyframes(Workspace& ws);
std::string dumpAllKeyframes(Workspace& ws);

// ---- The load pipeline ----

// After a load: both lists hold the animations, the fields are empty, and
// when an animation file was read the keys of the tree's first object show.
void animationsLoaded(Workspace& ws, bool animationFileRead);
// After an undo or redo: both lists name the animations as the documents
// now hold them, the selections stay where they were (within the list) and
// the selected animation's fields show its restored values.
void animationListsRestored(Workspace& ws);
// Plugs WorkspaceHooks::showObjectKeyframes.
void installAnimationEditorHooks(Workspace& ws);

} // namespace skelvar
