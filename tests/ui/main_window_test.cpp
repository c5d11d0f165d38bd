// The editor window driven as a person drives it: clicks, keys, drops and
// menu entries on the real widgets, over a sample ship written by the test.

#include <gtest/gtest.h>

#include <ctime>
#include <deque>
#include <filesystem>
#include <fstream>

#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QProgressBar>
#include <QAction>
#include <QPushButton>
#include <QSettings>
#include <QSplitter>
#include <QTabWidget>
#include <QCheckBox>
#include <QTest>

#include "app/preferences.h"
#include "app/workspace.h"
#include "preview/pick_target.h"
#include "base/event_log.h"
#include "geometry/geometry_reader.h"
#include "preview/navigation.h"
#include "support/temp_dir.h"
#include "tools/sample_geometry.h"
#include "tools/sample_ship.h"
#include "app/workspace_preview.h"
#include "ui/gl_canvas.h"
#include "ui/gl_test_support.h"
#include "ui/hierarchy_tree.h"
#include "ui/main_window.h"
#include "ui/settings_store.h"
#include "ui/window_host.h"
#include "ui/window_stage.h"

namespace skelvar {
namespace {

using test::WindowStage;

// The store lives in a fresh temporary directory, so this is a first start with nothing stored
// yet.
TEST(MainWindow, FirstStartWritesEveryDefaultPreferenceAndShowsTheEmptyWindow)
{
    WindowStage stage;
    // Every name that preferenceNames() returns must have a non-empty default written.
    for (const std::string& name : preferenceNames())
        EXPECT_FALSE(stage.store->read(name).empty()) << name;
    EXPECT_EQ(stage.store->read("PlayerBaseColor"), "0 128 255");
    EXPECT_EQ(stage.store->read("LogLevel"), "1");
    EXPECT_EQ(stage.store->read("DefaultFileFormat"), "1026");
    // The log file in the test directory records that the defaults were set.
    EXPECT_NE(test::readText(stage.dir.file("skelvar.log")).find("Setting default preferences"), std::string::npos);

    MainWindow& w = *stage.window;
    EXPECT_EQ(w.objectName(), "frmSkelvar");
    EXPECT_EQ(w.windowTitle(), "Tovash's Skelvar v1.35");
    // Before a ship is loaded, only the first of the seven tabs can be used.
    ASSERT_EQ(w.SSTab1->count(), 7);
    const QStringList tabs = {"General", "Tools", "Objects", "Materials", "Textures", "Ship Info", "Animations"};
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(w.SSTab1->tabText(i), tabs[i]);
        EXPECT_EQ(w.SSTab1->isTabEnabled(i), i == 0) << i;
    }
    EXPECT_EQ(w.SSTab2->tabText(0), "Heirachy");
    // With nothing loaded there is nothing to save, so Save and Save As stay disabled.
    EXPECT_FALSE(w.mnuSave->isEnabled());
    EXPECT_TRUE(w.mnuFS->isChecked());
    EXPECT_FALSE(w.mnuFSR->isChecked());
    EXPECT_TRUE(w.mnuTextured->isChecked());
    EXPECT_TRUE(w.mnuBackground[0]->isChecked());
    EXPECT_FALSE(w.mnuSaveAs->isEnabled());
    EXPECT_FALSE(w.prgLoadTextures->isVisible());
    EXPECT_FALSE(w.prgStatus2->isVisible());
    // Other code and tests find these widgets and actions by these object names.
    for (const char* name : {"treeHeirachy", "cmdApplyMatrix", "lblStatus", "lblStatus2", "lstLodFiles", "Dx_Label1",
                             "Dx_Label2", "Text1", "SSTab1", "SSTab2", "SSTab3", "lstMaterial", "lstTextures"})
        EXPECT_NE(w.findChild<QWidget*>(name), nullptr) << name;
    for (const char* name : {"mnuSaveAll", "mnuOpen", "mnuExit", "mnuUndo", "mnuRedo"})
        EXPECT_NE(w.findChild<QAction*>(name), nullptr) << name;
}

// openSample loads the sample through its ship definition file, which names the geometry,
// extension and animation files.
TEST(MainWindow, OpeningTheSampleThroughItsShipDefinitionFillsTheTreeStatusBarAndLodList)
{
    WindowStage stage;
    stage.openSample();
    MainWindow& w = *stage.window;
    Workspace& ws = stage.ws();
    EXPECT_TRUE(ws.shipLoaded);
    // The tree: one top node, the hull, every object below it.
    QAbstractItemModel* tree = w.treeHeirachy->model();
    // The hull is the single top-level row, and every other object sits somewhere below it.
    ASSERT_EQ(tree->rowCount(), 1);
    EXPECT_EQ(tree->index(0, 0).data().toString(), kSampleHull);
    for (const char* name : {kSampleTurret, kSampleBarrel, kSampleNacelleLeft, kSampleNacelleRight, kSampleFin}) {
        const QModelIndex node = stage.nodeNamed(name);
        ASSERT_TRUE(node.isValid()) << name;
        // Each object starts ticked, which means its mesh is shown in the preview.
        EXPECT_EQ(node.data(Qt::CheckStateRole).toInt(), Qt::Checked) << name;
    }
    EXPECT_EQ(w.lblNoOfObjs->text(), QString::number(ws.model.objects.size()));
    // The status bar: path, variant, extension and animation files read.
    EXPECT_EQ(w.statusPanels[0]->text().toStdString(), ws.currentGeometryPath);
    EXPECT_EQ(w.statusPanels[1]->text(), "FS");
    EXPECT_EQ(w.statusPanels[2]->text(), "MEX");
    EXPECT_EQ(w.statusPanels[3]->text(), "MAD");
    // The second level of detail waits in the list.
    ASSERT_EQ(w.lstLodFiles->count(), 1);
    EXPECT_EQ(w.lstLodFiles->item(0)->text(), "sample_lod1.peo");
    EXPECT_TRUE(w.findChild<QPushButton*>("cmdMultiFile")->isEnabled());
    EXPECT_EQ(w.lblStatus->text(), "Ship loaded");
    EXPECT_FALSE(w.prgLoadTextures->isVisible());
    for (int i = 0; i < 7; ++i)
        EXPECT_TRUE(w.SSTab1->isTabEnabled(i)) << i;
    EXPECT_TRUE(w.mnuSave->isEnabled());
    EXPECT_TRUE(w.windowTitle().startsWith("sample.peo"));
    // The open went into the recent files.
    ASSERT_FALSE(stage.store->recentFiles().isEmpty());
    EXPECT_TRUE(stage.store->recentFiles().front().endsWith("sample.shp"));
}

TEST(MainWindow, ADroppedNodeMovesUnderItsNewParentAndTheSavedFileCarriesTheLinks)
{
    WindowStage stage;
    stage.openSample();
    MainWindow& w = *stage.window;
    stage.clickNode(kSampleFin);
    EXPECT_EQ(stage.ws().selectedObject, stage.objectNamed(kSampleFin));

    // The drop of the pressed node on the turret.
    HierarchyTree* tree = w.treeHeirachy;
    const QModelIndex turret = stage.nodeNamed(kSampleTurret);
    // The press records the fin's node as the node being dragged; the drag events then only give
    // the point of the drop.
    QTest::mousePress(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(stage.nodeNamed(kSampleFin)).center());
    QMimeData mime;
    mime.setData(HierarchyTree::kNodeMimeType, "1");
    const QPoint over = tree->visualRect(turret).center();
    // Enter, move and drop are sent in the order a real drag delivers them, without starting a
    // system drag loop, which would block the test.
    QDragEnterEvent enter(over, Qt::MoveAction, &mime, Qt::LeftButton, {});
    QCoreApplication::sendEvent(tree->viewport(), &enter);
    QDragMoveEvent move(over, Qt::MoveAction, &mime, Qt::LeftButton, {});
    QCoreApplication::sendEvent(tree->viewport(), &move);
    QDropEvent drop(QPointF(over), Qt::MoveAction, &mime, Qt::LeftButton, {});
    QCoreApplication::sendEvent(tree->viewport(), &drop);
    WindowStage::settle();

    const QModelIndex fin = stage.nodeNamed(kSampleFin);
    ASSERT_TRUE(fin.isValid());
    EXPECT_EQ(fin.parent().data().toString(), kSampleTurret);
    // The title holds Qt's "[*]" placeholder, which Qt shows as a mark while the window is
    // modified.
    EXPECT_TRUE(w.windowTitle().contains("[*]"));
    EXPECT_TRUE(w.isWindowModified());

    // Save All clears the modified flag and reports "Save done!".
    w.mnuSaveAll->trigger();
    EXPECT_TRUE(stage.said("Save done!"));
    EXPECT_FALSE(w.isWindowModified());
    EventLog quiet;
    quiet.setLogLevel(-1);
    // The saved file is read back from disk with logging turned off, so the check sees what was
    // written rather than what is in memory.
    const ShipModel saved =
        readGeometryFile(stage.shipFile("sample.peo"), 0, GeometryReadOptions{}, quiet, nullStatus());
    int finIndex = -1, turretIndex = -1;
    for (std::size_t i = 0; i < saved.objects.size(); ++i) {
        if (saved.objects[i].name == kSampleFin)
            finIndex = static_cast<int>(i);
        if (saved.objects[i].name == kSampleTurret)
            turretIndex = static_cast<int>(i);
    }
    ASSERT_GE(finIndex, 0);
    // The saved mother field is one more than the parent's position in the object list. For
    // example, a turret at index 1 gives a mother field of 2.
    EXPECT_EQ(saved.objects[static_cast<std::size_t>(finIndex)].mother, turretIndex + 1);
}

TEST(MainWindow, DroppingANodeOnItsOwnChildIsRefusedWithTheMessage)
{
    WindowStage stage;
    stage.openSample();
    HierarchyTree* tree = stage.window->treeHeirachy;
    stage.clickNode(kSampleTurret);
    QTest::mousePress(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(stage.nodeNamed(kSampleTurret)).center());
    // dropAt takes the drop point directly, without drag events. The barrel is the turret's own
    // child, so the move is refused.
    tree->dropAt(tree->visualRect(stage.nodeNamed(kSampleBarrel)).center());
    WindowStage::settle();
    EXPECT_TRUE(stage.said("A node can't be made a child of its own children."));
    // After the refusal, both links are the same as before.
    EXPECT_EQ(stage.nodeNamed(kSampleBarrel).parent().data().toString(), kSampleTurret);
    EXPECT_EQ(stage.nodeNamed(kSampleTurret).parent().data().toString(), kSampleHull);
}

TEST(MainWindow, TypingAMatrixAndPressingEnterAppliesIt)
{
    WindowStage stage;
    stage.openSample();
    MainWindow& w = *stage.window;
    stage.clickNode(kSampleTurret);
    ASSERT_TRUE(w.cmdApplyMatrix->isEnabled());
    // Page 1 of SSTab2 holds the matrix boxes. Showing it lets them take focus.
    w.SSTab2->setCurrentIndex(1);
    WindowStage::settle();
    // Focus events reach a widget only in the active window, and the select-on-entry step below
    // depends on them.
    QApplication::setActiveWindow(&w);
    const std::pair<QLineEdit*, const char*> typed[] = {
        {w.posX, "1"}, {w.posY, "2"}, {w.posZ, "3"}, {w.rotX, "90"}, {w.rotY, "0"},
        {w.rotZ, "0"}, {w.ShearX, "0"}, {w.ShearY, "0"}, {w.ShearZ, "0"}, {w.ScaleXYZ, "1"}};
    for (const auto& [box, text] : typed) {
        // A QLineEdit selects its whole text when it gains focus by Tab, so the typed text
        // replaces the old value.
        box->setFocus(Qt::TabFocusReason);
        WindowStage::settle();
        // Entering the box selected its text, so typing replaces it.
        EXPECT_EQ(box->selectedText(), box->text()) << box->objectName().toStdString();
        QTest::keyClicks(box, text);
        EXPECT_EQ(box->text(), text) << box->objectName().toStdString();
    }
    // Return in the last box applies the matrix, just as the Apply button does.
    QTest::keyClick(w.ScaleXYZ, Qt::Key_Return);
    WindowStage::settle();
    // The boxes are read row by row, with the translation in the fourth column. Position (1,2,3)
    // and a 90-degree turn about X give the rows 1 0 0 1, 0 0 -1 2, 0 1 0 3 and 0 0 0 1.
    const QStringList expected = {"1", "0", "0", "1", "0", "0", "-1", "2", "0", "1", "0", "3", "0", "0", "0", "1"};
    for (int k = 0; k < 16; ++k)
        EXPECT_EQ(w.localmatrix[k]->text(), expected[k]) << "box " << k + 1;
    const Matrix4& m = stage.ws().model.objects[static_cast<std::size_t>(stage.objectNamed(kSampleTurret))].localMatrix;
    // Index 7 is row 1, column 3, which holds the typed Y position of 2.
    EXPECT_FLOAT_EQ(m[7], 2.0f);
    // The step can be taken back, and the Edit menu names it.
    EXPECT_TRUE(w.mnuUndo->isEnabled());
    EXPECT_NE(w.mnuUndo->text().toStdString().find("Undo"), std::string::npos);
    // Undo puts the earlier matrix back, and that in turn makes Redo available.
    w.mnuUndo->trigger();
    WindowStage::settle();
    EXPECT_NE(stage.ws().model.objects[static_cast<std::size_t>(stage.objectNamed(kSampleTurret))].localMatrix[7],
              2.0f);
    EXPECT_TRUE(w.mnuRedo->isEnabled());
}

TEST(MainWindow, AMatrixBoxWithoutANumberShowsTheMessageAndChangesNothing)
{
    WindowStage stage;
    stage.openSample();
    MainWindow& w = *stage.window;
    stage.clickNode(kSampleTurret);
    const Matrix4 before =
        stage.ws().model.objects[static_cast<std::size_t>(stage.objectNamed(kSampleTurret))].localMatrix;
    // A single box that is not a number stops the whole apply, and the matrix is left as it was.
    w.rotY->setText("abc");
    w.cmdApplyMatrix->click();
    EXPECT_TRUE(stage.said("Error in numeric input, please check and re-enter"));
    EXPECT_EQ(stage.ws().model.objects[static_cast<std::size_t>(stage.objectNamed(kSampleTurret))].localMatrix,
              before);
}

TEST(MainWindow, TheTreeRenamesClonesAndDeletesThroughItsLabelsAndButtons)
{
    WindowStage stage;
    stage.openSample();
    MainWindow& w = *stage.window;
    QAbstractItemModel* tree = w.treeHeirachy->model();
    // A finished label edit renames the object.
    tree->setData(stage.nodeNamed(kSampleFin), "Tail", Qt::EditRole);
    WindowStage::settle();
    EXPECT_GE(stage.objectNamed("Tail"), 0);
    EXPECT_EQ(stage.objectNamed(kSampleFin), -1);
    EXPECT_NE(w.mnuUndo->text().toStdString().find("Rename Fin"), std::string::npos) << w.mnuUndo->text().toStdString();
    // "Clone Object" copies the selected node's subtree beside it.
    stage.clickNode(kSampleTurret);
    const std::size_t before = stage.ws().model.objects.size();
    // Cloning copies the turret together with its barrel, so two objects are added. Each copy's
    // name gets a "2" suffix.
    w.findChild<QPushButton*>("cmdCloneObject")->click();
    WindowStage::settle();
    EXPECT_EQ(stage.ws().model.objects.size(), before + 2);
    ASSERT_TRUE(stage.nodeNamed("Turret2").isValid());
    EXPECT_EQ(stage.nodeNamed("Barrel2").parent().data().toString(), "Turret2");
    EXPECT_EQ(w.lblNoOfObjs->text(), QString::number(before + 2));
    // "Delete Object" removes the node with its subtree.
    stage.clickNode("Turret2");
    // Deleting a node also removes every object in its subtree.
    w.findChild<QPushButton*>("cmdDeleteObject")->click();
    WindowStage::settle();
    EXPECT_FALSE(stage.nodeNamed("Turret2").isValid());
    EXPECT_FALSE(stage.nodeNamed("Barrel2").isValid());
    // The base object cannot go.
    stage.clickNode(kSampleHull);
    // The hull is the base object, so the delete is refused with a message.
    w.findChild<QPushButton*>("cmdDeleteObject")->click();
    EXPECT_TRUE(stage.said("Can't delete base object!"));
}

TEST(MainWindow, ThePreviewMenuShowsThePagesAndStartsAndStopsTheSpin)
{
    WindowStage stage;
    stage.openSample();
    MainWindow& w = *stage.window;
    // This entry moves to the Objects tab (index 2) and to the matrix page (index 1).
    w.findChild<QAction*>("mnuEditMatrix")->trigger();
    WindowStage::settle();
    EXPECT_EQ(w.SSTab1->currentIndex(), 2);
    EXPECT_EQ(w.SSTab2->currentIndex(), 1);
    // Without a selection the spin does nothing.
    w.mnuSpin->trigger();
    EXPECT_EQ(w.mnuSpin->text(), "Spin Object");
    stage.clickNode(kSampleTurret);
    // With an object selected, the entry toggles between spinning and stopped, and its text and
    // the preview's playback follow it.
    w.mnuSpin->trigger();
    EXPECT_EQ(w.mnuSpin->text(), "Stop Spin");
    EXPECT_TRUE(w.previewScene().playback().playing);
    w.mnuSpin->trigger();
    EXPECT_EQ(w.mnuSpin->text(), "Spin Object");
    EXPECT_FALSE(w.previewScene().playback().playing);
}

TEST(MainWindow, UntickingANodeHidesItsMeshAndTickingBringsItBack)
{
    WindowStage stage;
    stage.openSample();
    const int nacelle = stage.objectNamed(kSampleNacelleLeft);
    // Preview items use the same indexes as the workspace's objects.
    auto shown = [&] { return stage.window->preview().objectItems[static_cast<std::size_t>(nacelle)].shown; };
    ASSERT_TRUE(shown());
    QAbstractItemModel* tree = stage.window->treeHeirachy->model();
    // Unticking through the model's CheckStateRole works the same as clicking the node's checkbox.
    tree->setData(stage.nodeNamed(kSampleNacelleLeft), Qt::Unchecked, Qt::CheckStateRole);
    WindowStage::settle();
    EXPECT_FALSE(shown());
    EXPECT_EQ(stage.nodeNamed(kSampleNacelleLeft).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
    tree->setData(stage.nodeNamed(kSampleNacelleLeft), Qt::Checked, Qt::CheckStateRole);
    WindowStage::settle();
    EXPECT_TRUE(shown());
}

TEST(MainWindow, AClickOnTheCanvasOverTheHullSelectsTheHullsNode)
{
    WindowStage stage;
    // Without OpenGL 3.3 the window has no canvas, so the test is skipped.
    if (!stage.window->RMCanvas1)
        GTEST_SKIP() << "the canvas needs OpenGL 3.3: run the tests under xvfb-run (scripts/test does)";
    stage.openSample();
    GlCanvas* canvas = stage.window->RMCanvas1;
    // A point where the hull and nothing deeper is under the pointer.
    QPoint target(-1, -1);
    // Scans the middle half of the canvas in 8-pixel steps and stops at the first point whose pick
    // is the hull itself. A click there cannot land on a child object drawn in front of it.
    for (int y = canvas->height() / 4; y < canvas->height() * 3 / 4 && target.x() < 0; y += 8)
        for (int x = canvas->width() / 4; x < canvas->width() * 3 / 4 && target.x() < 0; x += 8)
            if (objectUnderPoint(stage.window->preview(), x, y) == std::optional<int>(stage.objectNamed(kSampleHull)))
                target = QPoint(x, y);
    ASSERT_GE(target.x(), 0) << "the hull is not in view";
    // A real click through Qt. The pick must select the hull in the workspace and in the tree,
    // update the label, and enable the Apply button.
    QTest::mouseClick(canvas, Qt::LeftButton, {}, target);
    WindowStage::settle();
    EXPECT_EQ(stage.ws().selectedObject, stage.objectNamed(kSampleHull));
    EXPECT_EQ(stage.window->treeHeirachy->currentIndex().data().toString(), kSampleHull);
    EXPECT_EQ(stage.window->Dx_Label1->text(), "Selected object: Hull");
    EXPECT_TRUE(stage.window->cmdApplyMatrix->isEnabled());
}

TEST(MainWindow, SaveAllShowsSaveDoneAndWritesEveryFileInTheTickedVariant)
{
    WindowStage stage;
    stage.openSample();
    MainWindow& w = *stage.window;
    // The ship definition is rewritten line by line, so it stays; the others go.
    for (const char* f : {"sample.peo", "sample.mex", "sample.mad"})
        std::filesystem::remove(stage.shipFile(f));
    // Choosing this variant saves its format number as the preference and moves the check mark to
    // it. The saved geometry file then carries the same number.
    w.mnuFSR->trigger();
    EXPECT_EQ(stage.store->read("DefaultFileFormat"), "1280");
    EXPECT_TRUE(w.mnuFSR->isChecked());
    EXPECT_FALSE(w.mnuFS->isChecked());
    w.mnuSaveAll->trigger();
    EXPECT_TRUE(stage.said("Save done!"));
    // Save All writes again each file that was removed, in the chosen variant.
    for (const char* f : {"sample.peo", "sample.mex", "sample.mad", "sample.shp"})
        EXPECT_TRUE(std::filesystem::exists(stage.shipFile(f))) << f;
    std::int32_t version = 0;
    EventLog quiet;
    quiet.setLogLevel(-1);
    const ShipModel saved = readGeometryFile(stage.shipFile("sample.peo"), 0, GeometryReadOptions{}, quiet, nullStatus());
    version = saved.formatVersion;
    EXPECT_EQ(version, 1280);
    // Reopened, the ship is the same ship.
    EXPECT_EQ(saved.objects.size(), stage.ws().model.objects.size());
}

TEST(MainWindow, ADamagedFileShowsItsMessageAndLeavesThePreviousShipLoaded)
{
    WindowStage stage;
    stage.openSample();
    const std::string before = stage.ws().currentGeometryPath;
    {
        // A file whose bytes are text rather than ship data.
        std::ofstream bad(stage.shipFile("broken.peo"), std::ios::binary);
        bad << "not a ship";
    }
    // The failed open returns false and names the file in its message. The path, tree and status
    // bar all still show the earlier ship.
    EXPECT_FALSE(stage.window->openPath(QString::fromStdString(stage.shipFile("broken.peo"))));
    ASSERT_FALSE(stage.messages.empty());
    EXPECT_NE(stage.messages.back().find("broken.peo"), std::string::npos) << stage.messages.back();
    EXPECT_EQ(stage.ws().currentGeometryPath, before);
    EXPECT_TRUE(stage.nodeNamed(kSampleHull).isValid());
    EXPECT_EQ(stage.window->statusPanels[0]->text().toStdString(), before);
}

TEST(MainWindow, ClosingWithUnsavedChangesAsksSaveDiscardOrCancel)
{
    WindowStage stage;
    stage.openSample();
    MainWindow& w = *stage.window;
    // No changes: closing asks nothing.
    EXPECT_FALSE(w.isWindowModified());
    stage.clickNode(kSampleTurret);
    // Applying a changed position makes the workspace modified, so closing or opening must ask
    // first.
    w.posX->setText("5");
    w.cmdApplyMatrix->click();
    ASSERT_TRUE(stage.ws().modified());
    const std::size_t asked = stage.messages.size();

    // The queued Cancel answers the save question: the close is refused, and the window and its
    // ship stay.
    stage.answers.push_back(MessageAnswer::Cancel);
    EXPECT_FALSE(w.close());
    EXPECT_EQ(stage.messages.size(), asked + 1);
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(stage.ws().shipLoaded);

    // Opening another file asks the same; Cancel keeps the ship.
    stage.answers.push_back(MessageAnswer::Cancel);
    // Opening another file asks the same question, and Cancel leaves the current geometry path as
    // it was.
    EXPECT_FALSE(w.openPath(QString::fromStdString(stage.shipFile("sample_lod1.peo"))));
    EXPECT_NE(stage.ws().currentGeometryPath.find("sample.peo"), std::string::npos);

    // No answers the question as Discard, so the close goes ahead without saving.
    stage.answers.push_back(MessageAnswer::No); // Discard
    EXPECT_TRUE(w.close());
}

TEST(MainWindow, ASecondCommandIsRefusedWhileALoadRuns)
{
    WindowStage stage;
    bool triedDuringLoad = false, refused = false;
    // The backup reminder comes while the load runs: try to save then.
    stage.window->host().answerer = [&](const std::string& text, MessageButtons) {
        stage.messages.push_back(text);
        if (!triedDuringLoad && stage.window->busy()) {
            triedDuringLoad = true;
            refused = !stage.window->openPath(QString::fromStdString(stage.shipFile("sample_lod1.peo")));
        }
        // Every question is answered No, so the load goes on without a backup.
        return MessageAnswer::No;
    };
    stage.openSample();
    EXPECT_TRUE(triedDuringLoad);
    EXPECT_TRUE(refused);
    EXPECT_NE(stage.ws().currentGeometryPath.find("sample.peo"), std::string::npos);
}

TEST(MainWindow, TheSplitterAndGeometryAreRememberedForTheNextStart)
{
    WindowStage stage;
    stage.window->splitter->setSizes({300, 700});
    // The size is read back after setting it, because the splitter can change requested sizes to
    // fit the window.
    const int left = stage.window->splitter->sizes().front();
    // Closing stores the splitter state. The new window is built from the same store and must
    // restore it.
    stage.window->close();
    stage.window.reset();
    stage.makeWindow();
    EXPECT_EQ(stage.window->splitter->sizes().front(), left);
}

TEST(MainWindow, TheToolsPageScalesWithThePresetsAndTheTypedAmount)
{
    WindowStage stage;
    stage.openSample();
    MainWindow& w = *stage.window;
    w.SSTab1->setCurrentIndex(1);
    WindowStage::settle();
    // Down in the size list picks "Corvette": the box shows its percentage.
    const std::string fighter = w.txtScaleAmount->text().toStdString();
    w.cmbObjectSize->setFocus();
    // Down from the first preset picks "Corvette". Its percentage appears in the box, which stays
    // disabled for presets.
    QTest::keyClick(w.cmbObjectSize, Qt::Key_Down);
    WindowStage::settle();
    EXPECT_EQ(w.cmbObjectSize->currentText(), "Corvette");
    EXPECT_NE(w.txtScaleAmount->text().toStdString(), fighter);
    EXPECT_FALSE(w.txtScaleAmount->isEnabled());
    // "Custom" opens the box for a typed amount.
    QTest::keyClick(w.cmbObjectSize, Qt::Key_End);
    WindowStage::settle();
    ASSERT_TRUE(w.txtScaleAmount->isEnabled());
    // Selecting all first makes the typed "200" replace the preset value.
    w.txtScaleAmount->selectAll();
    QTest::keyClicks(w.txtScaleAmount, "200");
    const int hull = stage.objectNamed(kSampleHull);
    const float x = stage.ws().model.objects[static_cast<std::size_t>(hull)].vertices.at(1).x;
    w.findChild<QPushButton*>("cmdScale")->click();
    EXPECT_TRUE(stage.said("Scaling complete"));
    // The amount is a percentage, so 200 doubles each coordinate. The checked vertex's x becomes 2
    // * x.
    EXPECT_FLOAT_EQ(stage.ws().model.objects[static_cast<std::size_t>(hull)].vertices.at(1).x, 2 * x);
    // The progress bar that is shown during scaling is hidden again at the end.
    EXPECT_FALSE(w.prgLoadTextures->isVisible());
}

TEST(MainWindow, ARecentFileThatWentAwayIsShownDisabled)
{
    WindowStage stage;
    stage.store->setRecentFiles({QString::fromStdString(stage.shipFile("gone.shp")),
                                 QString::fromStdString(stage.shipFile("sample.shp"))});
    // The window is rebuilt so the Recent menu is made from the stored list.
    stage.window.reset();
    stage.makeWindow();
    const QList<QAction*> entries = stage.window->mnuRecent->actions();
    ASSERT_EQ(entries.size(), 2);
    // The first entry's file does not exist, so it is disabled. The second file exists and opens
    // when triggered.
    EXPECT_FALSE(entries[0]->isEnabled());
    EXPECT_TRUE(entries[1]->isEnabled());
    entries[1]->trigger();
    EXPECT_TRUE(stage.ws().shipLoaded);
}

TEST(WindowUiHost, FiltersBecomeQtFilterLists)
{
    // Each "description|patterns" pair becomes one Qt filter, and pairs are joined by ";;". The
    // ";" between patterns becomes a space inside the parentheses, which replace any already in
    // the description or are added. For example, "Plain|*.txt" becomes "Plain (*.txt)".
    const std::pair<const char*, const char*> cases[] = {
        {"Geometry Files (*.peo,*.geo)|*.peo;*.geo|Farstead SHP files (*.shp)|*.shp",
         "Geometry Files (*.peo *.geo);;Farstead SHP files (*.shp)"},
        {"All Files (*.*)|*.*", "All Files (*.*)"},
        {"Milkshape HalfLife sequence files (*.smd)|*.smd", "Milkshape HalfLife sequence files (*.smd)"},
        {"Plain|*.txt", "Plain (*.txt)"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(qtFileFilter(in).toStdString(), out) << in;
}

// A window that counts its paints.
class PacedPaintCounter : public QWidget {
public:
    // Counts every paint the window receives, so the test can see when a redraw was really drawn.
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override { ++paints; }
};

// Returns the CPU time used by the calling thread, in seconds. A spin on it counts work done, not
// time spent waiting.
double pacerTestThreadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

TEST(RedrawPacer, HoldsRedrawsWhilePacingUntilDueAndNeverLosesOne)
{
    test::guiApplication();
    PacedPaintCounter window;
    window.resize(200, 100);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Waits for the first paint from showing the window, so later counts only see redraws that
    // were asked for.
    QTRY_VERIFY(window.paints > 0);
    RedrawPacer pacer(&window);

    // Not paced: a redraw asked for is drawn at the next pump.
    int before = window.paints;
    window.update();
    pacer.pump();
    EXPECT_GT(window.paints, before);

    // Paced, right after a redraw: held at every pump...
    pacer.setPacing(true);
    before = window.paints;
    // A redraw asked for right after one was drawn is held at every pump while pacing is on.
    window.update();
    for (int i = 0; i < 3; ++i)
        pacer.pump();
    EXPECT_EQ(window.paints, before);
    // ...until the command has worked long enough: then it is drawn.
    const double start = pacerTestThreadSeconds();
    // Busy-waits until this thread has used kRedrawWork seconds of CPU time. Sleeping would use
    // none, so the pacer would not see the command as having worked.
    while (pacerTestThreadSeconds() - start < RedrawPacer::kRedrawWork) {
    }
    pacer.pump();
    EXPECT_GT(window.paints, before);

    // One held when the command ends is drawn by the event loop.
    before = window.paints;
    // This redraw is asked for right after the one just drawn, so it is held again. Turning pacing
    // off hands it to the event loop, and QTRY_VERIFY processes events until it is drawn.
    window.update();
    pacer.pump();
    EXPECT_EQ(window.paints, before);
    pacer.setPacing(false);
    QTRY_VERIFY(window.paints > before);
    // And the window asks for its redraws as before.
    before = window.paints;
    window.update();
    QTRY_VERIFY(window.paints > before);
}

TEST(SettingsStore, RecentFilesKeepTheNewestFirstWithoutRepeats)
{
    QStringList files;
    // Each added file goes to the front, its older copy is dropped, and the list is cut to three.
    // Tracing a, b, c, a gives [a], then [b,a], then [c,b,a], then [a,c,b]. Adding d then gives
    // [d,a,c], and b falls off the end.
    for (const char* f : {"a", "b", "c", "a"})
        files = withRecentFile(files, f, 3);
    EXPECT_EQ(files, QStringList({"a", "c", "b"}));
    files = withRecentFile(files, "d", 3);
    EXPECT_EQ(files, QStringList({"d", "a", "c"}));
}

} // namespace
} // namespace skelvar

namespace skelvar {
namespace {

using test::WindowStage;

TEST(MainWindow, ShowGunRecoilMovesTheGunsFrameBackAndTheMatrixStays)
{
    WindowStage stage;
    stage.openSample();
    MainWindow& w = *stage.window;
    stage.clickNode(kSampleBarrel);
    // Only after the barrel is selected can the recoil box be used.
    ASSERT_TRUE(w.chkShowGunRecoil->isEnabled());
    const int barrel = stage.objectNamed(kSampleBarrel);
    const Matrix4 before = stage.ws().model.objects[static_cast<std::size_t>(barrel)].localMatrix;
    const SceneItem& item = w.preview().objectItems.at(static_cast<std::size_t>(barrel));
    // The position is taken relative to the parent frame, so only the barrel's own offset is
    // compared.
    const Vector3 rest = item.frame->position(item.frame->parent().get());
    // Ticking moves only the preview frame back along z, and unticking puts it back where it was.
    w.chkShowGunRecoil->setChecked(true);
    WindowStage::settle();
    const Vector3 back = item.frame->position(item.frame->parent().get());
    EXPECT_NE(back.z, rest.z);
    w.chkShowGunRecoil->setChecked(false);
    WindowStage::settle();
    EXPECT_FLOAT_EQ(item.frame->position(item.frame->parent().get()).z, rest.z);
    // The recoil display never writes to the model, so the barrel's local matrix is unchanged.
    EXPECT_EQ(stage.ws().model.objects[static_cast<std::size_t>(barrel)].localMatrix, before);
}

} // namespace
} // namespace skelvar
