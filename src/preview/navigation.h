#pragma once
#include <optional>
#include <string>
#include <vector>

#include "geometry/math_types.h"
#include "geometry/model.h"
#include "mex/mex_chunk.h"
#include "preview/preview_scene.h"

namespace skelvar {

// Mouse buttons as a mask: 1 left, 2 right, 4 middle, added together.
inline constexpr int kMouseLeft = 1;
inline constexpr int kMouseRight = 2;
inline constexpr int kMouseMiddle = 4;
inline constexpr int kShiftMask = 1;

// The state of a drag on the canvas; the turn totals carry from one drag to
// the next until the view is reset.
struct MouseDragState {
    bool dragging = false;
    float downX = 0, downY = 0;
    Vector3 dollyStart;
    float rotTotalX = 0, rotTotalY = 0;
    float savedRotX = 0, savedRotY = 0;
};

// The buttons of each action for a MouseControl preference value: 0 ("3dex")
// turn left, zoom right, pan left+right; 1 ("FS") turn right, zoom
// left+right, pan left+middle. Any other value reads as 0.
struct MouseMasks {
    int turn = 0, zoom = 0, pan = 0;
};
MouseMasks mouseMasks(int mouseControl);

void mousePress(PreviewScene& preview, MouseDragState& drag, float x, float y);

struct MouseMoveResult {
    // The rotation given to the orbit frame; all zero when this move did not turn.
    Quaternion rotation{0, 0, 0, 0};
    bool turned = false;
    // The read-out under the canvas (" rX:... rY:... rZ:... rS:...").
    std::string readout;
};
MouseMoveResult mouseMove(PreviewScene& preview, MouseDragState& drag, int mouseControl, int buttons, int shift,
                          float x, float y);

// What a release asks of the window besides the render it always does.
enum class ReleaseAction { None, Pick, ContextMenu };
ReleaseAction mouseRelease(PreviewScene& preview, MouseDragState& drag, int button, float x, float y);

// Captions of the context menu of the preview.
inline constexpr const char* kContextMenuTitle = "3d Preview";
inline constexpr const char* kEditHeirachyCaption = "Edit Heirachy";
inline constexpr const char* kEditMatrixCaption = "Edit Matrix";
inline constexpr const char* kEditKeyframesCaption = "Edit Keyframes";

// "&Reset View". selectedChunk is the chunk whose gizmo is drawn selected
// (-1 for none, or a group node); its gizmo gets its own colour back. The
// selected object (-1 for none) is drawn solid lit in its own colour again
// and loses the axes indicator, but stays selected.
void resetView(PreviewScene& preview, MouseDragState& drag, int selectedObject, int selectedChunk,
               const std::vector<MexChunk>& chunks);

// The "Zoom" buttons: the camera 50 units in front (+Z) of the object's
// translation or the chunk's position, relative to the orbit frame. Nothing
// happens without a selection, or for an object whose translation is not
// finite. Neither renders.
void zoomToObject(PreviewScene& preview, const ShipModel& model, int selectedObject);
void zoomToChunk(PreviewScene& preview, const MexChunk& chunk);

} // namespace skelvar
