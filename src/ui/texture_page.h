#pragma once
#include <string>
#include <utility>
#include <vector>

#include <QObject>
#include <QTreeWidget>

#include "ui/command_runner.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;
class QVBoxLayout;

namespace skelvar {

class LifViewerDialog;
class Workspace;

// lstTextures: a report list whose rows are edited by their name, as in
// every file list: F2, or a slow second click on the selected row, wherever
// in the row it lands, opens the name for editing.
class TextureList : public QTreeWidget {
    Q_OBJECT
public:
    using QTreeWidget::QTreeWidget;

protected:
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override
    {
        return QTreeWidget::edit(index.siblingAtColumn(0), trigger, event);
    }
};

// The "Textures" tab: the texture list (a click reads the file's header, a
// double click or Enter opens the viewer, F2 or a slow second click
// renames), the thumbnail strip with one picture per texture file (a
// placeholder for a file that is missing or could not be read; a click opens
// the viewer) and its caption, "Fix 3dex Lifs" with its menu, and the
// advanced texture options. It redraws from the workspace's panel models.
class TexturePageView : public QObject {
    Q_OBJECT
public:
    // Adds the advanced options frame to the page's layout and wires the
    // page's controls.
    TexturePageView(QWidget* window, Workspace& ws, CommandRunner run, QVBoxLayout* page, QTreeWidget* list,
                    QListWidget* thumbs, QPushButton* fixLifs);
    void refresh();
    // Opens the viewer on row `row` of the list; -1: without a file ("&Lif
    // Viewer" of the "&Tools" menu).
    void openViewer(int row);
    LifViewerDialog* viewer() const { return viewer_; }

    QGroupBox* fraAdvancedLifOptions = nullptr;
    QLineEdit *txtImgCRC = nullptr, *txtPalCRC = nullptr, *txtLifFlags = nullptr;
    QPushButton *cmdSaveCRCs = nullptr, *cmdLifApplyToAll = nullptr;
    QMenu* mnuFixLif = nullptr;
    // The strip's caption: "N textures loaded".
    QLabel* thumbsCaption = nullptr;

private:
    void fillThumbnails();
    void readFields();

    Workspace& ws_;
    CommandRunner run_;
    QTreeWidget* list_;
    QListWidget* thumbs_;
    QPushButton* fixLifs_;
    LifViewerDialog* viewer_;
    bool filling_ = false;
    // What the strip was drawn from, so it is drawn again only when that changes.
    std::vector<std::pair<std::string, const void*>> thumbsKey_;
};

} // namespace skelvar
