#pragma once
#include <functional>
#include <map>
#include <optional>
#include <memory>
#include <string>
#include <vector>

#include "anim/animation_model.h"
#include "app/edit_history.h"
#include "panels/editor_panels.h"
#include "app/preferences.h"
#include "app/ui_host.h"
#include "app/workspace_change.h"
#include "base/event_log.h"
#include "base/keyed_tree.h"
#include "geometry/model.h"
#include "lif/lif_image.h"
#include "lif/rgba_image.h"
#include "mex/mex_file.h"
#include "preview/pick_target.h"
#include "shp/gun_info.h"

namespace skelvar {

class WorkspaceScene;
struct SequenceFile;

TextureRow textureRowOf(const TextureEntry& t);

// A ship definition file whose level-of-detail file is missing.
inline constexpr const char* kNoLodFileMessage = "No LOD file found! Aborting load.";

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

    // The object hierarchy: while a ship is open the tree is the source of
    // the objects' links (calcHeirachy).
    KeyedTree hierarchy;                      // treeHeirachy
    std::vector<std::string> lodList;         // the level-of-detail files (lstLodFiles)
    bool saveRiftfall = false;                // "FS:&R" ticked, else "&FS"
    bool textured = true;                     // "&Textured" ticked, else "&Wireframe"
    float viewScale = 1;                      // largest absolute object size component
    // Options of the options dialog that live only while the program runs.
    bool checkExistingNormals = false;        // "Always check for existing vertex normals"
    bool invertXRotation = false;             // "Save keyframes with inverted X rotation"
    // What the pages show and the state of their controls: the panel models
    // the editing commands fill and read (src/panels).
    EditorPanels panels;
    WorkspaceHooks hooks;

    UiHost& host() { return host_; }
    Preferences& prefs() { return prefs_; }
    EventLog& log() { return log_; }
    WorkspaceScene* scene() { return scene_.get(); }
    // The preview: owned by the workspace and told of every change.
    void setScene(std::unique_ptr<WorkspaceScene> scene);

    // ---- Change notices ----
    // Observers are told of every change in the order they were added; they
    // must outlive the workspace or remove themselves.
    void addObserver(WorkspaceObserver* observer);
    void removeObserver(WorkspaceObserver* observer);
    void notify(const WorkspaceChange& change);
    void notify(Change what, int index = -1, int other = -1, bool flag = false)
    {
        notify(WorkspaceChange{what, index, other, flag, {}});
    }

    // ---- Undo and redo ----
    EditHistory& history() { return history_; }
    const EditHistory& history() const { return history_; }
    // Puts back the documents as the last step found them (undo) or left
    // them (redo); the views rebuild from the DocumentsRestored notice.
    // False when there is nothing to undo or redo.
    bool undo();
    bool redo();
    // "Undo Rename Turret" / "Redo ..."; "Undo" / "Redo" alone when there is
    // nothing to take back.
    std::string undoText() const;
    std::string redoText() const;
    // True when the documents differ from the files last loaded or saved.
    bool modified() const { return history_.modified(); }
    // Edit recording (EditRecorder): true for the outermost edit.
    bool beginEdit() { return editDepth_++ == 0; }
    bool editing() const { return editDepth_ > 0; }
    void endEdit() { --editDepth_; }
    // The history or the saved state changed (the window's Undo entries and
    // title follow).
    void notifyHistory() { notify(Change::HistoryChanged); }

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
    // Files the load pipeline reads from elsewhere: the key is the file's own
    // path (it names the file in messages and gives the folder of its
    // textures), the value the file to read instead, or empty for a file to
    // take as absent. A recovery copy loads through it as the ship it was
    // made from.
    std::map<std::string, std::string> loadSources;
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
    // Asks for a file to attach through the host; no value when cancelled.
    std::optional<std::string> chooseFileToAttach(const std::string& filter, const std::string& startFolder);
    // The steps every attached file (extension or animation) goes through:
    // a missing file is reported, the backup reminder runs, then read()
    // reads it into new documents; a read that fails is reported and
    // changes nothing. Returns what read() returned.
    bool readAttachedFile(const std::string& path, const std::function<bool()>& read);
    // Shows "<what> <path>: <reason>" for a failed file operation.
    void reportFileError(const std::string& what, const std::string& path, const std::string& reason);
    std::string mexPath() const;
    std::string animationPath() const;
    bool objectExists(int index) const;
    void fillObjectLists();
    void showObjectProperties(int index);
    void calcHeirachy();

private:
    // Every save shows the first page, where its progress and log are.
    void showSavePage();
    bool openShipDefinition(const std::string& path);
    void afterRestore(const std::string& what, const std::string& note);
    void showMaterials();

    UiHost& host_;
    Preferences& prefs_;
    EventLog& log_;
    PreferenceStore* store_;
    std::unique_ptr<WorkspaceScene> scene_;
    std::vector<WorkspaceObserver*> observers_;
    EditHistory history_;
    int editDepth_ = 0;
};

// The file state an open changes (paths, the level-of-detail list, the gun
// settings, the save variant, the control states), kept so that an open that
// fails can put it back.
struct FileStateSnapshot {
    std::string currentGeometryPath, lodFolder, lodFilePath, madPath;
    std::vector<std::string> lodList;
    std::vector<GunInfo> guns;
    int gunCount;
    int selectedObject;
    bool saveRiftfall;
    WorkspaceControls controls;

    explicit FileStateSnapshot(const Workspace& ws)
        : currentGeometryPath(ws.currentGeometryPath), lodFolder(ws.lodFolder), lodFilePath(ws.lodFilePath),
          madPath(ws.madPath), lodList(ws.lodList), guns(ws.guns), gunCount(ws.gunCount),
          selectedObject(ws.selectedObject), saveRiftfall(ws.saveRiftfall), controls(ws.panels.controls)
    {
    }
    void restore(Workspace& ws) const
    {
        ws.currentGeometryPath = currentGeometryPath;
        ws.lodFolder = lodFolder;
        ws.lodFilePath = lodFilePath;
        ws.madPath = madPath;
        ws.lodList = lodList;
        ws.guns = guns;
        ws.gunCount = gunCount;
        ws.selectedObject = selectedObject;
        ws.saveRiftfall = saveRiftfall;
        ws.panels.controls = controls;
    }
};

// The preview beside the workspace: a view of the documents that follows
// the change notices like any other, and answers what only the preview can
// (what lies under a canvas pixel) or shows what is not a document (a key
// posed, a sequence played straight from its file). Without one (a script or
// a test of the documents alone) nothing is drawn.
class WorkspaceScene : public WorkspaceObserver {
public:
    void workspaceChanged(Workspace& ws, const WorkspaceChange& change) override {}
    // Places the object's frame from one key, relative to its parent frame.
    virtual void poseObject(Workspace& ws, int index, const Keyframe& key) {}
    // Plays an imported sequence straight from the file's rotations: for
    // every node with an object (objectIndex >= 0) a new frame interpolator
    // on that object's frame with, for each frame in order, the position
    // (px, py, pz) and the orientation fileQuat at frameTime, both relative to
    // the parent frame; playback starts (playing, playTrack -1,
    // playAnimation 0, from now, for the last frame's time) and the
    // animation list's "Play" reads "Stop".
    virtual void playSequencePreview(Workspace& ws, const SequenceFile& sequence) {}
    // Everything under a canvas pixel, nearest first: what each hit belongs to.
    virtual std::vector<PickTarget> pick(Workspace& ws, int x, int y) { return {}; }
};

} // namespace skelvar
