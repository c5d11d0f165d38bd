// frmSkelvar: the menu bar, the status bar, the canvas and its context menu.

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app/import_commands.h"
#include "app/model_exchange_commands.h"
#include "app/object_commands.h"
#include "app/workspace_preview.h"
#include "base/app_identity.h"
#include "geometry/model.h"
#include "preview/playback.h"
#include "ui/gl_canvas.h"
#include "ui/main_window.h"
#include "ui/settings_store.h"
#include "ui/texture_page.h"

namespace skelvar {

namespace {

// Adds a captioned action to the menu and sets its object name from the Latin-1 name, so the entry
// can be found by that name (for example with findChild) whatever language its caption is shown
// in. The menu owns the new action; the pointer is returned for shortcuts and connections.
QAction* addEntry(QMenu* menu, const char* name, const QString& text)
{
    QAction* a = menu->addAction(text);
    a->setObjectName(QString::fromLatin1(name));
    return a;
}

} // namespace

// Builds the whole menu bar, the F5 reload action and the preview's context menu, and stores the
// actions whose state changes later in members. Edits go through run, with CommandKind::Long for
// saving, importing and exporting. Enabled and checked states are left to refreshMenus, which
// reads those members, so this has to run before refreshMenus or showCanvasMenu is called.
void MainWindow::buildMenus()
{
    QMenu* file = menuBar()->addMenu(tr("&File"));
    file->setObjectName(QStringLiteral("mnuFile"));
    mnuOpen = addEntry(file, "mnuOpen", tr("&Open"));
    mnuOpen->setShortcut(QKeySequence::Open);
    connect(mnuOpen, &QAction::triggered, this, [this] { openFromMenu(); });
    mnuRecent = file->addMenu(tr("Recent files"));
    mnuRecent->setObjectName(QStringLiteral("mnuRecent"));
    // The recent list is filled once here; fillRecentMenu clears and rebuilds it whenever it is
    // called again.
    fillRecentMenu();

    QMenu* save = file->addMenu(tr("&Save"));
    save->setObjectName(QStringLiteral("mnuSave"));
    // The submenu's own action stands for the whole Save submenu: refreshMenus disables it to grey
    // every entry under it at once.
    mnuSave = save->menuAction();
    mnuSaveAll = addEntry(save, "mnuSaveAll", tr("&All"));
    mnuSaveAll->setShortcut(QKeySequence::Save);
    mnuSavePeo = addEntry(save, "mnuSavePeo", tr("&Peo only"));
    mnuSaveMex = addEntry(save, "mnuSaveMex", tr("&Mex only"));
    mnuSaveMad = addEntry(save, "mnuSaveMad", tr("MA&D only"));
    mnuSaveShp = addEntry(save, "mnuSaveShp", tr("&SHP only"));
    save->addSeparator();
    mnuFS = addEntry(save, "mnuFS", tr("&FS"));
    mnuFSR = addEntry(save, "mnuFSR", tr("FS:&R"));
    // Both entries are checkable but in no exclusive group; refreshMenus sets their marks from
    // ws_->saveRiftfall, checking FS:R when it is true and FS otherwise.
    mnuFS->setCheckable(true);
    mnuFSR->setCheckable(true);
    connect(mnuSaveAll, &QAction::triggered, this, [this] { run([this] { ws_->saveAll(); }, CommandKind::Long); });
    connect(mnuSavePeo, &QAction::triggered, this, [this] { run([this] { ws_->savePeoOnly(); }, CommandKind::Long); });
    connect(mnuSaveMex, &QAction::triggered, this, [this] { run([this] { ws_->saveMexOnly(); }, CommandKind::Long); });
    connect(mnuSaveMad, &QAction::triggered, this, [this] { run([this] { ws_->saveMadOnly(); }, CommandKind::Long); });
    connect(mnuSaveShp, &QAction::triggered, this, [this] { run([this] { ws_->saveShpOnly(); }, CommandKind::Long); });
    connect(mnuFS, &QAction::triggered, this, [this] { run([this] { ws_->setSaveFormat(false); }); });
    connect(mnuFSR, &QAction::triggered, this, [this] { run([this] { ws_->setSaveFormat(true); }); });

    mnuSaveAs = addEntry(file, "mnuSaveAs", tr("S&ave As..."));
    mnuSaveAs->setEnabled(false);
    QMenu* import = file->addMenu(tr("&Import"));
    import->setObjectName(QStringLiteral("mnuImport"));
    QAction* importObj = addEntry(import, "mnuImportObj", tr("Wavefront &OBJ file"));
    connect(importObj, &QAction::triggered, this, [this] { importObjFile(); });
    QAction* importPeo = addEntry(import, "mnuImportPeo", tr("Farstead &PEO file"));
    QAction* importSmd = addEntry(import, "mnuImportFromSMD", tr("Milkshape &SMD file"));
    // PEO opens the import window, OBJ goes to importObjFile, and SMD and the other model formats
    // run their choose-and-import command as a long command.
    connect(importPeo, &QAction::triggered, this, [this] { showImportWindow(); });
    connect(importSmd, &QAction::triggered, this, [this] { run([this] { chooseAndImportSmd(*ws_); }, CommandKind::Long); });
    QAction* importModel = addEntry(import, "mnuImportModel", tr("3D model (glTF, FBX, Collada, 3DS, STL, PLY)..."));
    connect(importModel, &QAction::triggered, this, [this] { run([this] { chooseAndImportModel(*ws_); }, CommandKind::Long); });
    QAction* exportGltf = addEntry(file, "mnuExportGltf", tr("Export glTF..."));
    connect(exportGltf, &QAction::triggered, this, [this] { run([this] { chooseAndExportGltf(*ws_); }, CommandKind::Long); });
    file->addSeparator();
    mnuExit = addEntry(file, "mnuExit", tr("E&xit"));
    mnuExit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    // Exit closes the window through QWidget::close, so it takes the same path as closing it from
    // the title bar.
    connect(mnuExit, &QAction::triggered, this, &QWidget::close);

    QMenu* edit = menuBar()->addMenu(tr("&Edit"));
    edit->setObjectName(QStringLiteral("mnuEdit"));
    mnuUndo = addEntry(edit, "mnuUndo", tr("&Undo"));
    mnuUndo->setShortcut(QKeySequence::Undo);
    mnuRedo = addEntry(edit, "mnuRedo", tr("&Redo"));
    mnuRedo->setShortcuts({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
    connect(mnuUndo, &QAction::triggered, this, [this] { run([this] { ws_->undo(); }); });
    connect(mnuRedo, &QAction::triggered, this, [this] { run([this] { ws_->redo(); }); });

    QMenu* render = menuBar()->addMenu(tr("&Render"));
    render->setObjectName(QStringLiteral("mnuRender"));
    mnuWireframe = addEntry(render, "mnuWireframe", tr("&Wireframe"));
    mnuTextured = addEntry(render, "mnuTextured", tr("&Textured"));
    mnuWireframe->setCheckable(true);
    mnuTextured->setCheckable(true);
    // Clicking a checkable entry flips its own mark; the marks are set again from ws_->textured by
    // refreshMenus.
    connect(mnuWireframe, &QAction::triggered, this, [this] { setTextured(false); });
    connect(mnuTextured, &QAction::triggered, this, [this] { setTextured(true); });
    mnuResetView = addEntry(render, "mnuResetView", tr("&Reset View"));
    connect(mnuResetView, &QAction::triggered, this, [this] {
        run([this] {
            // The reset is followed by renderNow so the preview is redrawn with the new view.
            previewScene_->resetView(*ws_);
            preview_.renderNow();
        });
    });
    QMenu* background = render->addMenu(tr("Background Colour"));
    background->setObjectName(QStringLiteral("mnuBackground"));
    // Entry i selects background i + 1, so the stored values run from 1 to 3: Gray, at index 1,
    // passes 2. refreshMenus checks entry i when prefs_.RenderBackground equals i + 1.
    const char* names[3] = {"mnuBlack", "mnuGray", "mnuLightGray"};
    const QString captions[3] = {tr("Black"), tr("Gray"), tr("Light Gray")};
    for (int i = 0; i < 3; ++i) {
        mnuBackground[i] = addEntry(background, names[i], captions[i]);
        mnuBackground[i]->setCheckable(true);
        connect(mnuBackground[i], &QAction::triggered, this, [this, i] { setBackground(i + 1); });
    }

    QMenu* tools = menuBar()->addMenu(tr("&Tools"));
    tools->setObjectName(QStringLiteral("mnuTools"));
    QAction* options = addEntry(tools, "mnuOptions", tr("&Options..."));
    QAction* lifViewer = addEntry(tools, "mnuLifViewer", tr("&Lif Viewer"));
    QAction* repair = addEntry(tools, "mnuRepair", tr("&Repair PEO file"));
    connect(repair, &QAction::triggered, this, [this] { showRepairWindow(); });
    connect(options, &QAction::triggered, this, [this] { showOptionsDialog(); });
    connect(lifViewer, &QAction::triggered, this, [this] { texturePage->openViewer(-1); });

    QMenu* help = menuBar()->addMenu(tr("&Help"));
    help->setObjectName(QStringLiteral("mnuHelp"));
    QAction* about = addEntry(help, "mnuAbout", tr("&About"));
    connect(about, &QAction::triggered, this, [this] { showAboutWindow(); });

    // Reload has no entry of its own in the menus; F5 reaches the button.
    mnuReload = new QAction(tr("Reload this file"), this);
    mnuReload->setObjectName(QStringLiteral("mnuReload"));
    mnuReload->setShortcut(QKeySequence(Qt::Key_F5));
    // Adding the action to the window makes its F5 shortcut live even though no menu or toolbar
    // shows it.
    addAction(mnuReload);
    connect(mnuReload, &QAction::triggered, this, [this] { reloadFile(); });

    // The preview's context menu.
    mnu3dPreview = new QMenu(tr("3d Preview"), this);
    mnu3dPreview->setObjectName(QStringLiteral("mnu3dPreview"));
    QAction* editHeirachy = addEntry(mnu3dPreview, "mnuEditHeirachy", tr(kEditHeirachyCaption));
    QAction* editMatrix = addEntry(mnu3dPreview, "mnuEditMatrix", tr(kEditMatrixCaption));
    QAction* editKeys = addEntry(mnu3dPreview, "mnuEditKeyframes", tr(kEditKeyframesCaption));
    mnu3dPreview->addSeparator();
    mnuSpin = addEntry(mnu3dPreview, "mnuSpin", tr(kSpinObjectCaption));
    // pages and pageEntries are parallel: entry i opens page i. The lambda copies the page number
    // into its own capture because the local array ends with this method.
    const int pages[3] = {kPageHeirachy, kPageMatrix, kPageKeyframes};
    QAction* pageEntries[3] = {editHeirachy, editMatrix, editKeys};
    for (int i = 0; i < 3; ++i)
        connect(pageEntries[i], &QAction::triggered, this, [this, page = pages[i]] {
            run([this, page] {
                // The workspace's main tab is set to Objects before showObjectPage picks the page
                // inside it.
                ws_->panels.mainTab = kTabObjects;
                showObjectPage(*ws_, page);
            });
        });
    connect(mnuSpin, &QAction::triggered, this, [this] {
        run([this] { previewScene_->spinClicked(*ws_); });
    });
}

// Rebuilds the recent-files submenu from the store. clear() deletes the actions the menu made, and
// their connections go with them, so entries never pile up. Each caption is the file name followed
// by its folder, e.g. /ships/a.peo shows as "a.peo  (/ships)"; the full path is kept in the
// action's data and captured by value for openPath.
void MainWindow::fillRecentMenu()
{
    mnuRecent->clear();
    const QStringList files = store_.recentFiles();
    for (const QString& path : files) {
        QAction* a = mnuRecent->addAction(QFileInfo(path).fileName() + "  (" + QFileInfo(path).path() + ")");
        a->setData(path);
        // A file that went away stays in the list, greyed, so the user sees why.
        a->setEnabled(QFileInfo::exists(path));
        connect(a, &QAction::triggered, this, [this, path] { openPath(path); });
    }
    mnuRecent->setEnabled(!files.isEmpty());
}

// Copies workspace and preference state into the menus built by buildMenus: enabled flags, check
// marks, the undo and redo captions and the spin caption.
void MainWindow::refreshMenus()
{
    mnuSave->setEnabled(ws_->panels.controls.saveMenu);
    mnuSaveAll->setEnabled(ws_->panels.controls.saveMenu);
    mnuSaveShp->setEnabled(ws_->panels.controls.shpOnly);
    mnuFS->setChecked(!ws_->saveRiftfall);
    mnuFSR->setChecked(ws_->saveRiftfall);
    mnuWireframe->setChecked(!ws_->textured);
    mnuTextured->setChecked(ws_->textured);
    for (int i = 0; i < 3; ++i)
        mnuBackground[i]->setChecked(prefs_.RenderBackground == i + 1);
    const auto withoutAmpersand = [](const std::string& s) {
        // "Undo Rename Turret": the step's name may hold an "&" of its own.
        return QString::fromStdString(s).replace('&', QStringLiteral("&&"));
    };
    // The leading & makes the first letter the mnemonic, and any & in the step name is doubled, so
    // "Undo A&B" becomes "&Undo A&&B": it shows a plain & and Alt+U is the access key.
    mnuUndo->setText("&" + withoutAmpersand(ws_->undoText()));
    mnuRedo->setText("&" + withoutAmpersand(ws_->redoText()));
    mnuUndo->setEnabled(ws_->history().canUndo());
    mnuRedo->setEnabled(ws_->history().canRedo());
    // The spin caption follows the preview's playback state; showCanvasMenu sets it again just
    // before the menu opens.
    mnuSpin->setText(QString::fromStdString(spinCaption(previewScene_->playback())));
    mnuReload->setEnabled(ws_->shipLoaded);
}

void MainWindow::setTextured(bool textured)
{
    run([this, textured] {
        ws_->textured = textured;
        setRenderStyle(preview_, textured);
        // The selected object keeps its selection look in the new style.
        if (ws_->objectExists(ws_->selectedObject))
            previewScene_->highlightObject(*ws_, ws_->selectedObject);
        preview_.renderNow();
    });
}

// Applies the chosen background (1 to 3 from the menu) to the preview, keeps it in prefs_, saves
// only the RenderBackground key through the store, then redraws. The cast to std::int16_t matches
// the preference field, and the menu's values fit in it.
void MainWindow::setBackground(int background)
{
    run([this, background] {
        applyBackground(preview_, background);
        prefs_.RenderBackground = static_cast<std::int16_t>(background);
        savePreference(prefs_, store_, "RenderBackground");
        preview_.renderNow();
    });
}

// Adds four permanent panels for the geometry path, variant, extension and animation files. Only
// the path panel has stretch 1 and a 200-pixel minimum, so it takes all spare width while the
// other three stay at least 50 wide.
void MainWindow::buildStatusBar()
{
    const char* names[4] = {"StatusBar1Path", "StatusBar1Variant", "StatusBar1Mex", "StatusBar1Mad"};
    const QString roles[4] = {tr("Geometry file"), tr("Geometry variant"), tr("Extension file"),
                              tr("Animation file")};
    statusBar()->setObjectName(QStringLiteral("StatusBar1"));
    for (int i = 0; i < 4; ++i) {
        statusPanels[i] = new QLabel(this);
        statusPanels[i]->setObjectName(QString::fromLatin1(names[i]));
        // A reader reads what a panel shows; the description says what it is.
        statusPanels[i]->setAccessibleDescription(roles[i]);
        statusPanels[i]->setFrameShape(QFrame::StyledPanel);
        statusPanels[i]->setMinimumWidth(i == 0 ? 200 : 50);
        statusBar()->addPermanentWidget(statusPanels[i], i == 0 ? 1 : 0);
    }
}

// Builds the right pane of the splitter: the preview, or a note in its place, above two labels for
// the selected object and the view rotation. It adds to splitter, which buildPages creates, so
// buildPages has to run first; this pane becomes splitter index 1, after the tab widget at 0.
void MainWindow::buildCanvas(bool withCanvas)
{
    auto* right = new QWidget(this);
    right->setObjectName(QStringLiteral("previewArea"));
    right->setAccessibleName(tr("Preview"));
    auto* layout = new QVBoxLayout(right);
    layout->setContentsMargins(0, 0, 0, 0);
    QString why;
    // checkSupport is asked only when withCanvas is true; otherwise why stays empty and the note
    // below reads "the preview is off".
    if (withCanvas && GlCanvas::checkSupport(&why)) {
        RMCanvas1 = new GlCanvas(right);
        RMCanvas1->setAccessibleName(tr("3D preview"));
        RMCanvas1->setFocusPolicy(Qt::StrongFocus);
        RMCanvas1->setMouseControl(prefs_.MouseControl);
        RMCanvas1->setPreview(&preview_, &drag_);
        RMCanvas1->setRunner(runner());
        // These lambdas use Dx_Label2, which is created further down; they read it only when the
        // canvas emits, not when they are connected.
        connect(RMCanvas1, &GlCanvas::pickRequested, this, [this](float x, float y) { canvasClicked(x, y); });
        connect(RMCanvas1, &GlCanvas::contextMenuRequested, this, &MainWindow::showCanvasMenu);
        connect(RMCanvas1, &GlCanvas::readoutChanged, this, [this](const QString& t) { Dx_Label2->setText(t); });
        connect(RMCanvas1, &GlCanvas::startFailed, this, [this](const QString& error) {
            Dx_Label2->setText(tr("3d Preview window initialisation failed! ") + error);
        });
        canvasArea_ = RMCanvas1;
    } else {
        // Without OpenGL the editor still edits; the preview says why it is empty.
        auto* note = new QLabel(tr("3d Preview window initialisation failed! ") +
                                    (why.isEmpty() ? tr("the preview is off") : why),
                                right);
        // The note takes the canvas's object name, so a lookup by RMCanvas1 finds the preview area
        // in both cases.
        note->setObjectName(QStringLiteral("RMCanvas1"));
        note->setAlignment(Qt::AlignCenter);
        note->setWordWrap(true);
        note->setMinimumSize(200, 200);
        canvasArea_ = note;
    }
    canvasArea_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    layout->addWidget(canvasArea_, 1);
    Dx_Label1 = new QLabel(right);
    Dx_Label1->setObjectName(QStringLiteral("Dx_Label1"));
    Dx_Label1->setAccessibleDescription(tr("Selected object"));
    Dx_Label2 = new QLabel(right);
    Dx_Label2->setObjectName(QStringLiteral("Dx_Label2"));
    Dx_Label2->setAccessibleDescription(tr("View rotation"));
    layout->addWidget(Dx_Label1);
    layout->addWidget(Dx_Label2);
    splitter->addWidget(right);
    // Only the preview pane stretches when the window grows; 560 and 640 are the starting widths
    // of the tabs and the preview.
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({560, 640});
}

void MainWindow::showCanvasMenu(const QPoint& globalPosition)
{
    // The caption is refreshed here because the playback may have changed since the last
    // refreshMenus. popup returns at once; the chosen action fires through its own connection.
    mnuSpin->setText(QString::fromStdString(spinCaption(previewScene_->playback())));
    mnu3dPreview->popup(globalPosition);
}

} // namespace skelvar
