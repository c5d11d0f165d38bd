#pragma once
#include <memory>

#include <QApplication>
#include <QString>

#include "ui/offscreen_renderer.h"

namespace skelvar::test {

// One application object for the whole test program, able to hold widgets.
// The "offscreen" platform cannot make GL contexts, so with a display
// (xvfb-run gives one) the X11 platform is taken instead; it runs widget
// tests just as well.
inline QGuiApplication* guiApplication()
{
    if (auto* existing = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return existing;
    if (!qEnvironmentVariableIsEmpty("DISPLAY") &&
        (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || qgetenv("QT_QPA_PLATFORM") == "offscreen"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    static int argc = 1;
    static char name[] = "test_ui";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    return &app;
}

// An offscreen renderer, or none with the reason why not.
inline std::unique_ptr<OffscreenRenderer> offscreenRenderer(int width, int height, QString& why)
{
    guiApplication();
    auto r = OffscreenRenderer::create(width, height, &why);
    if (!r)
        why = "no OpenGL 3.3 context (" + why + "); run the tests under xvfb-run (scripts/test does)";
    return r;
}

} // namespace skelvar::test
