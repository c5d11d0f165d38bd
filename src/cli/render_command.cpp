// skelvar-cli render: a ship drawn by the preview's renderer into a PNG file.

#include <iostream>
#include <string>
#include <vector>

#include "cli/commands.h"

#ifdef SKELVAR_WITH_QT
#include <QBuffer>
#include <QByteArray>
#include <QGuiApplication>
#include <QImage>

#include "app/headless_ship.h"
#include "base/atomic_file.h"
#include "base/format_error.h"
#include "preview/navigation.h"
#include "preview/preview_scene.h"
#include "render/offscreen_renderer.h"
#include "app/workspace_preview.h"
#endif

namespace skelvar::cli {

namespace {

// Upper bound for --width and --height, checked by CLI::Range.
constexpr int kMaxPictureSide = 16384;

#ifdef SKELVAR_WITH_QT

// The brace initialisation in renderCommand fills these fields in declaration order, from input
// through noGizmos.
struct RenderOptions {
    std::string input, output;
    int width = 800, height = 600;
    bool wireframe = false;
    // 1 black, 2 gray, 3 light gray, as the --background help states.
    int background = 1;
    bool noGizmos = false;
    // A left-button drag after the reset, in pixels, as the mouse turns the view.
    float turnX = 0, turnY = 0;
};

int renderShip(const RenderOptions& o)
{
    chooseGlPlatform();
    // QGuiApplication keeps references to argc and argv for as long as it lives, so they are
    // statics rather than locals.
    static int argc = 1;
    static char name[] = "skelvar-cli";
    static char* argv[] = {name, nullptr};
    QGuiApplication app(argc, argv);

    // The load runs as the editor's would, with the default preferences.
    Preferences prefs;
    // The background code is passed both to the preferences and to the preview.
    prefs.RenderBackground = static_cast<std::int16_t>(o.background);
    HeadlessShipPreview view(o.width, o.height, o.background, !o.noGizmos, prefs);
    PreviewScene& preview = view.preview;
    MouseDragState& drag = view.drag;
    Workspace& ws = view.ship.workspace();
    PreviewWorkspaceScene* scene = view.scene;
    // A non-empty result from load is the reason the load failed. The reason is printed and
    // nothing is written.
    if (const auto why = view.ship.load(o.input)) {
        std::cerr << "skelvar-cli render: " << o.input << ": " << *why << "\n";
        return kExitBadInput;
    }
    // The chunk gizmos are shown only when gizmos are wanted.
    if (!o.noGizmos)
        scene->showAllChunks();
    // Wireframe turns off texturing in the workspace and switches the preview's render style.
    if (o.wireframe) {
        ws.textured = false;
        setRenderStyle(preview, false);
    }
    // The view is reset first, so --turn applies its drag to the reset view.
    resetView(preview, drag, -1, -1, ws.mex.chunks);
    if (o.turnX != 0 || o.turnY != 0)
        view.turn(o.turnX, o.turnY);

    QString why;
    // A failure here leaves the output file unwritten and gives a hint for machines without a
    // display.
    auto renderer = OffscreenRenderer::create(o.width, o.height, &why);
    if (!renderer) {
        std::cerr << "skelvar-cli render: no OpenGL context could be made (" << why.toStdString()
                  << "). On a machine without a display run: xvfb-run -a skelvar-cli render ...\n";
        return kExitBadInput;
    }
    const QImage image = renderer->render(preview.scene);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // The PNG is encoded in memory and then written atomically, so a failed encoding creates no
    // file.
    if (!image.save(&buffer, "PNG"))
        throw SaveError(o.output + ": the picture could not be encoded as PNG");
    writeFileAtomically(o.output, Bytes(png.begin(), png.end()));
    std::cout << "Rendered " << o.input << " to " << o.output << " (" << o.width << " x " << o.height
              << ", OpenGL " << renderer->glVersion().toStdString() << ")\n";
    return kExitOk;
}

#endif

// The arguments are parsed in every build, so --help and usage errors work even without Qt.
int renderCommand(const std::vector<std::string>& args)
{
    CLI::App app{"Draws a ship as the preview shows it after a load (reset view) and saves the picture as PNG.\n"
                 "FILE is a geometry file (.peo, .geo) or a ship definition file (.shp); the extension,\n"
                 "animation and texture files beside it are read as the editor reads them.\n"
                 "Drawing needs OpenGL 3.3: on a machine without a display run the command under\n"
                 "xvfb-run, e.g. 'xvfb-run -a skelvar-cli render ship.peo ship.png'.",
                 "skelvar-cli render"};
    std::string input, output;
    int width = 800, height = 600, background = 1;
    bool wireframe = false, noGizmos = false;
    takesFiles(app.add_option("FILE", input, "The geometry or ship definition file")->required(), {".peo", ".geo", ".shp"});
    takesFiles(app.add_option("OUT", output, "The PNG file to write")->required(), {".png"});
    app.add_option("--width", width, "Picture width in pixels")->check(CLI::Range(1, kMaxPictureSide));
    app.add_option("--height", height, "Picture height in pixels")->check(CLI::Range(1, kMaxPictureSide));
    app.add_flag("--wireframe", wireframe, "Draw the objects as wireframe (\"&Wireframe\")");
    app.add_option("--background", background, "Background: 1 black, 2 gray, 3 light gray")
        ->check(CLI::Range(1, 3));
    app.add_flag("--no-gizmos", noGizmos, "Leave out the extension gizmos and the origin axes");
    std::vector<float> turn;
    // "--turn 100,-50" fills turn with {100, -50}. expected(2) requires exactly two values.
    app.add_option("--turn", turn,
                   "Turn the view as a left-button drag of DX,DY pixels would (50 pixels turn one radian)")
        ->expected(2)
        ->delimiter(',');
    int code = 0;
    if (!parseArgs(app, args, code))
        return code;
#ifdef SKELVAR_WITH_QT
    RenderOptions o{input, output, width, height, wireframe, background, noGizmos};
    // turn is empty when the option is absent; turnX and turnY then stay 0 and no turn is applied.
    if (turn.size() == 2) {
        o.turnX = turn[0];
        o.turnY = turn[1];
    }
    // renderShip runs inside guarded, which returns its exit code.
    return guarded([&] { return renderShip(o); });
#else
    std::cerr << "skelvar-cli render: this build has no OpenGL preview (built without the Qt UI)\n";
    return kExitBadInput;
#endif
}

const Registration renderRegistration{"render", "Draw a ship to a PNG picture (needs OpenGL; see --help)",
                                      renderCommand};

} // namespace

} // namespace skelvar::cli
