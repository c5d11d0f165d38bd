#pragma once
#include <array>
#include <string>

namespace skelvar {

// The options dialog (frmOptions): what its controls hold between OK and
// Cancel. Colours are red, green and blue in 0 .. 255.
struct OptionsPage {
    // General.
    bool objectSharing = false;    // "Disable Object Sharing"
    bool alwaysShowBackup = false;
    int fileType = 0;              // "PEO", "SHP"
    bool customDirectory = false;
    std::string customStartDir;
    int mouseControl = 0;          // "3dex", "FS"
    std::string warning;           // lblWarning
    int autosaveMinutes = 2;       // recovery copies of unsaved changes; 0 off
    // Logging.
    int logLevel = 0;              // "Normal" .. "Debug"
    // Textures.
    bool drawTeam = false;
    std::array<float, 3> team0{}, team1{}, selectColour{};
    // The three colours as the dialog found them, for "Cancel".
    std::array<std::array<float, 3>, 3> shownColours{};
    // Mex Display.
    bool createGunChunkOnClone = false;
    bool showMexObjects = false;
    int navLightIndex = 0;         // sizes 2 .. 50
    // Advanced (these four live only while the program runs).
    bool showVertexNormals = false;
    bool showFaceNormals = false;
    bool checkExisting = false;
    bool invertXRotation = false;
    std::string creaseAngle;
};

} // namespace skelvar
