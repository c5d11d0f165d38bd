#pragma once
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "panels/chunk_panel.h"
#include "panels/key_panel.h"
#include "panels/options_panel.h"
#include "panels/texture_panels.h"
#include "base/keyed_tree.h"

namespace skelvar {

class Workspace;

// Tab numbers of the main tab control and of the object pages.
inline constexpr int kTabGeneral = 0;
inline constexpr int kTabTools = 1;
inline constexpr int kTabObjects = 2;
inline constexpr int kTabMaterials = 3;
inline constexpr int kTabTextures = 4;
inline constexpr int kTabShipInfo = 5;
inline constexpr int kTabAnimations = 6;
inline constexpr int kPageHeirachy = 0;
inline constexpr int kPageMatrix = 1;
inline constexpr int kPageKeyframes = 2;

// The "Heirachy" page beyond the tree itself.
struct HierarchyPanel {
    // The tree's selected node (kNone: none). Clone and delete act on it; it
    // can differ from the selected object (after a click on empty preview
    // space the tree keeps its selection).
    KeyedTree::Position selectedNode = KeyedTree::kNone;
    KeyedTree::Position dropHighlight = KeyedTree::kNone;
    KeyedTree::Position nodX = KeyedTree::kNone; // the node being dragged
    double dragStartTime = -1;                   // seconds; -1 when no press is timed
    bool onlyAnimated = false;                   // "Only show objects with current animations"
};

// The "Matrix" page: the sixteen read-only boxes and the ten editable ones.
struct MatrixPage {
    std::array<std::string, 16> localmatrix; // box k + 1 shows element k
    std::string posX, posY, posZ;
    std::string rotX, rotY, rotZ;
    std::string shearX, shearY, shearZ;
    std::string scaleXYZ;
};

// "Scaling Options" and "Rotation Options" of the "Tools" tab.
struct ToolsPage {
    int objectScope = 0;          // cmbObjectSel: 0 "All", 1 "Selected"
    int sizePreset = 0;           // cmbObjectSize: "Fighter" ... "Custom"
    std::string txtScaleAmount;
    bool scaleAmountEnabled = false;
    int scaleUnit = 0;            // cmbScaleUnit: 0 "%", 1 "units"
    bool scalePeo = true, scaleMex = true, scaleMad = true;
    int rotateAmount = 0;         // cmbRotateAmount: 0 "90", 1 "180"
    int rotateAxis = 0;           // rotateOption: 0 X, 1 Y, 2 Z
};

// The "Advanced Object Properties" window beyond the labels the workspace
// already holds (lblObjectFlags, lblObjectSize, lblObjectName).
struct AdvancedPropertiesWindow {
    std::string lblBakeStatus;
    std::string chosenMatrixObject; // the entry chosen in cmbMatrixObjectList
};

// The "Material Properties" window.
struct MaterialWindow {
    bool visible = false;
    int current = -1;                        // the selected row of lstMaterial
    std::string mtrLifName;
    std::array<std::string, 12> txtColours;  // 0-2 / 9 ambient, 3-5 / 10 diffuse, 6-8 / 11 specular
    std::string txtMtrKAlpha, txtFullAmbient;
    std::array<bool, 6> chkFlags{};          // smoothing ... self illuminated
    std::vector<std::string> lstMatFaces;    // "object polygon"
    bool previousEnabled = false, nextEnabled = false;
    bool colourBoxesEnabled = false;
    std::array<long, 3> swatches{};          // Picture1..3 as r + 256 g + 65536 b
};

// The "Geometry Inspector" window.
struct GeometryInspectorWindow {
    bool visible = false;
    std::string lblObjNo, lblFaceNo;
    std::vector<std::array<std::string, 5>> listView1; // Vertex, X, Y, Z, Normal
    std::vector<std::array<std::string, 4>> listView2; // Normal, X, Y, Z
};

// Which controls of the window are enabled, as the commands leave them.
struct WorkspaceControls {
    bool saveMenu = false;          // "&Save"
    bool shpOnly = false;           // "&SHP only"
    bool multiFileMenu = false;     // "Multi-file menu"
    bool addToFileList = false;     // "Add to File List"
    bool revertFromBackup = false;  // "Revert from backup"
    bool createBackup = false;      // "Create backup"
    bool applyButtons = false;      // cmdApplyMatrix and cmdKeyfApply
    bool allTabs = false;           // every tab of the main tab control
    bool keyframesTab = false;      // the third object tab
    bool mexDelete = false;         // the chunk "Delete" button
    bool fixLifs = false;           // "Fix 3dex Lifs"
    bool showGunRecoil = false;     // "Show Gun Recoil"
};

// One row of the texture list: name, width, height, flags (empty texts for a
// texture that was not loaded).
struct TextureRow {
    std::string name, width, height, flags;
};
// The window state the editing commands keep beside the documents.
struct EditorPanels {
    // Lists and labels the pages show.
    std::vector<std::string> objectList;      // cmbObjectList
    std::vector<std::string> matrixObjectList;// cmbMatrixObjectList
    std::vector<std::string> gunObjectList;   // cmbShpGunName
    std::vector<std::string> materialList;    // lstMaterial
    std::vector<TextureRow> textureList;      // lstTextures
    std::string txtPublic, txtLocal;
    std::string lblKey;                       // key of the selected node
    std::string dxLabel1;                     // "Selected object: ..." under the preview
    std::string lblObjectName;                // both object name labels
    std::string lblObjectFlags;               // advanced properties
    std::vector<std::string> lblObjectSize = std::vector<std::string>(9);
    std::string statusPanelGeometry;          // status bar panel 1
    WorkspaceControls controls;

    int mainTab = kTabGeneral;
    int objectPage = kPageHeirachy;
    HierarchyPanel hierarchy;
    MatrixPage matrix;
    ToolsPage tools;
    AdvancedPropertiesWindow advanced;
    MaterialWindow material;
    GeometryInspectorWindow inspector;
    int selectedTexture = -1;         // the selected row of lstTextures
    LifOptionsPanel lifOptions;       // texture_commands
    LifViewerWindow lifViewer;        // lif_viewer_commands
    // The options dialog's run-time-only boxes keep their state for the run.
    OptionsPage options;
    ChunkPanel chunk;                 // chunk_commands
    AnimationListPanel animationList; // animation_commands
    KeyPanel keys;                    // animation_commands
};

// Other panels' parts in the editing commands, wired by whoever builds those
// panels; an empty function is skipped.
struct WorkspaceHooks {
    // The keyframe panel shows the selected object's keys.
    std::function<void(Workspace&, int objectIndex)> showObjectKeyframes;
    // "Clone Object" with CreateGunChunkOnClone on: before any copy is made,
    // the extension editor selects the second node of its tree...
    std::function<void(Workspace&)> selectChunkForClone;
    // ...and after each new object it runs its "Add/Clone" once.
    std::function<void(Workspace&)> createGunChunkOnClone;
};

} // namespace skelvar
