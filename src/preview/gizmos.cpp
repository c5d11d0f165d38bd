/*
 * Builds, styles and shows the preview items drawn for the model's mex chunks, and adds gun recoil
 * and normal lines to the object items. Chunk i owns preview.chunkItems[i], a frame under the
 * first object's frame plus a mesh. buildChunkGizmo picks a shape by the chunk's kind, rebuilds
 * the mesh from nothing, styles it, and puts it back on the frame if it was shown before.
 * showChunkItem and hideChunkItem attach and detach the mesh and keep item.shown in step; the
 * rebuild relies on that flag to remove the old mesh.
 */
#include "preview/gizmos.h"

#include <algorithm>

#include "base/text.h"
#include "geometry/matrix_math.h"
#include "preview/gizmo_shapes.h"

namespace skelvar {

namespace {

// The builders append faces, so a mesh that already exists keeps its earlier shapes.
// addNormalLines relies on this to add one line per normal to an object's mesh.
void ensureMesh(SceneItem& item)
{
    if (!item.mesh)
        item.mesh = Mesh::create();
}

} // namespace

KindStyle kindStyle(const std::string& kind)
{
    // Returns the colour, the render mode and whether the chunk keeps its own colour. Only "n"
    // keeps its colour, and it alone is drawn solid and lit.
    if (kind == "g")
        return {{255, 0, 0}, kRenderWireframeUnlit, false};
    if (kind == "d")
        return {{255, 255, 127}, kRenderWireframeUnlit, false};
    if (kind == "e" || kind == "k")
        return {{255, 255, 0}, kRenderWireframeUnlit, false};
    if (kind == "s")
        return {{0, 0, 255}, kRenderWireframeUnlit, false};
    if (kind == "n")
        return {{255, 255, 255}, kRenderSolidFlatLit, true};
    return {{255, 255, 255}, kRenderWireframeUnlit, false}; // "c", "r" and anything else
}

void createChunkItem(PreviewScene& preview, const std::string& name, int i)
{
    if (i < 0)
        return;
    // Grows the list so that index i exists, leaving any items in between as defaults; a negative
    // i has already returned.
    if (preview.chunkItems.size() <= static_cast<std::size_t>(i))
        preview.chunkItems.resize(static_cast<std::size_t>(i) + 1);
    SceneItem& item = preview.chunkItem(i);
    item = SceneItem();
    item.mesh = Mesh::create();
    item.mesh->setRenderMode(!name.empty() && name[0] == 'N' ? kRenderSolidUnlit : kRenderWireframeUnlit);
    item.name = name;
    FrameHandle parent;
    // With no object items, the frame has no parent.
    if (!preview.objectItems.empty())
        parent = preview.objectItems[0].frame;
    item.frame = Frame::create(parent);
    item.frame->setName("mex_" + name);
}

void applyKindStyle(PreviewScene& preview, std::vector<MexChunk>& chunks, int i)
{
    if (i < 0 || static_cast<std::size_t>(i) >= chunks.size())
        return;
    MexChunk& chunk = chunks[static_cast<std::size_t>(i)];
    const KindStyle style = kindStyle(chunk.kind);
    // The chunk's own colour is overwritten with the kind's unless the kind keeps it, even when
    // the chunk has no item to paint.
    if (!style.ownColour)
        chunk.colour = {static_cast<float>(style.colour[0]), static_cast<float>(style.colour[1]),
                        static_cast<float>(style.colour[2])};
    SceneItem* item = preview.findChunkItem(i);
    if (!item || !item->mesh)
        return;
    item->mesh->setRenderMode(style.renderMode);
    item->mesh->setColour(packColour255(chunk.colour.red, chunk.colour.green, chunk.colour.blue));
}

void buildSphereGizmo(const MexChunk& chunk, SceneItem& item)
{
    ensureMesh(item);
    // The chunk's coneAngle serves as the sphere's radius.
    addShapeToMesh(*item.mesh, sphereShape(chunk.position, chunk.coneAngle));
}

void buildConeGizmo(const MexChunk& chunk, SceneItem& item, double viewScale)
{
    ensureMesh(item);
    addShapeToMesh(*item.mesh, coneShape(chunk.position, chunk.direction, chunk.coneAngle, chunk.edgeAngle, viewScale));
}

void buildLineGizmo(const Vector3& origin, const Vector3& vector, SceneItem& item, double viewScale)
{
    ensureMesh(item);
    addShapeToMesh(*item.mesh, lineShape(origin, vector, viewScale));
}

void buildBoxGizmo(const Vector3& corner, const Vector3& dimensions, const std::array<int, 3>& colour,
                   SceneItem& item)
{
    ensureMesh(item);
    auto material = Material::create(0);
    // Each box gets its own emissive material, with 0–255 scaled to 0–1, so 255 gives 1.0.
    material->setEmissive(colour[0] / 255.0f, colour[1] / 255.0f, colour[2] / 255.0f);
    addShapeToMesh(*item.mesh, boxShape(corner, dimensions), packColour255(colour[0], colour[1], colour[2]), material);
}

void buildTurretField(int gun, const MexChunk& chunk, SceneItem& item, const std::vector<GunInfo>& guns,
                      const ShipModel& model, double viewScale)
{
    if (gun < 0 || static_cast<std::size_t>(gun) >= guns.size())
        return;
    const GunInfo& g = guns[static_cast<std::size_t>(gun)];
    Vector3 angles;
    // The bound object's Euler angles choose the limit signs in turretFieldShape and turn the
    // item's frame; the field is the only gizmo placed through its frame.
    const int j = objectIndexByName(model, g.boundObject);
    if (j >= 0 && static_cast<std::size_t>(j) < model.objects.size())
        angles = eulerFromRotation(model.object(j).localMatrix);
    const TurretLimits limits{g.minTurnAngle, g.maxTurnAngle, g.minDeclination, g.maxDeclination};
    ensureMesh(item);
    addShapeToMesh(*item.mesh, turretFieldShape(chunk.direction, limits, angles, viewScale));
    setItemPosition(item, chunk.position);
    setItemRotation(item, orientationQuaternion(angles));
}

int turretGunNumber(const MexChunk& chunk, const std::vector<GunInfo>& guns)
{
    if (guns.empty())
        return -1;
    // The number is read after the first three characters of the name. With three guns, "abc2"
    // gives 2, a fraction is cut down by the cast, and a gun whose type is not kGunTypeNewGimble
    // gives -1.
    const std::string rest = chunk.name.size() > 3 ? chunk.name.substr(3) : std::string();
    const double number = leadingNumber(rest);
    if (number < 0 || number >= static_cast<double>(guns.size()))
        return -1;
    const auto g = static_cast<int>(number);
    return guns[static_cast<std::size_t>(g)].gunType == kGunTypeNewGimble ? g : -1;
}

void buildChunkGizmo(PreviewScene& preview, std::vector<MexChunk>& chunks, int i, GizmoBuild why,
                     const std::vector<GunInfo>& guns, const ShipModel& model)
{
    if (i < 0 || static_cast<std::size_t>(i) >= chunks.size())
        return;
    const MexChunk& chunk = chunks[static_cast<std::size_t>(i)];
    // Chunks of other kinds, and deleted ones, get no gizmo.
    if (!isMexKind(chunk.kind) || chunk.name == kDeletedName)
        return;
    if (!preview.findChunkItem(i) || !preview.chunkItem(i).frame)
        createChunkItem(preview, chunk.name, i);
    SceneItem& item = preview.chunkItem(i);
    // Visibility survives the rebuild: the old mesh leaves the frame here, and the new one is
    // attached at the end only if the old one was shown.
    const bool wasShown = item.shown;
    if (item.shown && item.mesh)
        item.frame->deleteVisual(item.mesh);
    item.shown = false;
    item.mesh = Mesh::create();
    // applyKindStyle below sets the final mode from kindStyle.
    item.mesh->setRenderMode(chunk.kind == "n" ? kRenderSolidUnlit : kRenderWireframeUnlit);
    // Only the turret field is placed by its frame; every other shape has its
    // vertices in the root object's frame, so its own frame goes back there.
    item.frame->setLocalTransform(RigidTransform());

    const double scale = preview.rig.viewScale;
    const std::string& k = chunk.kind;
    // Chooses the shape by kind and reason. "e" is a line after a rescale and a cone when read.
    // "g" is a turret field only when read with a valid gun number, otherwise a cone, as are "k",
    // "s" and the rest. "r" is a white box that uses direction as its dimensions.
    if (k == "c" || k == "n") {
        buildSphereGizmo(chunk, item);
    } else if (k == "r") {
        buildBoxGizmo(chunk.position, chunk.direction, {255, 255, 255}, item);
    } else if (k == "d" || (k == "e" && why == GizmoBuild::AfterRescale)) {
        buildLineGizmo(chunk.position, chunk.direction, item, scale);
    } else if (k == "g" && why == GizmoBuild::AsRead && turretGunNumber(chunk, guns) >= 0) {
        buildTurretField(turretGunNumber(chunk, guns), chunk, item, guns, model, scale);
    } else {
        buildConeGizmo(chunk, item, scale); // "g", "e", "k", "s"
    }
    applyKindStyle(preview, chunks, i);
    if (wasShown)
        showChunkItem(preview, i);
}

void buildChunkItems(PreviewScene& preview, std::vector<MexChunk>& chunks, const std::vector<GunInfo>& guns,
                     const ShipModel& model)
{
    // Items past the chunk count are dropped, and items of chunks that are not mex kinds stay
    // default.
    preview.chunkItems.resize(chunks.size());
    for (int i = 0; i < static_cast<int>(chunks.size()); ++i) {
        const MexChunk& chunk = chunks[static_cast<std::size_t>(i)];
        if (!isMexKind(chunk.kind))
            continue;
        createChunkItem(preview, chunk.name, i);
        buildChunkGizmo(preview, chunks, i, GizmoBuild::AsRead, guns, model);
    }
}

void showChunkItem(PreviewScene& preview, int i)
{
    SceneItem* item = preview.findChunkItem(i);
    // A missing item, frame or mesh leaves shown unchanged.
    if (!item || !item->frame || !item->mesh)
        return;
    item->frame->addVisual(item->mesh);
    item->shown = true;
}

void hideChunkItem(PreviewScene& preview, int i)
{
    SceneItem* item = preview.findChunkItem(i);
    if (!item || !item->frame)
        return;
    if (item->mesh)
        item->frame->deleteVisual(item->mesh);
    item->shown = false;
}

void showGunRecoil(PreviewScene& preview, const ShipModel& model, const std::vector<GunInfo>& guns,
                   int selectedObject, bool ticked)
{
    if (guns.empty() || selectedObject < 0 || static_cast<std::size_t>(selectedObject) >= model.objects.size() ||
        static_cast<std::size_t>(selectedObject) >= preview.objectItems.size())
        return;
    const std::string& name = model.object(selectedObject).name;
    const auto it = std::find_if(guns.begin(), guns.end(), [&](const GunInfo& g) { return g.boundObject == name; });
    // Takes the gun bound to the selected object by name, or the first gun when none is.
    const GunInfo& gun = it == guns.end() ? guns.front() : *it;
    Vector3 p = objectTranslation(model, selectedObject);
    // When ticked, the object moves back along -Z by the recoil length from its model position;
    // when unticked it goes back to that position. The scene is drawn at once either way.
    if (ticked)
        p.z -= gun.recoilLength;
    setItemPosition(preview.objectItem(selectedObject), p);
    preview.renderNow();
}

void addNormalLines(PreviewScene& preview, const ShipModel& model, bool vertexNormals, bool faceNormals)
{
    if (!vertexNormals && !faceNormals)
        return;
    // Texturing is turned off for the preview whenever any normals are shown.
    preview.textured = false;
    const double scale = preview.rig.viewScale;
    const std::size_t count = std::min(model.objects.size(), preview.objectItems.size());
    for (std::size_t i = 0; i < count; ++i) {
        const PolygonObject& o = model.objects[i];
        SceneItem& item = preview.objectItems[i];
        if (!item.mesh)
            continue;
        if (vertexNormals && o.vertexNormalCount > 0) {
            for (const Vertex& v : o.vertices) {
                // A vertex's normal index counts the face normals first. With 10 face normals,
                // index 12 reads vertexNormals[2], while index 5 gives -5 and is skipped.
                const std::int64_t n = static_cast<std::int64_t>(v.normalIndex) - o.faceNormalCount;
                if (n < 0 || n >= static_cast<std::int64_t>(o.vertexNormals.size()))
                    continue; // a vertex without a vertex normal of its own
                buildLineGizmo({v.x, v.y, v.z}, o.vertexNormals[static_cast<std::size_t>(n)], item, scale);
            }
        }
        if (faceNormals && o.faceNormalCount > 0) {
            const auto vertexCount = static_cast<std::int64_t>(o.vertices.size());
            for (const Polygon& p : o.polygons) {
                if (p.faceNormal < 0 || static_cast<std::size_t>(p.faceNormal) >= o.faceNormals.size())
                    continue;
                if (p.vertex0 < 0 || p.vertex0 >= vertexCount || p.vertex1 < 0 || p.vertex1 >= vertexCount ||
                    p.vertex2 < 0 || p.vertex2 >= vertexCount)
                    continue;
                const Vertex& a = o.vertices[static_cast<std::size_t>(p.vertex0)];
                const Vertex& b = o.vertices[static_cast<std::size_t>(p.vertex1)];
                const Vertex& c = o.vertices[static_cast<std::size_t>(p.vertex2)];
                // Each face normal is drawn from the centre of the polygon's first three vertices,
                // once every index has been checked against the object's lists.
                const Vector3 centre{(a.x + b.x + c.x) / 3, (a.y + b.y + c.y) / 3, (a.z + b.z + c.z) / 3};
                buildLineGizmo(centre, o.faceNormals[static_cast<std::size_t>(p.faceNormal)], item, scale);
            }
        }
        // The lines are faces without area and show only as outlines, so the whole object mesh is
        // switched to unlit wireframe.
        item.mesh->setRenderMode(kRenderWireframeUnlit);
    }
}

} // namespace skelvar
