/*
 * Sorts the hits of a pick on the preview by matching the frame that carries each hit, the last in
 * its frame path, against object items, then chunk items, then origin axes. pickTargetsAt asks the
 * viewport for the hits at a point and converts them. pickedObject and objectUnderPoint reduce
 * that list to the object a click selects.
 */
#include "preview/pick_target.h"

#include "preview/preview_scene.h"

namespace skelvar {

namespace {

// This is a linear search by frame pointer; the first item using the frame wins.
int indexOfFrame(const std::vector<SceneItem>& items, const Frame* frame)
{
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i].frame.get() == frame)
            return static_cast<int>(i);
    return -1;
}

PickTarget targetOf(const PreviewScene& preview, const PickHit& hit)
{
    if (hit.frames.empty())
        return {};
    // Depth comes from the path length: a path of three frames gives depth 2.
    const std::size_t depth = hit.frames.size() - 1;
    const Frame* carrier = hit.frames.back().get();
    if (const int object = indexOfFrame(preview.objectItems, carrier); object >= 0)
        return PickTarget::ofObject(object, depth);
    if (const int chunk = indexOfFrame(preview.chunkItems, carrier); chunk >= 0)
        return PickTarget::ofChunk(chunk, depth);
    for (const FrameHandle& axis : preview.originAxes)
        if (axis.get() == carrier)
            return PickTarget::ofOriginAxis(depth);
    return PickTarget::ofNothing(depth);
}

} // namespace

std::vector<PickTarget> pickTargets(const PreviewScene& preview, const std::vector<PickHit>& hits)
{
    std::vector<PickTarget> targets;
    targets.reserve(hits.size());
    for (const PickHit& hit : hits)
        targets.push_back(targetOf(preview, hit));
    return targets;
}

std::vector<PickTarget> pickTargetsAt(const PreviewScene& preview, double x, double y)
{
    return pickTargets(preview, preview.scene.viewport().pick(x, y));
}

int pickedObject(const std::vector<PickTarget>& targets)
{
    // Depth 0 is the scene root, which no object's frame is.
    int picked = -1;
    // Because best starts at 0 and the test is strict, an object at depth 0 is never picked, and
    // the earlier of two equally deep objects stays.
    std::size_t best = 0;
    for (const PickTarget& t : targets) {
        if (t.kind == PickTarget::Kind::Object && t.object >= 0 && t.depth > best) {
            picked = t.object;
            best = t.depth;
        }
    }
    return picked;
}

std::optional<int> objectUnderPoint(const PreviewScene& preview, double x, double y)
{
    const auto targets = pickTargetsAt(preview, x, y);
    // No value means nothing was hit, as distinct from -1, which means hits were found but none
    // was on an object.
    if (targets.empty())
        return std::nullopt;
    return pickedObject(targets);
}

} // namespace skelvar
