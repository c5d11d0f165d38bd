#pragma once
#include <string>
#include <utility>

namespace skelvar {

class Workspace;

// What changed in the workspace. Every command that changes a document or
// the selection announces it once, after the change is made; views (the
// preview, the window's pages) redraw from the documents when told.
enum class Change {
    // The documents were emptied; `flag` is keepScene (on exit the preview
    // keeps what it shows).
    Cleared,
    // A load read a new geometry document: every object is new.
    ObjectsLoaded,
    // The extension chunks were replaced (a load or an attached file).
    ChunksLoaded,
    // The load pipeline finished: the view starts afresh.
    LoadFinished,
    // Undo or redo put back other documents: every view rebuilds, the view
    // itself (camera, zoom) stays.
    DocumentsRestored,

    // Objects; `index` is the object.
    ObjectAdded,      // a new object with its mesh (a clone, an import)
    ObjectDeleted,    // marked deleted
    ObjectRenamed,
    ObjectReparented, // its mother changed
    ObjectMatrix,     // its local matrix changed (or its frame must be placed again)
    ObjectMesh,       // its vertices or polygons changed
    ObjectShown,      // `flag`: shown (true) or hidden
    // The selected object changed: `index` the new one (-1 none), `other` the
    // one selected before (-1 none).
    SelectionChanged,

    // Materials from `index` on and texture entries from `other` on were
    // appended (their pictures are in the workspace's composed textures).
    MaterialsAdded,
    // A material's values changed (`index`).
    MaterialChanged,
    // The texture list changed (a rename).
    TexturesChanged,
    // An OBJ import appended objects from `index` on.
    ObjectsImported,

    // Extension chunks; `index` is the chunk.
    ChunkAdded,
    ChunkEdited,
    ChunkDeleted,
    ChunkShown,       // `flag`: shown or hidden
    ChunkHighlighted, // `flag`: drawn as the selected chunk, or in its colour
    ChunksRescaled,   // every chunk moved (scaling)

    // Animations and keys; `index` the animation or track when one.
    AnimationsChanged,
    KeysChanged,
    // The gun settings of the ship definition.
    GunsChanged,
    // The undo history or the saved state changed.
    HistoryChanged,
};

struct WorkspaceChange {
    Change what;
    int index = -1;
    int other = -1;
    bool flag = false;
    // ChunkAdded: the name of the chunk's preview item.
    std::string text;
};

// A view of the workspace. It is told of every change after it happened and
// reads what it shows from the workspace; it never changes the documents.
class WorkspaceObserver {
public:
    virtual ~WorkspaceObserver() = default;
    virtual void workspaceChanged(Workspace& ws, const WorkspaceChange& change) = 0;
};

// The name of a change, for logs and tests.
const char* changeName(Change what);

} // namespace skelvar
