#pragma once
#include <string>
#include <vector>

#include "base/keyed_tree.h"
#include "tools/object_import.h"

namespace skelvar {

class Workspace;

inline constexpr const char* kImportWindowCaption = "Skelvar Import";
inline constexpr const char* kImportWindowHelp =
    "Select the objects you want to import by checking them, then click on the Import button below.";
inline constexpr const char* kImportFileFilter =
    "All Files (*.*)|*.*|Farstead Geometry Files (*.peo)|*.peo";
inline constexpr const char* kSequenceFileFilter = "Milkshape HalfLife sequence files (*.smd)|*.smd";
inline constexpr const char* kImportNeedsShipMessage =
    "Open a ship first: imported objects become children of its base object.";

// The "Skelvar Import" window: the other geometry file's records and tree.
struct ImportWindow {
    bool visible = false;
    ImportSource source;       // the records (and the bytes they were read from)
    bool sourceRiftfall = false; // kept for a file of an unknown version
    KeyedTree tree;            // treeHeirachy of the window, nodes "o" + record index
    std::string statusText;    // the other file's full path
};

// What an object import did, for callers that report it.
struct ObjectImportReport {
    std::vector<int> objects;   // the new object indices
    std::vector<int> materials; // the new material indices
    std::vector<std::string> copiedTextures; // texture files written beside the ship
};

// Shared by the imports: a new object's node in the hierarchy tree (under
// the node of object parentObject when it has one, else under the base
// object's node; object 0 of an empty workspace is a root), ticked and
// expanded; and `count` added to the number shown in "Public:".
void addImportedObjectNode(Workspace& ws, int index, int parentObject = -1);
void addToPublicBox(Workspace& ws, int count);

// Activation of the window: records, tree and status text are forgotten.
void activateImportWindow(ImportWindow& window);

// "&Import" of the window: asks for the other file through the host (start
// folder: the loaded ship's folder, else CustomStartDir when
// UseCustomStartDir is on), then listImportFile. False when cancelled or
// the file could not be read.
bool chooseImportFile(Workspace& ws, ImportWindow& window);

// Reads the other file's header and object records and builds the window's
// tree. A file that cannot be read shows one message and leaves the window
// empty.
bool listImportFile(Workspace& ws, ImportWindow& window, const std::string& path);

// Ticks the window's node of record `record` (what a click on its box does).
bool tickImportRecord(ImportWindow& window, int record, bool ticked = true);

// "Import Selected Objects": appends every ticked record, in the tree's
// order, as a child of the base object with copies of the materials it uses
// and texture entries named after the other file; copies the texture files
// beside the ship; updates the tree, the lists and the preview; hides the
// window. A record or material that cannot be read leaves the ship as it was
// and shows why; without a loaded ship kImportNeedsShipMessage is shown. Returns false when nothing could be imported for a reason
// the user is told.
bool importSelectedObjects(Workspace& ws, ImportWindow& window, ObjectImportReport* report = nullptr);

// The OBJ reader's groups as new objects of the workspace: appended at the
// object count (index 0 of an empty workspace is a root, the others children
// of the base object), each with a node in the hierarchy tree and an entry
// in the object lists, and their meshes in the preview. A file that cannot be
// read shows one message and changes nothing. Returns the number of objects
// added (-1 on failure).
int importObjIntoWorkspace(Workspace& ws, const std::string& path);

enum class SmdImportResult {
    Imported,  // the animation document was replaced
    Cancelled, // no file chosen, or the file does not exist: nothing happens
    Declined,  // a question was answered No: nothing changed
    Failed,    // the file could not be read; a message said why
};

// "Milkshape &SMD file": asks for the file through the host (start folder:
// lodFolder when set, else the loaded file's folder), then importSmdFile.
SmdImportResult chooseAndImportSmd(Workspace& ws);

// Imports a sequence file as the ship's animation document, asking its
// questions through the host. On success both animation lists show the new
// animation, selected; the preview question follows (Yes plays the file's
// own rotations through the scene); then the object-animation list selects
// its first entry, which shows the selected object's keys, and the
// Keyframes tab is enabled.
SmdImportResult importSmdFile(Workspace& ws, const std::string& path);

} // namespace skelvar
