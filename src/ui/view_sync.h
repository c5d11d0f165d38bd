#pragma once
#include <string>
#include <vector>

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalBlocker>

namespace skelvar {

// Showing a model's texts in widgets without firing their change signals
// (the signals are the user's gestures) and without disturbing what is
// unchanged: a box keeps its cursor, a list its scroll position.

inline void showText(QLineEdit* box, const std::string& text)
{
    const QString t = QString::fromStdString(text);
    if (box->text() != t) {
        const QSignalBlocker quiet(box);
        box->setText(t);
    }
}

inline bool sameEntries(const QListWidget* list, const std::vector<std::string>& entries)
{
    if (list->count() != static_cast<int>(entries.size()))
        return false;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->text().toStdString() != entries[static_cast<std::size_t>(i)])
            return false;
    return true;
}

inline bool sameEntries(const QComboBox* box, const std::vector<std::string>& entries)
{
    if (box->count() != static_cast<int>(entries.size()))
        return false;
    for (int i = 0; i < box->count(); ++i)
        if (box->itemText(i).toStdString() != entries[static_cast<std::size_t>(i)])
            return false;
    return true;
}

// The entries, with row `selected` current (-1: none).
inline void showEntries(QListWidget* list, const std::vector<std::string>& entries, int selected)
{
    const QSignalBlocker quiet(list);
    if (!sameEntries(list, entries)) {
        list->clear();
        for (const std::string& e : entries)
            list->addItem(QString::fromStdString(e));
    }
    if (list->currentRow() != selected)
        list->setCurrentRow(selected);
}

inline void showEntries(QComboBox* box, const std::vector<std::string>& entries, int selected)
{
    const QSignalBlocker quiet(box);
    if (!sameEntries(box, entries)) {
        box->clear();
        for (const std::string& e : entries)
            box->addItem(QString::fromStdString(e));
    }
    if (box->currentIndex() != selected)
        box->setCurrentIndex(selected);
}

// The entries; the current row and the scroll position stay when the
// entries are the ones shown, the row (where it still exists) when not.
inline void showEntriesKeepingRow(QListWidget* list, const std::vector<std::string>& entries)
{
    if (sameEntries(list, entries))
        return;
    const QSignalBlocker quiet(list);
    const int row = list->currentRow();
    list->clear();
    for (const std::string& e : entries)
        list->addItem(QString::fromStdString(e));
    if (row >= 0 && row < list->count())
        list->setCurrentRow(row);
}

// The entries; the entry shown stays when it is still there, else the first.
inline void showEntriesKeepingChoice(QComboBox* box, const std::vector<std::string>& entries)
{
    const QString chosen = box->currentText();
    showEntries(box, entries, box->currentIndex() < static_cast<int>(entries.size()) ? box->currentIndex() : -1);
    const int at = box->findText(chosen);
    const QSignalBlocker quiet(box);
    box->setCurrentIndex(at >= 0 ? at : (entries.empty() ? -1 : 0));
}

} // namespace skelvar
