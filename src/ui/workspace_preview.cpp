/*
 * Carries out the workspace's scene hooks on a shared PreviewScene, mostly by forwarding to the
 * preview layer's build, attach and frame functions. preview_.objectItems holds one SceneItem per
 * model object at the same index, so every hook reaches an object through item(index). Each item's
 * shown flag records whether its mesh is on its frame, and the hooks add or remove the mesh only
 * when that flag changes. preview_.axesItem.name marks the object that carries the axes indicator.
 */
#include "ui/workspace_preview.h"

#include <algorithm>

#include "preview/gizmos.h"

namespace skelvar {

// Returns null for a negative index or one past objectItems. A later resize can move the items, so
// the pointer is used at once.
SceneItem* PreviewWorkspaceScene::item(int index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= preview_.objectItems.size())
        return nullptr;
    return &preview_.objectItems[static_cast<std::size_t>(index)];
}

void PreviewWorkspaceScene::clear(bool keepScene)
{
    // On exit the documents go but the scene stays as it is.
    if (!keepScene)
        clearScene(preview_);
}

float PreviewWorkspaceScene::buildShip(Workspace& ws)
{
    ShipModel& model = ws.model;
    // viewScale is reset here and returned at the end, so the result is whatever the steps below
    // store in it, or 0 if none does.
    preview_.rig.viewScale = 0;
    createPreviewMaterials(preview_, model);
    // A texture is set only if it is marked loaded and ws.textureImages has an image under its
    // name. The index passed is its position in model.textures.
    for (std::size_t t = 0; t < model.textures.size(); ++t) {
        if (!model.textures[t].loaded)
            continue;
        const auto it = ws.textureImages.find(model.textures[t].name);
        if (it == ws.textureImages.end())
            continue;
        setPreviewTexture(preview_, static_cast<int>(t),
                          Texture::fromRgba(it->second.width, it->second.height, it->second.rgba));
    }
    // Clearing before resizing gives each object a fresh default item. Deleted objects keep an
    // empty slot, so item indices stay equal to object indices.
    preview_.objectItems.clear();
    preview_.objectItems.resize(model.objects.size());
    const int count = static_cast<int>(model.objects.size());
    // Every live item is built before the second loop attaches and positions any of them.
    for (int i = 0; i < count; ++i)
        if (!model.objects[static_cast<std::size_t>(i)].isDeleted())
            buildObjectItem(preview_, model, i, ws.log(), ws.host());
    for (int i = 0; i < count; ++i) {
        if (model.objects[static_cast<std::size_t>(i)].isDeleted())
            continue;
        attachObjectItem(preview_, model, i);
        skelvar::refreshObjectFrame(preview_, model, i);
    }
    preview_.textured = ws.textured;
    if (!ws.textured)
        setRenderStyle(preview_, false);
    if (options_.originAxes)
        addOriginAxes(preview_);
    return static_cast<float>(preview_.rig.viewScale);
}

void PreviewWorkspaceScene::buildChunks(Workspace& ws)
{
    buildChunkItems(preview_, ws.mex.chunks, ws.guns, ws.model);
}

void PreviewWorkspaceScene::addViewLight(Workspace&) { skelvar::addViewLight(preview_); }

void PreviewWorkspaceScene::resetView(Workspace& ws)
{
    skelvar::resetView(preview_, drag_, ws.selectedObject, -1, ws.mex.chunks);
}

void PreviewWorkspaceScene::refreshObjectFrame(Workspace& ws, int index)
{
    skelvar::refreshObjectFrame(preview_, ws.model, index);
}

void PreviewWorkspaceScene::render() { preview_.renderNow(); }

void PreviewWorkspaceScene::objectAdded(Workspace& ws, int index)
{
    if (index < 0)
        return;
    // Grows objectItems to hold the index, so an object appended past the current end gets its
    // slot.
    if (preview_.objectItems.size() <= static_cast<std::size_t>(index))
        preview_.objectItems.resize(static_cast<std::size_t>(index) + 1);
    buildObjectItem(preview_, ws.model, index, ws.log(), ws.host());
    SceneItem* it = item(index);
    if (!it || !it->frame)
        return;
    // The frame goes straight under modelRoot. shown is set as the mesh is added, so later show
    // and hide calls see the mesh as present.
    preview_.rig.modelRoot->addChild(it->frame);
    it->frame->addVisual(it->mesh);
    it->shown = true;
    skelvar::refreshObjectFrame(preview_, ws.model, index);
}

void PreviewWorkspaceScene::reattachObjectFrame(Workspace& ws, int index)
{
    reparentObjectFrame(preview_, ws.model, index);
}

void PreviewWorkspaceScene::objectRenamed(Workspace& ws, int index)
{
    SceneItem* it = item(index);
    if (!it || static_cast<std::size_t>(index) >= ws.model.objects.size())
        return;
    const std::string& name = ws.model.objects[static_cast<std::size_t>(index)].name;
    // The axes indicator follows the rename only when axesItem refers to this item by both name
    // and frame.
    if (preview_.axesItem.name == it->name && preview_.axesItem.frame == it->frame)
        preview_.axesItem.name = name;
    it->name = name;
    if (it->frame)
        it->frame->setName("peo_" + name);
}

void PreviewWorkspaceScene::objectDeleted(Workspace&, int index)
{
    SceneItem* it = item(index);
    if (!it)
        return;
    // The slot stays, renamed to kDeletedName. The mesh is removed only if it was shown, so a
    // second delete removes nothing.
    it->name = kDeletedName;
    if (it->shown && it->frame && it->mesh)
        it->frame->deleteVisual(it->mesh);
    it->shown = false;
}

void PreviewWorkspaceScene::setObjectShown(Workspace&, int index, bool shown)
{
    SceneItem* it = item(index);
    if (!it || !it->frame)
        return;
    // An empty name never counts as carrying the axes, even when axesItem.name is empty too.
    const bool axesHere = !it->name.empty() && preview_.axesItem.name == it->name;
    if (shown) {
        if (!it->shown && it->mesh) {
            it->shown = true;
            it->frame->addVisual(it->mesh);
        }
        if (axesHere)
            attachAxesIndicator(preview_, index);
    } else {
        if (it->shown && it->mesh) {
            it->shown = false;
            it->frame->deleteVisual(it->mesh);
        }
        if (axesHere)
            removeAxesIndicator(preview_, index);
    }
}

void PreviewWorkspaceScene::highlightObject(Workspace& ws, int index)
{
    SceneItem* it = item(index);
    // Hidden items are not highlighted. The preference's selection colour replaces the mesh
    // colour, drawn unlit, solid when textured and wireframe otherwise.
    if (!it || !it->shown || !it->mesh)
        return;
    const auto& c = ws.prefs().selectionColour;
    it->mesh->setColour(packColour255(c[0], c[1], c[2]));
    it->mesh->setRenderMode(ws.textured ? kRenderSolidUnlit : kRenderWireframeUnlit);
    attachAxesIndicator(preview_, index);
}

void PreviewWorkspaceScene::unhighlightObject(Workspace& ws, int index)
{
    // Unhighlighting also restores the base colour and lit mode of a hidden item, but it removes
    // the axes only when the item is shown.
    SceneItem* it = item(index);
    if (!it || !it->mesh)
        return;
    it->mesh->setColourRgb(it->baseColour[0], it->baseColour[1], it->baseColour[2]);
    it->mesh->setRenderMode(ws.textured ? kRenderSolidFlatLit : kRenderWireframeLit);
    if (it->shown)
        removeAxesIndicator(preview_, index);
}

void PreviewWorkspaceScene::rebuildObject(Workspace& ws, int index)
{
    // Unlike buildShip, which starts viewScale at 0, a rebuild starts from the workspace's current
    // scale.
    preview_.rig.viewScale = ws.viewScale;
    buildObjectItem(preview_, ws.model, index, ws.log(), ws.host());
    attachObjectItem(preview_, ws.model, index);
    skelvar::refreshObjectFrame(preview_, ws.model, index);
    SceneItem* it = item(index);
    if (it && !it->name.empty() && preview_.axesItem.name == it->name)
        attachAxesIndicator(preview_, index);
}

void PreviewWorkspaceScene::chunksChanged(Workspace& ws)
{
    for (int i = 0; i < ws.mex.chunkCount(); ++i)
        buildChunkGizmo(preview_, ws.mex.chunks, i, GizmoBuild::AfterRescale, ws.guns, ws.model);
}

std::vector<std::vector<std::string>> PreviewWorkspaceScene::pick(Workspace&, int x, int y)
{
    std::vector<std::vector<std::string>> out;
    // Produces one inner list per hit, in the viewport's order, holding the names of that hit's
    // frames.
    for (const PickHit& hit : preview_.scene.viewport().pick(x, y)) {
        std::vector<std::string> names;
        names.reserve(hit.frames.size());
        for (const auto& f : hit.frames)
            names.push_back(f->name());
        out.push_back(std::move(names));
    }
    return out;
}

void PreviewWorkspaceScene::showAllChunks()
{
    for (int i = 0; i < static_cast<int>(preview_.chunkItems.size()); ++i)
        if (preview_.chunkItems[static_cast<std::size_t>(i)].mesh)
            showChunkItem(preview_, i);
}

} // namespace skelvar
