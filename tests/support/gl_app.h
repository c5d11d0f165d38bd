#pragma once
#include <memory>

#include <QGuiApplication>
#include <QString>

#include "render/offscreen_renderer.h"

namespace skelvar::test {

// One application object for the whole test program: App is QGuiApplication,
// or QApplication for a program that shows widgets. The platform is the one
// drawing needs (under xvfb-run that is X11, which runs widget tests just as
// well).
template <class App>
QGuiApplication* glTestApplication()
{
    if (auto* existing = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return existing;
    chooseGlPlatform();
    static int argc = 1;
    static char name[] = "skelvar_test";
    static char* argv[] = {name, nullptr};
    // Never destroyed: as a static object it would go after Qt's own
    // late-made statics (those of a colour dialog or a standard button's
    // icon) are gone, and crash the program on its way out.
    static App* app = new App(argc, argv);
    return app;
}

// An offscreen renderer, or none with the reason why not. The application
// object must exist.
inline std::unique_ptr<OffscreenRenderer> offscreenRendererOrWhy(int width, int height, QString& why)
{
    auto r = OffscreenRenderer::create(width, height, &why);
    if (!r)
        why = "no OpenGL 3.3 context (" + why + "); run the tests under xvfb-run (scripts/test does)";
    return r;
}

} // namespace skelvar::test
