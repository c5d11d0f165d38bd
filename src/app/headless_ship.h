#pragma once
#include <optional>
#include <string>

#include "app/preferences.h"
#include "app/scripted_ui_host.h"
#include "app/workspace.h"
#include "app/workspace_preview.h"
#include "base/event_log.h"
#include "preview/navigation.h"
#include "preview/preview_scene.h"

namespace skelvar {

// A ship loaded as the editor loads it, for work without a window (drawing
// it, exporting it, its thumbnail): the given preferences with backups never
// offered, every question answered No, nothing logged and no ship log
// opened, so that reading a ship changes nothing beside it.
class HeadlessShip {
public:
    explicit HeadlessShip(Preferences prefs = {});
    HeadlessShip(const HeadlessShip&) = delete;
    HeadlessShip& operator=(const HeadlessShip&) = delete;

    Workspace& workspace() { return ws_; }

    // Loads a geometry file (.peo, .geo) or, by any other name, a ship
    // definition file through the load pipeline. Gives the reason when no
    // ship could be loaded: the load's last message, or a general one.
    std::optional<std::string> load(const std::string& path);

private:
    Preferences prefs_;
    EventLog log_;
    ScriptedUiHost host_;
    Workspace ws_;
};

// A headless ship with the preview scene its loads build, as the editor's
// preview builds it, for drawing it without a window.
struct HeadlessShipPreview {
    // The picture's size in pixels, the RenderBackground value (1 black, 2
    // gray, 3 light gray) and whether the origin axes are drawn.
    HeadlessShipPreview(int width, int height, int background, bool originAxes, Preferences prefs = {});

    // Turns the view as a left-button drag of dx, dy pixels from the middle
    // of the picture would (50 pixels turn one radian).
    void turn(float dx, float dy);

    PreviewScene preview; // before the ship: the workspace's scene refers to it
    MouseDragState drag;
    HeadlessShip ship;
    PreviewWorkspaceScene* scene = nullptr; // owned by the ship's workspace
};

} // namespace skelvar
