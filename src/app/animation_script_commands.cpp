// Script commands of the animation and keyframe editor: "anim ..." and "key ...".

#include "anim/animation_model.h"
#include "app/animation_commands.h"
#include "app/object_commands.h"
#include "app/script_runner.h"
#include "app/scripted_ui_host.h"
#include "app/workspace.h"
#include "base/number_format.h"
#include "base/text.h"
#include "panels/hierarchy.h"

namespace skelvar {

namespace {

using Args = ScriptRunner::Args;

// Returned after "usage: " whenever a verb or its word count matches no case of cmdAnim, and
// registered as the help text of "anim".
constexpr const char* kAnimUsage =
    "anim add [NAME START END [loop]] | anim select NAME | anim apply NAME [name=NEW] [start=S] [end=E] "
    "[loop=0|1] | anim clone NAME [reverse] | anim delete NAME | anim attach PATH | anim dump [OBJECT|all]";
// Returned the same way by cmdKey and registered as the help text of "key".
constexpr const char* kKeyUsage =
    "key select OBJECT ANIMATION [INDEX] | key insert OBJECT ANIMATION [INDEX] | key delete OBJECT ANIMATION "
    "INDEX | key apply OBJECT ANIMATION INDEX [mode=key|objects|keys] [use=LIST] FIELD=VALUE... | key auto "
    "OBJECT ANIMATION INDEX | key copy OBJECT TARGET";

// Exact, case-sensitive search in list order. When two animations share a name, the first wins; -1
// when none matches.
int animationByName(const Workspace& ws, const std::string& name)
{
    const auto& list = ws.animations.animations;
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].name == name)
            return static_cast<int>(i);
    return -1;
}

// Returns an empty string on success and the message otherwise, as every helper and command in
// this file does.
std::string selectAnimationNamed(Workspace& ws, const std::string& name)
{
    const int a = animationByName(ws, name);
    if (a < 0)
        return "there is no animation named '" + name + "'";
    selectAnimation(ws, a);
    return {};
}

// Selects the object as a click on its tree node does.
std::string selectObjectNamed(ScriptRunner& r, const std::string& name)
{
    Workspace& ws = r.workspace();
    // objectByName's result is checked with objectExists rather than trusted, so a failed lookup
    // and a stale index give the same message.
    const int index = r.objectByName(name);
    if (!ws.objectExists(index))
        return "there is no object named '" + name + "'";
    // An object is selected only through its tree node, so one without a node is refused rather
    // than selected some other way.
    const KeyedTree::Position node = nodeIndexOfObject(ws.hierarchy, index);
    if (node == KeyedTree::kNone)
        return "object '" + name + "' has no node in the tree";
    hierarchyNodeClicked(ws, node);
    return {};
}

// The object, its animation in the object-animation list and, when given, the
// slider at a key index.
std::string selectKey(ScriptRunner& r, const Args& a, std::size_t indexWord)
{
    Workspace& ws = r.workspace();
    if (auto e = selectObjectNamed(r, a[2]); !e.empty())
        return e;
    const int anim = animationByName(ws, a[3]);
    if (anim < 0)
        return "there is no animation named '" + a[3] + "'";
    selectObjectAnimation(ws, anim);
    // indexWord is the position of the optional INDEX word. When it is absent, the panel keeps
    // whatever key selectObjectAnimation chose.
    if (indexWord >= a.size())
        return {};
    double v = 0;
    // Fractions are refused because the cast truncates: "2.5" becomes 2, and 2 != 2.5.
    if (!parseNumberText(a[indexWord], v) || v != static_cast<int>(v))
        return "the key index is a whole number";
    const KeyPanel& keys = ws.panels.keys;
    const int index = static_cast<int>(v);
    // The panel is hidden when the object has no track, so there is no key to name.
    if (!keys.visible)
        return "'" + a[2] + "' has no key in '" + a[3] + "'";
    // A disabled slider stands for a single key. Only its own value passes, e.g. with value 3,
    // INDEX 3 is accepted and 4 is refused.
    if (!keys.slider.enabled && index != keys.slider.value)
        return "key " + a[indexWord] + " is not in '" + a[3] + "' (its only key is " + formatInt(keys.slider.value) +
               ")";
    if (index < keys.slider.min || index > keys.slider.max)
        return "key " + a[indexWord] + " is not in '" + a[3] + "' (keys " + formatInt(keys.slider.min) + " to " +
               formatInt(keys.slider.max) + ")";
    // The slider moves only on a change, so naming the key already shown doesn't pose it again.
    if (index != keys.slider.value)
        moveKeySlider(ws, index);
    return {};
}


// One FIELD=VALUE of "key apply" into the panel.
std::string setKeyField(KeyPanel& keys, const std::string& word)
{
    std::string field, value, error;
    // Both the field and the value are kept as text; numbers are checked later by applyKeyframe.
    if (!splitScriptField(word, field, value, error))
        return error;
    std::vector<std::string> parts;
    auto& f = keys.txtKeyVal;
    // Only the panel's mode is set here. cmdKey puts it back to CurrentKey after applying.
    if (field == "mode") {
        if (value == "key")
            keys.applyMode = KeyApplyMode::CurrentKey;
        else if (value == "objects")
            keys.applyMode = KeyApplyMode::CurrentKeyAllObjects;
        else if (value == "keys")
            keys.applyMode = KeyApplyMode::AllKeysCurrentObject;
        else
            return "mode is key, objects or keys";
    } else if (field == "use") {
        // The order matches chkKeyfUse indices 0 to 8. Every box is cleared first, so use=
        // replaces the whole set, and empty list parts are skipped without an error.
        static const char* const names[9] = {"x", "y", "z", "position", "rotation", "bias", "continuity",
                                             "tension", "time"};
        keys.chkKeyfUse.fill(false);
        splitScriptList(value, 0, parts);
        for (const std::string& part : parts) {
            bool known = false;
            for (std::size_t j = 0; j < 9; ++j)
                if (part == names[j])
                    keys.chkKeyfUse[j] = known = true;
            if (!known && !part.empty())
                return "unknown box '" + part + "' in use=";
        }
    } else if (field == "pos" || field == "rot" || field == "tcb") {
        // Fails unless the value splits into exactly three parts, e.g. "pos=1,2,3".
        if (!splitScriptList(value, 3, parts))
            return field + " takes three values: " + field + "=A,B,C";
        // Boxes 1 to 3 hold position; 7 to 9 hold tension, continuity and bias. Rotation boxes 4,
        // 5 and 6 are in X, Z, Y order, so rot's second value goes to box 6.
        if (field == "pos")
            f[1] = parts[0], f[2] = parts[1], f[3] = parts[2];
        else if (field == "rot") // about X, Y, Z: the boxes under "X", "Z", "Y"
            f[4] = parts[0], f[6] = parts[1], f[5] = parts[2];
        else
            f[7] = parts[0], f[8] = parts[1], f[9] = parts[2];
    } else {
        // An entry's index is its txtKeyVal box: 0 time, 1 to 3 position, 4 rx, 5 rz, 6 ry, 7 to 9
        // tension, continuity, bias.
        static const char* const names[10] = {"time", "x", "y", "z", "rx", "rz", "ry", "tension", "continuity",
                                              "bias"};
        for (std::size_t j = 0; j < 10; ++j)
            if (field == names[j]) {
                f[j] = value;
                return {};
            }
        return "unknown key field '" + field + "'";
    }
    return {};
}

std::string cmdAnim(ScriptRunner& r, const Args& a)
{
    Workspace& ws = r.workspace();
    // Too few words and unknown verbs both produce the usage text. A missing ship is checked only
    // after the word count.
    if (a.size() < 2)
        return std::string("usage: ") + kAnimUsage;
    if (!ws.shipLoaded)
        return "no ship is loaded";
    const std::string& verb = a[1];
    AnimationListPanel& list = ws.panels.animationList;
    // 2, 5 or 6 words. A bare "anim add" keeps addAnimation's default name and times. "anim add
    // Open 0 1.5 loop" (6 words) selects the new entry, fills its fields and applies them.
    if (verb == "add" && (a.size() == 2 || a.size() == 5 || a.size() == 6)) {
        if (a.size() == 6 && a[5] != "loop")
            return "usage: anim add [NAME START END [loop]]";
        const int n = addAnimation(ws);
        if (n < 0)
            return "no animation was added";
        // A bare add leaves the selection as it was.
        if (a.size() == 2)
            return {};
        selectAnimation(ws, n);
        list.txtAnimName = a[2];
        list.startTime = a[3];
        list.endTime = a[4];
        list.loopBox = a.size() == 6;
        return applyAnimation(ws) ? std::string() : "the animation's fields were refused";
    }
    if (verb == "select" && a.size() == 3)
        return selectAnimationNamed(ws, a[2]);
    // Selecting the animation loads its current values into the fields first. Each FIELD=VALUE
    // then replaces one field, so "anim apply Walk end=3" changes only the end time.
    if (verb == "apply" && a.size() >= 3) {
        if (auto e = selectAnimationNamed(ws, a[2]); !e.empty())
            return e;
        for (std::size_t i = 3; i < a.size(); ++i) {
            std::string field, value, error;
            if (!splitScriptField(a[i], field, value, error))
                return error;
            if (field == "name")
                list.txtAnimName = value;
            else if (field == "start")
                list.startTime = value;
            else if (field == "end")
                list.endTime = value;
            else if (field == "loop" && (value == "0" || value == "1"))
                list.loopBox = value == "1";
            else
                return "unknown animation field '" + a[i] + "'";
        }
        return applyAnimation(ws) ? std::string() : "the animation's fields were refused";
    }
    if (verb == "clone" && (a.size() == 3 || (a.size() == 4 && a[3] == "reverse"))) {
        if (auto e = selectAnimationNamed(ws, a[2]); !e.empty())
            return e;
        // The answer to this clone's question comes first, whatever is queued.
        r.host().answers.push_front(a.size() == 4);
        return cloneAnimation(ws) >= 0 ? std::string() : "no animation was added";
    }
    if (verb == "delete" && a.size() == 3) {
        if (auto e = selectAnimationNamed(ws, a[2]); !e.empty())
            return e;
        return deleteAnimation(ws) ? std::string() : "nothing was deleted";
    }
    // The path goes straight to attachMadFileChosen, skipping the file dialog.
    if (verb == "attach" && a.size() == 3)
        return attachMadFileChosen(ws, a[2]) ? std::string() : "nothing was attached";
    // "all" dumps every object. OBJECT selects that object first. No argument dumps whichever
    // object is selected now. An object named "all" can't be chosen by name here.
    if (verb == "dump" && a.size() <= 3) {
        std::string path;
        if (a.size() == 3 && a[2] == "all") {
            path = dumpAllKeyframes(ws);
        } else {
            if (a.size() == 3)
                if (auto e = selectObjectNamed(r, a[2]); !e.empty())
                    return e;
            path = dumpObjectKeyframes(ws);
        }
        if (path.empty())
            return "nothing was dumped";
        r.host().info("Keyframes written to " + path);
        return {};
    }
    return std::string("usage: ") + kAnimUsage;
}

std::string cmdKey(ScriptRunner& r, const Args& a)
{
    Workspace& ws = r.workspace();
    if (a.size() < 2)
        return std::string("usage: ") + kKeyUsage;
    if (!ws.shipLoaded)
        return "no ship is loaded";
    const std::string& verb = a[1];
    if ((verb == "select" || verb == "insert") && (a.size() == 4 || a.size() == 5)) {
        // INDEX is optional for select and insert. insertKeyframe works from the key the slider
        // shows after selectKey.
        if (auto e = selectKey(r, a, 4); !e.empty())
            return e;
        if (verb == "select")
            return {};
        return insertKeyframe(ws) >= 0 ? std::string() : "no key was inserted";
    }
    if (verb == "delete" && a.size() == 5) {
        if (auto e = selectKey(r, a, 4); !e.empty())
            return e;
        return deleteKeyframe(ws) ? std::string() : "no key was deleted";
    }
    if (verb == "apply" && a.size() >= 5) {
        if (auto e = selectKey(r, a, 4); !e.empty())
            return e;
        // Fields are set in word order, so a later word overwrites an earlier one for the same
        // box: "pos=1,2,3 x=5" leaves x at 5.
        for (std::size_t i = 5; i < a.size(); ++i)
            if (auto e = setKeyField(ws.panels.keys, a[i]); !e.empty())
                return e;
        const bool ok = applyKeyframe(ws);
        // The mode goes back to CurrentKey whether or not the apply succeeded, so a mode= never
        // carries into the next command. The use= boxes are not reset.
        ws.panels.keys.applyMode = KeyApplyMode::CurrentKey;
        return ok ? std::string() : "the key's fields were refused";
    }
    if (verb == "auto" && a.size() == 5) {
        if (auto e = selectKey(r, a, 4); !e.empty())
            return e;
        // CurrentKey mode confines the new time to this key. The && skips applyKeyframe when
        // autoKeyTime fails.
        ws.panels.keys.applyMode = KeyApplyMode::CurrentKey;
        return autoKeyTime(ws) && applyKeyframe(ws) ? std::string() : "the key's time was not set";
    }
    if (verb == "copy" && a.size() == 4) {
        if (auto e = selectObjectNamed(r, a[2]); !e.empty())
            return e;
        // TARGET is stored as text; copyAllKeys resolves the name itself.
        ws.panels.keys.copyTarget = a[3];
        return copyAllKeys(ws) ? std::string() : "no keys were copied";
    }
    return std::string("usage: ") + kKeyUsage;
}

} // namespace

void registerAnimationScriptCommands(ScriptRunner::CommandTable& table)
{
    // Each entry pairs the help text with its handler; both commands share the runner's argument
    // splitting.
    table["anim"] = {std::string(kAnimUsage) + ": the animation list", cmdAnim};
    table["key"] = {std::string(kKeyUsage) + ": the key panel of an object", cmdKey};
}

} // namespace skelvar
