#pragma once
#include <functional>

#include "app/workspace.h"
#include "preview/navigation.h"
#include "preview/playback.h"
#include "preview/preview_scene.h"

namespace skelvar {

// The preview side of the workspace: the change notices of the load
// pipeline and of the editing commands, carried out on a PreviewScene. The window
// and `skelvar-cli render` use it; the scene and the drag state belong to
// the caller and must outlive it. It also holds the playback state shared by
// the play buttons, the spin and the sequence preview, and the clock they
// read (seconds, monotonic).
class PreviewWorkspaceScene : public WorkspaceScene {
public:
    struct Options {
        // The three axis needles on the root object after a load.
        bool originAxes = true;
    };

    // The workspace's model outlives the meshes built from it.
    PreviewWorkspaceScene(PreviewScene& preview, MouseDragState& drag) : preview_(preview), drag_(drag)
    {
        preview_.facesFromModel = true;
    }
    PreviewWorkspaceScene(PreviewScene& preview, MouseDragState& drag, Options options)
        : preview_(preview), drag_(drag), options_(options)
    {
        preview_.facesFromModel = true;
    }

    // Follows the workspace's change notices.
    void workspaceChanged(Workspace& ws, const WorkspaceChange& change) override;
    void poseObject(Workspace& ws, int index, const Keyframe& key) override;
    void playSequencePreview(Workspace& ws, const SequenceFile& sequence) override;
    std::vector<PickTarget> pick(Workspace& ws, int x, int y) override;

    // What the notices do to the scene, one operation each.
    void clear(bool keepScene);
    // Builds every object's mesh and frame and attaches them under their
    // mothers; returns the view scale.
    float buildShip(Workspace& ws);
    void buildChunks(Workspace& ws);
    void addViewLight(Workspace& ws);
    void resetView(Workspace& ws);
    void refreshObjectFrame(Workspace& ws, int index);
    void render();
    // A new object: its mesh and frame, attached to the model root, shown.
    void objectAdded(Workspace& ws, int index);
    // Moves the object's frame under its mother's (the model root for none).
    void reattachObjectFrame(Workspace& ws, int index);
    void objectRenamed(Workspace& ws, int index);
    void objectDeleted(Workspace& ws, int index);
    // The mesh joins or leaves its frame; the axes indicator follows when it
    // belongs to this object.
    void setObjectShown(Workspace& ws, int index, bool shown);
    // Selection look (selection colour and the axes indicator) and the
    // normal look again.
    void highlightObject(Workspace& ws, int index);
    void unhighlightObject(Workspace& ws, int index);
    // The object's vertices changed: a new mesh under its mother's frame.
    void rebuildObject(Workspace& ws, int index);
    void chunksChanged(Workspace& ws);
    // A new chunk's item named itemName, its frame "mex_" + itemName under
    // the root object's frame, its gizmo built and shown.
    void chunkAdded(Workspace& ws, int index, const std::string& itemName);
    void setChunkShown(Workspace& ws, int index, bool shown);
    void highlightChunk(Workspace& ws, int index, bool highlighted);
    void chunkEdited(Workspace& ws, int index);
    void chunkDeleted(Workspace& ws, int index);
    void removeChunks(Workspace& ws);
    void materialsAdded(Workspace& ws, int firstMaterial, int firstTexture);
    void objImportFinished(Workspace& ws, int firstIndex);
    // Undo or redo replaced the documents: every object and chunk is built
    // again, the camera stays where it is.
    void rebuildAll(Workspace& ws);

    // Shows every chunk gizmo that has a mesh (the command line draws them all).
    void showAllChunks();

    PlaybackState& playback() { return playback_; }
    PlaybackCaptions& captions() { return captions_; }
    // The clock of playback, in seconds; a steady clock unless replaced.
    double now() const { return clock_(); }
    void setClock(std::function<double()> clock) { clock_ = std::move(clock); }
    // One timer tick (Timer1): plays what runs, redraws a loaded ship.
    bool tick(Workspace& ws);

    // The play buttons and the spin as the window offers them. Each one
    // starts (or, on the button showing "Stop", stops) and leaves both
    // captions telling what runs. Return true when something started.
    // "Play" of the animation list, for animation index selected.
    bool playAnimationClicked(Workspace& ws, int selected);
    // "Play" of the Keyframes tab: the selected object's track in the
    // animation selected in the object-animation list.
    bool playObjectClicked(Workspace& ws);
    // "Spin Object" / "Stop Spin" of the preview menu.
    void spinClicked(Workspace& ws);
    // Ends whatever plays; the preview keeps its last pose. A load and an
    // undo do this too: the interpolators belong to the documents replaced.
    void stopPlaying();
    // While the selected object's track plays in the animation its key panel
    // shows, the key slider follows the played time: it shows the last key
    // reached (without posing: the interpolator poses). True when the panel
    // changed.
    bool followKeySlider(Workspace& ws);
    // "Reset": every object's frame back at its local matrix (a playback
    // goes on); "Reset 3d Display": the same for one object.
    void resetObjectFrames(Workspace& ws);

private:
    SceneItem* item(int index);
    SceneItem* chunk(int index);
    void colourChunk(const Workspace& ws, int index, bool asSelected);

    PreviewScene& preview_;
    MouseDragState& drag_;
    Options options_;
    PlaybackState playback_;
    PlaybackCaptions captions_;
    std::function<double()> clock_ = steadySeconds;

    static double steadySeconds();
};

} // namespace skelvar
