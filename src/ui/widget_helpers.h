#pragma once
#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <string>
#include <type_traits>

#include <QColor>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QStringList>

namespace skelvar {

inline QString qs(const std::string& s) { return QString::fromStdString(s); }

// Small makers for the window's controls: each gets its name in the window
// (objectName, which tests and scripts look for) and a name a screen reader
// can say.
template <typename W>
W* named(W* widget, const char* objectName, const QString& accessibleName)
{
    static_assert(!std::is_base_of_v<QLabel, W>, "a label is read by what it shows: make it with valueLabel");
    widget->setObjectName(QString::fromLatin1(objectName));
    widget->setAccessibleName(accessibleName);
    return widget;
}

// A label that shows a value or a message. A screen reader reads what it
// shows, so it gets no name of its own (that would hide its text); what the
// label is for goes into its description.
inline QLabel* valueLabel(QWidget* parent, const char* objectName, const QString& role, const QString& text = {})
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(objectName));
    label->setAccessibleDescription(role);
    return label;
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

// A button that shows a colour (a colour box a click lets the user choose
// again); disabled, it shows the button face.
inline void paintColourBox(QPushButton* box, const QColor& colour)
{
    box->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; border: 1px solid palette(dark); }"
                                      "QPushButton:disabled { background-color: palette(button); }")
                           .arg(colour.name()));
    box->setToolTip(QStringLiteral("%1, %2, %3").arg(colour.red()).arg(colour.green()).arg(colour.blue()));
}

// The same for a colour held as red, green and blue in 0 .. 255.
inline void paintColourBox(QPushButton* box, const std::array<float, 3>& c)
{
    const auto byte = [](float v) { return static_cast<int>(std::lround(std::clamp(v, 0.0f, 255.0f))); };
    paintColourBox(box, QColor(byte(c[0]), byte(c[1]), byte(c[2])));
}

} // namespace skelvar
