#pragma once
#include <initializer_list>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QStringList>

namespace skelvar {

// Small makers for the window's controls: each gets its name in the window
// (objectName, which tests and scripts look for) and a name a screen reader
// can say.
template <typename W>
W* named(W* widget, const char* objectName, const QString& accessibleName)
{
    widget->setObjectName(QString::fromLatin1(objectName));
    widget->setAccessibleName(accessibleName);
    return widget;
}

inline QPushButton* button(QWidget* parent, const char* objectName, const QString& caption)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(objectName));
    return b;
}

inline QCheckBox* check(QWidget* parent, const char* objectName, const QString& caption)
{
    auto* c = new QCheckBox(caption, parent);
    c->setObjectName(QString::fromLatin1(objectName));
    return c;
}

inline QComboBox* combo(QWidget* parent, const char* objectName, const QString& accessibleName,
                        const QStringList& entries)
{
    auto* c = named(new QComboBox(parent), objectName, accessibleName);
    c->addItems(entries);
    return c;
}

inline QLineEdit* lineEdit(QWidget* parent, const char* objectName, const QString& accessibleName)
{
    return named(new QLineEdit(parent), objectName, accessibleName);
}

// A caption that names the control beside it.
inline QLabel* buddy(const QString& caption, QWidget* control)
{
    auto* label = new QLabel(caption, control->parentWidget());
    label->setBuddy(control);
    return label;
}

} // namespace skelvar
