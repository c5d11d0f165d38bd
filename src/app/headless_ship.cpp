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

HeadlessShip::HeadlessShip(Preferences prefs) : prefs_(withoutBackups(prefs)), ws_(host_, prefs_, log_)
{
    log_.setLogLevel(-1);
    host_.defaultAnswer = false;
}

std::optional<std::string> HeadlessShip::load(const std::string& path)
{
    bool loaded = false;
    if (endsWithNoCase(path, ".peo") || endsWithNoCase(path, ".geo")) {
        ws_.currentGeometryPath = path;
        loaded = ws_.runLoadPipeline();
    } else {
        loaded = ws_.startWith(path);
    }
    if (loaded)
        return std::nullopt;
    return host_.messages.empty() ? std::string("no ship could be loaded from this file") : host_.messages.back();
}

} // namespace skelvar
