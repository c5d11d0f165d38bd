#pragma once
#include <memory>
#include <string>

#include <QGuiApplication>
#include <QString>

#include "render/offscreen_renderer.h"
#include "support/needs.h"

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

// Why no OpenGL 3.3 context can be made here at all; empty when one can.
// The application object must exist.
inline std::string whyNoGlContext()
{
    QString why;
    if (canMakeCoreContext(&why))
        return {};
    return "no OpenGL 3.3 context (" + why.toStdString() + "); run the tests under xvfb-run (scripts/test does)";
}

} // namespace skelvar::test

// Skips the test only when no OpenGL context can be made at all (and fails
// it even then under scripts/test, see SKELVAR_NEED). Once a context can be
// made, whatever else goes wrong in drawing (a shader, a framebuffer) is the
// test's failure, never a skip.
#define SKELVAR_NEED_GL()                                              \
    do {                                                               \
        const std::string whyNoGl_ = ::skelvar::test::whyNoGlContext(); \
        SKELVAR_NEED(whyNoGl_.empty(), whyNoGl_);                      \
    } while (0)
