#pragma once
#include <string>
#include <string_view>

#include "base/keyed_tree.h"
#include "panels/page_input.h"

namespace skelvar {

class Workspace;
struct MexChunk;

inline constexpr const char* kCantAddFromRootMessage = "Can't add from root!";
inline constexpr const char* kTooManyChunksMessage = "Can't add the chunk: an extension file holds at most 32767 chunks.";
// ---- The page's fields ----

// Fills the "Mex Data" page for chunk index of the given kind. An empty kind
// hides every label and box, enables the chunk ID box, disables "Apply
// Changes" and hides lblChunkID. A kind of the table first sets the six
// position and vector boxes and both angle boxes to "0", then shows and fills
// its row. Fields another kind showed stay shown (a node click hides them
// first).
void showChunkFields(Workspace& ws, std::string_view kind, int index);

// ---- Names of new chunks ----

// The text of the node at position p split around its last run of decimal
// digits, numbered one past the highest number any node of the same stem
// carries (leading zeros kept by the rules of the editor: Gun3 -> Gun4 when
// Gun3 is the highest, Gun09 -> Gun010, Gun01 -> Gun03 when Gun02 exists).
std::string checkMexName(Workspace& ws, KeyedTree::Position p);
// The name and long name of a chunk added to the group of kind.
std::string newChunkName(Workspace& ws, std::string_view kind);
std::string newChunkLongName(Workspace& ws, std::string_view kind);

// ---- Events of the tree and the buttons ----

// A node is clicked: fields, highlight, enabled buttons, lblMexKey.
void mexNodeClicked(Workspace& ws, KeyedTree::Position node);
// A node's tick box changed: the chunks under it are shown or hidden.
void mexNodeTicked(Workspace& ws, KeyedTree::Position node, bool ticked);

// "Add/Clone" on the tree's selected node: a group node adds a new chunk to
// it, a chunk node clones that chunk. Returns the new chunk's index, or -1
// when nothing was added ("Can't add from root!" for the root; collision
// spheres and bounding boxes can't be added; a name the file can't hold is
// refused with a message before anything changes).
int addOrCloneChunk(Workspace& ws);
// "Delete" on the tree's selected chunk node. False (nothing changed) for the
// root, a group, a collision sphere or a bounding box.
bool deleteSelectedChunk(Workspace& ws);
// "Apply Changes": stores the fields into the tree's selected chunk. Refuses
// with a message, changing nothing, when a box is not a number or a name,
// level or colour does not fit the file.
bool applyChunkChanges(Workspace& ws);
// "Attach existing MEX file to ship": asks for the file through the host.
bool attachMexFile(Workspace& ws);
// The steps after the dialog, with the file chosen. A file that cannot be
// read is reported and leaves the chunks as they were.
bool attachMexFileChosen(Workspace& ws, const std::string& path);

// "Apply" of the gun settings panel: the two lengths (absolute values) and the
// four limits into the gun the selected node's name numbers, then "Apply
// Changes". Refuses with a message when a box is not a number or no gun
// matches.
bool applyGunSettings(Workspace& ws);

// ---- The load pipeline and object cloning ----

// After a load: the tree's first node is selected, the key label is empty
// and the page is blank.
void chunkTreeLoaded(Workspace& ws);
// Plugs WorkspaceHooks::selectChunkForClone and createGunChunkOnClone: object
// cloning selects the tree's second node (the "Guns" group) and adds a gun
// chunk for every new object.
void installChunkEditorHooks(Workspace& ws);

} // namespace skelvar
