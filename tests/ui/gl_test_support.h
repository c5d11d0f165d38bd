#pragma once
#include <QApplication>

#include "support/gl_app.h"

namespace skelvar::test {

// The application object of the widget tests, able to hold widgets.
inline QGuiApplication* guiApplication() { return glTestApplication<QApplication>(); }

} // namespace skelvar::test
