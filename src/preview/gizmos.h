#pragma once
#include <array>
#include <string>
#include <vector>

#include "geometry/model.h"
#include "mex/mex_chunk.h"
#include "preview/preview_scene.h"
#include "shp/gun_info.h"

namespace skelvar {

// The drawing colour (0-255) and render mode of a chunk kind. Lights keep
// their own colour; an unknown kind gets white wireframe.
struct KindStyle {
    std::array<int, 3> colour{255, 255, 255};
    int renderMode = kRenderWireframeUnlit;
    bool ownColour = false;
};
KindStyle kindStyle(const std::string& kind);

// A new item for chunk i: an empty mesh (solid unlit when the name begins
// with "N", else wireframe) and a frame "mex_" + name under the root object's
// frame. The mesh is not shown yet.
void createChunkItem(PreviewScene& preview, const std::string& name, int i);
// Sets chunk i's colour by kind (lights keep theirs), the mesh's render mode
// and the mesh colour.
void applyKindStyle(PreviewScene& preview, std::vector<MexChunk>& chunks, int i);

// Add the shape's faces to the item's mesh. Vertices are in the root
// object's frame, except the turret field's, which is placed by its frame.
void buildSphereGizmo(const MexChunk& chunk, SceneItem& item);
void buildConeGizmo(const MexChunk& chunk, SceneItem& item, double viewScale);
void buildLineGizmo(const Vector3& origin, const Vector3& vector, SceneItem& item, double viewScale);
void buildBoxGizmo(const Vector3& corner, const Vector3& dimensions, const std::array<int, 3>& colour,
                   SceneItem& item);
void buildTurretField(int gun, const MexChunk& chunk, SceneItem& item, const std::vector<GunInfo>& guns,
                      const ShipModel& model, double viewScale);

// The gun number of a turreted gun chunk: the number in its name from the
// fourth character on, when the ship definition has that gun and it is of
// type 2 (GUN_NewGimble); -1 otherwise.
int turretGunNumber(const MexChunk& chunk, const std::vector<GunInfo>& guns);

// Why a gizmo is built: as read (guns may be turret fields, engines are
// cones), as applied from the chunk editor (guns and engines are cones), or
// after a rescale (guns are cones, engines lines).
enum class GizmoBuild { AsRead, Applied, AfterRescale };

// Builds chunk i's gizmo into a new mesh of its item (creating the item when
// missing), applies the kind style, and puts the mesh back on its frame when
// the old one was shown. A chunk of unknown kind or a deleted one gets no
// gizmo. Every shape but the turret field is drawn with its frame back at the
// root object's origin.
void buildChunkGizmo(PreviewScene& preview, std::vector<MexChunk>& chunks, int i, GizmoBuild why,
                     const std::vector<GunInfo>& guns, const ShipModel& model);
// Items and gizmos of every chunk after a read, all hidden.
void buildChunkItems(PreviewScene& preview, std::vector<MexChunk>& chunks, const std::vector<GunInfo>& guns,
                     const ShipModel& model);

void showChunkItem(PreviewScene& preview, int i);
void hideChunkItem(PreviewScene& preview, int i);

// "Show Gun Recoil": the selected object moves back along its parent's z by
// the recoil of the first gun bound to it (gun 0 when none is) when ticked,
// and back to its matrix translation when not. Nothing without guns.
void showGunRecoil(PreviewScene& preview, const ShipModel& model, const std::vector<GunInfo>& guns,
                   int selectedObject, bool ticked);

// The normals display of the options dialog: a line along each vertex normal
// and/or each face normal added to every object's own mesh, which is then
// drawn as wireframe; the render menu reads "&Wireframe".
void addNormalLines(PreviewScene& preview, const ShipModel& model, bool vertexNormals, bool faceNormals);

} // namespace skelvar
