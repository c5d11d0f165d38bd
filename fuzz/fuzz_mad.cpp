// Fuzzes the animation reader, and linking its tracks to a ship.
#include "fuzz_support.h"
#include "anim/mad_file.h"
#include "base/event_log.h"

SKELVAR_FUZZ_TARGET({
    EventLog log;
    log.setLogLevel(0);
    const AnimationSet set = parseAnimationFile(bytesOf(data, size), "fuzz.mad", log);
    ShipModel model;
    linkTracksToObjects(set, model);
})
