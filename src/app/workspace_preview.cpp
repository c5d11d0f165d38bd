/*
 * Carries out the workspace's change notices on a PreviewScene held by reference, and drives
 * animation playback on it. workspaceChanged maps each notice to one scene operation and then
 * renders once. Object and chunk items sit in the scene's vectors at their document index. A
 * deleted object or chunk keeps its slot: it is renamed kDeletedName and its mesh leaves the
 * scene. Playback buttons, the spin and the sequence preview share playback_ and captions_, and
 * each of them reads time through now().
 */
#include "app/workspace_preview.h"

#include <algorithm>
#include <chrono>

#include "anim/smd_file.h"
#include "app/animation_commands.h"
#include "mex/mex_tree.h"
#include "panels/hierarchy.h"
#include "preview/gizmos.h"

namespace skelvar {

// Every notice except Cleared ends in one render() below; Cleared returns early, so a scene kept
// on exit is not redrawn.
void PreviewWorkspaceScene::workspaceChanged(Workspace& ws, const WorkspaceChange& c)
{
    switch (c.what) {
    case Change::Cleared:
        // Nothing to draw until the next load, and nothing left to play.
        stopPlaying();
        // c.flag is keepScene: true leaves the scene as it stands and only stops playback.
        clear(c.flag);
        return;
    case Change::ObjectsLoaded: buildShip(ws); break;
    case Change::ChunksLoaded:
        // The old chunk items are detached first, so a second chunk load does not leave the
        // previous gizmos in the scene.
        removeChunks(ws);
        buildChunks(ws);
        break;
    case Change::LoadFinished:
        // The light comes before resetView, which places the camera from the selected object and
        // the chunks.
        addViewLight(ws);
        resetView(ws);
        break;
    case Change::DocumentsRestored:
        // Playback stops before the rebuild, because its key sets drive frames that rebuildAll
        // replaces.
        stopPlaying();
        rebuildAll(ws);
        break;
    case Change::ObjectAdded: objectAdded(ws, c.index); break;
    case Change::ObjectDeleted: objectDeleted(ws, c.index); break;
    case Change::ObjectRenamed: objectRenamed(ws, c.index); break;
    case Change::ObjectReparented:
        reattachObjectFrame(ws, c.index);
        break;
    case Change::ObjectMatrix: refreshObjectFrame(ws, c.index); break;
    case Change::ObjectMesh: rebuildObject(ws, c.index); break;
    case Change::ObjectShown: setObjectShown(ws, c.index, c.flag); break;
    case Change::SelectionChanged:
        // c.other is the previous selection and c.index the new one; -1 means none. Unhighlighting
        // first removes the old axes indicator before highlight attaches it to the new object, and
        // a reselected object ends up highlighted.
        if (c.other >= 0)
            unhighlightObject(ws, c.other);
        if (c.index >= 0)
            highlightObject(ws, c.index);
        break;
    case Change::MaterialsAdded: materialsAdded(ws, c.index, c.other); break;
    case Change::ObjectsImported: objImportFinished(ws, c.index); break;
    case Change::ChunkAdded: chunkAdded(ws, c.index, c.text); break;
    case Change::ChunkEdited: chunkEdited(ws, c.index); break;
    case Change::ChunkDeleted: chunkDeleted(ws, c.index); break;
    case Change::ChunkShown: setChunkShown(ws, c.index, c.flag); break;
    case Change::ChunkHighlighted: highlightChunk(ws, c.index, c.flag); break;
    case Change::ChunksRescaled: chunksChanged(ws); break;
    case Change::MaterialChanged:
        // Meshes hold the material itself: its values change in place.
        if (c.index >= 0 && static_cast<std::size_t>(c.index) < preview_.materials.size() &&
            static_cast<std::size_t>(c.index) < ws.model.materials.size() && preview_.materials[static_cast<std::size_t>(c.index)])
            *preview_.materials[static_cast<std::size_t>(c.index)] =
                *createPreviewMaterial(ws.model.materials[static_cast<std::size_t>(c.index)]);
        break;
    // These notices change nothing drawn, but the scene is still rendered below.
    case Change::TexturesChanged:
    case Change::AnimationsChanged:
    case Change::KeysChanged:
    case Change::GunsChanged: // the gun's chunk is edited with it
    case Change::HistoryChanged:
        break;
    }
    render();
}

// The same build order as a load: ship, chunks, light. resetView is skipped, so the camera keeps
// its position.
void PreviewWorkspaceScene::rebuildAll(Workspace& ws)
{
    // As a load builds it, but the camera stays where the user left it.
    clearScene(preview_);
    buildShip(ws);
    buildChunks(ws);
    addViewLight(ws);
    // What the trees show unticked stays hidden; the selection keeps its look.
    for (KeyedTree::Position node : ws.hierarchy.collectionOrder()) {
        // Keys that name no existing object fail objectExists and are skipped.
        const int index = objectIndexOfKey(ws.hierarchy.key(node));
        if (!ws.hierarchy.tick(node) && ws.objectExists(index))
            setObjectShown(ws, index, false);
    }
    for (KeyedTree::Position node : ws.mex.tree.collectionOrder()) {
        std::string kind;
        int index = -1;
        // A chunk key that does not parse is skipped; only unticked chunks are touched, because
        // new gizmos are not hidden here.
        if (!ws.mex.tree.tick(node) && parseMexChunkKey(ws.mex.tree.key(node), kind, index))
            setChunkShown(ws, index, false);
    }
    if (ws.objectExists(ws.selectedObject))
        highlightObject(ws, ws.selectedObject);
}

// Returns null when no item exists for the index.
SceneItem* PreviewWorkspaceScene::item(int index)
{
    return preview_.findObjectItem(index);
}

void PreviewWorkspaceScene::clear(bool keepScene)
{
    // On exit the documents go but the scene stays as it is.
    if (!keepScene)
        clearScene(preview_);
}

float PreviewWorkspaceScene::buildShip(Workspace& ws)
{
    const ShipModel& model = ws.model;
    // Starts at 0 so the previous ship's scale does not carry into the value returned below.
    preview_.rig.viewScale = 0;
    createPreviewMaterials(preview_, model);
    for (std::size_t t = 0; t < model.textures.size(); ++t) {
        // Only loaded textures with a decoded image under the same name in ws.textureImages get a
        // texture; the rest keep none.
        if (!model.textures[t].loaded)
            continue;
        const auto it = ws.textureImages.find(model.textures[t].name);
        if (it == ws.textureImages.end())
            continue;
        setPreviewTexture(preview_, static_cast<int>(t),
                          Texture::fromRgba(it->second.width, it->second.height, it->second.rgba));
    }
    // Cleared and resized so slot i matches object i; deleted objects leave their slot empty.
    preview_.objectItems.clear();
    preview_.objectItems.resize(model.objects.size());
    const int count = static_cast<int>(model.objects.size());
    for (int i = 0; i < count; ++i)
        if (!model.object(i).isDeleted())
            buildObjectItem(preview_, model, i, ws.log(), ws.host());
    // Attaching waits until every item is built, so an object whose mother comes later in the list
    // still finds the mother's frame.
    for (int i = 0; i < count; ++i) {
        if (model.object(i).isDeleted())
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

// Negative indices are ignored. The vector grows to index + 1: index 5 with 3 slots gives 6 slots,
// and the two empty ones stay null.
void PreviewWorkspaceScene::objectAdded(Workspace& ws, int index)
{
    if (index < 0)
        return;
    if (preview_.objectItems.size() <= static_cast<std::size_t>(index))
        preview_.objectItems.resize(static_cast<std::size_t>(index) + 1);
    buildObjectItem(preview_, ws.model, index, ws.log(), ws.host());
    SceneItem* it = item(index);
    if (!it || !it->frame)
        return;
    // The frame goes straight under the model root, not under a mother; a later reparent notice
    // moves it.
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
    const std::string& name = ws.model.object(index).name;
    // The axes item is matched by name and frame, so it is renamed too; setObjectShown and
    // rebuildObject later find it by that name.
    if (preview_.axesItem.name == it->name && preview_.axesItem.frame == it->frame)
        preview_.axesItem.name = name;
    it->name = name;
    // The frame's name is "peo_" + the object name, so "hull" gives "peo_hull".
    if (it->frame)
        it->frame->setName("peo_" + name);
}

void PreviewWorkspaceScene::objectDeleted(Workspace&, int index)
{
    SceneItem* it = item(index);
    if (!it)
        return;
    it->name = kDeletedName;
    // The mesh is removed only while shown; a hidden mesh is already off its frame.
    if (it->shown && it->frame && it->mesh)
        it->frame->deleteVisual(it->mesh);
    it->shown = false;
}

void PreviewWorkspaceScene::setObjectShown(Workspace&, int index, bool shown)
{
    SceneItem* it = item(index);
    if (!it || !it->frame)
        return;
    // An empty name never counts as holding the axes indicator, even when the axes item's name is
    // empty too.
    const bool axesHere = !it->name.empty() && preview_.axesItem.name == it->name;
    if (shown) {
        // it->shown guards against adding or removing the same mesh twice when a notice repeats.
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
    // Hidden objects keep their normal look; the axes indicator is not attached to them.
    if (!it || !it->shown || !it->mesh)
        return;
    const auto& c = ws.prefs().selectionColour;
    it->mesh->setColour(packColour255(c[0], c[1], c[2]));
    // Unlit modes make the selection colour show flat: solid when textured, wireframe otherwise.
    it->mesh->setRenderMode(ws.textured ? kRenderSolidUnlit : kRenderWireframeUnlit);
    attachAxesIndicator(preview_, index);
}

void PreviewWorkspaceScene::unhighlightObject(Workspace& ws, int index)
{
    SceneItem* it = item(index);
    if (!it || !it->mesh)
        return;
    // Restores the item's base colour and the lit mode that matches the textured setting.
    it->mesh->setColourRgb(it->baseColour[0], it->baseColour[1], it->baseColour[2]);
    it->mesh->setRenderMode(ws.textured ? kRenderSolidFlatLit : kRenderWireframeLit);
    if (it->shown)
        removeAxesIndicator(preview_, index);
}

void PreviewWorkspaceScene::rebuildObject(Workspace& ws, int index)
{
    // The workspace's scale is set before the build, so the new mesh matches the rest of the ship.
    preview_.rig.viewScale = ws.viewScale;
    buildObjectItem(preview_, ws.model, index, ws.log(), ws.host());
    attachObjectItem(preview_, ws.model, index);
    skelvar::refreshObjectFrame(preview_, ws.model, index);
    SceneItem* it = item(index);
    // If the axes indicator belonged to this object, it goes on the new mesh as well.
    if (it && !it->name.empty() && preview_.axesItem.name == it->name)
        attachAxesIndicator(preview_, index);
}

void PreviewWorkspaceScene::chunksChanged(Workspace& ws)
{
    // Every chunk's gizmo is rebuilt in AfterRescale mode, whether it is shown or hidden.
    for (int i = 0; i < ws.mex.chunkCount(); ++i)
        buildChunkGizmo(preview_, ws.mex.chunks, i, GizmoBuild::AfterRescale, ws.guns, ws.model);
}

std::vector<PickTarget> PreviewWorkspaceScene::pick(Workspace&, int x, int y)
{
    return pickTargetsAt(preview_, x, y);
}

SceneItem* PreviewWorkspaceScene::chunk(int index)
{
    return preview_.findChunkItem(index);
}

void PreviewWorkspaceScene::colourChunk(const Workspace& ws, int index, bool asSelected)
{
    SceneItem* it = chunk(index);
    if (!it || !it->mesh)
        return;
    // White marks a selected chunk; an index beyond the chunk list is drawn white as well.
    if (asSelected || static_cast<std::size_t>(index) >= ws.mex.chunks.size()) {
        it->mesh->setColour(packColour255(255, 255, 255));
        return;
    }
    const MexColour& c = ws.mex.chunk(index).colour;
    it->mesh->setColour(packColour255(c.red, c.green, c.blue));
}

void PreviewWorkspaceScene::chunkAdded(Workspace& ws, int index, const std::string& itemName)
{
    createChunkItem(preview_, itemName, index);
    buildChunkGizmo(preview_, ws.mex.chunks, index, GizmoBuild::Applied, ws.guns, ws.model);
    showChunkItem(preview_, index);
}

void PreviewWorkspaceScene::setChunkShown(Workspace& ws, int index, bool shown)
{
    if (shown) {
        // The chunk's own colour is set before showing, so a chunk hidden while highlighted comes
        // back unhighlighted.
        colourChunk(ws, index, false);
        showChunkItem(preview_, index);
    } else {
        hideChunkItem(preview_, index);
    }
}

void PreviewWorkspaceScene::highlightChunk(Workspace& ws, int index, bool highlighted)
{
    SceneItem* it = chunk(index);
    if (it && it->shown)
        colourChunk(ws, index, highlighted);
}

void PreviewWorkspaceScene::chunkEdited(Workspace& ws, int index)
{
    buildChunkGizmo(preview_, ws.mex.chunks, index, GizmoBuild::Applied, ws.guns, ws.model);
    // An edited chunk is drawn white, as a selected one is.
    colourChunk(ws, index, true);
}

void PreviewWorkspaceScene::chunkDeleted(Workspace&, int index)
{
    SceneItem* it = chunk(index);
    if (!it)
        return;
    // The slot stays so later chunk indices keep their items; only the name and visibility change.
    it->name = kDeletedName;
    hideChunkItem(preview_, index);
}

void PreviewWorkspaceScene::removeChunks(Workspace&)
{
    for (auto& it : preview_.chunkItems) {
        if (!it.frame)
            continue;
        if (it.mesh)
            it.frame->deleteVisual(it.mesh);
        // Frames with no parent are left as they are; the vector is cleared either way, so every
        // item is dropped.
        if (auto parent = it.frame->parent())
            parent->deleteChild(it.frame);
    }
    preview_.chunkItems.clear();
}

void PreviewWorkspaceScene::poseObject(Workspace&, int index, const Keyframe& key)
{
    poseObjectFromKey(preview_, index, key);
}

void PreviewWorkspaceScene::materialsAdded(Workspace& ws, int firstMaterial, int firstTexture)
{
    const ShipModel& model = ws.model;
    if (preview_.materials.size() < model.materials.size())
        preview_.materials.resize(model.materials.size());
    // A negative first index is clamped to 0, so -1 rebuilds every material. Rebuilding runs from
    // the first index to the end of the list.
    for (std::size_t m = static_cast<std::size_t>(std::max(0, firstMaterial)); m < model.materials.size(); ++m)
        preview_.materials[m] = createPreviewMaterial(model.materials[m]);
    if (preview_.textures.size() < model.textures.size())
        preview_.textures.resize(model.textures.size());
    // Texture slots follow the same rule; unloaded textures and names with no image are skipped.
    for (std::size_t t = static_cast<std::size_t>(std::max(0, firstTexture)); t < model.textures.size(); ++t) {
        if (!model.textures[t].loaded)
            continue;
        const auto found = ws.textureImages.find(model.textures[t].name);
        if (found != ws.textureImages.end())
            setPreviewTexture(preview_, static_cast<int>(t),
                              Texture::fromRgba(found->second.width, found->second.height, found->second.rgba));
    }
}

void PreviewWorkspaceScene::objImportFinished(Workspace& ws, int firstIndex)
{
    // A first index of 0 means the import filled an empty model, which has no origin axes yet.
    if (firstIndex == 0)
        addOriginAxes(preview_);
    // The scale only grows, so existing objects still fit the view.
    preview_.rig.viewScale = std::max(preview_.rig.viewScale, static_cast<double>(ws.viewScale));
    if (preview_.rig.camera)
        preview_.rig.camera->setPosition(nullptr, {0, 0, static_cast<float>(2 * effectiveViewScale(preview_.rig))});
    preview_.renderNow();
}

void PreviewWorkspaceScene::playSequencePreview(Workspace&, const SequenceFile& sequence)
{
    playback_.playLength = 0;
    // Sequence node n takes bone n of each frame; frames with fewer bones add no key for it, and
    // nodes with no item are skipped.
    for (std::size_t n = 0; n < sequence.nodes.size(); ++n) {
        SceneItem* it = item(sequence.nodes[n].objectIndex);
        if (!it)
            continue;
        const FrameHandle parent = it->frame->parent();
        auto driver = FrameKeySet::create();
        for (const SequenceFrame& frame : sequence.frames) {
            if (n >= frame.bones.size())
                continue;
            const SequenceBone& bone = frame.bones[n];
            // After the loops the play length is the frameTime of the last frame that had a bone
            // for a node with an item.
            playback_.playLength = frame.frameTime;
            driver->setIndex(frame.frameTime);
            // Keys are given relative to the parent frame, captured before the driver is attached.
            driver->addPositionKey(parent, {bone.px, bone.py, bone.pz});
            driver->addRotationKey(parent, bone.fileQuat);
        }
        driver->attach(it->frame);
        it->keyDriver = driver;
    }
    playback_.playing = true;
    // playTrack -1 means no single track.
    playback_.playTrack = -1;
    playback_.playAnimation = 0;
    playback_.playStartTime = now();
    captions_.animationPlay = kStopCaption;
}

bool PreviewWorkspaceScene::tick(Workspace& ws)
{
    // One step of whatever plays, timed by now().
    return playbackTick(preview_, playback_, captions_, ws.model, ws.animations, ws.shipLoaded, now());
}

bool PreviewWorkspaceScene::playAnimationClicked(Workspace& ws, int selected)
{
    const bool started =
        animationPlayClicked(preview_, playback_, captions_, ws.model, ws.animations, selected, now());
    // Each play button then updates the captions, whether it started or stopped playback.
    followPlayback(playback_, captions_);
    return started;
}

bool PreviewWorkspaceScene::playObjectClicked(Workspace& ws)
{
    const bool started = objectPlayClicked(preview_, playback_, captions_, ws.model, ws.animations,
                                           ws.selectedObject, ws.panels.keys.selectedAnimation, now());
    followPlayback(playback_, captions_);
    return started;
}

void PreviewWorkspaceScene::spinClicked(Workspace& ws)
{
    toggleSpin(preview_, playback_, ws.selectedObject, now());
    followPlayback(playback_, captions_);
}

void PreviewWorkspaceScene::stopPlaying()
{
    // Playback returns to its default state and the spin's key set is dropped; frames keep their
    // last pose.
    playback_ = PlaybackState();
    preview_.spinKeys.reset();
    followPlayback(playback_, captions_);
}

bool PreviewWorkspaceScene::followKeySlider(Workspace& ws)
{
    KeyPanel& keys = ws.panels.keys;
    const PlaybackState& p = playback_;
    // The slider follows only the animation shown in a visible key panel, while it plays, for an
    // existing selected object.
    if (!p.playing || p.playAnimation < 0 || p.playAnimation != keys.selectedAnimation || !keys.visible ||
        !ws.objectExists(ws.selectedObject) ||
        static_cast<std::size_t>(p.playAnimation) >= ws.animations.animations.size())
        return false;
    const int track = ws.model.object(ws.selectedObject).animationIndex;
    // A one-object playback (playTrack >= 0) must be the selected object's own track.
    if (track < 0 || static_cast<std::size_t>(track) >= ws.animations.tracks.size() ||
        (p.playTrack >= 0 && p.playTrack != track))
        return false;
    const std::vector<Keyframe>& trackKeys = ws.animations.tracks[static_cast<std::size_t>(track)].keys;
    // The played time is the animation's start plus elapsed time, capped at the play length: start
    // 2.0, 5 s elapsed, length 3 gives 5.0.
    const double at = ws.animations.animations[static_cast<std::size_t>(p.playAnimation)].startTime +
                      std::min(now() - p.playStartTime, static_cast<double>(p.playLength));
    int reached = keys.slider.min;
    // The scan covers slider.min to slider.max, within the track's size, and keeps the last key at
    // or before that time. If none is reached, the result stays slider.min.
    for (int k = keys.slider.min; k <= keys.slider.max && static_cast<std::size_t>(k) < trackKeys.size(); ++k)
        if (trackKeys[static_cast<std::size_t>(k)].time <= at)
            reached = k;
    // No change, or a key outside the track, leaves the panel untouched and returns false.
    if (reached == keys.slider.value || static_cast<std::size_t>(reached) >= trackKeys.size())
        return false;
    keys.slider.value = reached;
    showKeyInPanel(ws, trackKeys[static_cast<std::size_t>(reached)]);
    return true;
}

void PreviewWorkspaceScene::resetObjectFrames(Workspace& ws)
{
    // Deleted objects are skipped; one render follows all the refreshes.
    for (int i = 0; i < static_cast<int>(ws.model.objects.size()); ++i)
        if (!ws.model.object(i).isDeleted())
            refreshObjectFrame(ws, i);
    render();
}

double PreviewWorkspaceScene::steadySeconds()
{
    using namespace std::chrono;
    // Seconds since the steady clock's epoch; only differences between two readings carry meaning.
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void PreviewWorkspaceScene::showAllChunks()
{
    // Items with no mesh are skipped.
    for (int i = 0; i < static_cast<int>(preview_.chunkItems.size()); ++i)
        if (preview_.chunkItem(i).mesh)
            showChunkItem(preview_, i);
}

} // namespace skelvar
