#pragma once
#include <QAction>
#include <QDialog>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QVBoxLayout>

namespace skelvar {

// The parts the side windows (import, repair) share: a menu of their own
// above the contents and a status line below them.

inline QMenu* toolWindowMenu(QDialog* dialog, QVBoxLayout* layout, const QString& title)
{
    auto* menus = new QMenuBar(dialog);
    QMenu* menu = menus->addMenu(title);
    menu->setObjectName(QStringLiteral("mnuFile"));
    layout->setMenuBar(menus);
    return menu;
}

inline QAction* toolWindowEntry(QMenu* menu, const char* objectName, const QString& text)
{
    QAction* entry = menu->addAction(text);
    entry->setObjectName(QString::fromLatin1(objectName));
    return entry;
}

inline QStatusBar* toolWindowStatusBar(QDialog* dialog, QVBoxLayout* layout)
{
    auto* status = new QStatusBar(dialog);
    status->setObjectName(QStringLiteral("StatusBar1"));
    status->setSizeGripEnabled(false);
    layout->addWidget(status);
    return status;
}

} // namespace skelvar
