#pragma once
#include "lif/rgba_image.h"
#include "preview/scene.h"

namespace skelvar {

// Draws a scene on the processor into a picture of the viewport's size, for
// where no OpenGL context can be had: file managers run thumbnailers without
// a display, often in a sandbox. It draws what the OpenGL renderer draws of
// the filled meshes from the same draw data: faces flat-lit by the scene's
// first light (evaluated once per triangle, at its middle), a texture tinted
// by half the face colour and sampled at the nearest texel, back faces left
// out, the nearest face winning. Wireframe meshes (gizmo lines, the wireframe
// style) are left out: a small picture of a ship shows its surfaces.
struct SoftwareRenderOptions {
    // Each pixel is the mean of samples x samples points (1 to 4), which
    // smooths the edges of a small picture.
    int samples = 2;
    // Where no face covers a point, nothing instead of the background: a
    // pixel's alpha is then the share of its points that faces cover.
    bool transparentBackground = false;
};

RgbaImage renderSceneInSoftware(const Scene& scene, const SoftwareRenderOptions& options = {});

} // namespace skelvar
