#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "anim/mad_file.h"
#include "app/animation_commands.h"
#include "app/chunk_commands.h"
#include "app/script_runner.h"
#include "base/atomic_file.h"
#include "edit_fixture.h"
#include "geometry/matrix_math.h"
#include "preview/preview_scene.h"

using namespace skelvar;
using test::EditFixture;

namespace {

// Records every pose as "pose OBJECT TIME".
class PoseScene : public test::RecordingScene {
public:
    void poseObject(Workspace&, int i, const Keyframe& key) override
    {
        calls.push_back("pose " + std::to_string(i) + " " + std::to_string(key.time));
    }
};

Keyframe key(float time, float x, float rotX = 0, float rotY = 0, float rotZ = 0)
{
    Keyframe k;
    k.time = time;
    k.x = x;
    k.y = 10 * x;
    k.z = -x;
    k.rotX = rotX;
    k.rotY = rotY;
    k.rotZ = rotZ;
    k.tension = x / 10;
    return k;
}

AnimationTrack track(const std::string& name, std::vector<Keyframe> keys)
{
    AnimationTrack t;
    t.name = name;
    t.keys = std::move(keys);
    return t;
}

float rad(double degrees) { return static_cast<float>(degreesToRadians(degrees)); }

// The test ship (Hull 0, Gun 1, Barrel 2, Engine 3) with three animations:
//   Open 0..2, Close 2.03334..4, Spin 4.03334..6.03334
// Gun has keys in Open (1..3) and Close (4, 5); Barrel one key in Open and
// one in Spin; Engine three keys in Open; Hull no track.
struct AnimFixture : EditFixture {
    PoseScene* poses = nullptr;

    AnimFixture()
    {
        auto s = std::make_unique<PoseScene>();
        poses = s.get();
        scene = s.get();
        ws->setScene(std::move(s));
        AnimationSet& set = ws->animations;
        set.animations = {{"Open", 0, 2, 0}, {"Close", 2.03334f, 4, 1}, {"Spin", 4.03334f, 6.03334f, 0}};
        set.tracks = {
            track("Gun", {key(-1, 1), key(0, 1, rad(30), rad(60), rad(90)), key(1, 2), key(2, 3), key(2.5f, 5),
                          key(3.5f, 6), key(4.02f, 6)}),
            track("Barrel", {key(-1, 1), key(1, 1), key(5, 2), key(7, 2)}),
            track("Engine", {key(-1, 7), key(0, 7), key(1, 8), key(2, 9), key(2.02f, 9)}),
        };
        object(1).animationIndex = 0;
        object(2).animationIndex = 1;
        object(3).animationIndex = 2;
        animationsLoaded(*ws, true);
        ws->panels.keys.dumpFolder = dir.file("user data");
    }

    AnimationTrack& trackOf(int object) { return ws->animations.tracks.at(static_cast<std::size_t>(this->object(object).animationIndex)); }
    // A click on the object's node, then an entry of the object-animation list.
    void show(const std::string& object, int animation)
    {
        click(object);
        selectObjectAnimation(*ws, animation);
    }
    std::vector<float> times(int object)
    {
        std::vector<float> out;
        for (const Keyframe& k : trackOf(object).keys)
            out.push_back(k.time);
        return out;
    }
};

} // namespace

TEST(AnimationCommands, AddApplyAndDelete)
{
    EditFixture f;
    Workspace& ws = *f.ws;
    ASSERT_EQ(addAnimation(ws), 0);
    ASSERT_EQ(addAnimation(ws), 1);
    const auto& list = ws.animations.animations;
    EXPECT_EQ(list[0], (AnimationEntry{"Animation_#1", 0, 2, 0}));
    EXPECT_EQ(list[1].name, "Animation_#2");
    EXPECT_EQ(list[1].startTime, 2.03334f);
    EXPECT_FLOAT_EQ(list[1].endTime, 4.03334f);
    EXPECT_EQ(ws.panels.animationList.lstAnimations, (std::vector<std::string>{"Animation_#1", "Animation_#2"}));
    EXPECT_EQ(ws.panels.keys.selectedAnimation, 0);
    EXPECT_TRUE(ws.panels.controls.keyframesTab);

    AnimationListPanel& panel = ws.panels.animationList;
    selectAnimation(ws, 1);
    EXPECT_EQ(panel.startTime, "2.03334");
    panel.endTime = "five";
    EXPECT_FALSE(applyAnimation(ws));
    EXPECT_EQ(f.host.messages, (std::vector<std::string>{kInvalidNumericInputMessage}));
    panel.endTime = "5";
    panel.txtAnimName.clear();
    EXPECT_FALSE(applyAnimation(ws)); // silently
    EXPECT_EQ(f.host.messages.size(), 1u);
    panel.txtAnimName = "Fire";
    panel.loopBox = true;
    ASSERT_TRUE(applyAnimation(ws));
    EXPECT_EQ(list[1], (AnimationEntry{"Fire", 2.03334f, 5, 1}));
    EXPECT_EQ(ws.panels.keys.cmbObjAnims[1], "Fire");

    for (int i = 2; i < kMaxAnimations; ++i)
        ASSERT_GE(addAnimation(ws), 0);
    EXPECT_EQ(addAnimation(ws), -1);
    EXPECT_EQ(f.host.messages.back(), kTooManyAnimationsMessage);

    while (!list.empty()) {
        selectAnimation(ws, 0);
        ASSERT_TRUE(deleteAnimation(ws));
    }
    EXPECT_TRUE(panel.lstAnimations.empty());
    EXPECT_EQ(ws.panels.keys.frameCaption, kNoKeysForAnimationCaption);
    EXPECT_FALSE(ws.panels.keys.visible);
}

TEST(AnimationCommands, UndoAndRedoShowTheRestoredAnimationsInBothLists)
{
    EditFixture f;
    Workspace& ws = *f.ws;
    ASSERT_EQ(addAnimation(ws), 0);
    ASSERT_EQ(addAnimation(ws), 1);
    AnimationListPanel& panel = ws.panels.animationList;
    selectAnimation(ws, 1);
    panel.txtAnimName = "Fire";
    panel.startTime = "3";
    ASSERT_TRUE(applyAnimation(ws));
    ASSERT_TRUE(ws.undo());
    EXPECT_EQ(panel.lstAnimations, (std::vector<std::string>{"Animation_#1", "Animation_#2"}));
    EXPECT_EQ(ws.panels.keys.cmbObjAnims, panel.lstAnimations);
    EXPECT_EQ(panel.selected, 1);
    EXPECT_EQ(panel.txtAnimName, "Animation_#2");
    EXPECT_EQ(panel.startTime, "2.03334");
    ASSERT_TRUE(ws.redo());
    EXPECT_EQ(ws.panels.keys.cmbObjAnims[1], "Fire");
    EXPECT_EQ(panel.startTime, "3");
    // Undoing the second "Add" leaves one entry, the selection on it.
    ASSERT_TRUE(ws.undo());
    ASSERT_TRUE(ws.undo());
    EXPECT_EQ(panel.lstAnimations, (std::vector<std::string>{"Animation_#1"}));
    EXPECT_EQ(panel.selected, 0);
    EXPECT_EQ(panel.txtAnimName, "Animation_#1");
}

TEST(AnimationCommands, DeleteRemovesTheKeysOfTheAnimation)
{
    AnimFixture f;
    selectAnimation(*f.ws, 0);
    ASSERT_TRUE(deleteAnimation(*f.ws));
    EXPECT_EQ(f.ws->panels.animationList.lstAnimations, (std::vector<std::string>{"Close", "Spin"}));
    EXPECT_EQ(f.times(1), (std::vector<float>{-1, 2.5f, 3.5f, 4.02f}));
    // Engine had keys in Open only: its track is emptied and unlinked.
    EXPECT_EQ(f.object(3).animationIndex, -1);
    EXPECT_EQ(f.ws->animations.tracks[2].name, kDeletedName);
    EXPECT_EQ(f.ws->panels.animationList.selected, 0);
    EXPECT_EQ(f.ws->panels.animationList.txtAnimName, "Close");
}

TEST(AnimationCommands, CloneWithReverse)
{
    AnimFixture f;
    // Engine shares Gun's track: the keys are copied once all the same.
    f.object(3).animationIndex = 0;
    const std::vector<Keyframe> before = f.trackOf(1).keys;
    selectAnimation(*f.ws, 1);
    f.host.queueAnswer(true);
    const int n = cloneAnimation(*f.ws);
    ASSERT_EQ(n, 3);
    EXPECT_EQ(f.host.questions, (std::vector<std::string>{kReverseCloneQuestion}));
    const AnimationEntry& clone = f.ws->animations.animations[3];
    EXPECT_EQ(clone.name, "Reverse Clone of Close");
    EXPECT_EQ(clone.startTime, static_cast<float>(6.03334f + 0.03334));
    EXPECT_FLOAT_EQ(clone.endTime - clone.startTime, 4 - 2.03334f);
    EXPECT_EQ(f.ws->panels.animationList.lstAnimations[3], "Reverse Clone of Close");
    EXPECT_EQ(f.ws->panels.animationList.selected, 1);

    // The copies replace the old end key: the source's times moved by the
    // offset, its poses in reverse order, then a new end key.
    const auto& keys = f.trackOf(1).keys;
    ASSERT_EQ(keys.size(), 9u);
    const float offset = clone.startTime - 2.03334f;
    EXPECT_EQ(keys[6].time, 2.5f + offset);
    EXPECT_EQ(keys[6].x, before[5].x);
    EXPECT_EQ(keys[7].time, 3.5f + offset);
    EXPECT_EQ(keys[7].x, before[4].x);
    EXPECT_EQ(keys[8].time, keys[7].time + 1);
    EXPECT_EQ(keys[8].x, keys[7].x);
    EXPECT_EQ(countKeysInRange(f.trackOf(1), clone), 2);
    // Barrel has no key in Close; its end key was moved after the new animation.
    EXPECT_EQ(f.times(2), (std::vector<float>{-1, 1, 5, clone.startTime + 2 + 1}));

    // Forward: the poses keep their order.
    f.host.queueAnswer(false);
    const int forward = cloneAnimation(*f.ws);
    EXPECT_EQ(f.ws->animations.animations[static_cast<std::size_t>(forward)].name, "Clone of Close");
    const auto& again = f.trackOf(1).keys;
    ASSERT_EQ(again.size(), 11u);
    EXPECT_EQ(again[8].x, before[4].x);
    EXPECT_EQ(again[9].x, before[5].x);
}

TEST(AnimationCommands, KeyPanelStates)
{
    AnimFixture f;
    const KeyPanel& p = f.ws->panels.keys;

    // Gun in Open: three keys, the slider on the first.
    f.show("Gun", 0);
    EXPECT_TRUE(p.visible);
    EXPECT_EQ(p.frameCaption, "Keyframe Information: 3 found");
    EXPECT_EQ(p.slider.min, 1);
    EXPECT_EQ(p.slider.max, 3);
    EXPECT_EQ(p.slider.value, 1);
    EXPECT_TRUE(p.slider.enabled);
    EXPECT_EQ(p.lblkeyfdebug, "1 of 3");
    // The rotation row shows X, then the Z angle under "Y", then Y under "Z".
    EXPECT_EQ(p.txtKeyVal, (std::array<std::string, 10>{"0", "1", "10", "-1", "30", "90", "60", "0.1", "0", "0"}));
    EXPECT_TRUE(p.deleteKeyEnabled && p.copyKeysEnabled && p.resetDisplayEnabled);
    EXPECT_EQ(f.poses->calls.back(), "pose 1 " + std::to_string(0.0f));

    moveKeySlider(*f.ws, 9);
    EXPECT_EQ(p.slider.value, 3);
    EXPECT_EQ(p.txtKeyVal[0], "2");
    EXPECT_EQ(p.lblkeyfdebug, "3 of 3");

    // Barrel in Open: one key; the slider sits on it, disabled.
    f.show("Barrel", 0);
    EXPECT_TRUE(p.visible);
    EXPECT_EQ(p.frameCaption, "Keyframe Information: 1 found");
    EXPECT_EQ(p.slider.min, 0);
    EXPECT_EQ(p.slider.max, 1);
    EXPECT_EQ(p.slider.value, 1);
    EXPECT_FALSE(p.slider.enabled);

    // No key in the animation, or no track at all.
    f.show("Barrel", 1);
    EXPECT_FALSE(p.visible);
    EXPECT_FALSE(p.deleteKeyEnabled);
    EXPECT_EQ(p.frameCaption, kNoKeysForObjectCaption);
    f.click("Hull");
    EXPECT_FALSE(p.visible);
    EXPECT_EQ(p.frameCaption, kNoKeysForObjectCaption);
    EXPECT_TRUE(p.lblkeyfdebug.empty());
}

TEST(AnimationCommands, InsertKeyframe)
{
    AnimFixture f;
    const KeyPanel& p = f.ws->panels.keys;

    // Barrel has keys in Open and Spin but none in Close: the new key goes
    // between them, at Close's start, and the keys stay in order.
    f.show("Barrel", 1);
    ASSERT_EQ(insertKeyframe(*f.ws), 2);
    EXPECT_EQ(f.times(2), (std::vector<float>{-1, 1, 2.03334f, 5, 7}));
    EXPECT_EQ(f.trackOf(2).keys[2].x, 2); // a copy of the key that was there
    EXPECT_TRUE(p.visible);
    EXPECT_EQ(p.slider.value, 2);
    EXPECT_EQ(p.txtKeyVal[0], "2.03334");

    // A key for a later animation than all others goes before the end key,
    // and the end key moves after every animation.
    f.ws->animations.animations.push_back({"Late", 8, 9, 0});
    f.ws->panels.keys.cmbObjAnims.push_back("Late");
    f.show("Barrel", 3);
    ASSERT_EQ(insertKeyframe(*f.ws), 4);
    EXPECT_EQ(f.times(2), (std::vector<float>{-1, 1, 2.03334f, 5, 8, 10}));

    // Hull has no track: a new one of three keys, the key at index 1 placed
    // at the object's translation.
    f.show("Hull", 0);
    ASSERT_EQ(insertKeyframe(*f.ws), 1);
    ASSERT_EQ(f.object(0).animationIndex, 3);
    const AnimationTrack& hull = f.trackOf(0);
    EXPECT_EQ(hull.name, "Hull");
    EXPECT_EQ(f.times(0), (std::vector<float>{-1, 0, 9999999}));
    const Vector3 t = objectTranslation(f.ws->model, 0);
    EXPECT_EQ((Vector3{hull.keys[1].x, hull.keys[1].y, hull.keys[1].z}), t);
    EXPECT_TRUE(p.visible);
    EXPECT_EQ(p.frameCaption, "Keyframe Information: 1 found");

    // With the slider on a key, the key is copied there and the slider follows it.
    f.show("Gun", 0);
    moveKeySlider(*f.ws, 3);
    ASSERT_EQ(insertKeyframe(*f.ws), 3);
    EXPECT_EQ(f.times(1), (std::vector<float>{-1, 0, 1, 0, 2, 2.5f, 3.5f, 4.02f}));
    EXPECT_EQ(p.slider.value, 3);
    EXPECT_EQ(p.txtKeyVal[1], "3");
}

TEST(AnimationCommands, ApplyModes)
{
    AnimFixture f;
    KeyPanel& p = f.ws->panels.keys;
    f.trackOf(2).keys = {key(-1, 1), key(1, 1), key(7, 2)};
    const AnimationSet before = f.ws->animations;
    f.show("Gun", 0);
    moveKeySlider(*f.ws, 2);
    const auto fill = [&] { p.txtKeyVal = {"1.5", "11", "12", "13", "10", "20", "30", "0.5", "0.25", "-1"}; };

    // Non-numbers: refused, nothing changes.
    fill();
    p.txtKeyVal[9] = "b";
    EXPECT_FALSE(applyKeyframe(*f.ws));
    EXPECT_EQ(f.host.messages, (std::vector<std::string>{kInvalidNumericInputMessage}));
    EXPECT_EQ(f.ws->animations, before);

    // "Current keyframe only": the whole key, whatever the boxes say.
    fill();
    p.chkKeyfUse.fill(false);
    p.applyMode = KeyApplyMode::CurrentKey;
    ASSERT_TRUE(applyKeyframe(*f.ws));
    const Keyframe edited = f.trackOf(1).keys[2];
    EXPECT_EQ(edited.time, 1.5f);
    EXPECT_EQ((Vector3{edited.x, edited.y, edited.z}), (Vector3{11, 12, 13}));
    EXPECT_EQ(edited.rotX, rad(10));
    EXPECT_EQ(edited.rotZ, rad(20)); // the box under "Y"
    EXPECT_EQ(edited.rotY, rad(30)); // the box under "Z"
    EXPECT_EQ(edited.bias, -1);
    EXPECT_EQ(f.poses->calls.back(), "pose 1 " + std::to_string(1.5f));

    // "Current key all objects" with Rotation and Y: only rotY of key 2 of
    // every track whose key 2 is not its end key (Barrel's key 2 is).
    p.chkKeyfUse.fill(false);
    p.chkKeyfUse[kUseRotation] = p.chkKeyfUse[kUseY] = true;
    p.txtKeyVal[6] = "45";
    p.applyMode = KeyApplyMode::CurrentKeyAllObjects;
    ASSERT_TRUE(applyKeyframe(*f.ws));
    Keyframe expectEngine = before.tracks[2].keys[2];
    expectEngine.rotY = rad(45);
    EXPECT_EQ(f.trackOf(3).keys[2], expectEngine);
    Keyframe expectGun = edited;
    expectGun.rotY = rad(45);
    EXPECT_EQ(f.trackOf(1).keys[2], expectGun);
    EXPECT_EQ(f.trackOf(2).keys, before.tracks[1].keys);

    // "All keys current object" with Position and X: x of every key of Open.
    p.chkKeyfUse.fill(false);
    p.chkKeyfUse[kUsePosition] = p.chkKeyfUse[kUseX] = true;
    p.txtKeyVal[1] = "-4";
    p.applyMode = KeyApplyMode::AllKeysCurrentObject;
    ASSERT_TRUE(applyKeyframe(*f.ws));
    const auto& gun = f.trackOf(1).keys;
    for (int k : {1, 2, 3})
        EXPECT_EQ(gun[static_cast<std::size_t>(k)].x, -4) << k;
    EXPECT_EQ(gun[1].y, before.tracks[0].keys[1].y);
    EXPECT_EQ(gun[4], before.tracks[0].keys[4]); // a key of Close
    EXPECT_EQ(f.trackOf(3).keys[1], before.tracks[2].keys[1]);
}

TEST(AnimationCommands, DeleteAutoAndCopyKeys)
{
    AnimFixture f;
    KeyPanel& p = f.ws->panels.keys;

    // "Auto" on the second of three keys of Open (0 to 2) gives 1, in the field only.
    f.show("Engine", 0);
    moveKeySlider(*f.ws, 2);
    f.ws->panels.keys.txtKeyVal[0] = "7";
    ASSERT_TRUE(autoKeyTime(*f.ws));
    EXPECT_EQ(p.txtKeyVal[0], "1");
    moveKeySlider(*f.ws, 3);
    ASSERT_TRUE(autoKeyTime(*f.ws));
    EXPECT_EQ(p.txtKeyVal[0], "2");

    // Delete the key under the slider; the panel follows.
    ASSERT_TRUE(deleteKeyframe(*f.ws));
    EXPECT_EQ(f.times(3), (std::vector<float>{-1, 0, 1, 2.02f}));
    EXPECT_EQ(p.frameCaption, "Keyframe Information: 2 found");

    // Barrel's only key of Open: the end keys stay, the panel hides.
    f.show("Barrel", 2);
    ASSERT_TRUE(deleteKeyframe(*f.ws));
    EXPECT_EQ(f.times(2), (std::vector<float>{-1, 1, 7}));
    f.show("Barrel", 0);
    ASSERT_TRUE(deleteKeyframe(*f.ws));
    EXPECT_EQ(f.times(2), (std::vector<float>{-1, 7}));
    EXPECT_FALSE(p.visible);
    EXPECT_FALSE(p.deleteKeyEnabled);
    EXPECT_FALSE(deleteKeyframe(*f.ws));

    // Copy every key of Gun to Hull, which gets a track of its own.
    f.show("Gun", 0);
    p.copyTarget = "Hull";
    ASSERT_TRUE(copyAllKeys(*f.ws));
    EXPECT_EQ(f.trackOf(0).name, "Hull");
    EXPECT_EQ(f.trackOf(0).keys, f.trackOf(1).keys);
    p.copyTarget = "Gun";
    EXPECT_FALSE(copyAllKeys(*f.ws));
}

TEST(AnimationCommands, DumpsStayReadableForTheViewer)
{
    AnimFixture f;
    f.show("Barrel", 0);
    const std::string path = dumpObjectKeyframes(*f.ws);
    ASSERT_EQ(path, keyframeDumpPath(*f.ws));
    EXPECT_EQ(std::filesystem::path(path).parent_path(), std::filesystem::path(f.dir.file("user data")));
    EXPECT_EQ(f.host.openedTextFiles, (std::vector<std::string>{path}));
    const std::string text = test::readText(path);
    const std::string head = "Keyframes for object: Barrel\r\n"
                             "\r\r\n"
                             "  Animation: Open\r\n"
                             "             (Start: 0, End: 2)\r\n"
                             "  Keyframes found: 1\r\n"
                             "    1: 1\r\n"
                             "      Pos X: 1 Y: 10 Z: -1\r\n"
                             "      Rot X: 0 Y: 0 Z: 0\r\n"
                             "      Tension: 0.1 Continuity: 0 Bias: 0\r\n"
                             "\r\r\n"
                             "  Animation: Close\r\n";
    EXPECT_EQ(text.substr(0, head.size()), head);
    const std::string tail = "\r\n\r\nAll keyframes: \r\n    0: -1\r\n";
    EXPECT_NE(text.find(tail), std::string::npos);

    const std::string all = dumpAllKeyframes(*f.ws);
    ASSERT_EQ(all, path);
    const std::string allText = test::readText(all);
    EXPECT_EQ(allText.rfind("Keyframes for object: Gun\r\n\r\n\r\nAll keyframes: \r\n", 0), 0u);
    EXPECT_NE(allText.find("Keyframes for object: Engine"), std::string::npos);
    EXPECT_NE(allText.find("Keyframes for object: Barrel\r\n\r\n\r\nAll keyframes: \r\n    0: -1\r\n      Pos X: 1 Y: "
                           "10 Z: -1\r\n      Rot X: 0 Y: 0 Z: 0\r\n    1:"),
              std::string::npos);

    // An object without keys writes nothing.
    f.click("Hull");
    EXPECT_TRUE(dumpObjectKeyframes(*f.ws).empty());
}

TEST(AnimationCommands, AttachAndLoad)
{
    AnimFixture f;
    // Save the animations beside the ship and load it again: the lists are
    // filled and the first object's keys asked for.
    ASSERT_TRUE(f.ws->saveMadOnly());
    ASSERT_TRUE(f.ws->reload());
    EXPECT_EQ(f.ws->panels.animationList.lstAnimations, (std::vector<std::string>{"Open", "Close", "Spin"}));
    EXPECT_EQ(f.ws->panels.keys.cmbObjAnims.size(), 3u);
    EXPECT_TRUE(f.ws->panels.controls.keyframesTab);
    EXPECT_EQ(f.ws->panels.keys.frameCaption, kNoKeysForObjectCaption); // Hull has no track

    const std::string other = f.dir.file("other.mad");
    std::filesystem::copy_file(f.dir.file("ship.mad"), other);
    selectAnimation(*f.ws, 0);
    ASSERT_TRUE(deleteAnimation(*f.ws));
    f.host.queueFile({other, 1});
    ASSERT_TRUE(attachMadFile(*f.ws));
    EXPECT_EQ(f.ws->animations.animations.size(), 3u);
    EXPECT_EQ(f.ws->panels.animationList.lstAnimations.size(), 3u);
    EXPECT_EQ(f.ws->panels.animationList.selected, -1);
    EXPECT_EQ(f.object(3).animationIndex, 2);

    // A missing or broken file is reported and changes nothing.
    const AnimationSet before = f.ws->animations;
    EXPECT_FALSE(attachMadFileChosen(*f.ws, f.dir.file("none.mad")));
    writeFileAtomically(f.dir.file("bad.mad"), std::string("Mellonn\0", 8));
    EXPECT_FALSE(attachMadFileChosen(*f.ws, f.dir.file("bad.mad")));
    EXPECT_EQ(f.host.messages.size(), 3u); // "Save done!" and the two refusals
    EXPECT_EQ(f.ws->animations, before);
    EXPECT_EQ(f.ws->panels.animationList.lstAnimations.size(), 3u);
}

TEST(AnimationCommands, ScriptCommands)
{
    AnimFixture f;
    ScriptRunner runner(*f.ws, f.host);
    std::istringstream script("anim add Fire 7 8 loop\n"
                              "anim clone Close reverse\n"
                              "key insert Hull Fire\n"
                              "key apply Gun Open 2 mode=objects use=rotation,y rot=0,45,0\n"
                              "key auto Engine Open 2\n"
                              "anim apply Fire start=x\n");
    std::string error;
    EXPECT_EQ(runner.run(script, error), 6);
    // The reason names the message the refusal showed.
    EXPECT_EQ(error, "the animation's fields were refused: Invalid numeric input. Please check and re-enter");
    const auto& list = f.ws->animations.animations;
    ASSERT_EQ(list.size(), 5u);
    EXPECT_EQ(list[3], (AnimationEntry{"Fire", 7, 8, 1}));
    EXPECT_EQ(list[4].name, "Reverse Clone of Close");
    EXPECT_EQ(f.trackOf(0).keys[1].time, 7);
    EXPECT_EQ(f.trackOf(1).keys[2].rotY, rad(45));
    EXPECT_EQ(f.trackOf(1).keys[2].x, 2);
    EXPECT_EQ(f.trackOf(3).keys[2].rotY, rad(45));
    EXPECT_EQ(f.trackOf(3).keys[2].time, 1);
    EXPECT_EQ(runner.runLine("key select Gun Open 5"), "key 5 is not in 'Open' (keys 1 to 3)");
    EXPECT_EQ(runner.runLine("anim delete Nothing"), "there is no animation named 'Nothing'");
}
