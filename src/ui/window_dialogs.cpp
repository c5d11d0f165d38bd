// frmSkelvar: the side windows of the "Materials" and "Textures" tabs and
// the options dialog, wired to the window's pages and commands.

#include <QFileInfo>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "preview/gizmos.h"
#include "ui/gl_canvas.h"
#include "ui/main_window.h"
#include "ui/material_window.h"
#include "ui/options_dialog.h"
#include "ui/settings_store.h"
#include "ui/texture_page.h"

namespace skelvar {

void MainWindow::buildSideWindows()
{
    const CommandRunner runner = [this](const std::function<void()>& command, CommandKind kind) {
        return run(command, kind);
    };
    materialPage_ = std::make_unique<MaterialPageView>(this, *ws_, runner, lstMaterial,
                                                       findChild<QPushButton*>(QStringLiteral("cmdSwap")));
    texturePage = new TexturePageView(this, *ws_, runner, qobject_cast<QVBoxLayout*>(lstTextures->parentWidget()->layout()),
                                      lstTextures, ctlThumbs, cmdFixLifs);

    frmOptions = new OptionsDialog(this, *ws_, store_, runner);
    frmOptions->viewLog = [this] { viewLogFile(); };
    frmOptions->confirmed = [this](bool normals) {
        log_.setLogLevel(prefs_.LogLevel);
        if (RMCanvas1)
            RMCanvas1->setMouseControl(prefs_.MouseControl);
        if (normals) {
            setRenderStyle(preview_, false);
            addNormalLines(preview_, ws_->model, ws_->panels.options.showVertexNormals,
                           ws_->panels.options.showFaceNormals);
        }
        refreshWindow();
    };
}

void MainWindow::showOptionsDialog() { frmOptions->showOptions(); }

// "View Log": the ship log of the open ship, or this run's program log
// before a ship is open.
void MainWindow::viewLogFile()
{
    log_.flush();
    const std::string& ship = log_.shipLogPath();
    const std::string path = !ship.empty() && QFileInfo::exists(QString::fromStdString(ship))
                                 ? ship
                                 : programLogPath_.toStdString();
    host_.openTextFile(path);
}

} // namespace skelvar
