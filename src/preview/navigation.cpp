/*
 * Turns mouse events on the preview canvas into view changes. A press records where the drag began
 * and the dolly frame's position. Each move while dragging either turns the orbit frame or shifts
 * the dolly frame by the distance from that start point. A release keeps the turn totals and
 * reports whether the click was a pick or a context-menu request. MouseDragState carries all of
 * this between calls, so a move acts only after a press has set dragging. resetView puts the rig
 * and the selection's look back, and the zoom functions place the camera near a selection.
 */
#include "preview/navigation.h"

#include <cmath>

#include "base/number_format.h"
#include "geometry/finite_numbers.h"

namespace skelvar {

MouseMasks mouseMasks(int mouseControl)
{
    // Only value 1 selects the "FS" layout; every other value falls through to the "3dex" one.
    if (mouseControl == 1)
        return {kMouseRight, kMouseLeft | kMouseRight, kMouseLeft | kMouseMiddle};
    return {kMouseLeft, kMouseRight, kMouseLeft | kMouseRight};
}

void mousePress(PreviewScene& preview, MouseDragState& drag, float x, float y)
{
    drag.downX = x;
    drag.downY = y;
    // The start position is relative to the dolly's parent, so zoom and pan offsets are measured
    // from where the drag began rather than added up move by move.
    if (preview.rig.dolly)
        drag.dollyStart = preview.rig.dolly->position(preview.rig.dolly->parent().get());
    drag.dragging = true;
}

MouseMoveResult mouseMove(PreviewScene& preview, MouseDragState& drag, int mouseControl, int buttons, int shift,
                          float x, float y)
{
    MouseMoveResult result;
    if (drag.dragging) {
        const MouseMasks masks = mouseMasks(mouseControl);
        const ViewRig& rig = preview.rig;
        // Zoom and pan offsets below are multiplied by this scale, so their steps grow with it.
        const double scale = effectiveViewScale(rig);
        // The held buttons must equal a mask exactly: in the "3dex" layout, holding left and right
        // pans instead of turning.
        if (buttons == masks.turn) {
            // The totals add the turns saved from earlier drags, so the view keeps its turn. For
            // example, a 50-pixel move right with nothing saved gives rotTotalX 10, and p becomes
            // -1.
            drag.rotTotalX = (x - drag.downX) / 5 + drag.savedRotX;
            drag.rotTotalY = (y - drag.downY) / 5 + drag.savedRotY;
            float p = 0, q = 0, r = 0;
            // With shift, vertical motion rolls through r only, and horizontal motion is ignored.
            if (shift == kShiftMask) {
                r = drag.rotTotalY / -10;
            } else {
                p = drag.rotTotalX / -10;
                q = drag.rotTotalY / -10;
            }
            // Passed as computed: with both p and q it is not of unit length.
            result.rotation = {static_cast<float>(std::cos(q) * std::cos(p / 2.0)), static_cast<float>(std::sin(p / 2.0)),
                               static_cast<float>(std::sin(q)), static_cast<float>(std::sin(r / 2.0))};
            result.turned = true;
            if (rig.orbit)
                rig.orbit->setRotation(rig.orbit->parent().get(), result.rotation);
        } else if (buttons == masks.zoom) {
            const Vector3& d = drag.dollyStart;
            // Zoom moves the dolly along z only. For example, 30 pixels down at scale 6 gives 30 /
            // 5 * 6 / 6 = 6 added to the starting z.
            if (rig.dolly)
                rig.dolly->setPosition(rig.dolly->parent().get(),
                                       {d.x, d.y, static_cast<float>(d.z + (y - drag.downY) / 5.0 * scale / 6.0)});
        } else if (buttons == masks.pan) {
            const Vector3& d = drag.dollyStart;
            // Vertical motion pans along x and horizontal motion along y, with the y step five
            // times smaller. At scale 10, 100 pixels down adds 10 to x, and 100 pixels right takes
            // 2 from y.
            if (rig.dolly)
                rig.dolly->setPosition(rig.dolly->parent().get(),
                                       {static_cast<float>(d.x + (y - drag.downY) / 5.0 / 20.0 * scale),
                                        static_cast<float>(d.y - (x - drag.downX) / 5.0 / 20.0 * scale / 5.0), d.z});
        }
    }
    // This is built even when not dragging or not turning, and then reads all zeros.
    const Quaternion& q = result.rotation;
    result.readout = " rX:" + formatSingle(q.x) + " rY:" + formatSingle(q.y) + " rZ:" + formatSingle(q.z) +
                     " rS:" + formatSingle(q.s);
    return result;
}

ReleaseAction mouseRelease(PreviewScene& preview, MouseDragState& drag, int button, float x, float y)
{
    drag.savedRotX = drag.rotTotalX;
    drag.savedRotY = drag.rotTotalY;
    drag.dragging = false;
    ReleaseAction action = ReleaseAction::None;
    // Only exactly equal press and release coordinates count as a click; any movement makes it a
    // drag with no action.
    const bool still = x == drag.downX && y == drag.downY;
    if (button == kMouseLeft && still)
        action = ReleaseAction::Pick;
    else if (button == kMouseRight && still)
        action = ReleaseAction::ContextMenu;
    preview.renderNow();
    return action;
}

void resetView(PreviewScene& preview, MouseDragState& drag, int selectedObject, int selectedChunk,
               const std::vector<MexChunk>& chunks)
{
    ViewRig& rig = preview.rig;
    if (rig.orbit)
        rig.orbit->setRotation(nullptr, {1, 0, 0, 0});
    if (rig.dolly)
        rig.dolly->setPosition(nullptr, {0, 0, 0});
    if (rig.camera) {
        // The camera looks down -z from twice the view scale on +z, so the view distance follows
        // the same scale the drags use.
        rig.camera->setOrientation(nullptr, {0, 0, -1}, {1, 0, 0});
        rig.camera->setPosition(nullptr, {0, 0, static_cast<float>(2 * effectiveViewScale(rig))});
    }
    // Clearing the saved totals makes the next drag start its turn from zero.
    drag.savedRotX = drag.savedRotY = drag.rotTotalX = drag.rotTotalY = 0;

    // The index is checked against both lists, because the chunk data and the chunk items are
    // separate vectors.
    if (selectedChunk >= 0 && static_cast<std::size_t>(selectedChunk) < chunks.size() &&
        static_cast<std::size_t>(selectedChunk) < preview.chunkItems.size()) {
        const MexColour& c = chunks[static_cast<std::size_t>(selectedChunk)].colour;
        if (const MeshHandle& mesh = preview.chunkItem(selectedChunk).mesh)
            mesh->setColour(packColour255(c.red, c.green, c.blue));
    }
    if (selectedObject >= 0 && static_cast<std::size_t>(selectedObject) < preview.objectItems.size()) {
        SceneItem& item = preview.objectItem(selectedObject);
        if (item.mesh) {
            item.mesh->setRenderMode(kRenderSolidFlatLit);
            item.mesh->setColourRgb(item.baseColour[0], item.baseColour[1], item.baseColour[2]);
        }
        // The indicator is removed only when it is named for this object; an empty name never
        // matches.
        if (preview.axesItem.name == item.name && !item.name.empty()) {
            removeAxesIndicator(preview, selectedObject);
            preview.axesItem.name.clear();
        }
    }
    preview.renderNow();
}

void zoomToObject(PreviewScene& preview, const ShipModel& model, int selectedObject)
{
    if (selectedObject < 0 || !preview.rig.camera)
        return;
    const Vector3 t = objectTranslation(model, selectedObject);
    if (!isFiniteVector(t))
        return; // a matrix of infinities would take the camera with it
    // This position is relative to the orbit frame, so the camera keeps the current turn of the
    // view.
    preview.rig.camera->setPosition(preview.rig.orbit.get(), {t.x, t.y, t.z + 50});
}

void zoomToChunk(PreviewScene& preview, const MexChunk& chunk)
{
    if (!preview.rig.camera)
        return;
    const Vector3& p = chunk.position;
    preview.rig.camera->setPosition(preview.rig.orbit.get(), {p.x, p.y, p.z + 50});
}

} // namespace skelvar
