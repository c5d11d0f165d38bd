// Script commands of the object editing family: the hierarchy tree, the
// matrix page, the "Tools" tab, the advanced properties and the material
// window, each driven the way a user drives the window.

#include <array>

#include "app/material_commands.h"
#include "app/matrix_commands.h"
#include "app/object_commands.h"
#include "app/script_runner.h"
#include "app/scripted_ui_host.h"
#include "app/tools_commands.h"
#include "app/workspace.h"
#include "base/text.h"

namespace skelvar {

namespace {

using Args = ScriptRunner::Args;

// Clicks the tree node named `name`, as the user selects an object.
std::string clickNode(ScriptRunner& r, const std::string& name, KeyedTree::Position* out = nullptr)
{
    // The lookup goes through hierarchyNodeClicked so that selection and panels fill as with a
    // real click. clone, delete, bake, copy-rotation and matrix rely on this to make the named
    // object the selected node before they act. Returns an empty string on success or the error
    // line; the node is also written to *out when out is given.
    const KeyedTree::Position node = r.nodeByName(name);
    if (node == KeyedTree::kNone)
        return "no object named '" + name + "' in the tree";
    hierarchyNodeClicked(r.workspace(), node);
    if (out)
        *out = node;
    return {};
}

// The message a refused command showed, for the error line.
std::string refused(ScriptRunner& r, std::size_t messagesBefore, const std::string& what)
{
    // Compares the host's message count with the one taken just before the command, so only a
    // message shown by this command is quoted, e.g. "the rename was refused: " followed by the
    // last message; without a new message the line is bare.
    const auto& messages = r.host().messages;
    if (messages.size() > messagesBefore)
        return what + " was refused: " + messages.back();
    return what + " was refused";
}

// True when parseNumberText accepts the word; the value is discarded. cmdMaterial uses it to find
// where a run of optional numbers ends.
bool isNumber(const std::string& word)
{
    double v = 0;
    return parseNumberText(word, v);
}

std::string cmdSelect(ScriptRunner& r, const Args& a)
{
    // Exactly two words: the command and the object name.
    if (auto e = scriptUsage(a, 2, 2, "select NAME"); !e.empty())
        return e;
    return clickNode(r, a[1]);
}

std::string cmdRename(ScriptRunner& r, const Args& a)
{
    if (auto e = scriptUsage(a, 3, 3, "rename NAME NEW"); !e.empty())
        return e;
    // The node is looked up but not clicked; the rename acts on that node directly.
    const KeyedTree::Position node = r.nodeByName(a[1]);
    if (node == KeyedTree::kNone)
        return "no object named '" + a[1] + "' in the tree";
    // Message count taken before the call, for refused.
    const std::size_t before = r.host().messages.size();
    return renameHierarchyNode(r.workspace(), node, a[2]) ? std::string() : refused(r, before, "the rename");
}

std::string cmdDrop(ScriptRunner& r, const Args& a)
{
    if (auto e = scriptUsage(a, 3, 3, "drop NAME ONTO"); !e.empty())
        return e;
    // Both names are looked up before either is checked, so a missing dragged node is reported
    // before a missing target.
    const KeyedTree::Position node = r.nodeByName(a[1]);
    const KeyedTree::Position target = r.nodeByName(a[2]);
    if (node == KeyedTree::kNone)
        return "no object named '" + a[1] + "' in the tree";
    if (target == KeyedTree::kNone)
        return "no object named '" + a[2] + "' in the tree";
    const std::size_t before = r.host().messages.size();
    return dropHierarchyNode(r.workspace(), node, target) ? std::string() : refused(r, before, "the drop");
}

std::string cmdClone(ScriptRunner& r, const Args& a)
{
    if (auto e = scriptUsage(a, 2, 2, "clone NAME"); !e.empty())
        return e;
    // cloneSelectedObject works on the tree's selected node, so the click has to come first.
    if (auto e = clickNode(r, a[1]); !e.empty())
        return e;
    const std::size_t before = r.host().messages.size();
    return cloneSelectedObject(r.workspace()) ? std::string() : refused(r, before, "the clone");
}

std::string cmdDelete(ScriptRunner& r, const Args& a)
{
    if (auto e = scriptUsage(a, 2, 2, "delete NAME"); !e.empty())
        return e;
    // As with clone, the click makes the named node the one deleteSelectedObject removes.
    if (auto e = clickNode(r, a[1]); !e.empty())
        return e;
    const std::size_t before = r.host().messages.size();
    return deleteSelectedObject(r.workspace()) ? std::string() : refused(r, before, "the delete");
}

std::string cmdShowHide(ScriptRunner& r, const Args& a)
{
    // One handler serves both table entries; the command word decides between showing and hiding.
    const bool show = a[0] == "show";
    if (auto e = scriptUsage(a, 2, 2, show ? "show NAME" : "hide NAME"); !e.empty())
        return e;
    // Looked up as an object index rather than a tree node, so the error line does not mention the
    // tree.
    const int index = r.objectByName(a[1]);
    if (index < 0)
        return "no object named '" + a[1] + "'";
    if (show)
        showObject(r.workspace(), index);
    else
        hideObject(r.workspace(), index);
    return {};
}

constexpr const char* kMatrixUsage =
    "matrix apply NAME [pos X Y Z] [rot X Y Z] [shear X Y Z] [scale S] | matrix show NAME";

std::string cmdMatrix(ScriptRunner& r, const Args& a)
{
    // Both forms click the named node first, so the matrix page holds that object's values before
    // they are read or changed.
    if (a.size() < 3 || (a[1] != "apply" && a[1] != "show"))
        return std::string("usage: ") + kMatrixUsage;
    if (auto e = clickNode(r, a[2]); !e.empty())
        return e;
    Workspace& ws = r.workspace();
    MatrixPage& page = ws.panels.matrix;
    if (a[1] == "show") {
        if (a.size() != 3)
            return std::string("usage: ") + kMatrixUsage;
        // The page's sixteen boxes are row by row: box 4 * row + c, so row 1, column 2 is box 6.
        for (int row = 0; row < 4; ++row) {
            std::string line = "matrix row " + std::to_string(row) + ":";
            for (int c = 0; c < 4; ++c)
                line += " " + page.localmatrix[static_cast<std::size_t>(4 * row + c)];
            r.host().info(line);
        }
        r.host().info("rotation: " + page.rotX + " " + page.rotY + " " + page.rotZ);
        return {};
    }
    // Boxes not named keep what selecting the object put in them.
    for (std::size_t i = 3; i < a.size();) {
        // Each group word is followed by its numbers: three for pos, rot and shear, one for scale.
        const std::string& group = a[i];
        std::array<std::string*, 3> boxes{};
        std::size_t count = 3;
        if (group == "pos")
            boxes = {&page.posX, &page.posY, &page.posZ};
        else if (group == "rot")
            boxes = {&page.rotX, &page.rotY, &page.rotZ};
        else if (group == "shear")
            boxes = {&page.shearX, &page.shearY, &page.shearZ};
        else if (group == "scale") {
            boxes = {&page.scaleXYZ, nullptr, nullptr};
            count = 1;
        } else
            return "unknown group '" + group + "'; usage: " + kMatrixUsage;
        // The group's numbers must all lie inside the list: for "matrix apply N pos 1 2" the list
        // has six words, i is 3, and 3 + 3 >= 6 refuses it; with a third number there are seven
        // words and it passes. The words are copied as text, and applyMatrix judges them.
        if (i + count >= a.size())
            return "'" + group + "' needs " + std::to_string(count) + " numbers";
        for (std::size_t k = 0; k < count; ++k)
            *boxes[k] = a[i + 1 + k];
        // Skips the group word and its numbers.
        i += 1 + count;
    }
    const std::size_t before = r.host().messages.size();
    // applyMatrix reads every box, named or not.
    return applyMatrix(ws) ? std::string() : refused(r, before, "the matrix");
}

// Case-insensitive match of a preset name to its position 0 .. 5; -1 means the word is not a
// preset, and cmdScale then reads it as an amount.
int presetNumber(const std::string& word)
{
    static const char* names[] = {"Fighter", "Corvette", "Frigate", "Destroyer", "Cruiser", "Mothership"};
    for (int k = 0; k < 6; ++k)
        if (equalsNoCase(word, names[k]))
            return k;
    return -1;
}

constexpr const char* kScaleUsage =
    "scale all|selected VALUE %|units [peo] [mex] [mad] | scale all|selected PRESET [peo] [mex] [mad]";

std::string cmdScale(ScriptRunner& r, const Args& a)
{
    if (a.size() < 3 || (a[1] != "all" && a[1] != "selected"))
        return std::string("usage: ") + kScaleUsage;
    Workspace& ws = r.workspace();
    ToolsPage& tp = ws.panels.tools;
    // Scope 0 is "all", 1 is "selected".
    tp.objectScope = a[1] == "all" ? 0 : 1;
    std::size_t next;
    const int preset = presetNumber(a[2]);
    // A preset sets unit 0 (the same value "%" gives below) and lets chooseSizePreset fill in the
    // amount; optional file words then start at word 3.
    if (preset >= 0) {
        tp.scaleUnit = 0;
        chooseSizePreset(ws, preset);
        next = 3;
    } else {
        if (a.size() < 4 || (a[3] != "%" && a[3] != "units"))
            return std::string("usage: ") + kScaleUsage;
        // Entry 6, one past the six named presets, is chosen before the typed amount is written,
        // so the amount box ends up holding the typed text.
        chooseSizePreset(ws, 6);
        tp.txtScaleAmount = a[2];
        tp.scaleUnit = a[3] == "units" ? 1 : 0;
        next = 4;
    }
    // No file named: all three, as the boxes start ticked.
    const bool any = a.size() > next;
    // With file words present all three flags start false and only the named ones are set: "scale
    // all 50 % mex" scales only mex. A repeated word is harmless.
    tp.scalePeo = tp.scaleMex = tp.scaleMad = !any;
    for (std::size_t i = next; i < a.size(); ++i) {
        if (a[i] == "peo")
            tp.scalePeo = true;
        else if (a[i] == "mex")
            tp.scaleMex = true;
        else if (a[i] == "mad")
            tp.scaleMad = true;
        else
            return "unknown file '" + a[i] + "'; usage: " + kScaleUsage;
    }
    const std::size_t before = r.host().messages.size();
    return scaleObjects(ws) ? std::string() : refused(r, before, "the scale");
}

std::string cmdRotate(ScriptRunner& r, const Args& a)
{
    // Axis and amount words must match exactly, case included.
    if (a.size() != 3 || (a[1] != "X" && a[1] != "Y" && a[1] != "Z") || (a[2] != "90" && a[2] != "180"))
        return "usage: rotate X|Y|Z 90|180";
    Workspace& ws = r.workspace();
    // X, Y and Z become 0, 1 and 2; 180 becomes amount 1 and 90 amount 0.
    ws.panels.tools.rotateAxis = a[1] == "X" ? 0 : a[1] == "Y" ? 1 : 2;
    ws.panels.tools.rotateAmount = a[2] == "180" ? 1 : 0;
    // The refusal text is fixed here rather than taken from the host's messages.
    return rotateBaseObject(ws) ? std::string() : "there is no base object to rotate";
}

std::string cmdBake(ScriptRunner& r, const Args& a)
{
    if (auto e = scriptUsage(a, 2, 2, "bake NAME"); !e.empty())
        return e;
    if (auto e = clickNode(r, a[1]); !e.empty())
        return e;
    const std::size_t before = r.host().messages.size();
    return bakeVertices(r.workspace()) ? std::string() : refused(r, before, "the bake");
}

std::string cmdCopyRotation(ScriptRunner& r, const Args& a)
{
    if (auto e = scriptUsage(a, 3, 3, "copy-rotation NAME FROM"); !e.empty())
        return e;
    // FROM is checked before NAME is clicked, so a missing source leaves the selection as it was.
    if (r.objectByName(a[2]) < 0)
        return "no object named '" + a[2] + "'";
    if (auto e = clickNode(r, a[1]); !e.empty())
        return e;
    // The source is set by name on the advanced page after the click, and copyRotationValues reads
    // it from there; the command reports no failure from the copy.
    r.workspace().panels.advanced.chosenMatrixObject = a[2];
    copyRotationValues(r.workspace());
    return {};
}

constexpr const char* kMaterialUsage =
    "material apply INDEX [ambient R G B [A]] [diffuse R G B [A]] [specular R G B [A]] [full-ambient N] "
    "[flags none|NAME,NAME,...]";

std::string cmdMaterial(ScriptRunner& r, const Args& a)
{
    if (a.size() < 3 || a[1] != "apply")
        return std::string("usage: ") + kMaterialUsage;
    double number = -1;
    // The index must parse as a whole number of at least 0: "2" passes, "2.5" and "-1" fail.
    if (!parseNumberText(a[2], number) || number < 0 || number != static_cast<int>(number))
        return "the material index counts from 0";
    Workspace& ws = r.workspace();
    // False from openMaterialWindow means no material has that index.
    if (!openMaterialWindow(ws, static_cast<int>(number)))
        return "there is no material " + a[2];
    MaterialWindow& mw = ws.panels.material;
    for (std::size_t i = 3; i < a.size();) {
        const std::string& group = a[i];
        if (group == "ambient" || group == "diffuse" || group == "specular") {
            // Row 0 is ambient, 1 diffuse, 2 specular.
            const std::size_t row = group == "ambient" ? 0 : group == "diffuse" ? 1 : 2;
            std::size_t k = 0;
            // Counts up to four numeric words after the group word; the first non-number, such as
            // the next group word, ends the run.
            while (k < 4 && i + 1 + k < a.size() && isNumber(a[i + 1 + k]))
                ++k;
            if (k < 3)
                return "'" + group + "' needs R G B (and optionally A)";
            // R, G and B go to boxes 3 * row to 3 * row + 2 and an alpha to box 9 + row: "diffuse
            // 1 0 0 0.5" fills boxes 3, 4, 5 and 10.
            for (std::size_t c = 0; c < 3; ++c)
                mw.txtColours[3 * row + c] = a[i + 1 + c];
            if (k == 4)
                mw.txtColours[9 + row] = a[i + 4];
            i += 1 + k;
        } else if (group == "full-ambient") {
            if (i + 1 >= a.size() || !isNumber(a[i + 1]))
                return "'full-ambient' needs a number";
            mw.txtFullAmbient = a[i + 1];
            i += 2;
        } else if (group == "flags") {
            if (i + 1 >= a.size())
                return "'flags' needs none or a list of names";
            static const char* names[] = {"smoothing", "flat", "two-sided", "base", "stripe", "self-illuminated"};
            // "flags" replaces all six tick boxes: they are cleared first, so "flags none" unticks
            // every one.
            mw.chkFlags = {};
            if (a[i + 1] != "none") {
                // The added comma lets the last name end at a comma like the others; empty names
                // from doubled commas are skipped, so "flat,,base" ticks flat and base.
                std::string list = a[i + 1] + ",";
                for (std::size_t start = 0, comma; (comma = list.find(',', start)) != std::string::npos;
                     start = comma + 1) {
                    const std::string name = list.substr(start, comma - start);
                    if (name.empty())
                        continue;
                    bool known = false;
                    // A flag name's position in names is its tick box index.
                    for (std::size_t f = 0; f < 6; ++f) {
                        if (name == names[f]) {
                            mw.chkFlags[f] = true;
                            known = true;
                        }
                    }
                    if (!known)
                        return "unknown flag '" + name +
                               "' (smoothing, flat, two-sided, base, stripe, self-illuminated)";
                }
            }
            i += 2;
        } else {
            return "unknown group '" + group + "'; usage: " + kMaterialUsage;
        }
    }
    const std::size_t before = r.host().messages.size();
    // The window is closed whether or not the apply succeeded, and before the refusal is reported.
    const bool applied = applyMaterial(ws);
    closeMaterialWindow(ws);
    return applied ? std::string() : refused(r, before, "the material");
}

} // namespace

// Each entry pairs the help line for the command with its handler; show and hide share one
// handler, which reads the command word.
void registerObjectScriptCommands(ScriptRunner::CommandTable& table)
{
    table["select"] = {"select NAME: click the object's node in the tree", cmdSelect};
    table["rename"] = {"rename NAME NEW: edit the node's label", cmdRename};
    table["drop"] = {"drop NAME ONTO: drag the node onto another; it becomes its last child", cmdDrop};
    table["clone"] = {"clone NAME: \"Clone Object\" on the node (with its children)", cmdClone};
    table["delete"] = {"delete NAME: \"Delete Object\" on the node (with its children)", cmdDelete};
    table["show"] = {"show NAME: tick the object's node (its mesh is shown)", cmdShowHide};
    table["hide"] = {"hide NAME: untick the object's node", cmdShowHide};
    table["matrix"] = {kMatrixUsage, cmdMatrix};
    table["scale"] = {kScaleUsage, cmdScale};
    table["rotate"] = {"rotate X|Y|Z 90|180: mirror the base object", cmdRotate};
    table["bake"] = {"bake NAME: move the object's translation into its vertices", cmdBake};
    table["copy-rotation"] = {"copy-rotation NAME FROM: copy FROM's rotation into NAME's matrix", cmdCopyRotation};
    table["material"] = {kMaterialUsage, cmdMaterial};
}

} // namespace skelvar
