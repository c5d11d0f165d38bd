// Script commands of the extension chunk editor: "chunk ..." and "gun apply".

#include "app/chunk_commands.h"
#include "app/script_runner.h"
#include "app/scripted_ui_host.h"
#include "app/workspace.h"
#include "base/number_format.h"
#include "base/text.h"
#include "mex/mex_tree.h"

namespace skelvar {

namespace {

using Args = ScriptRunner::Args;

// The usage line is returned after "usage: " whenever the verb or the number of words fits no
// form, and it also opens the help text that registerChunkScriptCommands gives "chunk".
constexpr const char* kChunkUsage =
    "chunk list | chunk select KEY | chunk tick KEY on|off | chunk add [KEY] | chunk clone KEY | "
    "chunk delete KEY | chunk apply KEY FIELD=VALUE... | chunk attach PATH";
constexpr const char* kGunUsage =
    "gun apply KEY [recoil=V] [barrel=V] [minturn=V] [maxturn=V] [mindecl=V] [maxdecl=V]";

// Clicks the node with the given key.
std::string clickNode(Workspace& ws, const std::string& key)
{
    // The key is looked up in the chunk tree, and the same click handler the tree uses is run on
    // it, so the page fields, the selected node and the buttons end up as a click leaves them. The
    // add, clone, delete and apply commands then act on that selection. An empty return means
    // success.
    const KeyedTree::Position node = ws.mex.tree.find(key);
    if (node == KeyedTree::kNone)
        return "there is no chunk node " + key;
    mexNodeClicked(ws, node);
    return {};
}


// One FIELD=VALUE of "chunk apply" into the page's boxes.
std::string setChunkField(ChunkPanel& p, const std::string& word)
{
    std::string field, value, error;
    // When the word is not FIELD=VALUE, the text splitScriptField put in error is returned
    // unchanged.
    if (!splitScriptField(word, field, value, error))
        return error;
    std::vector<std::string> parts;
    // The value must split into exactly three parts. Each part goes into its box as text without
    // being checked here: applyChunkChanges is what later refuses a box that is not a number.
    const auto vector3 = [&](std::array<PanelBox, 3>& boxes) -> std::string {
        if (!splitScriptList(value, 3, parts))
            return field + " takes three values: " + field + "=X,Y,Z";
        for (std::size_t j = 0; j < 3; ++j)
            boxes[j].text = parts[j];
        return {};
    };
    if (field == "id")
        p.txtChunkId.text = value;
    else if (field == "name")
        p.txtMexName.text = value;
    else if (field == "pos")
        return vector3(p.txtMexPos);
    else if (field == "ort")
        return vector3(p.txtMexOrt);
    else if (field == "angles") {
        if (!splitScriptList(value, 2, parts))
            return "angles takes two values: angles=A,B";
        p.txtAngle[0].text = parts[0];
        p.txtAngle[1].text = parts[1];
    } else if (field.size() == 4 && (field.rfind("pos", 0) == 0 || field.rfind("ort", 0) == 0) &&
               field[3] >= '0' && field[3] <= '2') {
        // This handles a single component. "pos1" becomes txtMexPos[1] and "ort0" becomes
        // txtMexOrt[0]. Since the field must be four characters ending in 0 to 2, "pos3" falls
        // through to an unknown field.
        auto& boxes = field[0] == 'p' ? p.txtMexPos : p.txtMexOrt;
        boxes[static_cast<std::size_t>(field[3] - '0')].text = value;
    } else if (field == "angle0" || field == "angle1") {
        // field[5] is the digit, so "angle1" becomes txtAngle[1].
        p.txtAngle[static_cast<std::size_t>(field[5] - '0')].text = value;
    } else {
        // Boxes set by earlier words of the same line keep their text, but nothing reaches the
        // chunk, because cmdChunk returns before applyChunkChanges.
        return "unknown chunk field '" + field + "'";
    }
    return {};
}

// a[0] is the command word and a[1] the verb. An empty string means success, and any other return
// is the message.
std::string cmdChunk(ScriptRunner& r, const Args& a)
{
    Workspace& ws = r.workspace();
    if (a.size() < 2)
        return std::string("usage: ") + kChunkUsage;
    const std::string& verb = a[1];
    // This check comes after the usage check, so a bare "chunk" gets the usage line even with no
    // ship loaded.
    if (!ws.shipLoaded)
        return "no ship is loaded";
    if (verb == "list" && a.size() == 2) {
        for (KeyedTree::Position q : ws.mex.tree.depthFirstOrder())
            r.host().info(ws.mex.tree.key(q) + " " + ws.mex.tree.text(q));
        return {};
    }
    if (verb == "select" && a.size() == 3)
        return clickNode(ws, a[2]);
    // Only "on" or "off" is taken. Any other fourth word falls through to the usage line.
    if (verb == "tick" && a.size() == 4 && (a[3] == "on" || a[3] == "off")) {
        const KeyedTree::Position node = ws.mex.tree.find(a[2]);
        if (node == KeyedTree::kNone)
            return "there is no chunk node " + a[2];
        mexNodeTicked(ws, node, a[3] == "on");
        return {};
    }
    // "add" without a key uses whatever node is selected. addOrCloneChunk chooses by node kind, so
    // "chunk add KEY" on a chunk node clones it, and "chunk clone KEY" on a group node adds to the
    // group.
    if ((verb == "add" && a.size() <= 3) || (verb == "clone" && a.size() == 3)) {
        if (a.size() == 3)
            if (auto e = clickNode(ws, a[2]); !e.empty())
                return e;
        return addOrCloneChunk(ws) >= 0 ? std::string() : "nothing was added";
    }
    if (verb == "delete" && a.size() == 3) {
        if (auto e = clickNode(ws, a[2]); !e.empty())
            return e;
        return deleteSelectedChunk(ws) ? std::string() : "chunk " + a[2] + " can't be deleted";
    }
    // The click first fills the boxes from the chunk, so fields the line leaves out keep the
    // chunk's values. Each FIELD=VALUE then overwrites its boxes, in order.
    if (verb == "apply" && a.size() >= 3) {
        if (auto e = clickNode(ws, a[2]); !e.empty())
            return e;
        for (std::size_t i = 3; i < a.size(); ++i)
            if (auto e = setChunkField(ws.panels.chunk, a[i]); !e.empty())
                return e;
        return applyChunkChanges(ws) ? std::string() : "the changes were refused";
    }
    // The path is passed straight to the steps that follow the dialog, so no file dialog is shown.
    if (verb == "attach" && a.size() == 3)
        return attachMexFileChosen(ws, a[2]) ? std::string() : "nothing was attached";
    return std::string("usage: ") + kChunkUsage;
}

std::string cmdGun(ScriptRunner& r, const Args& a)
{
    Workspace& ws = r.workspace();
    if (a.size() < 3 || a[1] != "apply")
        return std::string("usage: ") + kGunUsage;
    if (!ws.shipLoaded)
        return "no ship is loaded";
    if (auto e = clickNode(ws, a[2]); !e.empty())
        return e;
    ChunkPanel& p = ws.panels.chunk;
    // The boxes start from the gun's settings, so fields left out keep theirs.
    p.txtShpGunInfo = {};
    p.txtShpGunAngles = {};
    // The first three characters of the node's text are skipped whatever they are, and the rest
    // must be a number indexing ws.guns. "Gun3" gives guns[3], while "Gun" alone or "Gun9" with
    // four guns leaves the boxes empty.
    const std::string text = ws.mex.tree.text(p.selectedNode);
    double number = -1;
    if (text.size() > 3 && parseNumberText(text.substr(3), number) && number >= 0 &&
        number < static_cast<double>(ws.guns.size())) {
        const GunInfo& g = ws.guns[static_cast<std::size_t>(number)];
        // The sixth and last angle entry and the fifth are left empty, and only the first four are
        // filled from the gun.
        p.txtShpGunInfo = {formatSingle(g.recoilLength), formatSingle(g.barrelLength)};
        p.txtShpGunAngles = {formatSingle(g.minTurnAngle), formatSingle(g.maxTurnAngle),
                             formatSingle(g.minDeclination), formatSingle(g.maxDeclination), "", ""};
    }
    // This order is the index into txtShpGunAngles: minturn 0, maxturn 1, mindecl 2, maxdecl 3.
    static const char* const angleNames[4] = {"minturn", "maxturn", "mindecl", "maxdecl"};
    for (std::size_t i = 3; i < a.size(); ++i) {
        std::string field, value, error;
        if (!splitScriptField(a[i], field, value, error))
            return error;
        bool known = false;
        if (field == "recoil" || field == "barrel") {
            p.txtShpGunInfo[field == "recoil" ? 0 : 1] = value;
            known = true;
        }
        for (std::size_t j = 0; j < 4; ++j)
            if (field == angleNames[j]) {
                p.txtShpGunAngles[j] = value;
                known = true;
            }
        // An unknown field returns before applyGunSettings, leaving the boxes as far as they were
        // set.
        if (!known)
            return "unknown gun field '" + field + "'";
    }
    // applyGunSettings refuses on its own when a box is not a number or no gun matches the node's
    // name.
    return applyGunSettings(ws) ? std::string() : "the gun settings were refused";
}

} // namespace

// Each entry pairs a help text, made of the usage line plus a description, with its handler.
void registerChunkScriptCommands(ScriptRunner::CommandTable& table)
{
    table["chunk"] = {std::string(kChunkUsage) + ": the extension chunk editor", cmdChunk};
    table["gun"] = {std::string(kGunUsage) + ": the gun settings of a gun chunk", cmdGun};
}

} // namespace skelvar
