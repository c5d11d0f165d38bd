/*
 * Multiplies chunk coordinates by percent / 100, choosing which fields to scale by kind letter;
 * directions and angles are kept, except a sphere's radius.
 */
#include "mex/mex_file.h"

namespace skelvar {

namespace {

Vector3 scaled(const Vector3& v, double f)
{
    // Multiplied in double and narrowed once per component.
    return {static_cast<float>(v.x * f), static_cast<float>(v.y * f), static_cast<float>(v.z * f)};
}

} // namespace

void scaleMexChunks(std::vector<MexChunk>& chunks, double percent)
{
    const double f = percent / 100.0;
    for (auto& c : chunks) {
        if (c.kind == "c") {
            c.position = scaled(c.position, f);
            c.coneAngle = static_cast<float>(c.coneAngle * f);
        } else if (c.kind == "r") {
            c.position = scaled(c.position, f);
            c.direction = scaled(c.direction, f);
        } else if (isMexKind(c.kind)) {
            c.position = scaled(c.position, f);
        }
    }
}

} // namespace skelvar
