/*
 * Edits the chunks of the MEX extension document through its tree and its panel: showing a chunk's
 * fields, naming new chunks, highlighting and ticking nodes, adding, cloning, deleting, attaching
 * a file and applying panel or gun edits. A node key is turned into a chunk kind letter and an
 * index into ws.mex.chunks. Keys containing "Root" mark group nodes and the tree root. A deleted
 * chunk keeps its slot, renamed to kDeletedName, so every other index stays valid. The panel's
 * selectedNode and lblMexKey carry the selection between events. The public add, clone, delete and
 * attach forms wrap static do* steps in an EditRecorder that commits only when the step succeeds.
 */
#include "app/chunk_commands.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "panels/panel_numbers.h"
#include "app/edit_history.h"
#include "app/edits.h"
#include "app/workspace.h"
#include "base/atomic_file.h"
#include "base/format_error.h"
#include "base/number_format.h"
#include "base/text.h"
#include "mex/mex_file.h"
#include "mex/mex_tree.h"
#include "preview/gizmos.h"

namespace skelvar {

namespace {

using Position = KeyedTree::Position;

// The largest number kept from a digit run: more digits than this can never
// make a name the file holds, and the arithmetic must not overflow.
constexpr unsigned long long kDigitRunCap = 999999999999999999ULL;

// Every handler here treats a key containing "Root" anywhere as a group or the root, never as a
// chunk.
bool containsRoot(const std::string& key) { return key.find("Root") != std::string::npos; }

// Only the whole tree's root matches exactly; group keys merely contain "Root".
bool isRootKey(const std::string& key) { return key == kMexRootKey; }

// Kinds whose chunks can't be added, cloned or deleted.
bool isFixedKind(char k) { return k == 'R' || k == 'r' || k == 'c'; }

// The chunk a node key names, when it names a live one.
bool chunkOfKey(const Workspace& ws, const std::string& key, std::string& kind, int& index)
{
    // False when the key doesn't parse, the index is out of range, or the slot holds a deleted
    // chunk.
    if (!parseMexChunkKey(key, kind, index))
        return false;
    return index >= 0 && index < ws.mex.chunkCount() &&
           ws.mex.chunks[static_cast<std::size_t>(index)].name != kDeletedName;
}

void render(Workspace& ws) { ws.host().requestRender(); }

// A text split around its last run of decimal digits.
struct DigitSplit {
    std::string before, digits, after;
    // The text without its digit run. Names sharing a stem form one series, e.g. "Gun03" and
    // "Gun7" both have stem "Gun".
    std::string stem() const { return before + after; }
    // Saturates at kDigitRunCap. The check before multiplying keeps v * 10 from overflowing, so
    // twenty nines give the cap.
    unsigned long long value() const
    {
        unsigned long long v = 0;
        for (char c : digits) {
            if (v > kDigitRunCap / 10)
                return kDigitRunCap;
            v = std::min(kDigitRunCap, v * 10 + static_cast<unsigned>(c - '0'));
        }
        return v;
    }
};

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Scans back to the last digit and then over its run. "Gun12a" gives "Gun", "12", "a". Text with
// no digit lands whole in after, so its stem is the text and its value is 0.
DigitSplit splitDigits(const std::string& text)
{
    std::size_t end = text.size();
    while (end > 0 && !isDigit(text[end - 1]))
        --end;
    if (end == 0)
        return {"", "", text};
    std::size_t start = end;
    while (start > 0 && isDigit(text[start - 1]))
        --start;
    return {text.substr(0, start), text.substr(start, end - start), text.substr(end)};
}

void showBox(PanelBox& box, const std::string& text, bool enabled = true)
{
    box.text = text;
    box.visible = true;
    box.enabled = enabled;
}

void showCaption(PanelCaption& caption, const char* text)
{
    caption.text = text;
    caption.visible = true;
}

// The three boxes and captions of one vector row.
void showVector(std::array<PanelBox, 3>& boxes, std::array<PanelCaption, 9>& labels, int firstLabel,
                const Vector3& v, const char* (&captions)[3])
{
    // Copied into an array so the loop can index x, y, z. Captions go to labels firstLabel to
    // firstLabel+2, so row 0 uses labels 0 to 2 and the second row labels 3 to 5.
    const float values[3] = {v.x, v.y, v.z};
    for (int j = 0; j < 3; ++j) {
        showBox(boxes[static_cast<std::size_t>(j)], panelNumberText(values[j]));
        showCaption(labels[static_cast<std::size_t>(firstLabel + j)], captions[j]);
    }
}


} // namespace

// ---- The page's fields ----

void showChunkFields(Workspace& ws, std::string_view kind, int index)
{
    ChunkPanel& p = ws.panels.chunk;
    // An empty kind hides every box and caption and disables Apply. Callers use this to clear the
    // panel before showing another chunk.
    if (kind.empty()) {
        for (PanelBox* b : {&p.txtChunkId, &p.txtMexName})
            b->visible = false;
        for (auto* row : {&p.txtMexPos, &p.txtMexOrt})
            for (PanelBox& b : *row)
                b.visible = false;
        for (PanelBox& b : p.txtAngle)
            b.visible = false;
        for (PanelCaption& c : p.mexLabel)
            c.visible = false;
        p.txtChunkId.enabled = true;
        p.applyEnabled = false;
        p.lblChunkIDVisible = false;
        return;
    }
    // A bad index or unknown kind leaves the panel untouched.
    if (index < 0 || index >= ws.mex.chunkCount() || !isMexKind(kind))
        return;
    const MexChunk& c = ws.mex.chunks[static_cast<std::size_t>(index)];
    // Every box is reset to "0" without changing its visibility. Only the boxes the kind's case
    // shows become visible, which relies on the caller having hidden the panel first.
    for (auto* row : {&p.txtMexPos, &p.txtMexOrt})
        for (PanelBox& b : *row)
            b.text = "0";
    for (PanelBox& b : p.txtAngle)
        b.text = "0";

    static const char* posCaptions[3] = {"Pos X", "Pos Y", "Pos Z"};
    static const char* normalCaptions[3] = {"Normal X", "Normal Y", "Normal Z"};
    static const char* centreCaptions[3] = {"Center X", "Center Y", "Center Z"};
    static const char* cornerCaptions[3] = {"Corner X", "Corner Y", "Corner Z"};
    static const char* sizeCaptions[3] = {"Size X", "Size Y", "Size Z"};
    static const char* positionCaptions[3] = {"Position X", "Position Y", "Position Z"};
    static const char* colourCaptions[3] = {"Colour R", "Colour G", "Colour B"};

    const char k = kind[0];
    // The name box is read-only for the e, k, s and n kinds.
    const bool idEnabled = !(k == 'e' || k == 'k' || k == 's' || k == 'n');
    showBox(p.txtChunkId, c.name, idEnabled);
    if (hasLongName(kind) || k == 'e') {
        showBox(p.txtMexName, c.longName);
        showCaption(p.mexLabel[8], "Chunk Name:");
    }
    switch (k) {
    // Collision chunks show level in position box 0 and the radius (stored in coneAngle) in box 2.
    // Their centre fills the second row; position box 1 is not shown.
    case 'c':
        showBox(p.txtMexPos[0], formatInt(c.level));
        showCaption(p.mexLabel[0], "Level");
        showBox(p.txtMexPos[2], panelNumberText(c.coneAngle));
        showCaption(p.mexLabel[2], "Radius");
        showVector(p.txtMexOrt, p.mexLabel, 3, c.position, centreCaptions);
        break;
    // The corner is the position, the size is stored in direction, and the level sits in angle box
    // 1.
    case 'r':
        showVector(p.txtMexPos, p.mexLabel, 0, c.position, cornerCaptions);
        showVector(p.txtMexOrt, p.mexLabel, 3, c.direction, sizeCaptions);
        showBox(p.txtAngle[1], formatInt(c.level));
        showCaption(p.mexLabel[7], "Level");
        break;
    case 'n': {
        showVector(p.txtMexPos, p.mexLabel, 0, c.position, positionCaptions);
        // The colour's channels are shown through the same three-box row as a vector.
        showVector(p.txtMexOrt, p.mexLabel, 3, Vector3{c.colour.red, c.colour.green, c.colour.blue},
                   colourCaptions);
        break;
    }
    default: // g, d, e, k, s
        showVector(p.txtMexPos, p.mexLabel, 0, c.position, posCaptions);
        showVector(p.txtMexOrt, p.mexLabel, 3, c.direction, normalCaptions);
        // Kind 'd' has no angle boxes; the other default kinds show both angles.
        if (k != 'd') {
            showBox(p.txtAngle[0], panelNumberText(c.coneAngle));
            showCaption(p.mexLabel[6], "coneAngle");
            showBox(p.txtAngle[1], panelNumberText(c.edgeAngle));
            showCaption(p.mexLabel[7], "edgeAngle");
        }
        break;
    }
    p.lblChunkIDVisible = true;
    p.applyEnabled = true;
}

// ---- Names of new chunks ----

std::string checkMexName(Workspace& ws, Position p)
{
    // Builds the next name in the series of node p's text. Every node in the tree with the same
    // stem is scanned, and the new name is the largest number plus one. Trace: for "Gun03" among
    // "Gun01", "Gun03" and "Gun07", the largest is 7 and one leading zero is kept, giving "Gun08".
    // For "NAV" with no other "NAV" node, the largest is 0, giving "NAV1".
    const KeyedTree& tree = ws.mex.tree;
    if (!tree.contains(p))
        return {};
    const std::string text = tree.text(p);
    const DigitSplit split = splitDigits(text);
    ws.log().logLine(2, "Checking: " + text);

    // -1 means no node shares the stem.
    long long maxNum = -1;
    for (Position q : tree.collectionOrder()) {
        const DigitSplit other = splitDigits(tree.text(q));
        if (other.stem() != split.stem())
            continue;
        maxNum = std::max(maxNum, static_cast<long long>(other.value()));
    }
    std::string result;
    if (maxNum == -1) {
        result = text + "1";
    } else {
        // Counts the leading zeros of p's digit run, or the whole run when every digit is '0':
        // "007" gives 2 and "000" gives 3.
        const std::size_t zeros = split.digits.find_first_not_of('0') == std::string::npos
                                      ? split.digits.size()
                                      : split.digits.find_first_not_of('0');
        std::size_t kept = 0;
        // One zero is dropped per extra digit of the largest number, keeping the width. For
        // "Gun007" with a largest of 12: zeros 2, kept 1, giving "Gun013".
        if (maxNum <= 9 && zeros > 0 && split.digits.size() > 1)
            kept = zeros;
        else if (maxNum >= 10 && maxNum <= 99 && zeros > 1)
            kept = zeros - 1;
        else if (maxNum >= 100 && maxNum <= 999 && zeros > 2)
            kept = zeros - 2;
        const std::string keptZeros(kept, '0');
        ws.log().logLine(3, "numOfZeros: " + formatInt(static_cast<std::int64_t>(zeros)) +
                                " leadZero: " + keptZeros);
        const std::string number = formatInt(maxNum + 1);
        result = split.digits.empty() ? text + number : split.before + keptZeros + number + split.after;
    }
    ws.log().logLine(2, "-> " + result);
    return result;
}

std::string newChunkName(Workspace& ws, std::string_view kind)
{
    // Each kind has a fixed first name; any other kind gets an empty name.
    const char k = kind.empty() ? ' ' : kind[0];
    const char* fixed = "";
    switch (k) {
    case 'g': fixed = "Gun0"; break;
    case 'd': fixed = "Dmg0"; break;
    case 'e': fixed = "Eng0"; break;
    case 'c': fixed = "Col0"; break;
    case 'r': fixed = "Rct0"; break;
    case 'k': fixed = "DOCK"; break;
    case 's': fixed = "SALVAGE"; break;
    case 'n': fixed = "NAV"; break;
    default: return {};
    }
    const Position group = ws.mex.tree.find(mexGroupKey(kind));
    // The fixed name is used when the group is missing or empty, and always for kinds with a long
    // name. Otherwise the name follows the series of the group's first child.
    if (group == KeyedTree::kNone || ws.mex.tree.childCount(group) == 0 || hasLongName(kind))
        return fixed;
    return checkMexName(ws, ws.mex.tree.firstChild(group));
}

// Kinds without a long name get an empty one. An empty group gives a fixed first name, and
// "NavLight0" covers every long-name kind other than k and s.
std::string newChunkLongName(Workspace& ws, std::string_view kind)
{
    if (!hasLongName(kind))
        return {};
    const Position group = ws.mex.tree.find(mexGroupKey(kind));
    if (group == KeyedTree::kNone || ws.mex.tree.childCount(group) == 0) {
        switch (kind[0]) {
        case 'k': return "Dock0";
        case 's': return "Salvage0";
        default: return "NavLight0";
        }
    }
    return checkMexName(ws, ws.mex.tree.firstChild(group));
}

// ---- Events ----

void mexNodeClicked(Workspace& ws, Position node)
{
    KeyedTree& tree = ws.mex.tree;
    if (!tree.contains(node))
        return;
    ChunkPanel& p = ws.panels.chunk;
    const std::string key = tree.key(node);
    // Clears the fields of the previous selection; with no chunks there is nothing shown.
    if (ws.mex.chunkCount() > 0)
        showChunkFields(ws, "", -1);
    std::string kind;
    int index = -1;
    // lblMexKey still names the previously clicked node, so that chunk loses its highlight here. A
    // group key or a deleted chunk is skipped.
    if (!p.lblMexKey.empty() && !containsRoot(p.lblMexKey) && chunkOfKey(ws, p.lblMexKey, kind, index))
        ws.notify(Change::ChunkHighlighted, index, -1, false);

    // Add/Clone and Delete are refused for an empty key and for fixed kinds. A group node may add
    // but never be deleted.
    const bool editable = !key.empty() && !isFixedKind(key[0]);
    p.addCloneEnabled = editable;
    ws.panels.controls.mexDelete = editable;
    p.shipFileDataEnabled = false;
    if (containsRoot(key)) {
        ws.panels.controls.mexDelete = false;
    } else if (chunkOfKey(ws, key, kind, index)) {
        ws.notify(Change::ChunkHighlighted, index, -1, true);
        showChunkFields(ws, kind, index);
    }
    // Saved after the highlight so the next click can turn this chunk's highlight off.
    p.lblMexKey = key;
    p.selectedNode = node;
    render(ws);
}

void mexNodeTicked(Workspace& ws, Position node, bool ticked)
{
    KeyedTree& tree = ws.mex.tree;
    if (!tree.contains(node))
        return;
    const std::string key = tree.key(node);
    // Ticks the node, and reports visibility only for nodes that name a live chunk.
    const auto showNode = [&](Position q) {
        tree.setTick(q, ticked);
        std::string kind;
        int index = -1;
        if (chunkOfKey(ws, tree.key(q), kind, index))
            ws.notify(Change::ChunkShown, index, -1, ticked);
    };
    // The root ticks every node. A group ticks itself and every non-group node whose key starts
    // with the group's kind letter.
    if (isRootKey(key)) {
        for (Position q : tree.collectionOrder())
            showNode(q);
    } else if (containsRoot(key)) {
        tree.setTick(node, ticked);
        for (Position q : tree.collectionOrder())
            if (!containsRoot(tree.key(q)) && tree.key(q)[0] == key[0])
                showNode(q);
    } else {
        showNode(node);
    }
    render(ws);
}

// A selected group adds a fresh chunk with generated names. A selected chunk is cloned under the
// next name in its series. n is the chunk count before the push, so it becomes the new chunk's
// index. Returns n, or -1 when nothing changed.
static int doAddOrCloneChunk(Workspace& ws)
{
    KeyedTree& tree = ws.mex.tree;
    ChunkPanel& p = ws.panels.chunk;
    const Position selected = p.selectedNode;
    if (!tree.contains(selected))
        return -1;
    const std::string key = tree.key(selected);
    if (isRootKey(key)) {
        ws.host().showMessage(kCantAddFromRootMessage);
        return -1;
    }
    if (key.empty() || isFixedKind(key[0]))
        return -1;
    const std::string kind(1, key[0]);
    if (!isMexKind(kind))
        return -1;
    const bool adding = containsRoot(key);

    MexChunk chunk;
    std::string itemName;
    const int n = ws.mex.chunkCount();
    // 32767 chunks is the most allowed; refused before anything is built.
    if (n >= 32767) {
        ws.host().showMessage(kTooManyChunksMessage);
        return -1;
    }
    if (adding) {
        chunk.name = newChunkName(ws, kind);
        if (hasLongName(kind))
            chunk.longName = newChunkLongName(ws, kind);
        // The label passed with ChunkAdded: "gNewChunk" when adding, and the kind plus the index
        // when cloning, e.g. "g12".
        itemName = kind + "NewChunk";
    } else {
        std::string sourceKind;
        int source = -1;
        if (!chunkOfKey(ws, key, sourceKind, source))
            return -1;
        chunk = ws.mex.chunks[static_cast<std::size_t>(source)];
        // Long-name kinds rename only the long name of the copy; the others rename the short one.
        if (hasLongName(kind))
            chunk.longName = checkMexName(ws, selected);
        else
            chunk.name = checkMexName(ws, selected);
        itemName = kind + formatInt(n);
    }
    chunk.kind = kind;
    // A name the file can't hold is refused now rather than when saving.
    if (const std::string why = chunkNameRefusal(chunk.name, chunk.longName, hasLongName(kind)); !why.empty()) {
        ws.host().showMessage(why);
        return -1;
    }

    ws.mex.chunks.push_back(chunk);
    // Every added chunk brings a blank gun entry. The table only grows: gun
    // numbers need not be dense, and the settings of higher guns must stay.
    const std::size_t wanted = ws.gunCount > 0 ? static_cast<std::size_t>(ws.gunCount) + 1 : 1;
    if (ws.guns.size() < wanted)
        ws.guns.resize(wanted, blankGun());
    ws.gunCount = ws.gunCount > 0 ? std::min(ws.gunCount + 1, 32767) : 1;

    // An added chunk goes under the selected group; a clone joins its source's group.
    const Position parent = adding ? selected : tree.parent(selected);
    // The node key encodes kind and n, so chunkOfKey maps the node back to the new slot.
    const Position node = tree.addChild(parent, mexChunkKey(kind, n), mexNodeText(chunk));
    tree.setTick(node, true);
    ws.notify(WorkspaceChange{Change::ChunkAdded, n, -1, false, itemName});
    // Must precede applyChunkChanges, which reads the selected node and the fields showChunkFields
    // just filled.
    p.selectedNode = node;
    showChunkFields(ws, kind, n);
    changeMexGroupCount(tree, kind, 1);
    applyChunkChanges(ws);
    setKindColour(ws.mex.chunks[static_cast<std::size_t>(n)]);
    render(ws);
    return n;
}

static bool doDeleteSelectedChunk(Workspace& ws)
{
    KeyedTree& tree = ws.mex.tree;
    ChunkPanel& p = ws.panels.chunk;
    const Position selected = p.selectedNode;
    if (!tree.contains(selected))
        return false;
    const std::string key = tree.key(selected);
    std::string kind;
    int index = -1;
    // Groups, fixed kinds and keys with no live chunk are never deleted.
    if (containsRoot(key) || isFixedKind(key[0]) || !chunkOfKey(ws, key, kind, index))
        return false;
    ws.log().logLine(2, "Deleting Mex chunk: " + tree.text(selected));
    // The slot is renamed rather than erased, so the indices in other node keys stay valid.
    ws.mex.chunks[static_cast<std::size_t>(index)].name = std::string(kDeletedName);
    ws.log().logLine(2, "  -> Key: " + formatInt(index) + " Name: " + std::string(kDeletedName));
    ws.notify(Change::ChunkDeleted, index);
    // Read before remove, since the removed node has no parent to ask.
    const Position parent = tree.parent(selected);
    tree.remove(selected);
    showChunkFields(ws, "", -1);
    changeMexGroupCount(tree, kind, -1);
    p.shipFileDataEnabled = false;
    // Nothing may act on the deleted chunk any more.
    p.selectedNode = parent;
    // Cleared so the next click doesn't try to remove the highlight of a deleted chunk.
    if (p.lblMexKey == key)
        p.lblMexKey.clear();
    ws.panels.controls.mexDelete = false;
    render(ws);
    return true;
}


bool attachMexFile(Workspace& ws)
{
    // The dialog starts in the folder of the current geometry file; a cancelled dialog returns
    // false.
    const auto path = ws.chooseFileToAttach("Farstead MEX Files (*.mex)|*.mex", folderOf(ws.currentGeometryPath));
    return path && attachMexFileChosen(ws, *path);
}

static bool doAttachMexFileChosen(Workspace& ws, const std::string& path)
{
    MexDocument doc;
    // The file is read into a local document, so the workspace is replaced only after a successful
    // read.
    const bool read = ws.readAttachedFile(path, [&] {
        ws.log().clearInfo();
        MexReadOptions options;
        options.navLightSize = ws.prefs().NavLightSize;
        options.log = &ws.log();
        options.status = &ws.host();
        return readMexFile(path, doc, options);
    });
    if (!read)
        return false;

    // The panel still shows a chunk of the old document, so it is cleared before the swap.
    if (ws.mex.chunkCount() > 0)
        showChunkFields(ws, "", -1);
    ws.mex = std::move(doc);
    ws.mexRead = true;
    ws.notify(Change::ChunksLoaded);
    for (const MexChunk& c : ws.mex.chunks)
        ws.log().logLine(2, "  chunk: " + c.name);

    KeyedTree& tree = ws.mex.tree;
    const auto order = tree.collectionOrder();
    // The first node in collection order becomes the selection, or none for an empty tree.
    ws.panels.chunk.selectedNode = order.empty() ? KeyedTree::kNone : order.front();
    // The old key names a chunk of the replaced document.
    ws.panels.chunk.lblMexKey.clear();
    ws.panels.controls.mexDelete = false;
    for (Position q : order)
        tree.setTick(q, true);
    // Status panel 2 names the attached extension kind.
    ws.host().setStatusPanel(2, "MEX");
    render(ws);
    return true;
}


// ---- The load pipeline and object cloning ----

void chunkTreeLoaded(Workspace& ws)
{
    // Resets the panel after a load: first node selected, no remembered key to un-highlight,
    // fields hidden.
    ChunkPanel& p = ws.panels.chunk;
    const auto order = ws.mex.tree.collectionOrder();
    p.selectedNode = order.empty() ? KeyedTree::kNone : order.front();
    p.lblMexKey.clear();
    p.addCloneEnabled = true;
    p.shipFileDataEnabled = false;
    showChunkFields(ws, "", -1);
}

void installChunkEditorHooks(Workspace& ws)
{
    // With two or more nodes, the second in collection order is selected; createGunChunkOnClone
    // then clones or adds from that selection through the undoable form.
    ws.hooks.selectChunkForClone = [](Workspace& w) {
        const auto order = w.mex.tree.collectionOrder();
        if (order.size() >= 2)
            w.panels.chunk.selectedNode = order[1];
    };
    ws.hooks.createGunChunkOnClone = [](Workspace& w) { addOrCloneChunk(w); };
}

bool applyChunkChanges(Workspace& ws)
{
    const KeyedTree& tree = ws.mex.tree;
    const Position selected = ws.panels.chunk.selectedNode;
    // Works only on a selected node that names a live chunk; a group node is refused.
    if (!tree.contains(selected))
        return false;
    std::string kind;
    int index = -1;
    if (!chunkOfKey(ws, tree.key(selected), kind, index))
        return false;
    // The current chunk is the base for readChunkPage, and NavLightSize is passed as a float. A
    // refusal is shown and changes nothing.
    const PageValue<MexChunk> fields = readChunkPage(ws.panels.chunk, ws.mex.chunks[static_cast<std::size_t>(index)],
                                                     static_cast<float>(ws.prefs().NavLightSize));
    if (!fields) {
        ws.host().showMessage(fields.refusal);
        return false;
    }
    if (!setChunkFields(ws, index, *fields))
        return false;
    render(ws);
    return true;
}

bool applyGunSettings(Workspace& ws)
{
    const KeyedTree& tree = ws.mex.tree;
    const ChunkPanel& p = ws.panels.chunk;
    if (!tree.contains(p.selectedNode))
        return false;
    // The gun number comes from the node's text. Group nodes and numbers past the gun table are
    // refused with one message.
    const int gun = gunNumberOfChunkText(tree.text(p.selectedNode));
    if (gun < 0 || static_cast<std::size_t>(gun) >= ws.guns.size() || containsRoot(tree.key(p.selectedNode))) {
        ws.host().showMessage(kNoGunForChunkMessage);
        return false;
    }
    const PageValue<GunSettings> settings = readGunPage(p);
    if (!settings) {
        ws.host().showMessage(settings.refusal);
        return false;
    }
    // The gun and its chunk change as one step.
    EditRecorder edit(ws, "Edit Gun Settings of " + tree.text(p.selectedNode));
    setGunSettings(ws, gun, *settings);
    // Both changes are committed as one step even when applyChunkChanges refuses the chunk fields.
    const bool applied = applyChunkChanges(ws);
    edit.commit();
    return applied;
}

// ---- The undoable forms ----

namespace {

// The node text used in edit labels; empty when no valid node is selected.
std::string selectedChunkText(const Workspace& ws)
{
    const KeyedTree& tree = ws.mex.tree;
    const Position p = ws.panels.chunk.selectedNode;
    return tree.contains(p) ? tree.text(p) : std::string();
}

} // namespace

int addOrCloneChunk(Workspace& ws)
{
    const KeyedTree& tree = ws.mex.tree;
    const Position p = ws.panels.chunk.selectedNode;
    const bool group = tree.contains(p) && containsRoot(tree.key(p));
    // The label is built before the change, while the selection still names the group or the
    // source chunk.
    EditRecorder edit(ws, (group ? "Add Chunk to " : "Clone ") + selectedChunkText(ws));
    const int added = doAddOrCloneChunk(ws);
    if (added >= 0)
        edit.commit();
    return added;
}

bool deleteSelectedChunk(Workspace& ws)
{
    // Read first, since deleting removes the node whose text names the edit.
    EditRecorder edit(ws, "Delete " + selectedChunkText(ws));
    const bool deleted = doDeleteSelectedChunk(ws);
    if (deleted)
        edit.commit();
    return deleted;
}


bool attachMexFileChosen(Workspace& ws, const std::string& path)
{
    // The edit is recorded only when the file was read and attached.
    EditRecorder edit(ws, "Attach Extension File");
    const bool attached = doAttachMexFileChosen(ws, path);
    if (attached)
        edit.commit();
    return attached;
}


} // namespace skelvar
