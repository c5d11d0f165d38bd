#pragma once
#include <QApplication>

#include "support/gl_app.h"

namespace skelvar::test {

// The application object of the widget tests, able to hold widgets. File
// dialogs are Qt's own, which the tests can drive like any other window.
inline QGuiApplication* guiApplication()
{
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    return glTestApplication<QApplication>();
}

} // namespace skelvar::test
