// frmSkelvar: building the window, start-up and exit, the command runner
// and the change notices. The pages are built in window_pages.cpp and
// objects_pages.cpp, the menus in window_menus.cpp.

#include "ui/main_window.h"

#include <algorithm>

#include <QApplication>
#include <QCloseEvent>
#include <QDropEvent>
#include <QIcon>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScreen>
#include <QSplitter>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTabWidget>
#include <QUrl>
#include <QVBoxLayout>

#include "app/object_commands.h"
#include "app/recovery.h"
#include "app/workspace_preview.h"
#include "base/app_identity.h"
#include "ui/animation_pages.h"
#include "ui/gl_canvas.h"
#include "ui/hierarchy_tree.h"
#include "ui/material_window.h"
#include "ui/settings_store.h"
#include "ui/ship_info_pages.h"

namespace skelvar {

namespace {

QString defaultProgramLogPath()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    QDir().mkpath(folder);
    return QDir(folder).filePath(QStringLiteral("skelvar.log"));
}

} // namespace

MainWindow::MainWindow(SettingsPreferenceStore& store, Options options) : store_(store), host_(this)
{
    setObjectName(QStringLiteral("frmSkelvar"));
    // The program log holds this run only.
    programLogPath_ = options.programLogPath.isEmpty() ? defaultProgramLogPath() : options.programLogPath;
    log_.startProgramLog(programLogPath_.toStdString());
    loadPreferences(prefs_, store_, log_);
    log_.setLogLevel(prefs_.LogLevel);

    initScene(preview_, prefs_.RenderBackground);
    ws_ = std::make_unique<Workspace>(host_, prefs_, log_, &store_);
    auto scene = std::make_unique<PreviewWorkspaceScene>(preview_, drag_);
    previewScene_ = scene.get();
    ws_->setScene(std::move(scene));
    ws_->addObserver(this);

    setWindowIcon(QIcon(QStringLiteral(":/skelvar/skelvar.png")));
    setAcceptDrops(true);
    buildMenus();
    buildPages();
    buildCanvas(options.withCanvas);
    buildStatusBar();
    buildAdvancedWindow();
    buildSideWindows();

    StatusWidgets widgets;
    widgets.status = lblStatus;
    widgets.status2 = lblStatus2;
    widgets.overall = prgLoadTextures;
    widgets.secondary = prgStatus2;
    widgets.panels = statusPanels;
    host_.setWidgets(widgets);
    host_.setRenderRequest([this] { preview_.renderNow(); });
    log_.setInfoSink([this](const std::string& text) { Text1->appendPlainText(QString::fromStdString(text)); });
    log_.setClearInfoSink([this] { Text1->clear(); });
    log_.setEventPump([this] { host_.processEvents(); });

    // The playback timer runs at the display's rate while something plays.
    const QScreen* display = screen();
    const double rate = display && display->refreshRate() > 1 ? display->refreshRate() : 60.0;
    playTimer_.setInterval(std::max(1, static_cast<int>(1000.0 / rate)));
    playTimer_.setTimerType(Qt::PreciseTimer);
    connect(&playTimer_, &QTimer::timeout, this, [this] {
        previewScene_->tick(*ws_);
        animationPages->followPlayback();
        if (!previewScene_->playback().playing) {
            playTimer_.stop();
            refreshMenus();
        }
    });
    installKeyboardHabits();

    startAutosave(options);
    startUp();
}

MainWindow::~MainWindow()
{
    if (ws_)
        ws_->removeObserver(this);
    if (RMCanvas1)
        RMCanvas1->setPreview(nullptr, nullptr);
    preview_.renderHook = nullptr;
    log_.setInfoSink({});
    log_.setClearInfoSink({});
    log_.setEventPump({});
    // The pages read the workspace: they go before it does.
    delete frmAdvancedObjects;
    delete takeCentralWidget();
}

void MainWindow::startUp()
{
    setWindowTitle(QString::fromLatin1(kAppFullTitle));
    QApplication::setApplicationDisplayName(QString::fromLatin1(kAppFullTitle));
    const QByteArray geometry = store_.windowState(QStringLiteral("geometry"));
    if (!geometry.isEmpty())
        restoreGeometry(geometry);
    else
        resize(1200, 800);
    const QByteArray split = store_.windowState(QStringLiteral("splitter"));
    if (!split.isEmpty())
        splitter->restoreState(split);
    // Nothing is open: only the first tab can be used.
    prgLoadTextures->hide();
    prgStatus2->hide();
    showMainTab(kTabGeneral);
    SSTab2->setCurrentIndex(0);
    SSTab3->setCurrentIndex(0);
    lstLodFiles->clear();
    Dx_Label1->clear();
    Dx_Label2->clear();
    refreshWindow();
}

// ---- Commands ----

bool MainWindow::run(const std::function<void()>& command, bool longCommand)
{
    if (busy_) {
        statusBar()->showMessage(tr("Please wait: a command is still running."), 3000);
        QApplication::beep();
        return false;
    }
    busy_ = true;
    if (longCommand) {
        prgLoadTextures->setValue(0);
        prgStatus2->setValue(0);
        prgLoadTextures->show();
        prgStatus2->show();
        QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    try {
        command();
    } catch (const std::exception& e) {
        host_.showMessage(e.what());
    }
    if (longCommand) {
        QApplication::restoreOverrideCursor();
        prgLoadTextures->hide();
        prgStatus2->hide();
    }
    busy_ = false;
    refreshWindow();
    updateTimer();
    return true;
}

bool MainWindow::maySetDocumentsAside()
{
    if (!ws_->shipLoaded || !ws_->modified())
        return true;
    const QString question = tr("The ship has changes that are not saved.\nSave them first?");
    int answer;
    if (host_.answerer) {
        // Yes saves, No discards, anything else cancels.
        const MessageAnswer a = host_.answerer(question.toStdString(), MessageButtons::YesNo);
        answer = a == MessageAnswer::Yes ? QMessageBox::Save
                 : a == MessageAnswer::No ? QMessageBox::Discard
                                          : QMessageBox::Cancel;
    } else {
        QMessageBox box(QMessageBox::Warning, QString::fromLatin1(kAppName), question,
                        QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, this);
        box.setObjectName(QStringLiteral("unsavedChangesQuestion"));
        box.setDefaultButton(QMessageBox::Save);
        answer = box.exec();
    }
    if (answer == QMessageBox::Cancel)
        return false;
    if (answer == QMessageBox::Save) {
        bool saved = false;
        run([&] { saved = ws_->saveAll(); }, true);
        return saved;
    }
    return true;
}

bool MainWindow::openPath(const QString& path)
{
    if (busy_ || !maySetDocumentsAside())
        return false;
    // A name given relative to the working folder still shows, and is
    // remembered, as the whole path.
    const QString whole = QFileInfo(path).absoluteFilePath();
    bool loaded = false;
    run([&] { loaded = ws_->startWith(QDir::toNativeSeparators(whole).toStdString()); }, true);
    if (loaded)
        addRecentFile(whole);
    return loaded;
}

bool MainWindow::openAtStart(const QString& path)
{
    // Changes a crashed session left come first: once restored, they are
    // what is open.
    if (offerRecovery())
        return true;
    return !path.isEmpty() && openPath(path);
}

void MainWindow::openFromMenu()
{
    if (busy_ || !maySetDocumentsAside())
        return;
    const std::string before = ws_->currentGeometryPath;
    bool loadedNow = false;
    run([&] {
        ws_->open();
        loadedNow = ws_->shipLoaded && !host_.lastChosen().path.empty() && ws_->currentGeometryPath != before;
    }, true);
    if (loadedNow)
        addRecentFile(QString::fromStdString(host_.lastChosen().path));
}

void MainWindow::addRecentFile(const QString& path)
{
    store_.setRecentFiles(withRecentFile(store_.recentFiles(), path));
    fillRecentMenu();
}

void MainWindow::canvasClicked(float x, float y)
{
    // Without a GL canvas the stand-in's size is the view's.
    if (!RMCanvas1)
        preview_.scene.viewport().setSize(canvasArea_->width(), canvasArea_->height());
    run([&] { pickObjectAt(*ws_, x, y); });
}

void MainWindow::updateTimer()
{
    // The canvas is redrawn when something changes; the timer runs only
    // while something moves by itself.
    if (previewScene_->playback().playing) {
        if (!playTimer_.isActive())
            playTimer_.start();
    } else {
        playTimer_.stop();
    }
}

// ---- Notices ----

void MainWindow::workspaceChanged(Workspace&, const WorkspaceChange& change)
{
    switch (change.what) {
    case Change::HistoryChanged:
        refreshTitle();
        refreshMenus();
        return;
    case Change::ObjectMatrix:
    case Change::SelectionChanged:
    case Change::KeysChanged:
    case Change::MaterialChanged:
    case Change::ChunkEdited:
    case Change::ChunkShown:
    case Change::ChunkHighlighted:
    case Change::ObjectMesh:
    case Change::TexturesChanged:
        scheduleRefresh(false);
        return;
    default:
        scheduleRefresh(true);
        return;
    }
}

void MainWindow::scheduleRefresh(bool tree)
{
    treePending_ = treePending_ || tree;
    if (refreshPending_)
        return;
    refreshPending_ = true;
    // Many notices arrive in one command; the pages redraw once after it.
    QTimer::singleShot(0, this, [this] { refreshWindow(); });
}

void MainWindow::refreshWindow()
{
    const bool tree = treePending_;
    refreshPending_ = false;
    treePending_ = false;
    if (tree || treeHeirachy->model()->rowCount() != static_cast<int>(ws_->hierarchy.roots().size()))
        treeHeirachy->rebuild();
    else if (treeHeirachy->currentIndex() != treeHeirachy->indexOf(ws_->panels.hierarchy.selectedNode))
        treeHeirachy->rebuild();
    refreshLists();
    refreshToolsPage();
    refreshObjectPages();
    animationPages->refresh();
    shipInfoPages->refresh();
    refreshAdvancedWindow();
    refreshMenus();
    refreshTitle();
    const bool allTabs = ws_->panels.controls.allTabs;
    for (int i = 1; i < SSTab1->count(); ++i)
        SSTab1->setTabEnabled(i, allTabs);
    SSTab2->setTabEnabled(kPageKeyframes, ws_->panels.controls.keyframesTab);
    SSTab3->setTabEnabled(2, ws_->panels.controls.allTabs);
    if (SSTab1->currentIndex() != ws_->panels.mainTab && SSTab1->isTabEnabled(ws_->panels.mainTab))
        SSTab1->setCurrentIndex(ws_->panels.mainTab);
    if (SSTab2->currentIndex() != ws_->panels.objectPage && SSTab2->isTabEnabled(ws_->panels.objectPage))
        SSTab2->setCurrentIndex(ws_->panels.objectPage);
    Dx_Label1->setText(QString::fromStdString(ws_->panels.dxLabel1));
    statusPanels[0]->setText(QString::fromStdString(ws_->panels.statusPanelGeometry));
    if (ws_->shipLoaded) {
        statusPanels[2]->setText(ws_->mexRead ? QStringLiteral("MEX") : QString());
        statusPanels[3]->setText(ws_->madRead ? QStringLiteral("MAD") : QString());
    }
    preview_.renderNow();
}

void MainWindow::refreshTitle()
{
    QString title = QString::fromLatin1(kAppFullTitle);
    if (!ws_->currentGeometryPath.empty())
        title = QFileInfo(QString::fromStdString(ws_->currentGeometryPath)).fileName() + "[*] - " + title;
    setWindowTitle(title);
    setWindowModified(ws_->shipLoaded && ws_->modified());
}

void MainWindow::showMainTab(int tab)
{
    ws_->panels.mainTab = tab;
    SSTab1->setCurrentIndex(tab);
}

// ---- Exit, drops ----

void MainWindow::saveWindowState()
{
    store_.setWindowState(QStringLiteral("geometry"), saveGeometry());
    store_.setWindowState(QStringLiteral("splitter"), splitter->saveState());
    store_.sync();
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    if (busy_ || !maySetDocumentsAside()) {
        event->ignore();
        return;
    }
    saveWindowState();
    playTimer_.stop();
    // The preview keeps what it shows while the window goes away.
    ws_->clearWorkspace(true);
    log_.closeShipLog();
    log_.flush();
    if (frmAdvancedObjects)
        frmAdvancedObjects->hide();
    event->accept();
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasUrls() && !event->mimeData()->urls().isEmpty() &&
        event->mimeData()->urls().front().isLocalFile())
        event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    if (urls.isEmpty() || !urls.front().isLocalFile())
        return;
    event->acceptProposedAction();
    const QString path = urls.front().toLocalFile();
    QTimer::singleShot(0, this, [this, path] { openPath(path); });
}

} // namespace skelvar
