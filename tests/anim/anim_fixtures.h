/*
 * Builders for animation tests: ships of named objects, and keyframes, tracks and animation
 * entries from a few arguments. Also a collector of an EventLog's information lines.
 */
#pragma once
#include <initializer_list>
#include <string>
#include <vector>

#include "anim/animation_model.h"
#include "base/event_log.h"
#include "geometry/model.h"

namespace skelvar::test {

// A ship whose objects have only names and links: all the animation code
// looks at.
inline ShipModel shipWithObjects(std::initializer_list<const char*> names)
{
    ShipModel model;
    for (const char* name : names) {
        PolygonObject object;
        object.name = name;
        model.objects.push_back(object);
    }
    // objectCount is kept equal to the number of objects, narrowed to int16.
    model.objectCount = static_cast<std::int16_t>(model.objects.size());
    return model;
}

// Position and rotation default to zero, so key(2.5f) is a key at time 2.5 at the origin. Tension,
// continuity and bias keep the Keyframe defaults.
inline Keyframe key(float time, float x = 0, float y = 0, float z = 0, float rotX = 0, float rotY = 0,
                    float rotZ = 0)
{
    Keyframe k;
    k.time = time;
    k.x = x;
    k.y = y;
    k.z = z;
    k.rotX = rotX;
    k.rotY = rotY;
    k.rotZ = rotZ;
    return k;
}

inline AnimationTrack track(std::string name, std::vector<Keyframe> keys)
{
    AnimationTrack t;
    t.name = std::move(name);
    t.keys = std::move(keys);
    return t;
}

inline AnimationEntry animation(std::string name, float start, float end, std::uint8_t loop = 0)
{
    return AnimationEntry{std::move(name), start, end, loop};
}

// Collects the information lines of an EventLog.
struct InfoLines {
    std::vector<std::string> lines;
    void attach(EventLog& log)
    {
        // The sink holds this, so the InfoLines must outlive the log's use of the sink.
        log.setInfoSink([this](const std::string& line) { lines.push_back(line); });
    }
    // Matches whole lines only.
    bool has(const std::string& line) const
    {
        for (const auto& l : lines)
            if (l == line)
                return true;
        return false;
    }
};

} // namespace skelvar::test
