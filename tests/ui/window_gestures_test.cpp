// The window under a modder's hands: every gesture goes through the one
// command runner, ticks only tick, selection and lists stay where the user
// left them, tabs open on the first click, long commands show their
// progress, and screen readers hear what the labels show.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>

#include <QAccessible>
#include <QComboBox>
#include <QApplication>
#include <QLabel>
#include <QDeadlineTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTextDocument>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include "app/workspace.h"
#include "base/atomic_file.h"
#include "shp/shp_questions.h"
#include "tools/sample_geometry.h"
#include "ui/main_window.h"
#include "ui/material_window.h"
#include "ui/ship_info_pages.h"
#include "ui/texture_page.h"
#include "ui/texture_viewer.h"
#include "ui/tick_box_clicks.h"
#include "ui/window_stage.h"

namespace skelvar {
namespace {

using test::WindowStage;

// Aims at the rectangle TickBoxClicks computes for the index's box, so the click lands on the box
// itself. An empty rectangle ends this helper through the ASSERT.
void clickTickBox(QAbstractItemView* view, const QModelIndex& index)
{
    const QRect box = TickBoxClicks::tickBoxRect(view, index);
    ASSERT_FALSE(box.isEmpty());
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, box.center());
    WindowStage::settle();
}

// Clicks the tab bar at the tab's rectangle instead of calling setCurrentIndex. The change then
// takes the same mouse path as a user's click, which is what the tab tests measure.
void clickTab(QTabWidget* tabs, int tab)
{
    QTabBar* bar = tabs->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(tab).center());
    WindowStage::settle();
}

// MatchRecursive also searches nested rows. The first exact match is returned, or null when there
// is none.
QTreeWidgetItem* chunkNamed(MainWindow& w, const QString& text)
{
    const auto found = w.treeMex->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.front();
}

// The "Ship Info" tab with the chunk's row in view.
void showChunk(MainWindow& w, const QString& text)
{
    clickTab(w.SSTab1, kTabShipInfo);
    QTreeWidgetItem* item = chunkNamed(w, text);
    ASSERT_NE(item, nullptr) << text.toStdString();
    // Scrolled into view first, so visualItemRect later gives a rectangle inside the viewport,
    // where clicks land.
    w.treeMex->scrollToItem(item);
    WindowStage::settle();
}

// The view is short enough to scroll, scrolled to its end.
void makeScroll(QAbstractItemView* view, int rows)
{
    // The height is rows times the first row's height plus both frame edges: 20-pixel rows, 4 rows
    // and a 1-pixel frame give 82 pixels. The view is then scrolled to its maximum, so later
    // checks have a non-zero position to keep.
    view->setFixedHeight(view->sizeHintForRow(0) * rows + 2 * view->frameWidth());
    WindowStage::settle();
    view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
    WindowStage::settle();
}

void focusIn(MainWindow& w, QWidget* widget)
{
    // A dialog closed just before may hand the activation on after our
    // request, so ask again until the window has it.
    const bool active = QTest::qWaitFor(
        [&] {
            // Each poll that finds the window inactive asks for activation again and reports
            // false, so qWaitFor keeps trying for up to 5 seconds.
            if (w.isActiveWindow())
                return true;
            w.activateWindow();
            QApplication::setActiveWindow(&w);
            return false;
        },
        5000);
    EXPECT_TRUE(active);
    // Focus is given with a mouse reason, as a click would give it.
    widget->setFocus(Qt::MouseFocusReason);
    WindowStage::settle();
}

// findChildren searches recursively. The first visible, enabled child that takes Tab focus is
// returned, or null when the page has none, in which case the caller places no focus.
QWidget* firstFocusable(QWidget* page)
{
    for (QWidget* child : page->findChildren<QWidget*>())
        if ((child->focusPolicy() & Qt::TabFocus) && child->isVisible() && child->isEnabled())
            return child;
    return nullptr;
}

// Every gesture runs once with beforeEachCommand throwing. Each path into the command runner must
// catch the throw, show its message, and leave the window visible and not busy.
TEST(Gestures, AFailingCommandReachedFromEveryKindOfGestureShowsItsMessageAndTheWindowLives)
{
    WindowStage stage;
    stage.openSample();
    MainWindow& w = *stage.window;
    HierarchyTree* tree = w.treeHeirachy;
    const auto fail = [] { throw std::runtime_error("The probe failed here."); };
    // prepare runs before the probe is armed, so its own commands succeed. act runs with the probe
    // armed, and the optional cleanup runs after the probe is cleared.
    struct Gesture {
        const char* what;
        std::function<void()> prepare, act, cleanup = {};
    };
    std::vector<Gesture> gestures = {
        {"tree click", [&] { stage.clickNode(kSampleHull); }, [&] { stage.clickNode(kSampleTurret); }},
        {"tree tick", {}, [&] { clickTickBox(tree, stage.nodeNamed(kSampleFin)); }},
        {"tree rename (F2)",
         [&] {
             clickTab(w.SSTab1, kTabObjects);
             stage.clickNode(kSampleFin);
         },
         [&] {
             focusIn(w, tree);
             QTest::keyClick(tree, Qt::Key_F2);
             auto* editor = tree->viewport()->findChild<QLineEdit*>();
             ASSERT_NE(editor, nullptr);
             // The name is typed once the editor has the keyboard.
             ASSERT_TRUE(QTest::qWaitFor([&] { return editor->hasFocus(); }, 2000));
             editor->selectAll();
             QTest::keyClicks(editor, "Tail");
             QTest::keyClick(editor, Qt::Key_Return);
             WindowStage::settle();
         }},
        {"tree drag and drop", [&] { stage.clickNode(kSampleFin); },
         [&] {
             // The press gives the tree a drag start point. The enter and drop events are then
             // sent straight to the viewport with the node MIME type, without starting a real
             // QDrag.
             QTest::mousePress(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(stage.nodeNamed(kSampleFin)).center());
             QMimeData mime;
             mime.setData(HierarchyTree::kNodeMimeType, "1");
             const QPoint over = tree->visualRect(stage.nodeNamed(kSampleTurret)).center();
             QDragEnterEvent enter(over, Qt::MoveAction, &mime, Qt::LeftButton, {});
             QCoreApplication::sendEvent(tree->viewport(), &enter);
             QDropEvent drop(QPointF(over), Qt::MoveAction, &mime, Qt::LeftButton, {});
             QCoreApplication::sendEvent(tree->viewport(), &drop);
             WindowStage::settle();
         }},
        {"Delete key", [&] { stage.clickNode(kSampleFin); },
         [&] {
             focusIn(w, tree);
             QTest::keyClick(tree, Qt::Key_Delete);
         }},
        {"button", [&] { stage.clickNode(kSampleTurret); },
         [&] { w.findChild<QPushButton*>("cmdCloneObject")->click(); }},
        {"menu entry", {}, [&] { w.mnuResetView->trigger(); }},
        {"combo box", [&] { clickTab(w.SSTab1, kTabTools); },
         [&] {
             focusIn(w, w.cmbObjectSize);
             QTest::keyClick(w.cmbObjectSize, Qt::Key_Down);
         }},
        {"list click", [&] { clickTab(w.SSTab1, kTabTextures); },
         [&] {
             QTreeWidgetItem* row = w.lstTextures->topLevelItem(2);
             QTest::mouseClick(w.lstTextures->viewport(), Qt::LeftButton, {}, w.lstTextures->visualItemRect(row).center());
         }},
        {"thumbnail click", [&] { clickTab(w.SSTab1, kTabTextures); },
         [&] {
             QListWidgetItem* thumb = w.ctlThumbs->item(0);
             QTest::mouseClick(w.ctlThumbs->viewport(), Qt::LeftButton, {}, w.ctlThumbs->visualItemRect(thumb).center());
         }},
        {"list double click", [&] { clickTab(w.SSTab1, kTabMaterials); },
         [&] {
             const QRect row = w.lstMaterial->visualItemRect(w.lstMaterial->item(1));
             QTest::mouseClick(w.lstMaterial->viewport(), Qt::LeftButton, {}, row.center());
             QTest::mouseDClick(w.lstMaterial->viewport(), Qt::LeftButton, {}, row.center());
         }},
        {"extension tree click", [&] { showChunk(w, "Gun1"); },
         [&] {
             QTreeWidgetItem* gun = chunkNamed(w, "Gun1");
             QTest::mouseClick(w.treeMex->viewport(), Qt::LeftButton, {}, w.treeMex->visualItemRect(gun).center());
         }},
        {"extension tree tick", [&] { showChunk(w, "Gun1"); },
         [&] { clickTickBox(w.treeMex, w.treeMex->indexFromItem(chunkNamed(w, "Gun1"))); }},
        {"side window button",
         [&] {
             clickTab(w.SSTab1, kTabMaterials);
             w.materialPage()->openMaterial(0);
             WindowStage::settle();
             ASSERT_TRUE(w.materialPage()->dialog()->isVisible());
         },
         [&] { w.materialPage()->dialog()->cmdNext->click(); },
         [&] {
             w.materialPage()->dialog()->close();
             WindowStage::settle();
         }},
    };
    // Canvas gestures are added only when the window has a GL canvas. They capture canvas and
    // middle by value because the loop below runs after this block, when these locals are gone.
    if (GlCanvas* canvas = w.RMCanvas1) {
        const QPoint middle = canvas->rect().center();
        gestures.push_back({"canvas pick", {}, [=] { QTest::mouseClick(canvas, Qt::LeftButton, {}, middle); }});
        gestures.push_back({"canvas drag", {}, [=] {
                                QTest::mousePress(canvas, Qt::LeftButton, {}, middle);
                                QTest::mouseMove(canvas, middle + QPoint(30, 10));
                                QTest::mouseRelease(canvas, Qt::LeftButton, {}, middle + QPoint(30, 10));
                            }});
    }
    for (const Gesture& g : gestures) {
        SCOPED_TRACE(g.what);
        if (g.prepare)
            g.prepare();
        // Messages are cleared before each gesture, so said() sees only this gesture's message.
        stage.messages.clear();
        w.beforeEachCommand = fail;
        g.act();
        WindowStage::settle();
        // The probe is cleared before the checks and the cleanup, so cleanup's own commands run
        // normally.
        w.beforeEachCommand = nullptr;
        EXPECT_TRUE(stage.said("The probe failed here.")) << g.what;
        EXPECT_TRUE(w.isVisible());
        // busy must be false after the throw, so the runner clears its busy state on failure too.
        EXPECT_FALSE(w.busy());
        if (g.cleanup)
            g.cleanup();
    }
    // The failed commands changed nothing: the window goes on working.
    EXPECT_GE(stage.objectNamed(kSampleFin), 0);
    // A final click must still select the turret, so the runner keeps accepting commands after
    // every failure above.
    stage.clickNode(kSampleTurret);
    EXPECT_EQ(stage.ws().selectedObject, stage.objectNamed(kSampleTurret));
}

// Clicks in the tree while a reload runs must neither select nor tick. Once the load ends, the
// tree must show the reloaded documents.
TEST(Gestures, TreeClicksAndTicksDuringALoadAreRefusedAndTheTreeShowsTheDocumentsAfter)
{
    WindowStage stage;
    stage.openSample();
    MainWindow& w = *stage.window;
    HierarchyTree* tree = w.treeHeirachy;
    bool tried = false;
    int selectedDuringLoad = -2;
    // The reload asks about the missing backups while it runs, the window
    // painting meanwhile: the user clicks in the tree then.
    w.host().answerer = [&](const std::string& text, MessageButtons) {
        stage.messages.push_back(text);
        if (!tried && w.busy()) {
            tried = true;
            QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(stage.nodeNamed(kSampleTurret)).center());
            const QRect box = TickBoxClicks::tickBoxRect(tree, stage.nodeNamed(kSampleFin));
            QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, box.center());
            selectedDuringLoad = stage.ws().selectedObject;
            EXPECT_TRUE(w.statusBar()->currentMessage().startsWith("Please wait"));
        }
        return MessageAnswer::No;
    };
    w.cmdReload->click();
    WindowStage::settle();
    ASSERT_TRUE(tried);
    // The turret was not selected by the click made during the load.
    EXPECT_NE(selectedDuringLoad, stage.objectNamed(kSampleTurret));
    // After the load the tree shows what the documents hold: the first node
    // current, every box ticked, every mesh shown.
    EXPECT_EQ(tree->currentIndex().data().toString(), kSampleHull);
    EXPECT_EQ(stage.nodeNamed(kSampleFin).data(Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_TRUE(w.preview().objectItems.at(static_cast<std::size_t>(stage.objectNamed(kSampleFin))).shown);
    EXPECT_EQ(w.lblStatus->text(), "Ship loaded");
}

// Whether the selection was lost through a click on empty preview space or through an undo,
// clicking the row that is still current must select its object again.
TEST(Selection, ClickingTheCurrentRowSelectsItsObjectAfterTheSelectionWentAway)
{
    const struct {
        const char* what;
        std::function<void(WindowStage&)> loseSelection;
    } cases[] = {
        {"a click on empty preview space", [](WindowStage& s) {
             // A click at canvas point (1, 1) is expected to hit nothing, as the "Nothing
             // selected" check shows, and it disables Apply Matrix.
             s.window->canvasClicked(1, 1);
             WindowStage::settle();
             EXPECT_EQ(s.window->Dx_Label1->text(), "Nothing selected");
             EXPECT_FALSE(s.window->cmdApplyMatrix->isEnabled());
         }},
        {"an undo", [](WindowStage& s) {
             // An applied move followed by its undo also loses the selection, while the tree's
             // current row stays on the turret.
             s.window->posX->setText("5");
             s.window->cmdApplyMatrix->click();
             s.window->mnuUndo->trigger();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WindowStage stage;
        stage.openSample();
        MainWindow& w = *stage.window;
        stage.clickNode(kSampleTurret);
        c.loseSelection(stage);
        WindowStage::settle();
        // The turret row is still current, so the next click hits the current row, which is the
        // case under test.
        ASSERT_EQ(w.treeHeirachy->currentIndex().data().toString(), kSampleTurret);
        stage.clickNode(kSampleTurret);
        EXPECT_EQ(stage.ws().selectedObject, stage.objectNamed(kSampleTurret));
        EXPECT_EQ(w.Dx_Label1->text(), "Selected object: Turret");
        EXPECT_TRUE(w.cmdApplyMatrix->isEnabled());
        EXPECT_EQ(w.lblObjectNameMatrix->text(), kSampleTurret);
    }
}

// A tick box clicked in a tree shows or hides, and nothing else: the rows are
// not drawn again, no branch opens or closes, the view does not move, the
// current row and the selection stay.
TEST(Selection, TickingARowOnlyShowsOrHidesInBothTrees)
{
    WindowStage stage;
    stage.openSample();
    MainWindow& w = *stage.window;
    const int fin = stage.objectNamed(kSampleFin);
    QTreeWidgetItem* gun1 = chunkNamed(w, "Gun1");
    ASSERT_NE(gun1, nullptr);
    // The chunk's preview index is the UserRole text without its first character: a value like
    // "x3" gives 3.
    const int gunChunk = gun1->data(0, Qt::UserRole).toString().mid(1).toInt();
    const struct {
        const char* what;
        int tab;
        QTreeView* view;
        std::function<void()> select;
        QModelIndex branch, row;
        std::function<bool()> shown;
    } trees[] = {
        {"object tree", kTabObjects, w.treeHeirachy, [&] { stage.clickNode(kSampleHull); },
         stage.nodeNamed(kSampleTurret), stage.nodeNamed(kSampleFin),
         [&] { return w.preview().objectItems.at(static_cast<std::size_t>(fin)).shown; }},
        {"extension tree", kTabShipInfo, w.treeMex,
         [&] {
             showChunk(w, "Dmg0");
             QTreeWidgetItem* damage = chunkNamed(w, "Dmg0");
             QTest::mouseClick(w.treeMex->viewport(), Qt::LeftButton, {}, w.treeMex->visualItemRect(damage).center());
             WindowStage::settle();
         },
         w.treeMex->indexFromItem(gun1->parent()), w.treeMex->indexFromItem(gun1),
         [&] { return w.preview().chunkItems.at(static_cast<std::size_t>(gunChunk)).shown; }},
    };
    for (const auto& t : trees) {
        SCOPED_TRACE(t.what);
        clickTab(w.SSTab1, t.tab);
        t.select();
        // Persistent indexes become invalid if the model's rows are removed and rebuilt, which is
        // how the check below detects a redraw.
        const QPersistentModelIndex row(t.row), branch(t.branch);
        ASSERT_TRUE(row.isValid());
        if (t.view == w.treeHeirachy)
            t.view->collapse(branch); // a branch the user closed
        const QModelIndex current = t.view->currentIndex();
        const int selected = stage.ws().selectedObject;
        // The extension page's key label is recorded, so the test can show that ticking does not
        // change the displayed chunk.
        const std::string chunkKey = w.shipInfoPages->lblMexKey->text().toStdString();
        // A four-row view, scrolled to its end and then to the row, gives a scroll position that a
        // redraw or a jump would change.
        makeScroll(t.view, 4);
        t.view->scrollTo(row);
        WindowStage::settle();
        const int scroll = t.view->verticalScrollBar()->value();
        const bool open = t.view->isExpanded(branch);
        const bool tickedBefore = QModelIndex(row).data(Qt::CheckStateRole).toInt() == Qt::Checked;

        // Two clicks: the first flips the tick and the second restores it. After each, the
        // preview, the check state and every recorded view and selection value are compared.
        for (const bool ticked : {!tickedBefore, tickedBefore}) {
            clickTickBox(t.view, row);
            EXPECT_EQ(t.shown(), ticked);
            EXPECT_EQ(QModelIndex(row).data(Qt::CheckStateRole).toInt(), ticked ? Qt::Checked : Qt::Unchecked);
            EXPECT_TRUE(row.isValid()) << "the tree was drawn again";
            EXPECT_EQ(t.view->currentIndex(), current);
            EXPECT_EQ(t.view->verticalScrollBar()->value(), scroll);
            EXPECT_EQ(t.view->isExpanded(branch), open);
            EXPECT_EQ(stage.ws().selectedObject, selected);
            EXPECT_EQ(w.shipInfoPages->lblMexKey->text().toStdString(), chunkKey);
        }
    }
}

// A two-row list scrolled to its last item must keep that row and its scroll position through
// Swap, a tree click on another page, and Reset View.
TEST(Selection, TheMaterialsListKeepsItsRowAndScrollAcrossCommands)
{
    WindowStage stage;
    stage.openSample();
    MainWindow& w = *stage.window;
    clickTab(w.SSTab1, kTabMaterials);
    QListWidget* list = w.lstMaterial;
    makeScroll(list, 2);
    const QRect last = list->visualItemRect(list->item(list->count() - 1));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, last.center());
    WindowStage::settle();
    const int row = list->currentRow(), scroll = list->verticalScrollBar()->value();
    ASSERT_EQ(row, list->count() - 1);
    ASSERT_GT(scroll, 0);
    // "Swap", then a command of another page and an undo of nothing.
    w.findChild<QPushButton*>("cmdSwap")->click();
    stage.clickNode(kSampleTurret);
    w.mnuResetView->trigger();
    WindowStage::settle();
    EXPECT_EQ(list->currentRow(), row);
    EXPECT_EQ(list->verticalScrollBar()->value(), scroll);
}

// Every main tab must open on one click from every other tab, even right after a Delete in the
// hierarchy tree.
TEST(Tabs, EveryMainTabOpensOnTheFirstClickWhateverWasDoneBefore)
{
    WindowStage stage;
    stage.openSample();
    MainWindow& w = *stage.window;
    // The way a new user found the bounce: Animations, Objects -> Heirachy,
    // "Fin" selected and deleted with the Delete key, then Animations once.
    clickTab(w.SSTab1, kTabAnimations);
    clickTab(w.SSTab1, kTabObjects);
    clickTab(w.SSTab2, kPageHeirachy);
    stage.clickNode(kSampleFin);
    focusIn(w, w.treeHeirachy);
    QTest::keyClick(w.treeHeirachy, Qt::Key_Delete);
    WindowStage::settle();
    // Fin's node is gone, so the Delete key reached the delete command.
    ASSERT_FALSE(stage.nodeNamed(kSampleFin).isValid());
    clickTab(w.SSTab1, kTabAnimations);
    EXPECT_EQ(w.SSTab1->currentIndex(), kTabAnimations);

    // Every tab, from every other, the focus in the page left behind.
    for (int tab = 0; tab < w.SSTab1->count(); ++tab) {
        for (int from = 0; from < w.SSTab1->count(); ++from) {
            if (from == tab)
                continue;
            clickTab(w.SSTab1, from);
            if (QWidget* focus = firstFocusable(w.SSTab1->currentWidget()))
                focusIn(w, focus);
            clickTab(w.SSTab1, tab);
            EXPECT_EQ(w.SSTab1->currentIndex(), tab) << "from tab " << from;
        }
    }
    // Each Objects sub-page is checked with focus in the hierarchy tree first.
    for (int page = 0; page < w.SSTab2->count(); ++page) {
        clickTab(w.SSTab1, kTabObjects);
        focusIn(w, w.treeHeirachy);
        clickTab(w.SSTab2, page);
        EXPECT_EQ(w.SSTab2->currentIndex(), page);
    }
}

// Reload, revert, save all and save Peo must each bring the General page forward with its progress
// bar shown while running. One click on the previous tab must then go back.
TEST(Progress, LoadsAndSavesBringTheGeneralPageForwardAndOneClickGoesBack)
{
    WindowStage stage;
    // Backups of the geometry, extension and animation files, for the revert.
    for (int i = 0; i < 3; ++i)
        stage.answers.push_back(MessageAnswer::Yes);
    stage.openSample();
    MainWindow& w = *stage.window;
    ASSERT_TRUE(w.cmdRevertBackup->isEnabled());
    const auto loaded = [&] { return w.lblStatus->text() == "Ship loaded"; };
    const auto saved = [&] { return stage.said("Save done!"); };
    const struct {
        const char* what;
        std::function<void()> run;
        std::function<bool()> done;
    } commands[] = {
        {"Reload this file", [&] { w.cmdReload->click(); }, loaded},
        {"Revert from backup", [&] { w.cmdRevertBackup->click(); }, loaded},
        {"Save All", [&] { w.mnuSaveAll->trigger(); }, saved},
        {"Save Peo only", [&] { w.mnuSavePeo->trigger(); }, saved},
    };
    for (const auto& c : commands) {
        SCOPED_TRACE(c.what);
        stage.messages.clear();
        w.lblStatus->clear();
        clickTab(w.SSTab1, kTabObjects);
        const int before = w.SSTab1->currentIndex();
        bool shownWhileRunning = false;
        // Records whether the progress bar is visible at the moment General becomes current during
        // the command.
        const QMetaObject::Connection watch =
            QObject::connect(w.SSTab1, &QTabWidget::currentChanged, [&](int tab) {
                if (w.busy() && tab == kTabGeneral)
                    shownWhileRunning = w.prgLoadTextures->isVisible();
            });
        c.run();
        WindowStage::settle();
        // Disconnected before the pass ends: the lambda holds references to this pass's locals,
        // and a later tab change would otherwise reach them after they are gone.
        QObject::disconnect(watch);
        EXPECT_TRUE(c.done());
        EXPECT_TRUE(shownWhileRunning);
        // The General page stays current after the command, and one click on the tab used before
        // brings that tab back.
        EXPECT_EQ(w.SSTab1->currentIndex(), kTabGeneral);
        clickTab(w.SSTab1, before);
        EXPECT_EQ(w.SSTab1->currentIndex(), before);
    }
}

// With one texture file deleted and one overwritten by plain text, the strip must still have one
// captioned thumbnail with an icon per row. Each tooltip must say why a picture is missing.
TEST(WindowDetails, TheThumbnailStripHasOnePicturePerTextureAndItsCaption)
{
    WindowStage stage;
    // One texture file missing, one that is not a texture at all.
    std::filesystem::remove(stage.shipFile(std::string(kSampleGlowTexture) + ".lif"));
    writeFileAtomically(stage.shipFile(std::string(kSampleNacelleTexture) + ".lif"), std::string("not a texture"));
    stage.openSample();
    MainWindow& w = *stage.window;
    const int rows = w.lstTextures->topLevelItemCount();
    ASSERT_GT(rows, 2);
    ASSERT_EQ(w.ctlThumbs->count(), rows);
    // The caption counts the rows; six rows would read "6 textures loaded".
    EXPECT_EQ(w.texturePage->thumbsCaption->text(), QStringLiteral("%1 textures loaded").arg(rows));
    for (int i = 0; i < rows; ++i) {
        const QString name = w.lstTextures->topLevelItem(i)->text(0);
        QListWidgetItem* thumb = w.ctlThumbs->item(i);
        EXPECT_EQ(thumb->text(), name);
        EXPECT_FALSE(thumb->icon().isNull()) << name.toStdString();
        // Missing files must be flagged as missing and the overwritten nacelle file as unreadable.
        // Every other texture's tooltip must contain " x ".
        const QString expected = !std::filesystem::exists(stage.shipFile(name.toStdString() + ".lif"))
                                     ? QStringLiteral("the texture file is missing")
                                 : name == kSampleNacelleTexture ? QStringLiteral("could not be read")
                                                                 : QStringLiteral(" x ");
        EXPECT_TRUE(thumb->toolTip().contains(expected)) << thumb->toolTip().toStdString();
    }
}

// The ship file data page stays disabled before and after the load and after selecting a gun and a
// damage chunk. A click on its tab does not make it current.
TEST(WindowDetails, TheShipFileDataPageIsNeverEnabled)
{
    WindowStage stage;
    MainWindow& w = *stage.window;
    EXPECT_FALSE(w.SSTab3->isTabEnabled(ShipInfoPages::kShipFileDataPage));
    stage.openSample();
    EXPECT_FALSE(w.SSTab3->isTabEnabled(ShipInfoPages::kShipFileDataPage));
    clickTab(w.SSTab1, kTabShipInfo);
    for (const char* chunk : {"Gun0", "Dmg0"}) {
        showChunk(w, chunk);
        QTreeWidgetItem* item = chunkNamed(w, chunk);
        QTest::mouseClick(w.treeMex->viewport(), Qt::LeftButton, {}, w.treeMex->visualItemRect(item).center());
        WindowStage::settle();
        EXPECT_FALSE(w.SSTab3->isTabEnabled(ShipInfoPages::kShipFileDataPage)) << chunk;
    }
    clickTab(w.SSTab3, ShipInfoPages::kShipFileDataPage);
    // QTabBar does not select a disabled tab, so the current index stays elsewhere.
    EXPECT_NE(w.SSTab3->currentIndex(), ShipInfoPages::kShipFileDataPage);
}

// The sample's first new-style gimbal becomes a plain one with no turning limits, so the shp
// reader asks its gun type question. Here that question appears in a real message box.
TEST(WindowDetails, TheGunTypeQuestionHasItsTitleAndTheWarningIcon)
{
    WindowStage stage;
    // Gun 0 a plain gimbal with one turning limit: the reader asks once.
    const std::string shp = stage.shipFile("sample.shp");
    std::string text = test::readText(shp), kept;
    std::size_t at = text.find("GUN_NewGimble");
    ASSERT_NE(at, std::string::npos);
    // 13 is the length of "GUN_NewGimble", so exactly that word is replaced.
    text.replace(at, 13, "GUN_Gimble");
    std::istringstream lines(text);
    // rfind(prefix, 0) == 0 tests whether a line starts with the prefix. Such lines are dropped,
    // and the rest are kept with their line ends.
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("minturnangle", 0) != 0 && line.rfind("mindeclination", 0) != 0 &&
            line.rfind("maxdeclination", 0) != 0)
            kept += line + "\n";
    writeFileAtomically(shp, kept);

    MainWindow& w = *stage.window;
    // The real message box, as the user sees it.
    w.host().answerer = nullptr;
    bool asked = false;
    // Every 5 ms the timer looks at the active modal widget, and it keeps firing inside the modal
    // loops openPath runs. It checks the gun question's title, icon and text before answering No,
    // clicks No on other boxes that have it, and accepts the rest.
    QTimer answer;
    answer.setInterval(5);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        if (box->objectName() == QLatin1String(WindowUiHost::kWarningQuestionName)) {
            asked = true;
            EXPECT_EQ(box->windowTitle(), kShpReaderTitle);
            EXPECT_EQ(box->icon(), QMessageBox::Warning);
            EXPECT_EQ(box->text(), kIncorrectGunTypeQuestion);
            box->button(QMessageBox::No)->click();
        } else if (QAbstractButton* no = box->button(QMessageBox::No)) {
            no->click(); // the backup reminders
        } else {
            box->accept();
        }
    });
    answer.start();
    EXPECT_TRUE(w.openPath(QString::fromStdString(shp)));
    answer.stop();
    EXPECT_TRUE(asked);
    ASSERT_FALSE(stage.ws().guns.empty());
    // After the No answer, the gun's maximum turning angle reads 0.
    EXPECT_EQ(stage.ws().guns[0].maxTurnAngle, 0.0f);
}

// A slow second click on an already current row opens the name editor. The committed name renames
// the row, the file and the model's texture.
TEST(WindowDetails, ATextureIsRenamedByASlowSecondClickOnItsName)
{
    WindowStage stage;
    stage.openSample();
    MainWindow& w = *stage.window;
    clickTab(w.SSTab1, kTabTextures);
    QTreeWidget* list = w.lstTextures;
    int finRow = -1;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->text(0) == kSampleFinTexture)
            finRow = i;
    ASSERT_GE(finRow, 0);
    // The second click lands on the width column: the name is what opens.
    const QRect width = list->visualRect(list->model()->index(finRow, 1));
    focusIn(w, list);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, width.center());
    // The wait exceeds the double-click interval by 50 ms, so the two clicks are not read as a
    // double click.
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, width.center());
    // The editor opens once the double-click interval has passed; on a busy
    // machine the timer fires late, so wait for it rather than a fixed time.
    QLineEdit* editor = nullptr;
    QDeadlineTimer deadline(5000);
    // Polls every 20 ms, for up to 5 seconds, for a visible QLineEdit in the viewport.
    while (!editor && !deadline.hasExpired()) {
        QTest::qWait(20);
        for (QLineEdit* open : list->viewport()->findChildren<QLineEdit*>())
            if (open->isVisible())
                editor = open;
    }
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), kSampleFinTexture);
    editor->selectAll();
    QTest::keyClicks(editor, "tail_fin");
    QTest::keyClick(editor, Qt::Key_Return);
    WindowStage::settle();
    EXPECT_EQ(list->topLevelItem(finRow)->text(0), "tail_fin");
    EXPECT_TRUE(std::filesystem::exists(stage.shipFile("tail_fin.lif")));
    // finRow also indexes model.textures, so the tree rows follow the model's texture order.
    EXPECT_EQ(stage.ws().model.textures.at(static_cast<std::size_t>(finRow)).name, "tail_fin");
}

// Walks every label of a window: a screen reader reads what the label
// shows, so its accessible name is empty or that very text.
void expectLabelsReadAsShown(const QWidget& window, const char* where)
{
    for (const QLabel* label : window.findChildren<QLabel*>()) {
        EXPECT_TRUE(label->accessibleName().isEmpty() || label->accessibleName() == label->text())
            << where << ": " << label->objectName().toStdString() << " is read as \""
            << label->accessibleName().toStdString() << "\" but shows \"" << label->text().toStdString() << "\"";
        const QString text = label->text();
        // Only non-empty plain text without '&' is compared with the accessibility interface's
        // name. Rich text and texts with '&' are checked only by the rule above.
        if (!text.isEmpty() && !text.contains('&') && !Qt::mightBeRichText(text)) {
            // queryAccessibleInterface takes a non-const QObject pointer, hence the const_cast.
            QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(const_cast<QLabel*>(label));
            ASSERT_NE(reader, nullptr);
            EXPECT_EQ(reader->text(QAccessible::Name), text) << where << ": " << label->objectName().toStdString();
        }
    }
}

TEST(ScreenReaders, EveryLabelOfTheWindowAndItsSideWindowsIsReadAsItShows)
{
    WindowStage stage;
    stage.openSample();
    MainWindow& w = *stage.window;
    stage.clickNode(kSampleTurret);
    // The side windows that live with the window: material, viewer, options,
    // advanced properties.
    w.materialPage()->openMaterial(0);
    w.texturePage->openViewer(0);
    WindowStage::settle();
    expectLabelsReadAsShown(w, "main window");
    w.texturePage->viewer()->close();
    w.materialPage()->dialog()->close();
    WindowStage::settle();
    // The first status panel has no accessible name but has a description, "Geometry file".
    EXPECT_TRUE(w.statusPanels[0]->accessibleName().isEmpty());
    EXPECT_EQ(w.statusPanels[0]->accessibleDescription(), "Geometry file");
    // Those made when they open.
    for (const auto& side : {std::pair{"frmImport", "mnuImportPeo"}, std::pair{"frmRepair", "mnuRepair"},
                             std::pair{"frmAbout", "mnuAbout"}}) {
        // Named copies: clang 14 does not let a lambda capture a structured binding.
        const char* const name = side.first;
        const char* const entry = side.second;
        // withModal triggers the menu entry found by object name and checks the labels inside the
        // dialog that carries that name. shown is false if the dialog never appeared.
        const bool shown = WindowStage::withModal(
            name, [&] { w.findChild<QAction*>(entry)->trigger(); },
            [&](QDialog& d) { expectLabelsReadAsShown(d, name); });
        EXPECT_TRUE(shown) << name;
    }
}

// The areas a screen reader passes through on its way to a control say
// what they hold: the preview's side and each editing page by its tab.
TEST(ScreenReaders, ThePreviewSideAndEachPageAreReadByName)
{
    // No ship is opened here, so these names must already be set on the freshly built window.
    WindowStage stage;
    MainWindow& w = *stage.window;
    EXPECT_EQ(w.findChild<QWidget*>("previewArea")->accessibleName(), "Preview");
    ASSERT_EQ(w.SSTab1->count(), 7);
    // Each of the seven page widgets is named by its own tab text, and page 2 reads "Objects".
    for (int i = 0; i < w.SSTab1->count(); ++i)
        EXPECT_EQ(w.SSTab1->widget(i)->accessibleName(), w.SSTab1->tabText(i));
    EXPECT_EQ(w.SSTab1->widget(2)->accessibleName(), "Objects");
}

} // namespace
} // namespace skelvar
