/*
 * Implements the animation editor's commands on a Workspace: the animation list (add, edit,
 * delete, clone), the key panel that shows, steps through, edits, inserts and deletes keys of the
 * selected object's track, the keyframe text dumps, and the steps run after animations are loaded.
 * The panel state in ws.panels holds the list selection, the combo selection `selectedAnimation`
 * and the key slider. It mirrors ws.animations, and each command keeps them in step. A track's
 * keys run in ascending time between a first and a last end key that belong to no animation, and
 * inserts and clones go between them. The public editing commands run their do* forms through
 * recorded, which commits an undo step and notifies AnimationsChanged only when the edit succeeds
 * in the outermost recorder.
 */
#include "app/animation_commands.h"

#include <algorithm>
#include <type_traits>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "anim/animation_model.h"
#include "anim/mad_file.h"
#include "app/chunk_commands.h"
#include "panels/panel_numbers.h"
#include "app/edit_history.h"
#include "app/edits.h"
#include "app/workspace.h"
#include "base/atomic_file.h"
#include "base/format_error.h"
#include "base/number_format.h"
#include "base/text.h"
#include "geometry/matrix_math.h"
#include "panels/hierarchy.h"
#include "preview/preview_scene.h"

namespace skelvar {

namespace {

bool validIndex(int index, std::size_t size) { return index >= 0 && static_cast<std::size_t>(index) < size; }

bool boxNumber(const std::string& text, float& out) { return panelNumber(text, out); }

std::string num(float v) { return panelNumberText(v); }

float degrees(float radians) { return radiansToDegrees(radians); }

// The selected object's track index, -1 when it has none.
int currentTrack(const Workspace& ws)
{
    // Returns -1 both when no object is selected and when the object's animationIndex falls
    // outside the track list.
    if (!ws.objectExists(ws.selectedObject))
        return -1;
    const int t = ws.model.objects[static_cast<std::size_t>(ws.selectedObject)].animationIndex;
    return validIndex(t, ws.animations.tracks.size()) ? t : -1;
}

AnimationTrack* currentTrackPtr(Workspace& ws)
{
    const int t = currentTrack(ws);
    return t < 0 ? nullptr : &ws.animations.tracks[static_cast<std::size_t>(t)];
}

const AnimationEntry* selectedObjectAnimation(const Workspace& ws)
{
    // This reads the key panel's combo selection, not the animation list's selection; the two can
    // name different animations.
    const int a = ws.panels.keys.selectedAnimation;
    return validIndex(a, ws.animations.animations.size()) ? &ws.animations.animations[static_cast<std::size_t>(a)]
                                                           : nullptr;
}

void pose(Workspace& ws, const Keyframe& key)
{
    // Without a preview scene, posing is skipped and only the panel shows the key.
    if (ws.scene() && ws.objectExists(ws.selectedObject))
        ws.scene()->poseObject(ws, ws.selectedObject, key);
}

void hideWithCaption(Workspace& ws, const char* caption)
{
    setKeyPanelVisible(ws, false);
    ws.panels.keys.frameCaption = caption;
    ws.panels.keys.lblkeyfdebug.clear();
}

// The distinct tracks of the objects, in object order.
std::vector<int> tracksInObjectOrder(const Workspace& ws)
{
    std::vector<int> out;
    // Objects sharing a track yield it once, at its first object. For example, links [2, -1, 2, 0]
    // with three tracks give [2, 0].
    for (const PolygonObject& o : ws.model.objects) {
        const int t = o.animationIndex;
        if (validIndex(t, ws.animations.tracks.size()) && std::find(out.begin(), out.end(), t) == out.end())
            out.push_back(t);
    }
    return out;
}

// The checked components of src into dst.

// Adds a track named like object index and links the object to it; -1 when
// the set holds as many tracks as an object's link can number.
int addTrackFor(Workspace& ws, int objectIndex)
{
    // animationIndex is std::int16_t. Refusing at 32767 tracks keeps the new index at most 32766,
    // which the cast below can hold.
    if (ws.animations.tracks.size() >= 32767) {
        ws.host().showMessage(kTooManyTracksMessage);
        return -1;
    }
    PolygonObject& o = ws.model.objects[static_cast<std::size_t>(objectIndex)];
    AnimationTrack track;
    track.name = o.name;
    // The new track has no keys; the callers fill it.
    ws.animations.tracks.push_back(std::move(track));
    o.animationIndex = static_cast<std::int16_t>(ws.animations.tracks.size() - 1);
    return o.animationIndex;
}

// Both lists name the animations of the document.
void nameAnimationsInLists(Workspace& ws)
{
    AnimationListPanel& list = ws.panels.animationList;
    KeyPanel& keys = ws.panels.keys;
    // Both lists are rebuilt in document order, so entry i of either list is animation i, the
    // index the other commands use.
    list.lstAnimations.clear();
    keys.cmbObjAnims.clear();
    for (const AnimationEntry& a : ws.animations.animations) {
        list.lstAnimations.push_back(a.name);
        keys.cmbObjAnims.push_back(a.name);
    }
}

void fillLists(Workspace& ws)
{
    AnimationListPanel& list = ws.panels.animationList;
    KeyPanel& keys = ws.panels.keys;
    nameAnimationsInLists(ws);
    // After a fill, nothing is selected in either list and the edit fields are blank.
    list.selected = -1;
    keys.selectedAnimation = -1;
    list.txtAnimName.clear();
    list.startTime.clear();
    list.endTime.clear();
    list.loopBox = false;
}

int firstNodeObject(const Workspace& ws)
{
    if (ws.hierarchy.roots().empty())
        return -1;
    return objectIndexOfKey(ws.hierarchy.key(ws.hierarchy.roots().front()));
}

void keyLines(std::string& out, int k, const Keyframe& key, bool withTension)
{
    const auto line = [&](const std::string& text) { out += text + "\r\n"; };
    const auto f = [](float v) { return formatSingle(v); };
    // Rotations are written in degrees. Tension, continuity and bias appear only when withTension
    // is set.
    line("    " + formatInt(k) + ": " + f(key.time));
    line("      Pos X: " + f(key.x) + " Y: " + f(key.y) + " Z: " + f(key.z));
    line("      Rot X: " + f(degrees(key.rotX)) + " Y: " + f(degrees(key.rotY)) + " Z: " + f(degrees(key.rotZ)));
    if (withTension)
        line("      Tension: " + f(key.tension) + " Continuity: " + f(key.continuity) + " Bias: " + f(key.bias));
}

// Writes the dump and hands it to the viewer. The file is left in place: the
// viewer opens it after this returns, and the next dump replaces it.
std::string writeDump(Workspace& ws, const std::string& text)
{
    const std::string path = keyframeDumpPath(ws);
    try {
        // The error_code form keeps a failed folder creation from throwing. Only the write's
        // exception is reported.
        std::error_code ec;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
        writeFileAtomically(path, text);
    } catch (const std::exception& e) {
        ws.reportFileError("Cannot write", path, e.what());
        // An empty path means no dump exists, and the viewer is not opened.
        return {};
    }
    ws.host().openTextFile(path);
    return path;
}

} // namespace

// ---- The animation list ----

void selectAnimation(Workspace& ws, int index)
{
    AnimationListPanel& list = ws.panels.animationList;
    if (!validIndex(index, ws.animations.animations.size()))
        return;
    // An out-of-range index returns above and leaves the selection and fields unchanged.
    const AnimationEntry& a = ws.animations.animations[static_cast<std::size_t>(index)];
    list.selected = index;
    list.startTime = num(a.startTime);
    list.endTime = num(a.endTime);
    list.loopBox = a.loop != 0;
    list.txtAnimName = a.name;
}

static int doAddAnimation(Workspace& ws)
{
    AnimationSet& set = ws.animations;
    // Refusing here returns -1, which recorded counts as failure, so no undo step is made.
    if (set.animations.size() >= static_cast<std::size_t>(kMaxAnimations)) {
        ws.host().showMessage(kTooManyAnimationsMessage);
        return -1;
    }
    // The new animation starts just after the latest end. For example, ends of 2 and 5 give start
    // 5.03334 and end 7.03334. With no animation, or none ending after 0, it starts at 0 and ends
    // at 2.
    float largest = 0;
    for (const AnimationEntry& a : set.animations)
        largest = std::max(largest, a.endTime);
    AnimationEntry entry;
    entry.name = "Animation_#" + formatInt(static_cast<std::int64_t>(set.animations.size()) + 1);
    entry.startTime = largest > 0 ? static_cast<float>(largest + 0.03334) : 0.0f;
    entry.endTime = entry.startTime + 2.0f;
    entry.loop = 0;
    // Each non-empty track's end key moves to one past the new end, 8.03334 in the example above,
    // so it stays after every animation.
    for (AnimationTrack& t : set.tracks)
        if (!t.keys.empty())
            t.keys.back().time = entry.endTime + 1.0f;
    set.animations.push_back(entry);

    AnimationListPanel& list = ws.panels.animationList;
    KeyPanel& keys = ws.panels.keys;
    // Only when this is the first animation is it selected in the key panel, which then refreshes.
    const bool wasEmpty = keys.cmbObjAnims.empty();
    list.lstAnimations.push_back(entry.name);
    keys.cmbObjAnims.push_back(entry.name);
    if (wasEmpty)
        selectObjectAnimation(ws, 0);
    ws.panels.controls.keyframesTab = true;
    return static_cast<int>(set.animations.size()) - 1;
}

static bool doApplyAnimation(Workspace& ws)
{
    AnimationListPanel& list = ws.panels.animationList;
    const int s = list.selected;
    if (!validIndex(s, ws.animations.animations.size()))
        return false;
    float start = 0, end = 0;
    // Both times are parsed before anything changes. A bad number shows a message, while an empty
    // name is refused without one.
    if (!boxNumber(list.startTime, start) || !boxNumber(list.endTime, end)) {
        ws.host().showMessage(kInvalidNumericInputMessage);
        return false;
    }
    if (list.txtAnimName.empty())
        return false;
    AnimationEntry& a = ws.animations.animations[static_cast<std::size_t>(s)];
    a.startTime = start;
    a.endTime = end;
    a.loop = list.loopBox ? 1 : 0;
    a.name = list.txtAnimName;
    // These guards allow for panel lists shorter than the document.
    if (validIndex(s, list.lstAnimations.size()))
        list.lstAnimations[static_cast<std::size_t>(s)] = a.name;
    if (validIndex(s, ws.panels.keys.cmbObjAnims.size()))
        ws.panels.keys.cmbObjAnims[static_cast<std::size_t>(s)] = a.name;
    return true;
}

static bool doDeleteAnimation(Workspace& ws)
{
    AnimationListPanel& list = ws.panels.animationList;
    KeyPanel& keys = ws.panels.keys;
    auto& animations = ws.animations.animations;
    const int s = list.selected;
    if (!validIndex(s, animations.size()))
        return false;
    // The name is logged only when the last animation goes. Otherwise each later animation's shift
    // is logged, for example "B -> C" when deleting B from [A, B, C].
    if (static_cast<std::size_t>(s) + 1 == animations.size())
        ws.log().logLine(3, "Deleting animation: " + animations[static_cast<std::size_t>(s)].name);
    // This must run before the erase, while s still names the animation being removed.
    deleteAnimationKeys(ws.animations, ws.model, s, ws.log());
    for (std::size_t i = static_cast<std::size_t>(s); i + 1 < animations.size(); ++i)
        ws.log().logLine(3, animations[i].name + " -> " + animations[i + 1].name);
    animations.erase(animations.begin() + s);
    if (validIndex(s, list.lstAnimations.size()))
        list.lstAnimations.erase(list.lstAnimations.begin() + s);
    if (validIndex(s, keys.cmbObjAnims.size()))
        keys.cmbObjAnims.erase(keys.cmbObjAnims.begin() + s);

    // After a deletion, either everything is cleared and the key panel is hidden, or both
    // selections return to the first animation.
    if (animations.empty()) {
        list.selected = -1;
        keys.selectedAnimation = -1;
        list.txtAnimName.clear();
        list.startTime.clear();
        list.endTime.clear();
        list.loopBox = false;
        hideWithCaption(ws, kNoKeysForAnimationCaption);
    } else {
        selectAnimation(ws, 0);
        selectObjectAnimation(ws, 0);
    }
    return true;
}

static int doCloneAnimation(Workspace& ws)
{
    AnimationListPanel& list = ws.panels.animationList;
    const int s = list.selected;
    if (!validIndex(s, ws.animations.animations.size()))
        return -1;
    // The question comes before the add. addAnimation is the recorded form, nested in this edit's
    // recorder; only the outermost commits, so the clone is one undo step.
    const bool reverse = ws.host().askYesNo(kReverseCloneQuestion);
    const int n = addAnimation(ws);
    if (n < 0)
        return -1;
    auto& animations = ws.animations.animations;
    const AnimationEntry source = animations[static_cast<std::size_t>(s)];
    AnimationEntry& clone = animations[static_cast<std::size_t>(n)];
    clone.name = std::string(reverse ? "Reverse " : "") + "Clone of " + source.name;
    list.lstAnimations[static_cast<std::size_t>(n)] = clone.name;
    ws.panels.keys.cmbObjAnims[static_cast<std::size_t>(n)] = clone.name;
    // This reloads the list's edit fields with the source, which stays selected.
    selectAnimation(ws, s);

    // For example, source 1..4 and clone start 5.03334 give offset 4.03334 and clone end 8.03334:
    // the clone keeps the source's length, not the 2 that addAnimation set.
    const float offset = clone.startTime - source.startTime;
    clone.endTime = clone.startTime + (source.endTime - source.startTime);

    // Each track once, even when several objects share it: a second pass
    // would append the same keys again.
    for (int t : tracksInObjectOrder(ws)) {
        AnimationTrack& track = ws.animations.tracks[static_cast<std::size_t>(t)];
        const int count = countKeysInRange(track, source);
        if (count == 0)
            continue;
        const int r = firstKeyInRange(track, source);
        const int last = lastKeyInRange(track, source);
        const std::vector<Keyframe> old = track.keys;
        // w is the old end key's index. The copies overwrite it from w on, and a new end key
        // follows them. For example, keys [e0, k1, k2, e3] with k1..k2 in the source give w = 3,
        // six keys, and a new end at the last copy's time + 1.
        const std::size_t w = old.size() - 1;
        track.keys.resize(w + static_cast<std::size_t>(count) + 1);
        for (int i = 0; i < count; ++i) {
            // A reverse clone takes the poses from the last key backwards but keeps the forward
            // times, so the times still ascend while the motion runs backwards.
            Keyframe key = old[static_cast<std::size_t>(reverse ? last - i : r + i)];
            key.time = old[static_cast<std::size_t>(r + i)].time + offset;
            track.keys[w + static_cast<std::size_t>(i)] = key;
        }
        Keyframe end = track.keys[w + static_cast<std::size_t>(count) - 1];
        end.time += 1.0f;
        track.keys[w + static_cast<std::size_t>(count)] = end;
    }
    return n;
}

// ---- The key panel ----

void setKeyPanelVisible(Workspace& ws, bool visible)
{
    KeyPanel& keys = ws.panels.keys;
    keys.visible = visible;
    // Every show or hide checks all the component boxes again.
    keys.chkKeyfUse.fill(true);
    keys.deleteKeyEnabled = visible;
    keys.copyKeysEnabled = visible;
    keys.resetDisplayEnabled = visible;
}

void showObjectKeyframes(Workspace& ws, int objectIndex)
{
    // Having a track is enough; selecting the first combo entry refreshes the panel for the
    // current selection.
    if (!trackOfObject(ws.animations, ws.model, objectIndex)) {
        hideWithCaption(ws, kNoKeysForObjectCaption);
        return;
    }
    if (!ws.panels.keys.cmbObjAnims.empty())
        selectObjectAnimation(ws, 0);
}

void selectObjectAnimation(Workspace& ws, int index)
{
    if (!validIndex(index, ws.panels.keys.cmbObjAnims.size()))
        return;
    ws.panels.keys.selectedAnimation = index;
    refreshKeyPanel(ws);
}

void refreshKeyPanel(Workspace& ws)
{
    if (!ws.objectExists(ws.selectedObject))
        return;
    KeyPanel& keys = ws.panels.keys;
    const AnimationTrack* track = currentTrackPtr(ws);
    const AnimationEntry* a = selectedObjectAnimation(ws);
    int e = 0, d = 0;
    // First and last indices of 0 and 0 mean no key of the animation was found, which also covers
    // a missing track or animation. Index 0 is an end key and never belongs to an animation.
    if (track && a) {
        e = firstKeyInRange(*track, *a);
        d = lastKeyInRange(*track, *a);
    }
    if (e == 0 && d == 0) {
        setKeyPanelVisible(ws, false);
        keys.frameCaption = kNoKeysForObjectCaption;
        return;
    }
    setKeyPanelVisible(ws, true);
    KeySlider& slider = keys.slider;
    // For example, keys 3..6 give slider 3..6 at 3 and the caption "4 found". With a single key,
    // the slider stays disabled on it.
    slider = KeySlider{0, 1, 0, false};
    slider.max = d;
    if (d - e >= 1) {
        slider.min = e;
        slider.value = e;
        slider.enabled = true;
    } else {
        slider.value = d;
    }
    keys.frameCaption = "Keyframe Information: " + formatInt(d - e + 1) + " found";
    const Keyframe key = track->keys[static_cast<std::size_t>(slider.value)];
    showKeyInPanel(ws, key);
    pose(ws, key);
}

void showKeyInPanel(Workspace& ws, const Keyframe& key)
{
    KeyPanel& keys = ws.panels.keys;
    keys.lblkeyfdebug = formatInt(keys.slider.value) + " of " + formatInt(keys.slider.max);
    // The field order is time, x, y, z, rotX, rotZ, rotY, tension, continuity, bias; note that
    // rotZ comes before rotY.
    keys.txtKeyVal = {num(key.time),           num(key.x),
                      num(key.y),              num(key.z),
                      num(degrees(key.rotX)),  num(degrees(key.rotZ)),
                      num(degrees(key.rotY)),  num(key.tension),
                      num(key.continuity),     num(key.bias)};
}

void moveKeySlider(Workspace& ws, int value)
{
    KeyPanel& keys = ws.panels.keys;
    const AnimationTrack* track = currentTrackPtr(ws);
    if (!keys.visible || !keys.slider.enabled || !track)
        return;
    // The value is clamped to the animation's range, then checked against the track, which may
    // have changed since the refresh.
    value = std::clamp(value, keys.slider.min, keys.slider.max);
    if (!validIndex(value, track->keys.size()))
        return;
    keys.slider.value = value;
    const Keyframe key = track->keys[static_cast<std::size_t>(value)];
    showKeyInPanel(ws, key);
    pose(ws, key);
}

static bool doApplyKeyframe(Workspace& ws)
{
    KeyPanel& keys = ws.panels.keys;
    const int t = currentTrack(ws);
    if (t < 0 || !keys.visible)
        return false;
    const int v = keys.slider.value;
    if (!validIndex(v, ws.animations.tracks[static_cast<std::size_t>(t)].keys.size()))
        return false;
    const PageValue<Keyframe> edited =
        readKeyPage(keys, ws.animations.tracks[static_cast<std::size_t>(t)].keys[static_cast<std::size_t>(v)]);
    if (!edited) {
        ws.host().showMessage(edited.refusal);
        return false;
    }
    // In CurrentKey mode the key is replaced whole. The other two modes pass the component boxes,
    // so only checked components change.
    switch (keys.applyMode) {
    case KeyApplyMode::CurrentKey:
        setKey(ws, t, v, *edited);
        pose(ws, *edited);
        break;
    case KeyApplyMode::CurrentKeyAllObjects:
        // Each distinct track is visited once, the current one included. A track is skipped where
        // v would be its end key or beyond; for example, a 4-key track accepts v up to 2. No pose
        // is shown in this mode.
        for (int other : tracksInObjectOrder(ws))
            if (ws.animations.tracks[static_cast<std::size_t>(other)].keyCount() - 1 > v)
                setKey(ws, other, v, *edited, keys.chkKeyfUse);
        break;
    case KeyApplyMode::AllKeysCurrentObject: {
        const AnimationTrack& track = ws.animations.tracks[static_cast<std::size_t>(t)];
        if (const AnimationEntry* a = selectedObjectAnimation(ws)) {
            const int first = firstKeyInRange(track, *a), last = lastKeyInRange(track, *a);
            for (int k = first; k <= last && validIndex(k, track.keys.size()); ++k)
                setKey(ws, t, k, *edited, keys.chkKeyfUse);
        }
        pose(ws, *edited);
        break;
    }
    }
    return true;
}

static int doInsertKeyframe(Workspace& ws)
{
    KeyPanel& keys = ws.panels.keys;
    const AnimationEntry* a = selectedObjectAnimation(ws);
    if (!a || !ws.objectExists(ws.selectedObject))
        return -1;
    const float startTime = a->startTime;
    const bool sliderShown = keys.visible;
    // An object without a track gets a new, empty one first.
    int t = currentTrack(ws);
    if (t < 0) {
        t = addTrackFor(ws, ws.selectedObject);
        if (t < 0)
            return -1;
    }
    std::vector<Keyframe>& k = ws.animations.tracks[static_cast<std::size_t>(t)].keys;
    const bool wasEmpty = k.empty();
    // A new track gets three keys: a start end key at -1, a key at the animation start holding the
    // object's current translation, and an end key at 9999999.
    if (wasEmpty) {
        // Three keys; the times of all three are set below.
        k.assign(3, Keyframe{});
    } else {
        k.emplace_back();
    }

    int index;
    // With the slider shown, the new key goes at the slider's position, before the key shown
    // there.
    if (sliderShown && !wasEmpty) {
        index = keys.slider.value;
    } else if (wasEmpty) {
        index = 1;
    } else {
        // After the keys of earlier animations, before the end key: the keys
        // stay in ascending time.
        const int oldEnd = static_cast<int>(k.size()) - 2;
        index = 1;
        while (index < oldEnd && k[static_cast<std::size_t>(index)].time < startTime)
            ++index;
    }
    index = std::clamp(index, 0, static_cast<int>(k.size()) - 1);

    // This branch is also taken for a track that had two keys, the fresh third key serving as its
    // end.
    if (index < 2 && k.size() == 3) {
        k[0].time = -1;
        const Vector3 p = objectTranslation(ws.model, ws.selectedObject);
        k[1].x = p.x;
        k[1].y = p.y;
        k[1].z = p.z;
        k[2].time = 9999999;
    } else {
        // Shifting up leaves a copy of the displaced key at index, so the new key starts with that
        // key's pose and only its time changes.
        for (std::size_t j = k.size() - 1; j > static_cast<std::size_t>(index); --j)
            k[j] = k[j - 1];
    }
    k[static_cast<std::size_t>(index)].time = startTime;
    // The end key stays after every animation, so the keys stay in order.
    if (static_cast<std::size_t>(index) + 1 < k.size() && k.back().time < startTime) {
        float largest = startTime;
        for (const AnimationEntry& entry : ws.animations.animations)
            largest = std::max(largest, entry.endTime);
        k.back().time = largest + 1.0f;
    }
    // The refresh sets the slider to the animation's first key; the lines below move it to the new
    // key.
    refreshKeyPanel(ws);
    // The slider follows the new key, so that "Apply To:" acts on the key the
    // fields show.
    if (keys.visible && index >= keys.slider.min && index <= keys.slider.max)
        keys.slider.value = index;
    const Keyframe key = ws.animations.tracks[static_cast<std::size_t>(t)].keys[static_cast<std::size_t>(index)];
    showKeyInPanel(ws, key);
    pose(ws, key);
    return index;
}

static bool doDeleteKeyframe(Workspace& ws)
{
    KeyPanel& keys = ws.panels.keys;
    AnimationTrack* track = currentTrackPtr(ws);
    if (!track || !keys.deleteKeyEnabled)
        return false;
    // Two or fewer keys are only end keys, so the whole track is cleared rather than left with end
    // keys alone.
    if (track->keyCount() <= 2) {
        track->keys.clear();
        hideWithCaption(ws, kNoKeysForObjectCaption);
        return true;
    }
    const int v = keys.slider.value;
    // The end keys belong to no animation and are never removed on their own.
    if (v <= 0 || v >= track->keyCount() - 1)
        return false;
    track->keys.erase(track->keys.begin() + v);
    refreshKeyPanel(ws);
    return true;
}

static bool doAutoKeyTime(Workspace& ws)
{
    KeyPanel& keys = ws.panels.keys;
    const AnimationTrack* track = currentTrackPtr(ws);
    const AnimationEntry* a = selectedObjectAnimation(ws);
    if (!track || !a || !keys.visible)
        return false;
    const int n = countKeysInRange(*track, *a);
    const int e = firstKeyInRange(*track, *a);
    const int v = keys.slider.value;
    double time = a->startTime;
    // Spreads the keys evenly over the animation. For example, animation 0..2 with four keys
    // starting at index 5 and the slider at 7 gives 0 + 2 * 2 / 3 = 1.333. Only the time field is
    // filled, and Apply stores it.
    if (v != e && n > 1)
        time = a->startTime + static_cast<double>(v - e) * (a->endTime - a->startTime) / (n - 1);
    keys.txtKeyVal[0] = num(static_cast<float>(time));
    return true;
}

static bool doCopyAllKeys(Workspace& ws)
{
    const int t = currentTrack(ws);
    const std::string& name = ws.panels.keys.copyTarget;
    if (t < 0 || name.empty() || name == kDeletedName)
        return false;
    const int target = ws.model.findObject(name);
    if (!ws.objectExists(target))
        return false;
    int targetTrack = ws.model.objects[static_cast<std::size_t>(target)].animationIndex;
    // The target already shares this track, so there is nothing to copy.
    if (targetTrack == t)
        return false;
    if (!validIndex(targetTrack, ws.animations.tracks.size())) {
        targetTrack = addTrackFor(ws, target);
        if (targetTrack < 0)
            return false;
    }
    // The target's whole key list, end keys included, is replaced by a copy.
    ws.animations.tracks[static_cast<std::size_t>(targetTrack)].keys =
        ws.animations.tracks[static_cast<std::size_t>(t)].keys;
    return true;
}

bool attachMadFile(Workspace& ws)
{
    // The dialog starts in the LOD folder when one is set, otherwise in the geometry file's
    // folder.
    const auto path = ws.chooseFileToAttach("Farstead Animation Files (*.mad)|*.mad",
                                            !ws.lodFolder.empty() ? ws.lodFolder : folderOf(ws.currentGeometryPath));
    return path && attachMadFileChosen(ws, *path);
}

static bool doAttachMadFileChosen(Workspace& ws, const std::string& path)
{
    // The read runs inside readAttachedFile; a false result leaves the lists and panels as they
    // were.
    if (!ws.readAttachedFile(path, [&] { return readAnimationFile(path, ws.animations, ws.model, ws.log(), ws.host()); }))
        return false;
    ws.madRead = true;
    fillLists(ws);
    showObjectKeyframes(ws, firstNodeObject(ws));
    ws.panels.controls.keyframesTab = true;
    return true;
}

// ---- Dumps ----

std::string defaultUserDataFolder()
{
    namespace fs = std::filesystem;
#ifdef _WIN32
    // The platform's per-user data folder is used first. The temp folder, or ".", is the last
    // resort when no variable is set.
    if (const char* local = std::getenv("LOCALAPPDATA"); local && *local)
        return (fs::path(local) / "Skelvar").string();
#else
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        return (fs::path(xdg) / "skelvar").string();
    if (const char* home = std::getenv("HOME"); home && *home)
        return (fs::path(home) / ".local" / "share" / "skelvar").string();
#endif
    std::error_code ec;
    const fs::path temp = fs::temp_directory_path(ec);
    return ((ec ? fs::path(".") : temp) / "skelvar").string();
}

std::string keyframeDumpPath(const Workspace& ws)
{
    const std::string& folder = ws.panels.keys.dumpFolder;
    // An empty dump folder setting means the default folder.
    return (std::filesystem::path(folder.empty() ? defaultUserDataFolder() : folder) / kKeyframeDumpName).string();
}

std::string dumpObjectKeyframes(Workspace& ws)
{
    const AnimationTrack* track = currentTrackPtr(ws);
    if (!track || track->keys.empty())
        return {};
    std::string out;
    const auto line = [&](const std::string& text) { out += text + "\r\n"; };
    line("Keyframes for object: " + ws.model.objects[static_cast<std::size_t>(ws.selectedObject)].name);
    for (const AnimationEntry& a : ws.animations.animations) {
        line("\r");
        line("  Animation: " + a.name);
        line("             (Start: " + formatSingle(a.startTime) + ", End: " + formatSingle(a.endTime) + ")");
        // Each animation lists only its own keys, with tension. The closing section lists every
        // key, end keys included, without tension.
        line("  Keyframes found: " + formatInt(countKeysInRange(*track, a)));
        for (std::size_t k = 0; k < track->keys.size(); ++k)
            if (keyInAnimation(track->keys[k], a))
                keyLines(out, static_cast<int>(k), track->keys[k], true);
    }
    line("\r\n");
    line("All keyframes: ");
    for (std::size_t k = 0; k < track->keys.size(); ++k)
        keyLines(out, static_cast<int>(k), track->keys[k], false);
    return writeDump(ws, out);
}

std::string dumpAllKeyframes(Workspace& ws)
{
    std::string out;
    const auto line = [&](const std::string& text) { out += text + "\r\n"; };
    for (std::size_t i = 0; i < ws.model.objects.size(); ++i) {
        // Objects sharing a track each get their own section with the same keys.
        const AnimationTrack* track = trackOfObject(ws.animations, ws.model, static_cast<int>(i));
        if (!track || track->keys.empty())
            continue;
        line("Keyframes for object: " + ws.model.objects[i].name);
        line("\r\n");
        line("All keyframes: ");
        for (std::size_t k = 0; k < track->keys.size(); ++k)
            keyLines(out, static_cast<int>(k), track->keys[k], false);
        line("\r\n");
    }
    return writeDump(ws, out);
}

// ---- The load pipeline ----

void animationsLoaded(Workspace& ws, bool animationFileRead)
{
    KeyPanel& keys = ws.panels.keys;
    // The panel returns to its defaults, except the dump folder, which is the user's setting and
    // survives loads.
    const std::string dumpFolder = keys.dumpFolder;
    keys = KeyPanel{};
    keys.dumpFolder = dumpFolder;
    fillLists(ws);
    // Keys are shown only after an animation file was read.
    if (animationFileRead)
        showObjectKeyframes(ws, firstNodeObject(ws));
}

void animationListsRestored(Workspace& ws)
{
    AnimationListPanel& list = ws.panels.animationList;
    KeyPanel& keys = ws.panels.keys;
    nameAnimationsInLists(ws);
    const int count = static_cast<int>(ws.animations.animations.size());
    // Selections past the restored list fall back to the first animation, or to -1 when the list
    // is empty. Selections still in range are kept.
    if (list.selected >= count)
        list.selected = count > 0 ? 0 : -1;
    if (keys.selectedAnimation >= count)
        keys.selectedAnimation = count > 0 ? 0 : -1;
    if (list.selected >= 0)
        selectAnimation(ws, list.selected);
}

void installAnimationEditorHooks(Workspace& ws)
{
    // Code that holds only a Workspace can show an object's keys through this hook.
    ws.hooks.showObjectKeyframes = [](Workspace& w, int objectIndex) { showObjectKeyframes(w, objectIndex); };
}

// ---- The undoable forms ----

namespace {

template <class F>
auto recorded(Workspace& ws, std::string name, F&& edit)
{
    EditRecorder recorder(ws, std::move(name));
    const auto result = edit();
    bool done = false;
    // A bool edit succeeds on true. An int edit succeeds on an index of 0 or more, so -1 is
    // failure.
    if constexpr (std::is_same_v<std::decay_t<decltype(result)>, bool>)
        done = result;
    else
        done = result >= 0;
    // A failed edit or a nested call neither notifies nor commits here.
    if (done && recorder.outermost()) {
        ws.notify(Change::AnimationsChanged);
        recorder.commit();
    }
    return result;
}

} // namespace

// Each public command is its do* form run under recorded with its undo name.
int addAnimation(Workspace& ws) { return recorded(ws, "Add Animation", [&] { return doAddAnimation(ws); }); }
bool applyAnimation(Workspace& ws) { return recorded(ws, "Edit Animation", [&] { return doApplyAnimation(ws); }); }
bool deleteAnimation(Workspace& ws) { return recorded(ws, "Delete Animation", [&] { return doDeleteAnimation(ws); }); }
int cloneAnimation(Workspace& ws) { return recorded(ws, "Clone Animation", [&] { return doCloneAnimation(ws); }); }
bool applyKeyframe(Workspace& ws) { return recorded(ws, "Edit Keyframe", [&] { return doApplyKeyframe(ws); }); }
int insertKeyframe(Workspace& ws) { return recorded(ws, "Insert Keyframe", [&] { return doInsertKeyframe(ws); }); }
bool deleteKeyframe(Workspace& ws) { return recorded(ws, "Delete Keyframe", [&] { return doDeleteKeyframe(ws); }); }
bool autoKeyTime(Workspace& ws) { return recorded(ws, "Auto Key Times", [&] { return doAutoKeyTime(ws); }); }
bool copyAllKeys(Workspace& ws) { return recorded(ws, "Copy All Keys", [&] { return doCopyAllKeys(ws); }); }
bool attachMadFileChosen(Workspace& ws, const std::string& path)
{
    return recorded(ws, "Attach Animation File", [&] { return doAttachMadFileChosen(ws, path); });
}

} // namespace skelvar
