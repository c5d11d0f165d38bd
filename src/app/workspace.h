#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "anim/animation_model.h"
#include "app/editor_panels.h"
#include "app/preferences.h"
#include "app/ui_host.h"
#include "base/event_log.h"
#include "base/keyed_tree.h"
#include "geometry/model.h"
#include "lif/lif_image.h"
#include "lif/rgba_image.h"
#include "mex/mex_file.h"
#include "shp/gun_info.h"

namespace skelvar {

class WorkspaceScene;
struct SequenceFile;

// Which controls of the window are enabled, as the commands leave them.
struct WorkspaceControls {
    bool saveMenu = false;          // "&Save"
    bool shpOnly = false;           // "&SHP only"
    bool multiFileMenu = false;     // "Multi-file menu"
    bool addToFileList = false;     // "Add to File List"
    bool revertFromBackup = false;  // "Revert from backup"
    bool createBackup = false;      // "Create backup"
    bool applyButtons = false;      // cmdApplyMatrix and cmdKeyfApply
    bool allTabs = false;           // every tab of the main tab control
    bool keyframesTab = false;      // the third object tab
    bool mexDelete = false;         // the chunk "Delete" button
    bool fixLifs = false;           // "Fix 3dex Lifs"
    bool showGunRecoil = false;     // "Show Gun Recoil"
};

// One row of the texture list: name, width, height, flags (empty texts for a
// texture that was not loaded).
struct TextureRow {
    std::string name, width, height, flags;
};

// The documents of one ship and the file state around them. Every command a
// window offers is a call on this class (or on the command files beside it);
// whatever it needs from the window goes through the UiHost.
class Workspace {
public:
    Workspace(UiHost& host, Preferences& prefs, EventLog& log, PreferenceStore* store = nullptr);
    ~Workspace();
    Workspace(const Workspace&) = delete;
    Workspace& operator=(const Workspace&) = delete;

    // The documents.
    ShipModel model;
    MexDocument mex;
    AnimationSet animations;
    std::vector<GunInfo> guns;
    int gunCount = 0;
    std::map<std::string, RgbaImage> textureImages; // composed textures by name
    LifImage lastLif;

    // The file state.
    std::string currentGeometryPath;
    std::string lodFolder;
    std::string lodFilePath;
    std::string madPath;
    int selectedObject = -1;
    bool shipLoaded = false;
    bool mexRead = false;
    bool madRead = false;

    // What the window mirrors.
    KeyedTree hierarchy;                      // treeHeirachy
    std::vector<std::string> objectList;      // cmbObjectList
    std::vector<std::string> matrixObjectList;// cmbMatrixObjectList
    std::vector<std::string> gunObjectList;   // cmbShpGunName
    std::vector<std::string> materialList;    // lstMaterial
    std::vector<TextureRow> textureList;      // lstTextures
    std::vector<std::string> lodList;         // lstLodFiles
    std::string txtPublic, txtLocal;
    std::string lblKey;                       // key of the selected node
    std::string dxLabel1;                     // "Selected object: ..." under the preview
    std::string lblObjectName;                // both object name labels
    std::string lblObjectFlags;               // advanced properties
    std::vector<std::string> lblObjectSize = std::vector<std::string>(9);
    std::string statusPanelGeometry;          // status bar panel 1
    bool saveRiftfall = false;                // "FS:&R" ticked, else "&FS"
    bool textured = true;                     // "&Textured" ticked, else "&Wireframe"
    WorkspaceControls controls;
    float viewScale = 1;                      // largest absolute object size component
    // Options of the options dialog that live only while the program runs.
    bool checkExistingNormals = false;        // "Always check for existing vertex normals"
    bool invertXRotation = false;             // "Save keyframes with inverted X rotation"
    // Window state of the editing commands (object, matrix, material and tool commands).
    EditorPanels panels;
    WorkspaceHooks hooks;

    UiHost& host() { return host_; }
    Preferences& prefs() { return prefs_; }
    EventLog& log() { return log_; }
    WorkspaceScene* scene() { return scene_.get(); }
    void setScene(std::unique_ptr<WorkspaceScene> scene);

    // ---- Opening and loading ----
    // "&Open": asks for a file through the host, then openChosen.
    void open();
    // Steps after the dialog: filter index 1 opens a geometry file, any other
    // a ship definition file. Returns true when a ship was loaded.
    bool openChosen(const ChosenFile& chosen);
    // A path given on the command line at start-up.
    bool startWith(const std::string& path);
    // Loads everything for currentGeometryPath. A file that cannot be read
    // shows one message and leaves the workspace as it was before the load.
    bool runLoadPipeline();
    void clearWorkspace(bool keepScene);
    // "Reload this file".
    bool reload();

    // ---- Saving ----
    // Each returns true and shows "Save done!" only when every file of the
    // command was written; a failure shows the reason and leaves the files
    // on disk as they were (files written before it in "&All" stay written).
    bool saveAll();
    bool savePeoOnly();
    bool saveMexOnly();
    bool saveMadOnly();
    bool saveShpOnly();
    // "&FS" / "FS:&R".
    void setSaveFormat(bool riftfall);
    // lodFolder + file name of currentGeometryPath up to its last ".", or the
    // base of currentGeometryPath.
    std::string targetBase() const;

    // ---- Backups and the level-of-detail list ----
    static std::string backupPathOf(const std::string& path);
    bool checkBackup(const std::string& path);
    // The reminder a load or an attach runs for each file it reads: with
    // AlwaysShowBackup on, checkBackup decides the two backup buttons; with
    // it off, "Revert from backup" is disabled and "Create backup" enabled.
    void checkBackupForLoad(const std::string& path);
    bool restoreBackup(const std::string& path);
    void createBackup();
    bool revertFromBackup();
    // "Add to File List" with a chosen file (filter index 3: a level-of-detail file).
    void addToFileList(const ChosenFile& chosen);
    void deleteLodItem(int index);
    bool switchToLod(int index);
    // "Apply matrix & heirachy to all files".
    bool applyMatrixToAllFiles();
    // The file a level-of-detail entry names: full paths as they are,
    // relative names joined to lodFolder.
    std::string lodEntryPath(const std::string& entry) const;

    // ---- Helpers shared by the command files ----
    // Shows "<what> <path>: <reason>" for a failed file operation.
    void reportFileError(const std::string& what, const std::string& path, const std::string& reason);
    std::string mexPath() const;
    std::string animationPath() const;
    bool objectExists(int index) const;
    void fillObjectLists();
    void showObjectProperties(int index);
    void calcHeirachy();

private:
    bool openShipDefinition(const std::string& path);
    void showMaterials();

    UiHost& host_;
    Preferences& prefs_;
    EventLog& log_;
    PreferenceStore* store_;
    std::unique_ptr<WorkspaceScene> scene_;
};

// What the workspace asks of the preview. The preview module implements it;
// without one (a script or a test of the documents alone) nothing is drawn.
class WorkspaceScene {
public:
    virtual ~WorkspaceScene() = default;
    virtual void clear(bool keepScene) {}
    // Builds every object's mesh and frame and attaches them under their
    // mothers; returns the view scale.
    virtual float buildShip(Workspace& ws) { return ws.viewScale; }
    virtual void buildChunks(Workspace& ws) {}
    virtual void addViewLight(Workspace& ws) {}
    virtual void resetView(Workspace& ws) {}
    virtual void refreshObjectFrame(Workspace& ws, int index) {}
    virtual void render() {}
    // Editing hooks (object_commands, tools_commands).
    // A new object (a clone): build its mesh and frame, attach the frame to
    // the model root, mark the mesh shown.
    virtual void objectAdded(Workspace& ws, int index) {}
    // Moves the object's frame under the frame of object mother - 1, or the
    // model root when mother is 0.
    virtual void reattachObjectFrame(Workspace& ws, int index) {}
    // The record and frame take the object's current name ("peo_" + name).
    virtual void objectRenamed(Workspace& ws, int index) {}
    // The object was deleted: its record is named "**DELETED**" and its mesh,
    // when shown, leaves its frame.
    virtual void objectDeleted(Workspace& ws, int index) {}
    // showObject / hideObject: the mesh joins or leaves its frame, and the
    // axes indicator follows when it belongs to this object.
    virtual void setObjectShown(Workspace& ws, int index, bool shown) {}
    // Selection look (when the mesh is shown: selection colour and the axes
    // indicator) and the normal look again.
    virtual void highlightObject(Workspace& ws, int index) {}
    virtual void unhighlightObject(Workspace& ws, int index) {}
    // The object's vertices changed (scale, rotate): rebuild its mesh,
    // attach it under its mother (or the model root), mark it shown, rebuild
    // the axes indicator when it belongs to it. ws.viewScale is already updated.
    virtual void rebuildObject(Workspace& ws, int index) {}
    // The extension chunks were rescaled: their gizmos follow.
    virtual void chunksChanged(Workspace& ws) {}
    // Chunk editor hooks (chunk_commands).
    // A new chunk at index: its item named itemName with a frame "mex_" +
    // itemName under the root object's frame, its gizmo built and shown.
    virtual void chunkAdded(Workspace& ws, int index, const std::string& itemName) {}
    // The chunk's gizmo joins its frame (drawn in the chunk's colour) or leaves it.
    virtual void setChunkShown(Workspace& ws, int index, bool shown) {}
    // When the gizmo is shown: drawn in (255, 255, 255) as the selected
    // chunk, or in its own colour again.
    virtual void highlightChunk(Workspace& ws, int index, bool highlighted) {}
    // The chunk's fields were applied: a new gizmo from them, in its kind's
    // style and drawn as the selected chunk; a hidden gizmo stays hidden.
    virtual void chunkEdited(Workspace& ws, int index) {}
    // The chunk was deleted (named "**DELETED**"): its item takes that name
    // and its gizmo, when shown, leaves its frame.
    virtual void chunkDeleted(Workspace& ws, int index) {}
    // Another extension file replaces the chunks: every gizmo leaves the
    // scene (buildChunks follows for the new ones).
    virtual void removeChunks(Workspace& ws) {}
    // Animation editor hook (animation_commands): places the object's frame
    // from one key, relative to its parent frame.
    virtual void poseObject(Workspace& ws, int index, const Keyframe& key) {}
    // Import hooks (import_commands).
    // Materials from firstMaterial on and texture entries from firstTexture
    // on were appended: make their scene materials and textures (the composed
    // pictures are in ws.textureImages by texture name). Called before the
    // objects that use them are added.
    virtual void materialsAdded(Workspace& ws, int firstMaterial, int firstTexture) {}
    // An OBJ import appended objects from firstIndex on, their frames already
    // attached: an empty scene before it (firstIndex 0) gets the origin axes,
    // and the camera steps back to twice the scene size.
    virtual void objImportFinished(Workspace& ws, int firstIndex) {}
    // Plays an imported sequence straight from the file's rotations: for
    // every node with an object (objectIndex >= 0) a new frame interpolator
    // on that object's frame with, for each frame in order, the position
    // (px, py, pz) and the orientation fileQuat at frameTime, both relative to
    // the parent frame; playback starts (playing, playTrack -1,
    // playAnimation 0, from now, for the last frame's time) and the
    // animation list's "Play" reads "Stop".
    virtual void playSequencePreview(Workspace& ws, const SequenceFile& sequence) {}
    // Everything under a canvas pixel: for every hit, the names of its frames
    // from the scene root towards the hit mesh.
    virtual std::vector<std::vector<std::string>> pick(Workspace& ws, int x, int y) { return {}; }
};

} // namespace skelvar
