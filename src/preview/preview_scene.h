#pragma once
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/checked_index.h"
#include "base/status.h"
#include "geometry/math_types.h"
#include "geometry/model.h"
#include "preview/frame_keys.h"
#include "preview/scene.h"

namespace skelvar {

class EventLog;

// The scene-side record of a geometry object, an extension gizmo or the axes
// indicator.
struct SceneItem {
    MeshHandle mesh;
    // Named "peo_" + the object's name for objects, "mex_" + the chunk name
    // for gizmos. Picking tells items apart by this frame (pick_target.h).
    FrameHandle frame;
    // The object's local matrix with every element rounded to 4 decimals.
    Matrix4 placement;
    // The frame interpolator of the last playback; empty until played.
    FrameKeySetHandle keyDriver;
    // The object's own tint, red, green, blue 0-1.
    std::array<float, 3> baseColour{1, 1, 1};
    Vector3 size;
    std::string name;
    // True while mesh is a visual of frame.
    bool shown = false;
};

// The fixed frames of the preview, built once.
struct ViewRig {
    FrameHandle pivot;       // under the scene root; parent of everything below
    FrameHandle modelRoot;   // under pivot; parent of the root objects' frames
    FrameHandle orbit;       // under pivot; turning it turns the camera around the pivot
    FrameHandle dolly;       // under orbit; moving it zooms and pans
    FrameHandle camera;      // the viewport's camera, under dolly
    FrameHandle lightHolder; // under camera; carries the view light
    LightHandle light;       // present while a ship is loaded
    // The largest absolute size component of the objects built since the
    // last reset: 1 at start-up, 0 at the start of a load or a rescale.
    double viewScale = 1;
};

// Colours of the preview, 0-255.
inline constexpr std::array<int, 3> kBackgroundBlack{0, 0, 0};
inline constexpr std::array<int, 3> kBackgroundGray{127, 127, 127};
inline constexpr std::array<int, 3> kBackgroundLightGray{196, 196, 196};
inline constexpr std::array<int, 3> kViewLightColour{200, 200, 200};
inline constexpr std::array<int, 3> kFaceColour{255, 255, 255};
inline constexpr std::array<int, 3> kAxisColourX{0, 0, 255};
inline constexpr std::array<int, 3> kAxisColourY{0, 255, 0};
inline constexpr std::array<int, 3> kAxisColourZ{255, 0, 0};
inline constexpr double kBackClippingDistance = 25000;
inline constexpr const char* kPreviewStartFailedMessage = "3d Preview window initialisation failed! ";

// Everything the preview keeps beside the documents: the scene, the rig, the
// records of objects and chunks, the axes indicator, and the scene materials
// and textures of the geometry's materials and texture entries.
struct PreviewScene {
    Scene scene;
    ViewRig rig;
    std::vector<SceneItem> objectItems;
    std::vector<SceneItem> chunkItems;
    SceneItem axesItem;
    // The frames of the three origin axis needles on the root object.
    std::vector<FrameHandle> originAxes;
    // previewMaterial of each material of the model, same index.
    std::vector<MaterialHandle> materials;
    // previewTexture of each texture entry, same index; empty when not loaded.
    std::vector<TextureHandle> textures;
    // The key set of the spin preview while it runs.
    FrameKeySetHandle spinKeys;
    // The "&Render" menu: "&Textured" ticked (true) or "&Wireframe" (false).
    bool textured = true;
    // The model the objects were built from outlives their meshes (a
    // workspace's): each object mesh then builds its faces again from it
    // when read, so it can let them go once drawn (Mesh::releaseFaces).
    bool facesFromModel = false;
    // Asks the canvas to draw; empty without a canvas.
    std::function<void()> renderHook;

    void renderNow() const
    {
        if (renderHook)
            renderHook();
    }

    // The record of object or chunk i; throws std::out_of_range for an index
    // without one. The find forms give null instead.
    SceneItem& objectItem(int i) { return checkedElement(objectItems, i, "object item"); }
    const SceneItem& objectItem(int i) const { return checkedElement(objectItems, i, "object item"); }
    SceneItem& chunkItem(int i) { return checkedElement(chunkItems, i, "chunk item"); }
    const SceneItem& chunkItem(int i) const { return checkedElement(chunkItems, i, "chunk item"); }
    SceneItem* findObjectItem(int i) { return elementOrNull(objectItems, i); }
    SceneItem* findChunkItem(int i) { return elementOrNull(chunkItems, i); }
};

// The background of a RenderBackground value: 1 black, 2 gray, 3 light gray;
// none for any other value (the canvas keeps its colour).
std::optional<PackedColour> backgroundColour(int renderBackground);
// Sets the scene root's background when the value names one.
void applyBackground(PreviewScene& preview, int renderBackground);

// Builds the rig, the background from RenderBackground and the back clipping
// distance.
void initScene(PreviewScene& preview, int renderBackground);

// The scene material of a geometry material: specular power 0, ambient and
// specular from the material's colours (0-255 values, saturating), white
// emissive for a self-illuminated material.
MaterialHandle createPreviewMaterial(const ObjectMaterial& material);
// Makes the scene materials of every material of the model; textures are
// given by name (the composed pictures of the loaded texture entries).
void createPreviewMaterials(PreviewScene& preview, const ShipModel& model);
void setPreviewTexture(PreviewScene& preview, int textureIndex, TextureHandle texture);

// Builds the mesh and the (detached, or kept) frame of object i and raises
// viewScale to its size (kept by whatever set its extents: refreshObjectSize).
void buildObjectItem(PreviewScene& preview, const ShipModel& model, int i, EventLog& log,
                     StatusReporter& status = nullStatus());
// Makes the item's frame a child of its mother's item frame (modelRoot for a
// root object) and marks the mesh shown.
void attachObjectItem(PreviewScene& preview, const ShipModel& model, int i);

// Places object i's frame from its local matrix: the record keeps the matrix
// rounded to 4 decimals, the position is the rounded translation, the
// orientation comes from the unrounded matrix's angles.
void refreshObjectFrame(PreviewScene& preview, const ShipModel& model, int i);
// Moves object i's frame under its mother's frame (modelRoot for a root
// object) without changing whether its mesh is shown.
void reparentObjectFrame(PreviewScene& preview, const ShipModel& model, int i);

void addViewLight(PreviewScene& preview);
void removeViewLight(PreviewScene& preview);

// The three axis needles on the root object's frame.
void addOriginAxes(PreviewScene& preview);
void attachAxesIndicator(PreviewScene& preview, int i);
void removeAxesIndicator(PreviewScene& preview, int i);
// The axes mesh of an object of this size: six degenerate faces, two per axis.
MeshHandle buildAxesMesh(const Vector3& size);

// Elements 3, 7 and 11 of object i's local matrix.
Vector3 objectTranslation(const ShipModel& model, int i);
void setItemPosition(SceneItem& item, const Vector3& position);
void setItemRotation(SceneItem& item, const Quaternion& rotation);
void setItemAngles(SceneItem& item, const Vector3& radians);
// The local matrix with every element rounded to 4 decimals, halves to even.
Matrix4 roundedPlacement(const Matrix4& localMatrix);

// "&Wireframe" (textured false) and "&Textured": every object mesh to 64 or 136.
void setRenderStyle(PreviewScene& preview, bool textured);

// Removes what a load added and empties the records.
void clearScene(PreviewScene& preview);

// scale raised to the largest absolute component of an object's size. A
// component that is not finite (a ship file may hold infinities) is left
// out, so one such object cannot send the camera and the gizmos away.
double grownViewScale(double scale, const Vector3& size);

// viewScale floored for things that would vanish at 0 (navigation steps and
// camera distance when every object is a point).
double effectiveViewScale(const ViewRig& rig);

} // namespace skelvar
