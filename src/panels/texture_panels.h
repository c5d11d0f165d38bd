#pragma once
#include <array>
#include <string>

#include "lif/lif_image.h"
#include "lif/rgba_image.h"

namespace skelvar {

// "Advanced LiF Options - Do not change!!" on the "Textures" tab: the three
// header values of the texture file read last, as the user may retype them.
struct LifOptionsPanel {
    std::string txtImgCRC, txtPalCRC, txtLifFlags;
};

// frmLifPreview, the texture viewer.
struct LifViewerWindow {
    bool visible = false;
    // Status panels: the file shown (empty: none), its width and height, and
    // the view mode 1 .. 7 the next drawing uses.
    std::string path;
    std::string width, height;
    int mode = 1;
    // The row of the texture list shown; -1 for a file opened by hand.
    int row = -1;
    // Which "&View" entries are offered (index 1 .. 7), and the menu itself.
    std::array<bool, 8> viewModes{};
    bool viewMenu = false;
    std::string warning;                        // Label1
    bool fixLif = false;                        // "&Fix Lif"
    bool exportPicture = false;                 // "&Export"
    bool team0Shown = false, team1Shown = false; // picTeam0, picTeam1
    bool zoomed = false;                        // the picture stretched to 256 x 256
    bool previousEnabled = false, nextEnabled = false;
    // The texture as read, and its picture in the current mode.
    LifImage image;
    RgbaImage picture;
};

} // namespace skelvar
