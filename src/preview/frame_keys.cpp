/*
 * Keeps position and rotation keys for one frame, sorted by time, and turns them into the frame's
 * placement at any time. Keys go in at the set's current index by binary search; a key at a time
 * that already has one replaces it, so times stay unique and ascending. Reading a value wraps or
 * clamps the time to the key span, finds the key at or before it and interpolates towards the next
 * one. evaluate hands the result to the driven frame, which the set holds only weakly.
 */
#include "preview/frame_keys.h"

#include <algorithm>
#include <cmath>

namespace skelvar {

FrameKeySetHandle FrameKeySet::create() { return FrameKeySetHandle(new FrameKeySet()); }

namespace {

template <typename Key>
void insertKey(std::vector<Key>& keys, Key key)
{
    // lower_bound gives the first key not earlier than key.time. With keys at 0 and 2, a new key
    // at 2 replaces the second one and a key at 1 goes between them.
    auto it = std::lower_bound(keys.begin(), keys.end(), key.time,
                               [](const Key& k, double t) { return k.time < t; });
    if (it != keys.end() && it->time == key.time)
        *it = std::move(key);
    else
        keys.insert(it, std::move(key));
}

double wrapTime(double time, double first, double last, KeyEvaluation mode)
{
    if (mode == KeyEvaluation::Looping && last > first) {
        // fmod keeps the sign of time - first, so a negative offset is shifted up by one span.
        // With first 1, last 3 and time 0, the offset is -1, then 1, so the time becomes 2. A time
        // equal to last wraps to first.
        double offset = std::fmod(time - first, last - first);
        if (offset < 0)
            offset += last - first;
        return first + offset;
    }
    return std::clamp(time, first, last);
}

// The key before (or at) time and the fraction of the way to the next one.
template <typename Key>
std::pair<std::size_t, double> segment(const std::vector<Key>& keys, double time)
{
    // upper_bound gives the first key after time. With keys at 0, 2 and 4 and time 3, it points at
    // 4, so i is 1 and the fraction is (3 - 2) / 2 = 0.5. A time before the first key, or at or
    // past the last, gives fraction 0.
    auto it = std::upper_bound(keys.begin(), keys.end(), time, [](double t, const Key& k) { return t < k.time; });
    if (it == keys.begin())
        return {0, 0.0};
    const std::size_t i = static_cast<std::size_t>(it - keys.begin()) - 1;
    if (i + 1 >= keys.size())
        return {i, 0.0};
    const double span = keys[i + 1].time - keys[i].time;
    return {i, span > 0 ? (time - keys[i].time) / span : 0.0};
}

} // namespace

void FrameKeySet::addPositionKey(const FrameHandle& reference, const Vector3& position)
{
    insertKey(positions_, PositionKey{index_, position, reference});
}

void FrameKeySet::addRotationKey(const FrameHandle& reference, const Quaternion& rotation)
{
    insertKey(rotations_, RotationKey{index_, rotation, reference});
}

Vector3 FrameKeySet::positionAt(double time, KeyEvaluation mode) const
{
    const double t = wrapTime(time, positions_.front().time, positions_.back().time, mode);
    const auto [i, alpha] = segment(positions_, t);
    Vector3 p = positions_[i].value;
    if (alpha > 0) {
        const Vector3& b = positions_[i + 1].value;
        p = {static_cast<float>(p.x + (b.x - p.x) * alpha), static_cast<float>(p.y + (b.y - p.y) * alpha),
             static_cast<float>(p.z + (b.z - p.z) * alpha)};
    }
    return p;
}

Quaternion FrameKeySet::rotationAt(double time, KeyEvaluation mode) const
{
    const double t = wrapTime(time, rotations_.front().time, rotations_.back().time, mode);
    const auto [i, alpha] = segment(rotations_, t);
    Quaternion q = rotations_[i].value;
    if (alpha > 0)
        q = slerpQuaternion(q, rotations_[i + 1].value, alpha);
    return q;
}

void FrameKeySet::evaluate(double time, KeyEvaluation mode) const
{
    const FrameHandle frame = driven_.lock();
    if (!frame)
        return;
    if (!positions_.empty()) {
        const double t = wrapTime(time, positions_.front().time, positions_.back().time, mode);
        // The reference used is that of the key the segment starts at, found by the same wrap and
        // search that positionAt repeats.
        const std::size_t i = segment(positions_, t).first;
        frame->setPosition(positions_[i].reference.get(), positionAt(time, mode));
    }
    if (!rotations_.empty()) {
        const double t = wrapTime(time, rotations_.front().time, rotations_.back().time, mode);
        const std::size_t i = segment(rotations_, t).first;
        frame->setRotation(rotations_[i].reference.get(), rotationAt(time, mode));
    }
}

} // namespace skelvar
