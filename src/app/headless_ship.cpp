/*
 * Builds a workspace with no window, using the given preferences, and loads a ship into it. It
 * also pairs such a ship with a preview scene, whose view can be turned as a mouse drag would turn
 * it.
 */
#include "app/headless_ship.h"

#include "base/text.h"

namespace skelvar {

namespace {

Preferences withoutBackups(Preferences prefs)
{
    prefs.AlwaysShowBackup = false;
    return prefs;
}

} // namespace

// prefs_ is declared before ws_, so the workspace is built from the already adjusted preferences.
// Log level -1 and a default answer of false keep loads quiet and answer every question No.
HeadlessShip::HeadlessShip(Preferences prefs) : prefs_(withoutBackups(prefs)), ws_(host_, prefs_, log_)
{
    log_.setLogLevel(-1);
    host_.defaultAnswer = false;
}

std::optional<std::string> HeadlessShip::load(const std::string& path)
{
    bool loaded = false;
    // The extension, compared without regard to case, picks the route: .peo and .geo files go to
    // runLoadPipeline, and any other file goes to startWith.
    if (endsWithNoCase(path, ".peo") || endsWithNoCase(path, ".geo")) {
        ws_.currentGeometryPath = path;
        loaded = ws_.runLoadPipeline();
    } else {
        loaded = ws_.startWith(path);
    }
    if (loaded)
        return std::nullopt;
    // The host's last message serves as the reason; if there are no messages, a general reason is
    // given.
    return host_.messages.empty() ? std::string("no ship could be loaded from this file") : host_.messages.back();
}

HeadlessShipPreview::HeadlessShipPreview(int width, int height, int background, bool originAxes, Preferences prefs)
    : ship(prefs)
{
    initScene(preview, background);
    preview.scene.viewport().setSize(width, height);
    PreviewWorkspaceScene::Options options;
    options.originAxes = originAxes;
    // The scene is built holding references to preview and drag, then its ownership passes to the
    // workspace; scene keeps a raw pointer to it for callers.
    auto owned = std::make_unique<PreviewWorkspaceScene>(preview, drag, options);
    scene = owned.get();
    ship.workspace().setScene(std::move(owned));
}

void HeadlessShipPreview::turn(float dx, float dy)
{
    const Viewport& viewport = preview.scene.viewport();
    const float cx = static_cast<float>(viewport.width()) / 2, cy = static_cast<float>(viewport.height()) / 2;
    mousePress(preview, drag, cx, cy);
    // A press at the centre, then one move to the centre plus dx, dy under the turn mask, acts as
    // the drag; clearing dragging afterwards leaves no drag open.
    mouseMove(preview, drag, 0, mouseMasks(0).turn, 0, cx + dx, cy + dy);
    drag.dragging = false;
}

} // namespace skelvar
