// skelvar: the editor window. "skelvar FILE" opens a geometry or ship
// definition file at start.

#include <cstring>
#include <iostream>

#include <QApplication>
#include <QIcon>
#include <QTimer>

#include "skelvar_version.h"
#include "ui/main_window.h"
#include "ui/settings_store.h"
#include "ui/window_measure.h"

namespace {

const char* const kHelp =
    "Usage: skelvar [OPTION]... [FILE]\n"
    "Opens the Skelvar editor of the ship models of Farstead and Farstead:Riftfall.\n"
    "\n"
    "FILE is a geometry file (.peo, .geo) or a ship definition file (.shp); the\n"
    "editor loads it with the files of its family beside it (.mex, .mad, .lif,\n"
    ".lod). Changes a crashed session left behind are offered first.\n"
    "\n"
    "Options:\n"
    "  -h, --help     Print this help and exit\n"
    "      --version  Print the version and exit\n"
    "\n"
    "The window also takes the options of every Qt program, such as\n"
    "-platform NAME and -style NAME. Without a display it runs on a virtual\n"
    "one: xvfb-run -a skelvar FILE. The command-line companion is skelvar-cli.\n";

} // namespace

int main(int argc, char* argv[])
{
    // Answered before the window system is asked for, so they work without a display.
    for (int i = 1; i < argc; ++i) {
        // Every argument is scanned, and the first help or version flag in argument order decides:
        // "skelvar --version -h" prints the version.
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::cout << kHelp;
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::cout << "skelvar " << SKELVAR_VERSION << "\n";
            return 0;
        }
    }
    // The rounding policy must be set before the QApplication is made; PassThrough keeps
    // fractional scales such as 1.5 rather than rounding them.
    QApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Farstead Tools"));
    QApplication::setApplicationName(QStringLiteral("Skelvar"));
    QApplication::setDesktopFileName(QStringLiteral("skelvar"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/skelvar/skelvar.png")));

    skelvar::SettingsPreferenceStore store;
    skelvar::MainWindow window(store);
    window.show();
    const QStringList args = QApplication::arguments();
    // Only the first argument after the program name is taken as the file; any later ones are
    // ignored.
    const QString path = args.size() > 1 ? args.at(1) : QString();
    // Null when no measure was asked for; the callback checks before using it.
    skelvar::WindowMeasure* measure = skelvar::WindowMeasure::fromEnvironment(window, !path.isEmpty());
    // The window paints first; the load then shows its progress in it.
    QTimer::singleShot(0, &window, [&window, path, measure] {
        window.openAtStart(path, [measure] {
            if (measure)
                measure->loadStarting();
        });
    });
    return app.exec();
}
