#include "app/chunk_commands.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "app/panel_numbers.h"
#include "app/workspace.h"
#include "base/atomic_file.h"
#include "base/format_error.h"
#include "base/number_format.h"
#include "base/text.h"
#include "mex/mex_file.h"
#include "mex/mex_tree.h"
#include "preview/gizmos.h"
#include "app/failure_report.h"

namespace skelvar {

namespace {

using Position = KeyedTree::Position;

// The largest number kept from a digit run: more digits than this can never
// make a name the file holds, and the arithmetic must not overflow.
constexpr unsigned long long kDigitRunCap = 999999999999999999ULL;

bool containsRoot(const std::string& key) { return key.find("Root") != std::string::npos; }

bool isRootKey(const std::string& key) { return key == kMexRootKey; }

// Kinds whose chunks can't be added, cloned or deleted.
bool isFixedKind(char k) { return k == 'R' || k == 'r' || k == 'c'; }

// The chunk a node key names, when it names a live one.
bool chunkOfKey(const Workspace& ws, const std::string& key, std::string& kind, int& index)
{
    if (!parseMexChunkKey(key, kind, index))
        return false;
    return index >= 0 && index < ws.mex.chunkCount() &&
           ws.mex.chunks[static_cast<std::size_t>(index)].name != kDeletedName;
}

void render(Workspace& ws)
{
    if (ws.scene())
        ws.scene()->render();
    ws.host().requestRender();
}

// A text split around its last run of decimal digits.
struct DigitSplit {
    std::string before, digits, after;
    std::string stem() const { return before + after; }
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

// A box's text as a finite single-precision number.
bool boxNumber(const std::string& text, float& out) { return panelNumber(text, out); }

// A level box as the int32 it is stored in, halves to even.
bool levelNumber(float value, std::int32_t& out)
{
    const double rounded = static_cast<double>(roundToInteger(value));
    if (rounded < -2147483648.0 || rounded > 2147483647.0)
        return false;
    out = static_cast<std::int32_t>(rounded);
    return true;
}

// Bytes the reader drops from names: the terminator and the fill bytes.
bool nameBytesReadBack(const std::string& name)
{
    return std::none_of(name.begin(), name.end(), [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return b == 0 || b == 0xAB || b == 0xCD;
    });
}

// Why a name or long name can't be written, empty when it can.
std::string nameRefusal(const std::string& name, const std::string& longName, bool withLongName)
{
    if (name.size() > kMexNameMax)
        return kChunkNameTooLongMessage;
    if (withLongName && longName.size() > kMexLongNameMax)
        return kChunkLongNameTooLongMessage;
    if (!nameBytesReadBack(name) || (withLongName && !nameBytesReadBack(longName)))
        return kChunkNameCharacterMessage;
    return {};
}

void setKindColour(MexChunk& chunk)
{
    const KindStyle style = kindStyle(chunk.kind);
    if (style.ownColour)
        return;
    chunk.colour = MexColour{static_cast<float>(style.colour[0]), static_cast<float>(style.colour[1]),
                             static_cast<float>(style.colour[2])};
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

std::string num(float v) { return panelNumberText(v); }

// The three boxes and captions of one vector row.
void showVector(std::array<PanelBox, 3>& boxes, std::array<PanelCaption, 9>& labels, int firstLabel,
                const Vector3& v, const char* (&captions)[3])
{
    const float values[3] = {v.x, v.y, v.z};
    for (int j = 0; j < 3; ++j) {
        showBox(boxes[static_cast<std::size_t>(j)], num(values[j]));
        showCaption(labels[static_cast<std::size_t>(firstLabel + j)], captions[j]);
    }
}

// updateMexValues: the boxes, already checked, into chunk i.
void updateMexValues(Workspace& ws, Position node, const std::string& kind, int i, const float pos[3],
                     const float ort[3], const float angle[2], std::int32_t level)
{
    const ChunkPanel& p = ws.panels.chunk;
    MexChunk& c = ws.mex.chunks[static_cast<std::size_t>(i)];
    const Vector3 posV{pos[0], pos[1], pos[2]};
    const Vector3 ortV{ort[0], ort[1], ort[2]};
    c.name = p.txtChunkId.text;
    switch (kind[0]) {
    case 'c':
        c.position = ortV;
        c.level = level;
        c.coneAngle = pos[2];
        break;
    case 'e':
    case 'k':
    case 's':
        c.longName = p.txtMexName.text;
        c.direction = ortV;
        c.position = posV;
        c.coneAngle = angle[0];
        c.edgeAngle = angle[1];
        break;
    case 'g':
        // The edge angle box is shown and checked for a gun, so it is stored too.
        c.direction = ortV;
        c.position = posV;
        c.coneAngle = angle[0];
        c.edgeAngle = angle[1];
        break;
    case 'd':
        c.direction = ortV;
        c.position = posV;
        break;
    case 'r':
        c.direction = ortV;
        c.position = posV;
        c.level = level;
        break;
    case 'n':
        c.longName = p.txtMexName.text;
        c.colour = MexColour{ort[0], ort[1], ort[2]};
        c.position = posV;
        c.coneAngle = ws.prefs().NavLightSize;
        break;
    default:
        break;
    }
    setKindColour(c);
    // The node shows what the tree shows for the kind everywhere else (an
    // engine keeps its name: it has no long name in the file).
    ws.mex.tree.setText(node, mexNodeText(c));
}

} // namespace

// ---- The page's fields ----

void showChunkFields(Workspace& ws, std::string_view kind, int index)
{
    ChunkPanel& p = ws.panels.chunk;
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
    if (index < 0 || index >= ws.mex.chunkCount() || !isMexKind(kind))
        return;
    const MexChunk& c = ws.mex.chunks[static_cast<std::size_t>(index)];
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
    const bool idEnabled = !(k == 'e' || k == 'k' || k == 's' || k == 'n');
    showBox(p.txtChunkId, c.name, idEnabled);
    if (hasLongName(kind) || k == 'e') {
        showBox(p.txtMexName, c.longName);
        showCaption(p.mexLabel[8], "Chunk Name:");
    }
    switch (k) {
    case 'c':
        showBox(p.txtMexPos[0], formatInt(c.level));
        showCaption(p.mexLabel[0], "Level");
        showBox(p.txtMexPos[2], num(c.coneAngle));
        showCaption(p.mexLabel[2], "Radius");
        showVector(p.txtMexOrt, p.mexLabel, 3, c.position, centreCaptions);
        break;
    case 'r':
        showVector(p.txtMexPos, p.mexLabel, 0, c.position, cornerCaptions);
        showVector(p.txtMexOrt, p.mexLabel, 3, c.direction, sizeCaptions);
        showBox(p.txtAngle[1], formatInt(c.level));
        showCaption(p.mexLabel[7], "Level");
        break;
    case 'n': {
        showVector(p.txtMexPos, p.mexLabel, 0, c.position, positionCaptions);
        showVector(p.txtMexOrt, p.mexLabel, 3, Vector3{c.colour.red, c.colour.green, c.colour.blue},
                   colourCaptions);
        break;
    }
    default: // g, d, e, k, s
        showVector(p.txtMexPos, p.mexLabel, 0, c.position, posCaptions);
        showVector(p.txtMexOrt, p.mexLabel, 3, c.direction, normalCaptions);
        if (k != 'd') {
            showBox(p.txtAngle[0], num(c.coneAngle));
            showCaption(p.mexLabel[6], "coneAngle");
            showBox(p.txtAngle[1], num(c.edgeAngle));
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
    const KeyedTree& tree = ws.mex.tree;
    if (!tree.contains(p))
        return {};
    const std::string text = tree.text(p);
    const DigitSplit split = splitDigits(text);
    ws.log().logLine(2, "Checking: " + text);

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
        const std::size_t zeros = split.digits.find_first_not_of('0') == std::string::npos
                                      ? split.digits.size()
                                      : split.digits.find_first_not_of('0');
        std::size_t kept = 0;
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
    if (group == KeyedTree::kNone || ws.mex.tree.childCount(group) == 0 || hasLongName(kind))
        return fixed;
    return checkMexName(ws, ws.mex.tree.firstChild(group));
}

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
    if (ws.mex.chunkCount() > 0)
        showChunkFields(ws, "", -1);
    std::string kind;
    int index = -1;
    if (!p.lblMexKey.empty() && !containsRoot(p.lblMexKey) && chunkOfKey(ws, p.lblMexKey, kind, index) &&
        ws.scene())
        ws.scene()->highlightChunk(ws, index, false);

    const bool editable = !key.empty() && !isFixedKind(key[0]);
    p.addCloneEnabled = editable;
    ws.controls.mexDelete = editable;
    p.shipFileDataEnabled = false;
    if (containsRoot(key)) {
        ws.controls.mexDelete = false;
    } else if (chunkOfKey(ws, key, kind, index)) {
        if (ws.scene())
            ws.scene()->highlightChunk(ws, index, true);
        showChunkFields(ws, kind, index);
    }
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
    const auto showNode = [&](Position q) {
        tree.setTick(q, ticked);
        std::string kind;
        int index = -1;
        if (chunkOfKey(ws, tree.key(q), kind, index) && ws.scene())
            ws.scene()->setChunkShown(ws, index, ticked);
    };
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

int addOrCloneChunk(Workspace& ws)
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
    if (n >= 32767) {
        ws.host().showMessage(kTooManyChunksMessage);
        return -1;
    }
    if (adding) {
        chunk.name = newChunkName(ws, kind);
        if (hasLongName(kind))
            chunk.longName = newChunkLongName(ws, kind);
        itemName = kind + "NewChunk";
    } else {
        std::string sourceKind;
        int source = -1;
        if (!chunkOfKey(ws, key, sourceKind, source))
            return -1;
        chunk = ws.mex.chunks[static_cast<std::size_t>(source)];
        if (hasLongName(kind))
            chunk.longName = checkMexName(ws, selected);
        else
            chunk.name = checkMexName(ws, selected);
        itemName = kind + formatInt(n);
    }
    chunk.kind = kind;
    // A name the file can't hold is refused now rather than when saving.
    if (const std::string why = nameRefusal(chunk.name, chunk.longName, hasLongName(kind)); !why.empty()) {
        ws.host().showMessage(why);
        return -1;
    }

    ws.mex.chunks.push_back(chunk);
    // Every added chunk brings a blank gun entry. The table only grows: gun
    // numbers need not be dense, and the settings of higher guns must stay.
    const std::size_t wanted = ws.gunCount > 0 ? static_cast<std::size_t>(ws.gunCount) + 1 : 1;
    if (ws.guns.size() < wanted)
        ws.guns.resize(wanted);
    ws.gunCount = ws.gunCount > 0 ? std::min(ws.gunCount + 1, 32767) : 1;

    const Position parent = adding ? selected : tree.parent(selected);
    const Position node = tree.addChild(parent, mexChunkKey(kind, n), mexNodeText(chunk));
    tree.setTick(node, true);
    if (ws.scene())
        ws.scene()->chunkAdded(ws, n, itemName);
    p.selectedNode = node;
    showChunkFields(ws, kind, n);
    changeMexGroupCount(tree, kind, 1);
    applyChunkChanges(ws);
    setKindColour(ws.mex.chunks[static_cast<std::size_t>(n)]);
    render(ws);
    return n;
}

bool deleteSelectedChunk(Workspace& ws)
{
    KeyedTree& tree = ws.mex.tree;
    ChunkPanel& p = ws.panels.chunk;
    const Position selected = p.selectedNode;
    if (!tree.contains(selected))
        return false;
    const std::string key = tree.key(selected);
    std::string kind;
    int index = -1;
    if (containsRoot(key) || isFixedKind(key[0]) || !chunkOfKey(ws, key, kind, index))
        return false;
    ws.log().logLine(2, "Deleting Mex chunk: " + tree.text(selected));
    ws.mex.chunks[static_cast<std::size_t>(index)].name = std::string(kDeletedName);
    ws.log().logLine(2, "  -> Key: " + formatInt(index) + " Name: " + std::string(kDeletedName));
    if (ws.scene())
        ws.scene()->chunkDeleted(ws, index);
    const Position parent = tree.parent(selected);
    tree.remove(selected);
    showChunkFields(ws, "", -1);
    changeMexGroupCount(tree, kind, -1);
    p.shipFileDataEnabled = false;
    // Nothing may act on the deleted chunk any more.
    p.selectedNode = parent;
    if (p.lblMexKey == key)
        p.lblMexKey.clear();
    ws.controls.mexDelete = false;
    render(ws);
    return true;
}

bool applyChunkChanges(Workspace& ws)
{
    KeyedTree& tree = ws.mex.tree;
    ChunkPanel& p = ws.panels.chunk;
    const Position selected = p.selectedNode;
    if (!tree.contains(selected))
        return false;
    std::string kind;
    int index = -1;
    if (!chunkOfKey(ws, tree.key(selected), kind, index))
        return false;

    float pos[3], ort[3], angle[2];
    bool numbers = boxNumber(p.txtAngle[0].text, angle[0]) && boxNumber(p.txtAngle[1].text, angle[1]);
    for (int j = 0; j < 3; ++j)
        numbers = numbers && boxNumber(p.txtMexPos[static_cast<std::size_t>(j)].text, pos[j]) &&
                  boxNumber(p.txtMexOrt[static_cast<std::size_t>(j)].text, ort[j]);
    if (!numbers) {
        ws.host().showMessage(kInvalidNumericInputMessage);
        return false;
    }
    // What the file can't hold is refused here, before anything changes.
    const bool withLongName = hasLongName(kind) || kind == "e";
    if (const std::string why = nameRefusal(p.txtChunkId.text, p.txtMexName.text, withLongName); !why.empty()) {
        ws.host().showMessage(why);
        return false;
    }
    std::int32_t level = 0;
    if ((kind == "c" && !levelNumber(pos[0], level)) || (kind == "r" && !levelNumber(angle[1], level))) {
        ws.host().showMessage(kChunkLevelRangeMessage);
        return false;
    }
    if (kind == "n")
        for (float v : ort)
            if (roundToInteger(v) < 0 || roundToInteger(v) > 255) {
                ws.host().showMessage(kLightColourRangeMessage);
                return false;
            }

    updateMexValues(ws, selected, kind, index, pos, ort, angle, level);
    if (ws.scene())
        ws.scene()->chunkEdited(ws, index);
    render(ws);
    return true;
}

bool attachMexFile(Workspace& ws)
{
    OpenFileRequest request;
    request.filter = "Farstead MEX Files (*.mex)|*.mex";
    request.startFolder = folderOf(ws.currentGeometryPath);
    const auto chosen = ws.host().chooseOpenFile(request);
    if (!chosen || chosen->path.empty())
        return false;
    return attachMexFileChosen(ws, chosen->path);
}

bool attachMexFileChosen(Workspace& ws, const std::string& path)
{
    // A missing file would leave the chunks without their tree; it is
    // reported and nothing changes.
    if (!fileExists(path)) {
        ws.reportFileError("Cannot open", path, "the file does not exist");
        return false;
    }
    ws.checkBackupForLoad(path);
    ws.log().clearInfo();

    MexDocument doc;
    try {
        MexReadOptions options;
        options.navLightSize = ws.prefs().NavLightSize;
        options.log = &ws.log();
        options.status = &ws.host();
        if (!readMexFile(path, doc, options)) {
            ws.reportFileError("Cannot open", path, "the file does not exist");
            return false;
        }
    } catch (const std::exception&) {
        reportFailure(ws, "Cannot open", path, std::current_exception());
        return false;
    }

    if (ws.mex.chunkCount() > 0) {
        if (ws.scene())
            ws.scene()->removeChunks(ws);
        showChunkFields(ws, "", -1);
    }
    render(ws);
    ws.mex = std::move(doc);
    ws.mexRead = true;
    if (ws.scene())
        ws.scene()->buildChunks(ws);
    for (const MexChunk& c : ws.mex.chunks)
        ws.log().logLine(2, "  chunk: " + c.name);

    KeyedTree& tree = ws.mex.tree;
    const auto order = tree.collectionOrder();
    ws.panels.chunk.selectedNode = order.empty() ? KeyedTree::kNone : order.front();
    // The old key names a chunk of the replaced document.
    ws.panels.chunk.lblMexKey.clear();
    ws.controls.mexDelete = false;
    for (Position q : order)
        tree.setTick(q, true);
    ws.host().setStatusPanel(2, "MEX");
    render(ws);
    return true;
}

bool applyGunSettings(Workspace& ws)
{
    KeyedTree& tree = ws.mex.tree;
    ChunkPanel& p = ws.panels.chunk;
    if (!tree.contains(p.selectedNode))
        return false;
    const std::string text = tree.text(p.selectedNode);
    const std::string number = text.size() > 3 ? text.substr(3) : std::string();
    const bool digits = !number.empty() && number.size() <= 5 &&
                        std::all_of(number.begin(), number.end(), [](char c) { return isDigit(c); });
    const std::size_t gun = digits ? static_cast<std::size_t>(std::stoi(number)) : 0;
    if (!digits || gun >= ws.guns.size() || containsRoot(tree.key(p.selectedNode))) {
        ws.host().showMessage(kNoGunForChunkMessage);
        return false;
    }
    // An empty box counts as 0.
    const auto value = [](const std::string& box, float& out) {
        if (trimLeadingBlanks(box).empty()) {
            out = 0;
            return true;
        }
        return boxNumber(box, out);
    };
    float recoil = 0, barrel = 0, limits[4] = {};
    bool ok = value(p.txtShpGunInfo[0], recoil) && value(p.txtShpGunInfo[1], barrel);
    for (int j = 0; j < 4; ++j)
        ok = ok && value(p.txtShpGunAngles[static_cast<std::size_t>(j)], limits[j]);
    if (!ok) {
        ws.host().showMessage(kInvalidNumericInputMessage);
        return false;
    }
    GunInfo& g = ws.guns[gun];
    g.recoilLength = std::fabs(recoil);
    g.barrelLength = std::fabs(barrel);
    g.minTurnAngle = limits[0];
    g.maxTurnAngle = limits[1];
    g.minDeclination = limits[2];
    g.maxDeclination = limits[3];
    return applyChunkChanges(ws);
}

// ---- The load pipeline and object cloning ----

void chunkTreeLoaded(Workspace& ws)
{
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
    ws.hooks.selectChunkForClone = [](Workspace& w) {
        const auto order = w.mex.tree.collectionOrder();
        if (order.size() >= 2)
            w.panels.chunk.selectedNode = order[1];
    };
    ws.hooks.createGunChunkOnClone = [](Workspace& w) { addOrCloneChunk(w); };
}

} // namespace skelvar
