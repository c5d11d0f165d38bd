#pragma once
#include <array>
#include <string>
#include <vector>

namespace skelvar {

// The Animations tab: the list of animations and the fields of the selected one.
struct AnimationListPanel {
    std::vector<std::string> lstAnimations;
    int selected = -1; // -1: none
    std::string txtAnimName, startTime, endTime;
    bool loopBox = false;
};

// sldObjKeyf: its value is a key index into the current track.
struct KeySlider {
    int min = 0, max = 1, value = 0;
    bool enabled = false;
};

// Apply modes of cmbApplyKeyframeType.
enum class KeyApplyMode { CurrentKey = 0, CurrentKeyAllObjects = 1, AllKeysCurrentObject = 2 };

// Indices of chkKeyfUse.
inline constexpr int kUseX = 0, kUseY = 1, kUseZ = 2, kUsePosition = 3, kUseRotation = 4, kUseBias = 5,
                     kUseContinuity = 6, kUseTension = 7, kUseTime = 8;

// The Keyframes tab of the object panel: the object-animation list and the
// frame "Keyframe Information".
struct KeyPanel {
    std::vector<std::string> cmbObjAnims;
    int selectedAnimation = -1; // -1: none
    // setKeyPanelVisible: the slider, fields, boxes, "Other", lblkeyfdebug,
    // "Apply To:", its mode list and "Auto".
    bool visible = false;
    std::string frameCaption = "Keyframe Information";
    std::string lblkeyfdebug;
    KeySlider slider;
    // 0 time; 1-3 x, y, z; 4-6 rotation in degrees under "X", "Y", "Z":
    // rotX, rotZ, rotY; 7-9 tension, continuity, bias.
    std::array<std::string, 10> txtKeyVal;
    std::array<bool, 9> chkKeyfUse{true, true, true, true, true, true, true, true, true};
    KeyApplyMode applyMode = KeyApplyMode::CurrentKey;
    bool deleteKeyEnabled = false;   // "Delete Keyframe"
    bool copyKeysEnabled = false;    // "Copy All Keys To:"
    bool resetDisplayEnabled = false; // "Reset 3d Display"
    // The name chosen in cmbObjectList for "Copy All Keys To:".
    std::string copyTarget;
    // Folder of the keyframe dump: a per-user data folder. Empty: the
    // default one (see defaultUserDataFolder).
    std::string dumpFolder;
};

} // namespace skelvar
