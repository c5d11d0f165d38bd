#pragma once
#include <array>
#include <functional>

#include <QDialog>
#include <QString>

#include "ui/command_runner.h"

class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QScrollArea;

namespace skelvar {

class Workspace;

// frmLifPreview, the texture viewer: one texture file in the view mode
// chosen in "&View", shown from ws.panels.lifViewer; every gesture is one
// command of lif_viewer_commands.h.
class LifViewerDialog : public QDialog {
    Q_OBJECT
public:
    LifViewerDialog(QWidget* parent, Workspace& ws, CommandRunner run);
    // The controls from the viewer's model.
    void refresh();

    // Where "&Export" writes: asks with a save dialog unless a test answers
    // (an empty text cancels). `bmp`: the bitmap entry was chosen.
    std::function<QString(const QString& suggested, bool bmp)> saveChooser;

    QLabel* Image1 = nullptr;
    QScrollArea* imageArea = nullptr;
    QLabel* Label1 = nullptr;
    QPushButton *picTeam0 = nullptr, *picTeam1 = nullptr;
    QLabel *lblTeam0 = nullptr, *lblTeam1 = nullptr;
    QPushButton *cmdPrev = nullptr, *cmdNext = nullptr, *cmdZoom = nullptr, *cmdClose = nullptr;
    std::array<QLabel*, 4> statusPanels{};
    QMenu *mnuFile = nullptr, *mnuView = nullptr, *mnuExport = nullptr;
    QAction *mnuOpen = nullptr, *mnuFixLif = nullptr, *mnuExportPng = nullptr, *mnuExportBmp = nullptr,
            *mnuExit = nullptr;
    std::array<QAction*, 8> viewEntries{}; // modes 1 .. 7

protected:
    void reject() override;

private:
    void exportPicture(bool bmp);
    bool command(const std::function<void()>& body);

    Workspace& ws_;
    CommandRunner run_;
};

} // namespace skelvar
