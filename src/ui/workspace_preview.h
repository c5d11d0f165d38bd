#pragma once
#include <functional>

#include "app/workspace.h"
#include "preview/navigation.h"
#include "preview/playback.h"
#include "preview/preview_scene.h"

namespace skelvar {

// The preview side of the workspace: every scene hook of the load pipeline
// and of the editing commands, carried out on a PreviewScene. The window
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

    PreviewWorkspaceScene(PreviewScene& preview, MouseDragState& drag) : preview_(preview), drag_(drag) {}
    PreviewWorkspaceScene(PreviewScene& preview, MouseDragState& drag, Options options)
        : preview_(preview), drag_(drag), options_(options)
    {
    }

    void clear(bool keepScene) override;
    float buildShip(Workspace& ws) override;
    void buildChunks(Workspace& ws) override;
    void addViewLight(Workspace& ws) override;
    void resetView(Workspace& ws) override;
    void refreshObjectFrame(Workspace& ws, int index) override;
    void render() override;
    void objectAdded(Workspace& ws, int index) override;
    void reattachObjectFrame(Workspace& ws, int index) override;
    void objectRenamed(Workspace& ws, int index) override;
    void objectDeleted(Workspace& ws, int index) override;
    void setObjectShown(Workspace& ws, int index, bool shown) override;
    void highlightObject(Workspace& ws, int index) override;
    void unhighlightObject(Workspace& ws, int index) override;
    void rebuildObject(Workspace& ws, int index) override;
    void chunksChanged(Workspace& ws) override;
    void chunkAdded(Workspace& ws, int index, const std::string& itemName) override;
    void setChunkShown(Workspace& ws, int index, bool shown) override;
    void highlightChunk(Workspace& ws, int index, bool highlighted) override;
    void chunkEdited(Workspace& ws, int index) override;
    void chunkDeleted(Workspace& ws, int index) override;
    void removeChunks(Workspace& ws) override;
    void poseObject(Workspace& ws, int index, const Keyframe& key) override;
    void materialsAdded(Workspace& ws, int firstMaterial, int firstTexture) override;
    void objImportFinished(Workspace& ws, int firstIndex) override;
    void playSequencePreview(Workspace& ws, const SequenceFile& sequence) override;
    std::vector<std::vector<std::string>> pick(Workspace& ws, int x, int y) override;

    // Shows every chunk gizmo that has a mesh (the command line draws them all).
    void showAllChunks();

    PlaybackState& playback() { return playback_; }
    PlaybackCaptions& captions() { return captions_; }
    // The clock of playback, in seconds; a steady clock unless replaced.
    double now() const { return clock_(); }
    void setClock(std::function<double()> clock) { clock_ = std::move(clock); }
    // One timer tick (Timer1): plays what runs, redraws a loaded ship.
    bool tick(Workspace& ws);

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
