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
#include "app/edit_history.h"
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

// A file opened without a dialog: geometry files by their extension, any
// other as a ship definition file.
ChosenFile chosenByExtension(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    return ChosenFile{QDir::toNativeSeparators(path).toStdString(), suffix == "peo" || suffix == "geo" ? 1 : 2};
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
    host_.setReporting([this] { commandReports(); });
    log_.setInfoSink([this](const std::string& text) { Text1->appendPlainText(QString::fromStdString(text)); });
    log_.setClearInfoSink([this] { Text1->clear(); });
    log_.setEventPump([this] { host_.processEvents(); });

    // The playback timer runs at the display's rate while something plays.
    const QScreen* display = screen();
    const double rate = display && display->refreshRate() > 1 ? display->refreshRate() : 60.0;
    playTimer_.setInterval(std::max(1, static_cast<int>(1000.0 / rate)));
    playTimer_.setTimerType(Qt::PreciseTimer);
    connect(&playTimer_, &QTimer::timeout, this, [this] {
        // A load lets the window paint while the scene is half built.
        if (busy_)
            return;
        previewScene_->tick(*ws_);
        animationPages->followPlayback();
        if (!previewScene_->playback().playing) {
            playTimer_.stop();
            refreshMenus();
        }
    });
    installKeyboardHabits();

    startAutosave(options.recoveryRoot);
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

bool MainWindow::run(const std::function<void()>& command, CommandKind kind)
{
    if (!beginCommand(kind))
        return false;
    try {
        // Whatever the command does is one step of the undo history.
        const EditGroup oneStep(*ws_);
        if (beforeEachCommand)
            beforeEachCommand();
        command();
    } catch (const std::exception& e) {
        host_.showMessage(e.what());
    } catch (...) {
        host_.showMessage(tr("The command stopped on an unexpected error.").toStdString());
    }
    endCommand(kind);
    return true;
}

void MainWindow::sayBusy()
{
    statusBar()->showMessage(tr("Please wait: a command is still running."), 3000);
    QApplication::beep();
}

CommandRunner MainWindow::runner()
{
    return [this](const std::function<void()>& command, CommandKind kind) { return run(command, kind); };
}

bool MainWindow::beginCommand(CommandKind kind)
{
    if (busy_) {
        if (kind != CommandKind::View)
            sayBusy();
        // A box or row the refused gesture changed in its view shows the
        // documents again once the running command is done.
        scheduleRefresh(true);
        return false;
    }
    busy_ = true;
    if (kind == CommandKind::Long) {
        prgLoadTextures->setValue(0);
        prgStatus2->setValue(0);
        prgLoadTextures->show();
        prgStatus2->show();
        QApplication::setOverrideCursor(Qt::WaitCursor);
        host_.setPacing(true);
    }
    return true;
}

void MainWindow::endCommand(CommandKind kind)
{
    if (kind == CommandKind::Long) {
        host_.setPacing(false);
        QApplication::restoreOverrideCursor();
        prgLoadTextures->hide();
        prgStatus2->hide();
    }
    busy_ = false;
    if (kind != CommandKind::View)
        refreshWindow();
    else if (refreshPending_)
        // A redraw the notices asked for while the window was busy.
        QTimer::singleShot(0, this, [this] { refreshWindow(); });
    updateTimer();
}

void MainWindow::commandReports()
{
    // The user watches a running command's progress on the page it asked
    // for, not only once it is done.
    if (busy_)
        showRequestedTabs();
}

bool MainWindow::maySetDocumentsAside()
{
    // Nothing is asked, let alone saved, while a command runs.
    if (busy_) {
        sayBusy();
        return false;
    }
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
        run([&] { saved = ws_->saveAll(); }, CommandKind::Long);
        return saved;
    }
    return true;
}

bool MainWindow::openPath(const QString& path)
{
    if (!maySetDocumentsAside())
        return false;
    bool loaded = false;
    run([&] { loaded = ws_->openChosen(chosenByExtension(path)); }, CommandKind::Long);
    if (loaded)
        addRecentFile(QFileInfo(path).absoluteFilePath());
    return loaded;
}

bool MainWindow::startWith(const QString& path)
{
    bool loaded = false;
    run([&] { loaded = ws_->startWith(path.toStdString()); }, CommandKind::Long);
    if (loaded)
        addRecentFile(QFileInfo(path).absoluteFilePath());
    return loaded;
}

void MainWindow::openFromMenu()
{
    if (!maySetDocumentsAside())
        return;
    const std::string before = ws_->currentGeometryPath;
    bool loadedNow = false;
    run([&] {
        ws_->open();
        loadedNow = ws_->shipLoaded && !host_.lastChosen().path.empty() && ws_->currentGeometryPath != before;
    }, CommandKind::Long);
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
    // A command that lets the window paint while it runs (a load) leaves
    // the documents half made until it ends: the redraw waits for that.
    QTimer::singleShot(0, this, [this] {
        if (!busy_)
            refreshWindow();
    });
}

void MainWindow::refreshWindow()
{
    refreshPending_ = false;
    treePending_ = false;
    treeHeirachy->refresh();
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
    showRequestedTabs();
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
    requestedMainTab_ = tab;
    SSTab1->setCurrentIndex(tab);
}

void MainWindow::mainTabChosen(int tab)
{
    ws_->panels.mainTab = tab;
    requestedMainTab_ = tab;
}

void MainWindow::objectPageChosen(int page)
{
    ws_->panels.objectPage = page;
    requestedObjectPage_ = page;
}

void MainWindow::showRequestedTabs()
{
    // A page the user opens may run a command before its tab has said it
    // changed (the focus moves to the page's list first): the tab is set
    // again only when a command asked for another page, never back to the
    // one the user is leaving.
    const int mainTab = ws_->panels.mainTab;
    if (mainTab != requestedMainTab_ && mainTab >= 0 && mainTab < SSTab1->count() && SSTab1->isTabEnabled(mainTab)) {
        requestedMainTab_ = mainTab;
        SSTab1->setCurrentIndex(mainTab);
    }
    const int page = ws_->panels.objectPage;
    if (page != requestedObjectPage_ && page >= 0 && page < SSTab2->count() && SSTab2->isTabEnabled(page)) {
        requestedObjectPage_ = page;
        SSTab2->setCurrentIndex(page);
    }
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
