#pragma once
#include "app/workspace.h"
#include "preview/navigation.h"
#include "preview/preview_scene.h"

namespace skelvar {

// The preview side of the workspace: every scene hook of the load pipeline
// and of the editing commands, carried out on a PreviewScene. The window
// and `skelvar-cli render` use it; the scene and the drag state belong to
// the caller and must outlive it.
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
    std::vector<std::vector<std::string>> pick(Workspace& ws, int x, int y) override;

    // Shows every chunk gizmo that has a mesh (the command line draws them all).
    void showAllChunks();

private:
    SceneItem* item(int index);

    PreviewScene& preview_;
    MouseDragState& drag_;
    Options options_;
};

} // namespace skelvar
