#pragma once
#include <array>
#include <chrono>
#include <functional>
#include <memory>

#include <QMainWindow>
#include <QPointer>
#include <QTimer>

#include "app/preferences.h"
#include "app/workspace.h"
#include "app/workspace_change.h"
#include "base/event_log.h"
#include "preview/navigation.h"
#include "preview/preview_scene.h"
#include "ui/command_runner.h"
#include "ui/window_host.h"

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSplitter;
class QTabWidget;
class QTreeWidget;
class QDialog;

namespace skelvar {

class AnimationPages;
class GlCanvas;
class HierarchyTree;
class MaterialPageView;
class OptionsDialog;
class ShipInfoPages;
class TexturePageView;
class PreviewWorkspaceScene;
class RecoverySession;
class SettingsPreferenceStore;

// frmSkelvar: the main window. It owns the workspace and shows it: the
// pages read the documents and the panel models, and redraw when the
// workspace announces a change; every gesture is one call on the workspace
// or its commands.
class MainWindow : public QMainWindow, public WorkspaceObserver {
    Q_OBJECT
public:
    struct Options {
        // The program log; empty: skelvar.log in the per-user data folder.
        QString programLogPath;
        // Without OpenGL the canvas is replaced by a note; picking and the
        // view still work on the scene.
        bool withCanvas = true;
        // Where recovery copies of unsaved changes go; empty: the recovery
        // folder in the per-user data folder.
        QString recoveryRoot;
        // How often autosave looks for unsaved changes, and the clock it
        // measures the interval with (empty: the steady clock). A copy is
        // never older than the AutosaveMinutes preference plus one check.
        int autosaveCheckMs = 30 * 1000;
        std::function<std::chrono::steady_clock::time_point()> autosaveClock;
    };

    MainWindow(SettingsPreferenceStore& store, Options options);
    explicit MainWindow(SettingsPreferenceStore& store) : MainWindow(store, Options{}) {}
    ~MainWindow() override;

    Workspace& workspace() { return *ws_; }
    Preferences& preferences() { return prefs_; }
    WindowUiHost& host() { return host_; }
    PreviewScene& preview() { return preview_; }
    PreviewWorkspaceScene& previewScene() { return *previewScene_; }
    MouseDragState& dragState() { return drag_; }

    // Opens a geometry (.peo/.geo) or ship definition file, as the command
    // line, a drop or a recent file does (openChoiceFor); asks first about
    // unsaved changes.
    bool openPath(const QString& path);
    // What "skelvar FILE" does once the window shows: offers the recovery
    // copies a crashed session left, and opens the file (when one is given)
    // unless a copy was restored; `beforeLoad` runs just before that file's
    // load starts. True when something was loaded.
    bool openAtStart(const QString& path, const std::function<void()>& beforeLoad = {});
    // True while a load, save or other long command runs.
    bool busy() const { return busy_; }
    // The widget the preview draws in (the GL canvas, or its stand-in).
    QWidget* canvasWidget() const { return canvasArea_; }
    // A plain left click on the canvas at a canvas point.
    void canvasClicked(float x, float y);
    // Asks Save / Discard / Cancel when the documents changed; true when it
    // is fine to go on.
    bool maySetDocumentsAside();
    const QString& programLogPath() const { return programLogPath_; }
    void refreshWindow();
    // At start: offers to restore the unsaved changes a session that did not
    // end cleanly left. True when a copy was restored.
    bool offerRecovery();
    RecoverySession& recovery() { return *recovery_; }

    void workspaceChanged(Workspace& ws, const WorkspaceChange& change) override;

    // The one way a gesture reaches the documents: runs one command, refused
    // (false) while another runs; a failure it throws is shown as a message;
    // a long one shows the progress bars and the wait cursor while it runs;
    // the window follows the documents afterwards. Everything the command
    // does is one undo step.
    bool run(const std::function<void()>& command, CommandKind kind = CommandKind::Quick);
    // The runner handed to pages and side windows.
    CommandRunner runner();
    // Called inside the runner before every command, where a failure is
    // caught as the command's own: tests make commands fail through it.
    std::function<void()> beforeEachCommand;

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // Building the window.
    void buildMenus();
    void buildPages();
    QWidget* buildGeneralPage();
    QWidget* buildToolsPage();
    QWidget* buildObjectsPage();
    QWidget* buildHeirachyPage();
    QWidget* buildMatrixPage();
    QWidget* buildKeyframesPage();
    QWidget* buildMaterialsPage();
    QWidget* buildTexturesPage();
    QWidget* buildShipInfoPage();
    QWidget* buildAnimationsPage();
    void buildAdvancedWindow();
    // The material, texture and options windows and their pages' gestures.
    void buildSideWindows();
    void showOptionsDialog();
    void viewLogFile();
    void buildStatusBar();
    void buildCanvas(bool withCanvas);
    void startUp();

    void openFromMenu();
    void addRecentFile(const QString& path);
    void fillRecentMenu();
    // A command begins: false while another runs (a load that goes on
    // after its gesture returned holds the window busy until endCommand),
    // the refusal shown and the views set back to the documents.
    bool beginCommand(CommandKind kind);
    // Tells the user a gesture waits for the running command.
    void sayBusy();
    void endCommand(CommandKind kind);
    void scheduleRefresh(bool tree);
    // The tabs the documents' pages ask for, shown when a command asked for
    // another than it last did; the user's own tab choice stands otherwise.
    void showRequestedTabs();
    void refreshTitle();
    void refreshMenus();
    void refreshToolsPage();
    void refreshObjectPages();
    void refreshMatrixPage();
    void refreshAdvancedWindow();
    void refreshLists();
    void readMatrixBoxes();
    void readToolsPage();
    void applyMatrixFromBoxes();
    void showMainTab(int tab);
    // The user opened a tab or an object page.
    void mainTabChosen(int tab);
    void objectPageChosen(int page);
    // A running command reports (a status line, a bar, a message): the page
    // it asked for comes forward.
    void commandReports();
    void setTextured(bool textured);
    void setBackground(int background);
    void showCanvasMenu(const QPoint& globalPosition);
    void updateTimer();
    void saveWindowState();
    void reloadFile();
    void showImportWindow();
    void importObjFile();
    void showRepairWindow();
    void showAboutWindow();
    void installKeyboardHabits();
    void addToFileListFromDialog();
    void showLodMenu(const QPoint& at);
    void startAutosave(const Options& options);

    SettingsPreferenceStore& store_;
    EventLog log_;
    Preferences prefs_;
    WindowUiHost host_;
    PreviewScene preview_;
    MouseDragState drag_;
    std::unique_ptr<Workspace> ws_;
    // Views that observe the workspace go before it.
    std::unique_ptr<MaterialPageView> materialPage_;
    PreviewWorkspaceScene* previewScene_ = nullptr;
    QString programLogPath_;
    bool busy_ = false;
    // The tabs last shown at the pages' request.
    int requestedMainTab_ = -1, requestedObjectPage_ = -1;
    bool refreshPending_ = false;
    bool treePending_ = false;
    QTimer playTimer_;
    std::string recoveryRoot_;
    std::unique_ptr<RecoverySession> recovery_;
    QTimer autosaveTimer_;

public:
    // The pages wired in files of their own.
    AnimationPages* animationPages = nullptr;
    ShipInfoPages* shipInfoPages = nullptr;
    // The controls, by their names in the window (tests reach them too).
    QTabWidget* SSTab1 = nullptr;
    QTabWidget* SSTab2 = nullptr;
    QTabWidget* SSTab3 = nullptr;
    QSplitter* splitter = nullptr;
    QPlainTextEdit* Text1 = nullptr;
    QLabel* lblStatus = nullptr;
    QLabel* lblStatus2 = nullptr;
    QProgressBar* prgLoadTextures = nullptr;
    QProgressBar* prgStatus2 = nullptr;
    std::array<QLabel*, 4> statusPanels{};
    QWidget* canvasArea_ = nullptr;
    GlCanvas* RMCanvas1 = nullptr;
    QLabel* Dx_Label1 = nullptr;
    QLabel* Dx_Label2 = nullptr;
    HierarchyTree* treeHeirachy = nullptr;
    QLabel* lblNoOfObjs = nullptr;
    QLabel* lblKey = nullptr;
    QCheckBox* chkOnlyAnimated = nullptr;
    std::array<QLineEdit*, 16> localmatrix{};
    QLineEdit *posX = nullptr, *posY = nullptr, *posZ = nullptr;
    QLineEdit *rotX = nullptr, *rotY = nullptr, *rotZ = nullptr;
    QLineEdit *ShearX = nullptr, *ShearY = nullptr, *ShearZ = nullptr, *ScaleXYZ = nullptr;
    QPushButton* cmdApplyMatrix = nullptr;
    QCheckBox* chkShowGunRecoil = nullptr;
    QLabel* lblObjectNameMatrix = nullptr;
    QLabel* lblObjectNameKeys = nullptr;
    // Tools.
    QPushButton *cmdCreateBackup = nullptr, *cmdRevertBackup = nullptr, *cmdReload = nullptr;
    QComboBox *cmbObjectSel = nullptr, *cmbObjectSize = nullptr, *cmbScaleUnit = nullptr, *cmbRotateAmount = nullptr;
    QLineEdit* txtScaleAmount = nullptr;
    QCheckBox *chkScalePeo = nullptr, *chkScaleMex = nullptr, *chkScaleMad = nullptr;
    std::array<QRadioButton*, 3> rotateOption{};
    QListWidget* lstLodFiles = nullptr;
    QPushButton *cmdAddToFileList = nullptr, *cmdMultiFile = nullptr;
    QLabel* lblLodPath = nullptr;
    // Other pages.
    QListWidget* lstMaterial = nullptr;
    QLineEdit *txtPublic = nullptr, *txtLocal = nullptr;
    QTreeWidget* lstTextures = nullptr;
    QListWidget* ctlThumbs = nullptr;
    QPushButton* cmdFixLifs = nullptr;
    TexturePageView* texturePage = nullptr;
    OptionsDialog* frmOptions = nullptr;
    MaterialPageView* materialPage() const { return materialPage_.get(); }
    QComboBox* cmbObjectList = nullptr;
    QComboBox* cmbShpGunName = nullptr;
    QTreeWidget* treeMex = nullptr;
    QListWidget* lstAnimations = nullptr;
    // The advanced properties window.
    QDialog* frmAdvancedObjects = nullptr;
    QLabel* lblObjectFlags = nullptr;
    QLabel* lblObjectNameAdvanced = nullptr;
    QLabel* lblBakeStatus = nullptr;
    std::array<QLabel*, 9> lblObjectSize{};
    QComboBox* cmbMatrixObjectList = nullptr;
    // Menus.
    QAction *mnuOpen = nullptr, *mnuSave = nullptr, *mnuSaveAll = nullptr, *mnuSavePeo = nullptr,
            *mnuSaveMex = nullptr, *mnuSaveMad = nullptr, *mnuSaveShp = nullptr, *mnuFS = nullptr,
            *mnuFSR = nullptr, *mnuSaveAs = nullptr, *mnuExit = nullptr, *mnuUndo = nullptr, *mnuRedo = nullptr,
            *mnuWireframe = nullptr, *mnuTextured = nullptr, *mnuResetView = nullptr, *mnuReload = nullptr;
    std::array<QAction*, 3> mnuBackground{};
    QMenu* mnuRecent = nullptr;
    QMenu* mnu3dPreview = nullptr;
    QAction* mnuSpin = nullptr;
};

} // namespace skelvar
