#pragma once
#include <optional>
#include <string>

#include "app/preferences.h"
#include "app/scripted_ui_host.h"
#include "app/workspace.h"
#include "base/event_log.h"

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

} // namespace skelvar
