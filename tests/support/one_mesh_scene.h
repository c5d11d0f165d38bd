#pragma once
// A scene of one mesh in a frame under the root, for the tests of the
// renderers: the camera at its place at the origin looks along +Z with +Y up.
#include "preview/scene.h"

namespace skelvar::test {

struct OneMeshScene {
    Scene scene;
    FrameHandle frame;
    MeshHandle mesh = Mesh::create();

    OneMeshScene(int side, PackedColour background)
    {
        scene.root()->setBackground(background);
        scene.viewport().setSize(side, side);
        frame = Frame::create(scene.root());
        frame->addVisual(mesh);
    }

    // The square of corners (+-half, +-half, z), clockwise as the camera
    // sees it (its front side) or, with front false, anticlockwise.
    static Face square(float z, float half, PackedColour colour, bool front = true)
    {
        Face f;
        const float x[4] = {-half, -half, half, half}, y[4] = {-half, half, half, -half};
        for (int i = 0; i < 4; ++i) {
            const int k = front ? i : 3 - i;
            f.addCorner(x[k], y[k], z);
        }
        f.setColour(colour);
        return f;
    }
};

} // namespace skelvar::test
