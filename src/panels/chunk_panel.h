#pragma once
#include <array>
#include <string>

#include "base/keyed_tree.h"

namespace skelvar {

// One edit box of a panel as the window shows it.
struct PanelBox {
    std::string text;
    bool visible = false;
    bool enabled = true;
};

// One caption of a panel.
struct PanelCaption {
    std::string text;
    bool visible = false;
};

// The "Ship Info" tab: the extension tree's selection ("Elements"), the chunk
// fields ("Mex Data") and the gun settings ("Ship File Data"). The "Delete"
// button's state is WorkspaceControls::mexDelete.
struct ChunkPanel {
    // lblMexKey: the key of the node clicked last; empty after a load.
    std::string lblMexKey;
    // The tree's selected node. Add/Clone, Delete and Apply act on it; it can
    // differ from lblMexKey (a new chunk's node is selected without a click).
    KeyedTree::Position selectedNode = KeyedTree::kNone;
    bool addCloneEnabled = false;    // "Add/Clone"
    bool shipFileDataEnabled = false; // the "Ship File Data" page

    // "Mex Data": txtChunkId, txtMexName, txtMexPos (0-2), txtMexOrt (0-2),
    // txtAngle (0, 1), their captions mexLabel (0-8) and lblChunkID.
    PanelBox txtChunkId, txtMexName;
    std::array<PanelBox, 3> txtMexPos, txtMexOrt;
    std::array<PanelBox, 2> txtAngle;
    bool lblChunkIDVisible = false;
    // 0-2 above txtMexPos, 3-5 above txtMexOrt, 6-7 above txtAngle, 8 "Chunk Name:".
    std::array<PanelCaption, 9> mexLabel;
    bool applyEnabled = false; // "Apply Changes"

    // "Ship File Data" (gun settings): txtShpGunInfo (0) "Recoil:",
    // (1) "Barrel Length:"; txtShpGunAngles (0)-(3) min/max turn angle and
    // min/max declination, (4)-(5) not stored.
    std::string cmbShpGunName;
    std::array<std::string, 2> txtShpGunInfo;
    std::array<std::string, 6> txtShpGunAngles;
};

} // namespace skelvar
