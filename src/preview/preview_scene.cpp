#include "preview/preview_scene.h"

#include <algorithm>
#include <cmath>

#include "base/event_log.h"
#include "base/number_format.h"
#include "geometry/matrix_math.h"
#include "preview/gizmo_shapes.h"

namespace skelvar {

namespace {

// A million-polygon object would spend most of its build handing control to
// the window; every this many polygons is often enough to stay responsive.
constexpr std::size_t kPolygonsPerEventPass = 2048;

PackedColour packed(const std::array<int, 3>& c) { return packColour255(c[0], c[1], c[2]); }

std::string num(std::int64_t v) { return formatInt(v); }

// What a polygon's material gives its faces: their texture and material
// slots in the mesh (0 = none) and whether a reversed face goes with each.
struct MaterialFaces {
    bool known = false;
    bool twoSided = false;
    std::uint32_t textureSlot = 0, materialSlot = 0;
};

// Appends the faces of the object's polygons, a reversed one after each
// polygon of a two-sided material. kindOf(material) tells what a material
// gives; beforeTwoSided(k) runs before a run of two-sided polygons starting
// at k goes in, and everyPass(k) at every kPolygonsPerEventPass-th polygon.
// Polygons come in runs of one material: each run is appended in one call,
// in pieces of at most kPolygonsPerEventPass polygons, which finds where
// the run ends as it reads the polygons. A two-sided run is found first:
// room for its back faces was made for the polygons that have them.
template <typename KindOf, typename BeforeTwoSided, typename EveryPass>
void appendPolygonFaces(Mesh& mesh, const PolygonObject& o, PackedColour colour, KindOf&& kindOf,
                        BeforeTwoSided&& beforeTwoSided, EveryPass&& everyPass)
{
    const auto unsignedVertexCount = static_cast<std::uint64_t>(o.vertices.size());
    const std::size_t polygonCount = o.polygons.size();
    const auto outside = [&](std::int32_t v) { return static_cast<std::uint64_t>(v) >= unsignedVertexCount; };
    for (std::size_t k = 0; k < polygonCount;) {
        // A polygon naming a vertex the object does not have cannot be drawn
        // (a negative index turns into a large unsigned one). A run starts at
        // one that can, so that a material's slots are taken at its first
        // face; inside a run appendPolygons leaves such polygons out.
        const Polygon& p = o.polygons[k];
        if (outside(p.vertex0) || outside(p.vertex1) || outside(p.vertex2)) {
            ++k;
            continue;
        }
        const std::int32_t material = p.material;
        const MaterialFaces& kind = kindOf(material);
        std::size_t end = std::min(polygonCount, (k / kPolygonsPerEventPass + 1) * kPolygonsPerEventPass);
        if (kind.twoSided) {
            const std::size_t pieceEnd = end;
            end = k + 1;
            while (end < pieceEnd && o.polygons[end].material == material)
                ++end;
            beforeTwoSided(k);
        }
        const Polygon* stopped = mesh.appendPolygons(o.vertices.data(), o.vertices.size(), o.polygons.data() + k,
                                                     o.polygons.data() + end, kind.twoSided, kind.textureSlot,
                                                     kind.materialSlot, colour);
        if (k % kPolygonsPerEventPass == 0)
            everyPass(k);
        k = static_cast<std::size_t>(stopped - o.polygons.data());
    }
}

} // namespace

// Takes the meshes and frames of the object and chunk records out of the tree.
static void removeItemsFromTree(PreviewScene& preview);

std::optional<PackedColour> backgroundColour(int renderBackground)
{
    switch (renderBackground) {
    case 1: return packed(kBackgroundBlack);
    case 2: return packed(kBackgroundGray);
    case 3: return packed(kBackgroundLightGray);
    default: return std::nullopt;
    }
}

void applyBackground(PreviewScene& preview, int renderBackground)
{
    if (const auto c = backgroundColour(renderBackground))
        preview.scene.root()->setBackground(*c);
}

void initScene(PreviewScene& preview, int renderBackground)
{
    applyBackground(preview, renderBackground);
    preview.scene.viewport().setBackClipping(kBackClippingDistance);
    ViewRig& rig = preview.rig;
    const FrameHandle& root = preview.scene.root();
    rig.pivot = Frame::create(root);
    rig.pivot->setName("pivot");
    rig.camera = preview.scene.viewport().camera();
    rig.modelRoot = Frame::create(rig.pivot);
    rig.modelRoot->setName("modelRoot");
    rig.orbit = Frame::create(rig.pivot);
    rig.orbit->setName("orbit");
    rig.dolly = Frame::create(rig.orbit);
    rig.dolly->setName("dolly");
    rig.dolly->addChild(rig.camera);
    rig.lightHolder = Frame::create(rig.camera);
    rig.lightHolder->setName("lightHolder");
    rig.viewScale = 1;
}

MaterialHandle createPreviewMaterial(const ObjectMaterial& material)
{
    auto m = Material::create(0);
    m->setAmbient(material.ambient[0], material.ambient[1], material.ambient[2]);
    m->setSpecular(material.specular[0], material.specular[1], material.specular[2]);
    if (material.selfIlluminated)
        m->setEmissive(255, 255, 255);
    return m;
}

void createPreviewMaterials(PreviewScene& preview, const ShipModel& model)
{
    preview.materials.clear();
    for (const auto& m : model.materials)
        preview.materials.push_back(createPreviewMaterial(m));
    preview.textures.resize(model.textures.size());
}

void setPreviewTexture(PreviewScene& preview, int textureIndex, TextureHandle texture)
{
    if (textureIndex < 0)
        return;
    if (static_cast<std::size_t>(textureIndex) >= preview.textures.size())
        preview.textures.resize(static_cast<std::size_t>(textureIndex) + 1);
    preview.textures[static_cast<std::size_t>(textureIndex)] = std::move(texture);
}

Matrix4 roundedPlacement(const Matrix4& localMatrix)
{
    Matrix4 r;
    for (int k = 0; k < 16; ++k)
        r[k] = static_cast<float>(roundHalfEven(localMatrix[k], 4));
    return r;
}

void buildObjectItem(PreviewScene& preview, const ShipModel& model, int i, EventLog& log, StatusReporter& status)
{
    if (i < 0 || static_cast<std::size_t>(i) >= model.objects.size())
        return;
    if (preview.objectItems.size() <= static_cast<std::size_t>(i))
        preview.objectItems.resize(static_cast<std::size_t>(i) + 1);
    const PolygonObject& o = model.object(i);
    SceneItem& item = preview.objectItem(i);

    if (item.shown) {
        if (item.frame)
            item.frame->deleteVisual(item.mesh);
        item.shown = false;
    }
    status.setStatus(StatusLabel::Main, "Creating 3d object " + o.name);

    // Materials actually present: one counting pass, then a line per material.
    const int materialCount = std::min<int>(model.materialCount, static_cast<int>(model.materials.size()));
    if (log.wants(2) && materialCount > 0) {
        std::vector<std::int64_t> counts(static_cast<std::size_t>(materialCount), 0);
        for (const auto& p : o.polygons)
            if (p.material >= 0 && p.material < materialCount)
                ++counts[static_cast<std::size_t>(p.material)];
        for (int m = 0; m < materialCount; ++m) {
            const auto c = counts[static_cast<std::size_t>(m)];
            if (c <= 0)
                continue;
            const int tex = model.materials[static_cast<std::size_t>(m)].texture;
            const std::string texName = tex >= 0 && static_cast<std::size_t>(tex) < model.textures.size()
                                            ? model.textures[static_cast<std::size_t>(tex)].name
                                            : std::string();
            log.logLine(2, "  Object " + o.name + " face count for material " + num(m) + " " + texName + ": " + num(c));
        }
    }

    item.placement = roundedPlacement(o.localMatrix);

    log.infoLine("Object #" + num(i) + ": " + o.name + " Mother: " + num(o.mother));
    log.infoLine("  nVertices: " + num(static_cast<std::int64_t>(o.vertices.size())));
    log.infoLine("  nPolygons: " + num(static_cast<std::int64_t>(o.polygons.size())));
    log.infoLine("  nFaceNormals: " + num(o.faceNormalCount));
    log.infoLine("  nVertexNormals: " + num(o.vertexNormalCount));

    auto mesh = Mesh::create();
    status.setStatus(StatusLabel::Main, "Creating 3d preview");
    const std::int64_t upper = static_cast<std::int64_t>(o.polygons.size()) - 1;
    status.setProgressRange(ProgressBar::Secondary, static_cast<int>(std::clamp<std::int64_t>(upper, 1, INT32_MAX)));
    status.setProgress(ProgressBar::Secondary, 0);

    // Faces per material: texture only when its entry is loaded, and then the
    // material too; a second, reversed face for two-sided materials. Room is
    // made for one face per polygon; the extra faces are counted (and room
    // made for them) only when the first two-sided polygon comes, so an
    // object without any is not read twice.
    mesh->reserve(o.polygons.size(), o.polygons.size() * 3);
    bool twoSidedCounted = false;
    const auto makeRoomForBackFaces = [&](std::size_t from) {
        twoSidedCounted = true;
        std::size_t extra = 0;
        for (std::size_t k = from; k < o.polygons.size(); ++k) {
            const std::int32_t m = o.polygons[k].material;
            if (m >= 0 && m < materialCount && model.materials[static_cast<std::size_t>(m)].twoSided)
                ++extra;
        }
        const std::size_t faces = mesh->faceCount() + (o.polygons.size() - from) + extra;
        mesh->reserve(faces, faces * 3);
    };
    // Every face takes the object's colour as it is appended (no pass to
    // recolour them afterwards).
    const int count = model.objectCount > 0 ? model.objectCount : static_cast<int>(model.objects.size());
    const float t = count > 0 ? static_cast<float>(i) / static_cast<float>(count) : 0.0f;
    const PackedColour objectColour = packColour(t, t, 1 - t);
    // What a polygon's material gives its faces, worked out at the first
    // polygon that uses the material (slots are numbered in order of first
    // use) and kept for the rest. Index materialCount: polygons without one.
    std::vector<MaterialFaces> faceKinds(static_cast<std::size_t>(std::max(materialCount, 0)) + 1);
    const auto kindOf = [&](std::int32_t materialIndex) -> const MaterialFaces& {
        const bool valid = materialCount > 0 && materialIndex >= 0 && materialIndex < materialCount;
        MaterialFaces& kind = faceKinds[valid ? static_cast<std::size_t>(materialIndex) : faceKinds.size() - 1];
        if (kind.known)
            return kind;
        kind.known = true;
        if (!valid)
            return kind;
        const ObjectMaterial& m = model.materials[static_cast<std::size_t>(materialIndex)];
        const int tex = m.texture;
        if (tex >= 0 && static_cast<std::size_t>(tex) < model.textures.size() &&
            model.textures[static_cast<std::size_t>(tex)].loaded) {
            // Texture only when its entry is loaded, and then the material too.
            if (static_cast<std::size_t>(tex) < preview.textures.size())
                kind.textureSlot = mesh->textureSlot(preview.textures[static_cast<std::size_t>(tex)]);
            if (static_cast<std::size_t>(materialIndex) < preview.materials.size())
                kind.materialSlot = mesh->materialSlot(preview.materials[static_cast<std::size_t>(materialIndex)]);
        }
        kind.twoSided = m.twoSided;
        return kind;
    };
    appendPolygonFaces(*mesh, o, objectColour, kindOf, [&](std::size_t k) {
        if (!twoSidedCounted)
            makeRoomForBackFaces(k);
    }, [&](std::size_t k) {
        status.setProgress(ProgressBar::Secondary, static_cast<int>(std::min<std::size_t>(k, INT32_MAX)));
        status.processEvents();
    });
    mesh->finishAppending(objectColour);
    if (preview.facesFromModel) {
        // The same faces again, from the polygons as they are then and the
        // slots worked out now.
        mesh->setFaceSource([&model, i, materialCount, objectColour, kinds = std::move(faceKinds)](Mesh& m) {
            if (static_cast<std::size_t>(i) >= model.objects.size())
                return;
            const auto kindOf = [&](std::int32_t materialIndex) -> const MaterialFaces& {
                const bool valid = materialIndex >= 0 && materialIndex < materialCount;
                return kinds[valid ? static_cast<std::size_t>(materialIndex) : kinds.size() - 1];
            };
            appendPolygonFaces(m, model.object(i), objectColour, kindOf, [](std::size_t) {}, [](std::size_t) {});
        });
    }
    status.setProgress(ProgressBar::Secondary, static_cast<int>(std::clamp<std::int64_t>(upper, 0, INT32_MAX)));

    mesh->setRenderMode(kRenderSolidFlatLit);
    status.setStatus(StatusLabel::Main, "Optimizing mesh");
    mesh->setPerspectiveCorrect(true);

    item.baseColour = {t, t, 1 - t};

    item.name = o.name;
    item.mesh = mesh;
    // A rebuilt object keeps its frame, so its children stay under it and the
    // frame keeps its place in the tree.
    if (!item.frame)
        item.frame = Frame::create();
    item.frame->setName("peo_" + o.name);
    item.frame->addVisual(mesh);

    log.infoLine("  Size is: X:" + formatSingle(o.size.x) + " Y: " + formatSingle(o.size.y) +
                 " Z: " + formatSingle(o.size.z));
    preview.rig.viewScale = grownViewScale(preview.rig.viewScale, o.size);
    item.size = o.size;
}

void reparentObjectFrame(PreviewScene& preview, const ShipModel& model, int i)
{
    if (i < 0 || static_cast<std::size_t>(i) >= preview.objectItems.size() ||
        static_cast<std::size_t>(i) >= model.objects.size())
        return;
    SceneItem& item = preview.objectItem(i);
    if (!item.frame || !preview.rig.modelRoot)
        return;
    const int mother = model.object(i).mother;
    FrameHandle parent = preview.rig.modelRoot;
    if (mother != 0 && mother - 1 >= 0 && static_cast<std::size_t>(mother - 1) < preview.objectItems.size() &&
        mother - 1 != i && preview.objectItems[static_cast<std::size_t>(mother - 1)].frame)
        parent = preview.objectItems[static_cast<std::size_t>(mother - 1)].frame;
    if (item.frame->parent() != parent)
        parent->addChild(item.frame);
    if (item.frame->parent() != parent)
        preview.rig.modelRoot->addChild(item.frame); // a mother below its own child: keep it drawn
}

void attachObjectItem(PreviewScene& preview, const ShipModel& model, int i)
{
    if (i < 0 || static_cast<std::size_t>(i) >= preview.objectItems.size() ||
        static_cast<std::size_t>(i) >= model.objects.size())
        return;
    SceneItem& item = preview.objectItem(i);
    if (!item.frame)
        return;
    reparentObjectFrame(preview, model, i);
    if (item.mesh)
        item.frame->addVisual(item.mesh);
    item.shown = true;
}

void refreshObjectFrame(PreviewScene& preview, const ShipModel& model, int i)
{
    if (i < 0 || static_cast<std::size_t>(i) >= preview.objectItems.size() ||
        static_cast<std::size_t>(i) >= model.objects.size())
        return;
    SceneItem& item = preview.objectItem(i);
    const Matrix4& m = model.object(i).localMatrix;
    item.placement = roundedPlacement(m);
    setItemPosition(item, {item.placement[3], item.placement[7], item.placement[11]});
    setItemRotation(item, orientationQuaternion(eulerFromRotation(m)));
}

void addViewLight(PreviewScene& preview)
{
    ViewRig& rig = preview.rig;
    if (rig.light)
        rig.lightHolder->deleteLight(rig.light);
    rig.light = Light::createPoint(packed(kViewLightColour));
    const auto s = static_cast<float>(rig.viewScale);
    rig.lightHolder->setPosition(rig.camera.get(), {-s, -s, 0});
    rig.lightHolder->addLight(rig.light);
}

void removeViewLight(PreviewScene& preview)
{
    if (preview.rig.light && preview.rig.lightHolder)
        preview.rig.lightHolder->deleteLight(preview.rig.light);
    preview.rig.light.reset();
}

void addOriginAxes(PreviewScene& preview)
{
    if (preview.objectItems.empty() || !preview.objectItems[0].frame)
        return;
    const FrameHandle& holder = preview.objectItems[0].frame;
    preview.originAxes.clear();
    const struct {
        Vector3 direction;
        std::array<int, 3> colour;
    } axes[3] = {{{1, 0, 0}, kAxisColourX}, {{0, 1, 0}, kAxisColourY}, {{0, 0, 1}, kAxisColourZ}};
    for (const auto& axis : axes) {
        auto frame = Frame::create(holder);
        auto mesh = Mesh::create();
        mesh->setRenderMode(kRenderWireframeUnlit);
        addShapeToMesh(*mesh, coneShape({0, 0, 0}, axis.direction, 0.1f, 0.0f, preview.rig.viewScale));
        mesh->setColour(packed(axis.colour));
        frame->addVisual(mesh);
        preview.originAxes.push_back(frame);
    }
    preview.renderNow();
}

MeshHandle buildAxesMesh(const Vector3& size)
{
    auto mesh = Mesh::create();
    const struct {
        Vector3 end;
        std::array<int, 3> colour;
    } axes[3] = {{{2 * size.x, 0, 0}, kAxisColourX}, {{0, 2 * size.y, 0}, kAxisColourY}, {{0, 0, 2 * size.z}, kAxisColourZ}};
    for (const auto& axis : axes) {
        const FaceCorner o{0, 0, 0, 0, 0};
        const FaceCorner e{axis.end.x, axis.end.y, axis.end.z, 0, 0};
        const PackedColour c = packed(axis.colour);
        mesh->addTriangle(o, e, o, nullptr, nullptr, c);
        mesh->addTriangle(e, o, e, nullptr, nullptr, c);
    }
    mesh->setRenderMode(kRenderWireframeUnlit);
    return mesh;
}

void attachAxesIndicator(PreviewScene& preview, int i)
{
    if (i < 0 || static_cast<std::size_t>(i) >= preview.objectItems.size())
        return;
    SceneItem& item = preview.objectItem(i);
    if (!item.frame)
        return;
    SceneItem& axes = preview.axesItem;
    // The indicator belongs to one object at a time.
    if (axes.frame && axes.mesh)
        axes.frame->deleteVisual(axes.mesh);
    axes.mesh = buildAxesMesh(item.size);
    axes.name = item.name;
    axes.frame = item.frame;
    axes.size = item.size;
    item.frame->addVisual(axes.mesh);
    axes.shown = true;
}

void removeAxesIndicator(PreviewScene& preview, int i)
{
    if (i < 0 || static_cast<std::size_t>(i) >= preview.objectItems.size())
        return;
    SceneItem& item = preview.objectItem(i);
    if (item.frame && preview.axesItem.mesh)
        item.frame->deleteVisual(preview.axesItem.mesh);
    if (preview.axesItem.frame == item.frame)
        preview.axesItem.shown = false;
}

Vector3 objectTranslation(const ShipModel& model, int i)
{
    if (i < 0 || static_cast<std::size_t>(i) >= model.objects.size())
        return {};
    const Matrix4& m = model.object(i).localMatrix;
    return {m[3], m[7], m[11]};
}

void setItemPosition(SceneItem& item, const Vector3& position)
{
    if (item.frame)
        item.frame->setPosition(item.frame->parent().get(), position);
}

void setItemRotation(SceneItem& item, const Quaternion& rotation)
{
    if (item.frame)
        item.frame->setRotation(item.frame->parent().get(), rotation);
}

void setItemAngles(SceneItem& item, const Vector3& radians) { setItemRotation(item, keyframeQuaternion(radians)); }

void setRenderStyle(PreviewScene& preview, bool textured)
{
    preview.textured = textured;
    for (auto& item : preview.objectItems)
        if (item.mesh)
            item.mesh->setRenderMode(textured ? kRenderSolidFlatLit : kRenderWireframeUnlit);
}

void clearScene(PreviewScene& preview)
{
    if (preview.rig.modelRoot && preview.rig.modelRoot->childCount() > 0) {
        removeItemsFromTree(preview);
        removeViewLight(preview);
    }
    // The records go with the documents they mirror; the next load makes new ones.
    preview.objectItems.clear();
    preview.chunkItems.clear();
    preview.axesItem = SceneItem();
    preview.originAxes.clear();
}

static void removeItemsFromTree(PreviewScene& preview)
{
    for (auto& item : preview.chunkItems) {
        if (item.shown && item.frame && item.mesh)
            item.frame->deleteVisual(item.mesh);
        item.shown = false;
    }
    for (auto& item : preview.objectItems) {
        if (!item.frame)
            continue;
        if (item.shown && item.mesh)
            item.frame->deleteVisual(item.mesh);
        item.shown = false;
        if (auto parent = item.frame->parent())
            parent->deleteChild(item.frame);
    }
}

double grownViewScale(double scale, const Vector3& size)
{
    for (const float c : {size.x, size.y, size.z})
        if (std::isfinite(c))
            scale = std::max(scale, static_cast<double>(std::abs(c)));
    return scale;
}

double effectiveViewScale(const ViewRig& rig)
{
    return rig.viewScale > 0 && std::isfinite(rig.viewScale) ? rig.viewScale : 1.0;
}

} // namespace skelvar
