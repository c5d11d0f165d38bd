// skelvar: the editor window. "skelvar FILE" opens a geometry or ship
// definition file at start.

#include <QApplication>
#include <QIcon>
#include <QTimer>

#include "ui/main_window.h"
#include "ui/settings_store.h"
#include "ui/window_measure.h"

int main(int argc, char* argv[])
{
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
    const QString path = args.size() > 1 ? args.at(1) : QString();
    skelvar::WindowMeasure* measure = skelvar::WindowMeasure::fromEnvironment(window, !path.isEmpty());
    // The window paints first; the load then shows its progress in it. Changes
    // a crashed session left come first: once restored, they are what is open.
    QTimer::singleShot(0, &window, [&window, path, measure] {
        if (!window.offerRecovery() && !path.isEmpty()) {
            if (measure)
                measure->loadStarting();
            window.startWith(path);
        }
    });
    return app.exec();
}
