// The animation, extension and side-tool pages of the editor window driven
// as a person drives them: clicks, keys and menu entries on the real widgets.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QStatusBar>
#include <QTabWidget>
#include <QTreeWidget>

#include "app/import_commands.h"
#include "app/workspace_preview.h"
#include "geometry/geometry_writer.h"
#include "geometry/matrix_math.h"
#include "mex/mex_tree.h"
#include "panels/panel_numbers.h"
#include "support/material_count_fixture.h"
#include "support/ship_builder.h"
#include "tools/sample_geometry.h"
#include "ui/animation_pages.h"
#include "ui/ship_info_pages.h"
#include "ui/window_stage.h"

namespace skelvar {
namespace {

using test::WindowStage;

const AnimationTrack& trackOf(WindowStage& s, const char* object)
{
    // A negative index from the lookup, cast to std::size_t, becomes a huge value, so at() throws
    // std::out_of_range instead of reading past the end. The same happens for an object whose
    // animationIndex is negative. Tests call this afresh after each edit rather than holding the
    // reference, and they take copies (turretBefore, barrelBefore) where they need the old values.
    const int index = s.objectNamed(object);
    return s.ws().animations.tracks.at(
        static_cast<std::size_t>(s.ws().model.objects.at(static_cast<std::size_t>(index)).animationIndex));
}

void clickRow(QListWidget* list, int row)
{
    // Scrolling first keeps the row's visualItemRect inside the viewport, so the click lands on
    // the item and not on empty space. The click goes to the viewport in viewport coordinates, and
    // settle() then runs the queued selection signals before the caller checks the fields.
    list->scrollToItem(list->item(row));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
    WindowStage::settle();
}

void typeInto(QLineEdit* box, const QString& text)
{
    // selectAll makes the typed text replace the box's contents instead of being inserted at the
    // cursor. keyClicks sends one key per character, so the box sees edits as a user makes them.
    // Nothing is applied or settled here; callers press Enter or click Apply and then settle.
    box->selectAll();
    QTest::keyClicks(box, text);
}

QStringList entries(const QComboBox* box)
{
    // Copies every item text of the combo so tests can use QStringList::contains. An empty box
    // gives an empty list.
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

// ---- The Animations tab ----

TEST(AnimationsTab, TheListFieldsAndButtonsEditTheAnimationsOneUndoStepEach)
{
    WindowStage stage;
    stage.openSample();
    MainWindow& w = *stage.window;
    AnimationPages& a = *w.animationPages;
    w.SSTab1->setCurrentIndex(kTabAnimations);
    WindowStage::settle();
    // The sample holds two animations, and Apply stays disabled until a row of the list is picked.
    ASSERT_EQ(a.lstAnimations->count(), 2);
    EXPECT_EQ(a.lstAnimations->item(0)->text(), "Sweep");
    EXPECT_FALSE(a.cmdAnimApply->isEnabled());

    // A click on the row loads the name, start, end and loop fields and enables Apply.
    clickRow(a.lstAnimations, 0);
    EXPECT_EQ(a.txtAnimName->text(), "Sweep");
    EXPECT_EQ(a.startTime->text(), "0");
    EXPECT_EQ(a.endTime->text(), "4");
    EXPECT_TRUE(a.loopBox->isChecked());
    ASSERT_TRUE(a.cmdAnimApply->isEnabled());

    // A new name, applied with Enter, shows in both lists.
    typeInto(a.txtAnimName, "Swing");
    // Enter in the name box applies the edit without pressing Apply. The name is checked in three
    // places: the list, the per-object combo and the workspace data.
    QTest::keyClick(a.txtAnimName, Qt::Key_Return);
    WindowStage::settle();
    EXPECT_EQ(a.lstAnimations->item(0)->text(), "Swing");
    EXPECT_EQ(a.cmbObjAnims->itemText(0), "Swing");
    EXPECT_EQ(stage.ws().animations.animations[0].name, "Swing");
    // Undo shows the old name at once.
    w.mnuUndo->trigger();
    WindowStage::settle();
    EXPECT_EQ(a.lstAnimations->item(0)->text(), "Sweep");
    EXPECT_EQ(a.cmbObjAnims->itemText(0), "Sweep");

    // A time that is not a number is refused with the message.
    clickRow(a.lstAnimations, 0);
    // The row is clicked again so that the fields hold the restored animation before the bad start
    // time is typed.
    typeInto(a.startTime, "soon");
    a.cmdAnimApply->click();
    WindowStage::settle();
    EXPECT_TRUE(stage.said("Invalid numeric input. Please check and re-enter"));
    // The refused apply leaves the stored start time at its old value of 0.
    EXPECT_EQ(stage.ws().animations.animations[0].startTime, 0.0f);

    // "Add" appends after the last animation; "Clone" (No: forward) copies
    // the selected one; "Delete" takes the selected one away.
    a.cmdAnimNew->click();
    WindowStage::settle();
    ASSERT_EQ(a.lstAnimations->count(), 3);
    EXPECT_EQ(a.lstAnimations->item(2)->text(), "Animation_#3");
    // The exact start time the new animation receives after the last one is pinned here.
    EXPECT_FLOAT_EQ(stage.ws().animations.animations[2].startTime, 8.03334f);
    clickRow(a.lstAnimations, 0);
    // Answers are queued before the click because the question is asked while the click is being
    // handled. No keeps the copy's keys in forward order.
    stage.answers.push_back(MessageAnswer::No);
    a.cmdCloneAnimation->click();
    WindowStage::settle();
    EXPECT_TRUE(stage.said("Do you want to reverse the keyframes for the new animation?"));
    ASSERT_EQ(a.lstAnimations->count(), 4);
    EXPECT_EQ(a.lstAnimations->item(3)->text(), "Clone of Sweep");
    // The clone is row 3, so selecting it first makes Delete remove the copy and not an original.
    // Both the list and the combo drop back to 3 entries.
    clickRow(a.lstAnimations, 3);
    a.cmdAnimDelete->click();
    WindowStage::settle();
    EXPECT_EQ(a.lstAnimations->count(), 3);
    EXPECT_EQ(a.cmbObjAnims->count(), 3);
    // A substring search lets the check pass whatever accelerator or prefix surrounds the step
    // name in the menu text. The full text is streamed on failure.
    EXPECT_NE(w.mnuUndo->text().toStdString().find("Delete Animation"), std::string::npos)
        << w.mnuUndo->text().toStdString();
}

// ---- The key panel ----

// The sample open, the turret selected and its keys shown.
void showTurretKeys(WindowStage& stage)
{
    // The order matters. The sample is loaded first, then the Objects tab is shown so the tree
    // node can be clicked, and only after that is the Keyframes page of the side tab opened, so it
    // shows the turret's keys.
    stage.openSample();
    MainWindow& w = *stage.window;
    w.SSTab1->setCurrentIndex(kTabObjects);
    stage.clickNode(kSampleTurret);
    w.SSTab2->setCurrentIndex(kPageKeyframes);
    WindowStage::settle();
}

TEST(KeyPanel, TheSliderShowsAndPosesEachKeyOfTheSelectedAnimation)
{
    WindowStage stage;
    showTurretKeys(stage);
    MainWindow& w = *stage.window;
    AnimationPages& a = *w.animationPages;
    EXPECT_EQ(a.lblObjectName->text(), kSampleTurret);
    EXPECT_EQ(a.cmbObjAnims->currentText(), "Sweep");
    EXPECT_EQ(a.frmKeyframeInfo->title(), "Keyframe Information: 4 found");
    EXPECT_TRUE(a.keyFields->isVisible());
    // The slider range 1..4 matches the "4 found" title, and it starts on the first key.
    EXPECT_EQ(a.sldObjKeyf->minimum(), 1);
    EXPECT_EQ(a.sldObjKeyf->maximum(), 4);
    EXPECT_EQ(a.sldObjKeyf->value(), 1);
    EXPECT_TRUE(a.sldObjKeyf->isEnabled());
    EXPECT_EQ(a.lblkeyfdebug->text(), "1 of 4");

    // Focus is given first so the arrow key reaches the slider; Right moves it by one step, as a
    // keyboard user would.
    a.sldObjKeyf->setFocus();
    QTest::keyClick(a.sldObjKeyf, Qt::Key_Right);
    WindowStage::settle();
    EXPECT_EQ(a.sldObjKeyf->value(), 2);
    EXPECT_EQ(a.lblkeyfdebug->text(), "2 of 4");
    // The slider value is used as an index into the track's keys: at value 2 the expected key is
    // keys[2]. Elevate's range starts at 5, so one track holds both animations' keys in sequence.
    const Keyframe key = trackOf(stage, kSampleTurret).keys[2];
    EXPECT_EQ(a.txtKeyVal[0]->text(), "1.5");
    // The rotation box under "Z" shows rotY, the one under "Y" rotZ.
    EXPECT_EQ(a.txtKeyVal[6]->text().toStdString(), panelNumberText(radiansToDegrees(key.rotY)));
    // Rotation text is compared through panelNumberText of the degree value, so the test uses the
    // same number formatting as the panel.
    EXPECT_EQ(a.txtKeyVal[5]->text(), "0");
    // The preview keeps one scene item per object at the object's index. The turret's rotation
    // relative to its parent frame must equal the quaternion built from the shown key's angles, so
    // moving the slider also poses the model.
    const SceneItem& turret = w.preview().objectItems.at(static_cast<std::size_t>(stage.objectNamed(kSampleTurret)));
    EXPECT_EQ(turret.frame->rotation(turret.frame->parent().get()),
              keyframeQuaternion({key.rotX, key.rotY, key.rotZ}));

    // The other animation of the list: the Elevate keys.
    a.cmbObjAnims->setFocus();
    // Down on the focused combo picks the next entry, which is the second animation. The slider
    // range then moves to that animation's keys.
    QTest::keyClick(a.cmbObjAnims, Qt::Key_Down);
    WindowStage::settle();
    EXPECT_EQ(a.cmbObjAnims->currentText(), "Elevate");
    EXPECT_EQ(a.sldObjKeyf->minimum(), 5);
    EXPECT_EQ(a.txtKeyVal[0]->text(), "5");

    // An object without a track hides the fields.
    stage.clickNode(kSampleFin);
    EXPECT_FALSE(a.keyFields->isVisible());
    EXPECT_EQ(a.frmKeyframeInfo->title(), "No keyframes defined for this object");
    EXPECT_FALSE(a.cmdKeyDelete->isEnabled());
}

TEST(KeyPanel, TheTabKeyWalksThePanelAsItIsLaidOut)
{
    WindowStage stage;
    showTurretKeys(stage);
    MainWindow& w = *stage.window;
    AnimationPages& a = *w.animationPages;
    // Key events and focusWidget() follow the active window, so the main window is activated
    // before any Tab is sent.
    QApplication::setActiveWindow(&w);
    a.txtKeyVal[0]->setFocus(Qt::TabFocusReason);
    WindowStage::settle();
    const QWidget* expected[] = {a.cmdAutoKeyfTime, a.txtKeyVal[1], a.txtKeyVal[2], a.txtKeyVal[3], a.txtKeyVal[4]};
    for (const QWidget* next : expected) {
        // Each Tab goes to whatever has focus now, so every step starts where the last one ended.
        // One wrong step makes all later checks fail too, and the object name streamed on failure
        // shows where the order broke.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        WindowStage::settle();
        EXPECT_EQ(QApplication::focusWidget(), next) << next->objectName().toStdString();
    }
    // The second run starts at the last value box and checks that Tab continues through the nine
    // "use" boxes, then Apply, then the mode combo.
    a.txtKeyVal[9]->setFocus(Qt::TabFocusReason);
    const QWidget* uses[] = {a.chkKeyfUse[kUseX], a.chkKeyfUse[kUseY], a.chkKeyfUse[kUseZ],
                             a.chkKeyfUse[kUsePosition], a.chkKeyfUse[kUseRotation], a.chkKeyfUse[kUseTime],
                             a.chkKeyfUse[kUseTension], a.chkKeyfUse[kUseContinuity], a.chkKeyfUse[kUseBias],
                             a.cmdKeyfApply, a.cmbApplyKeyframeType};
    for (const QWidget* next : uses) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        WindowStage::settle();
        EXPECT_EQ(QApplication::focusWidget(), next) << next->objectName().toStdString();
    }
}

TEST(KeyPanel, ApplyToWorksInEachOfItsThreeModes)
{
    WindowStage stage;
    showTurretKeys(stage);
    MainWindow& w = *stage.window;
    AnimationPages& a = *w.animationPages;
    // Key 2 is shown, so every mode below edits key 2 or uses it as the source. The copies of both
    // tracks taken next are the baseline for the unchanged keys and for the final undo.
    a.sldObjKeyf->setValue(2);
    WindowStage::settle();
    const AnimationTrack turretBefore = trackOf(stage, kSampleTurret);
    const AnimationTrack barrelBefore = trackOf(stage, kSampleBarrel);
    const auto chooseMode = [&](int mode) {
        a.cmbApplyKeyframeType->setFocus();
        // Home resets the combo to index 0, and mode Down presses then reach the index whatever
        // was chosen before. The ASSERT_EQ inside the lambda only returns from the lambda; the
        // failure is still recorded.
        QTest::keyClick(a.cmbApplyKeyframeType, Qt::Key_Home);
        for (int i = 0; i < mode; ++i)
            QTest::keyClick(a.cmbApplyKeyframeType, Qt::Key_Down);
        WindowStage::settle();
        ASSERT_EQ(a.cmbApplyKeyframeType->currentIndex(), mode);
    };

    // "Current keyframe only": the whole key, whatever is ticked.
    chooseMode(0);
    // Position is unticked, yet x still changes, because this mode writes the whole key and
    // ignores the ticks. Key 3 stays as it was.
    a.chkKeyfUse[kUsePosition]->setChecked(false);
    typeInto(a.txtKeyVal[1], "2.5");
    a.cmdKeyfApply->click();
    WindowStage::settle();
    EXPECT_FLOAT_EQ(trackOf(stage, kSampleTurret).keys[2].x, 2.5f);
    EXPECT_EQ(trackOf(stage, kSampleTurret).keys[3], turretBefore.keys[3]);

    // "Current key all objects" with only "Rotation" and "Y": rotY of key 2
    // of every track, nothing else.
    chooseMode(1);
    // Only the boxes whose state differs from the wanted one are clicked, so each click toggles
    // toward the target. The click point 4 px from the left, at half height, lands on the check
    // indicator.
    for (int i = 0; i < 9; ++i)
        if (a.chkKeyfUse[i]->isChecked() != (i == kUseRotation || i == kUseY))
            QTest::mouseClick(a.chkKeyfUse[i], Qt::LeftButton, {}, QPoint(4, a.chkKeyfUse[i]->height() / 2));
    typeInto(a.txtKeyVal[6], "10");
    // The 99 typed into x must not reach any key, because Position is unticked in this mode. Key
    // 2's x keeps the 2.5 from the first mode.
    typeInto(a.txtKeyVal[1], "99");
    a.cmdKeyfApply->click();
    WindowStage::settle();
    // Keys store radians, so the 10 typed in degrees is compared after conversion.
    const float ten = degreesToRadians(10.0f);
    EXPECT_FLOAT_EQ(trackOf(stage, kSampleTurret).keys[2].rotY, ten);
    EXPECT_FLOAT_EQ(trackOf(stage, kSampleTurret).keys[2].x, 2.5f);
    // The barrel's key 2 must equal its old value with only rotY replaced. Comparing whole
    // Keyframes proves that no other field was touched.
    Keyframe barrelKey = barrelBefore.keys[2];
    barrelKey.rotY = ten;
    EXPECT_EQ(trackOf(stage, kSampleBarrel).keys[2], barrelKey);
    EXPECT_EQ(trackOf(stage, kSampleBarrel).keys[3], barrelBefore.keys[3]);

    // "All keys current object" with "Position" and "X": x of every Sweep key
    // of the turret, the Elevate keys as they were.
    chooseMode(2);
    for (int i = 0; i < 9; ++i)
        a.chkKeyfUse[i]->setChecked(i == kUsePosition || i == kUseX);
    typeInto(a.txtKeyVal[1], "7");
    a.cmdKeyfApply->click();
    WindowStage::settle();
    // Keys 1 to 4 are Sweep's keys of the turret. Key 5, the first Elevate key, is left alone, and
    // key 3's rotY keeps its value because Rotation is unticked.
    for (int k = 1; k <= 4; ++k)
        EXPECT_FLOAT_EQ(trackOf(stage, kSampleTurret).keys[static_cast<std::size_t>(k)].x, 7.0f) << k;
    EXPECT_EQ(trackOf(stage, kSampleTurret).keys[5], turretBefore.keys[5]);
    EXPECT_EQ(trackOf(stage, kSampleTurret).keys[3].rotY, turretBefore.keys[3].rotY);

    // A field that is not a number: the message, nothing changed.
    typeInto(a.txtKeyVal[8], "x");
    // The refused apply is expected to add no undo step: three undos for the three successful
    // applies restore both tracks entirely.
    a.cmdKeyfApply->click();
    WindowStage::settle();
    EXPECT_TRUE(stage.said("Invalid numeric input. Please check and re-enter"));

    // Three steps of the Edit menu take it all back.
    for (int i = 0; i < 3; ++i)
        w.mnuUndo->trigger();
    WindowStage::settle();
    EXPECT_EQ(trackOf(stage, kSampleTurret).keys, turretBefore.keys);
    EXPECT_EQ(trackOf(stage, kSampleBarrel).keys, barrelBefore.keys);
}

TEST(KeyPanel, InsertDeleteAutoAndCopyAllKeys)
{
    WindowStage stage;
    showTurretKeys(stage);
    MainWindow& w = *stage.window;
    AnimationPages& a = *w.animationPages;
    const std::size_t keys = trackOf(stage, kSampleTurret).keys.size();
    // Insert adds one key to the turret's track, and the title count follows it.
    a.cmdKeyInsert->click();
    WindowStage::settle();
    EXPECT_EQ(trackOf(stage, kSampleTurret).keys.size(), keys + 1);
    EXPECT_EQ(a.frmKeyframeInfo->title(), "Keyframe Information: 5 found");
    // Key 3 of the now five keys is chosen before the auto-time button, which sets that key's time
    // from its place among the keys.
    a.sldObjKeyf->setValue(3);
    a.cmdAutoKeyfTime->click();
    WindowStage::settle();
    // The third of five keys from 0 to 4: time 2.
    EXPECT_EQ(a.txtKeyVal[0]->text(), "2");
    // Delete removes the current key, bringing the track back to its first size.
    a.cmdKeyDelete->click();
    WindowStage::settle();
    EXPECT_EQ(trackOf(stage, kSampleTurret).keys.size(), keys);

    // "Copy All Keys To:" the fin, which has no track yet.
    const int fin = stage.objectNamed(kSampleFin);
    ASSERT_TRUE(entries(a.cmbObjectList).contains(kSampleFin));
    // The target is picked by its text, so the test does not depend on where the fin sits in the
    // combo.
    a.cmbObjectList->setCurrentIndex(a.cmbObjectList->findText(kSampleFin));
    a.cmdCopyToNext->click();
    WindowStage::settle();
    ASSERT_GE(stage.ws().model.objects[static_cast<std::size_t>(fin)].animationIndex, 0);
    EXPECT_EQ(trackOf(stage, kSampleFin).keys, trackOf(stage, kSampleTurret).keys);
}

// ---- Playback ----

TEST(Playback, PlayMovesTheTurretTheSliderFollowsAndALoadStopsIt)
{
    WindowStage stage;
    showTurretKeys(stage);
    MainWindow& w = *stage.window;
    AnimationPages& a = *w.animationPages;
    double clock = 100;
    // The lambda captures clock by reference, so playback reads whatever value the test assigns
    // later. Time moves only when the test changes the variable, not with the wall clock.
    w.previewScene().setClock([&] { return clock; });
    const SceneItem& turret = w.preview().objectItems.at(static_cast<std::size_t>(stage.objectNamed(kSampleTurret)));
    // The rest pose is recorded so the wait below can tell when playback has moved the turret.
    const Quaternion rest = turret.frame->rotation(turret.frame->parent().get());

    // Nothing selected in the animation list: nothing plays.
    a.cmdPlayAnimation->click();
    WindowStage::settle();
    EXPECT_FALSE(w.previewScene().playback().playing);

    clickRow(a.lstAnimations, 0);
    a.cmdPlayAnimation->click();
    WindowStage::settle();
    ASSERT_TRUE(w.previewScene().playback().playing);
    EXPECT_EQ(a.cmdPlayAnimation->text(), "Stop");
    // Key 2 shows a time of 1.5 and playback began at clock 100, so 100.75 is halfway to it.
    clock = 100.75; // halfway to the second key
    // qWaitFor keeps processing events, for up to 5000 ms, until the pose differs from the rest
    // pose, since the pose is updated during event processing and not within this call.
    ASSERT_TRUE(QTest::qWaitFor([&] { return turret.frame->rotation(turret.frame->parent().get()) != rest; }, 5000));
    const Quaternion halfway = keyframeQuaternion({0, 0.35f, 0});
    const Quaternion now = turret.frame->rotation(turret.frame->parent().get());
    // Absolute values are compared because q and -q describe the same rotation, so an interpolator
    // may produce either sign.
    EXPECT_NEAR(std::abs(now.s), std::abs(halfway.s), 1e-3);
    EXPECT_NEAR(std::abs(now.x), std::abs(halfway.x), 1e-3);
    EXPECT_NEAR(std::abs(now.y), std::abs(halfway.y), 1e-3);
    EXPECT_NEAR(std::abs(now.z), std::abs(halfway.z), 1e-3);
    // The key slider shows the last key reached.
    clock = 101.6;
    ASSERT_TRUE(QTest::qWaitFor([&] { return a.sldObjKeyf->value() == 2; }, 5000));
    EXPECT_EQ(a.txtKeyVal[0]->text(), "1.5");

    // The object's own "Play" replaces the list's playback.
    a.cmdObjectPlay->click();
    WindowStage::settle();
    EXPECT_EQ(a.cmdObjectPlay->text(), "Stop");
    EXPECT_EQ(a.cmdPlayAnimation->text(), "Play");
    EXPECT_TRUE(w.previewScene().playback().playing);

    // A load ends it.
    ASSERT_TRUE(w.openPath(QString::fromStdString(stage.shipFile(kSampleLowDetailGeometry))));
    WindowStage::settle();
    EXPECT_FALSE(w.previewScene().playback().playing);
    EXPECT_EQ(a.cmdObjectPlay->text(), "Play");
    EXPECT_EQ(a.cmdPlayAnimation->text(), "Play");
}

TEST(Playback, TheSequenceImportAsksItsQuestionsAndPlaysItsPreview)
{
    WindowStage stage;
    stage.openSample();
    MainWindow& w = *stage.window;
    AnimationPages& a = *w.animationPages;
    // The preview plays once through; a clock that stands still keeps it
    // playing however slowly the import runs.
    const double clock = 100;
    w.previewScene().setClock([&] { return clock; });
    // The queued file entry answers the import's file dialog. The ten Yes answers are queued up
    // front because the import asks its questions one after another during the single trigger.
    stage.files.push_back({stage.shipFile("sample.smd"), 1});
    for (int i = 0; i < 10; ++i)
        stage.answers.push_back(MessageAnswer::Yes);
    w.findChild<QAction*>("mnuImportFromSMD")->trigger();
    WindowStage::settle();
    EXPECT_TRUE(stage.said("Do you wish to see a preview of the anim, straight from the file?"));
    // The import adds one animation with a generated name, selects it in the key panel's combo and
    // enables the Keyframes page.
    ASSERT_EQ(a.lstAnimations->count(), 1);
    EXPECT_EQ(a.lstAnimations->item(0)->text(), "Animation_#1");
    EXPECT_EQ(a.cmbObjAnims->currentText(), "Animation_#1");
    EXPECT_TRUE(w.SSTab2->isTabEnabled(kPageKeyframes));
    EXPECT_TRUE(w.previewScene().playback().playing);
    EXPECT_EQ(a.cmdPlayAnimation->text(), "Stop");
    // The list's Play button, showing "Stop", ends the preview.
    a.cmdPlayAnimation->click();
    WindowStage::settle();
    EXPECT_FALSE(w.previewScene().playback().playing);
    EXPECT_EQ(a.cmdPlayAnimation->text(), "Play");
}

// ---- The Ship Info tab ----

QTreeWidgetItem* chunkNode(ShipInfoPages& p, const QString& text)
{
    // An exact match anywhere in the tree; the first hit, or null when none exists.
    const QList<QTreeWidgetItem*> found = p.treeMex->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.front();
}

QTreeWidgetItem* chunkNodeStarting(ShipInfoPages& p, const QString& text)
{
    // A prefix match, for group labels that carry a count such as "Guns (4)", which changes as
    // guns are added or removed.
    const QList<QTreeWidgetItem*> found = p.treeMex->findItems(text, Qt::MatchStartsWith | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.front();
}

void clickChunkNode(ShipInfoPages& p, QTreeWidgetItem* item)
{
    // ASSERT_NE only returns from this helper; the calling test continues after the recorded
    // failure.
    ASSERT_NE(item, nullptr);
    p.treeMex->scrollToItem(item);
    QTest::mouseClick(p.treeMex->viewport(), Qt::LeftButton, {}, p.treeMex->visualItemRect(item).center());
    WindowStage::settle();
}

TEST(ShipInfoTab, AddCloneAndDeleteFollowTheirEnablingRules)
{
    WindowStage stage;
    stage.openSample();
    MainWindow& w = *stage.window;
    ShipInfoPages& p = *w.shipInfoPages;
    w.SSTab1->setCurrentIndex(kTabShipInfo);
    WindowStage::settle();
    QTreeWidgetItem* guns = chunkNodeStarting(p, "Guns");
    ASSERT_NE(guns, nullptr);
    // The group label includes its child count.
    EXPECT_EQ(guns->text(0), "Guns (4)");

    // A group: Add only.
    clickChunkNode(p, guns);
    EXPECT_EQ(p.lblMexKey->text(), "gRoot");
    EXPECT_TRUE(p.cmdMexAdd->isEnabled());
    EXPECT_FALSE(p.cmdMexDelete->isEnabled());
    // Add on the group appends a new gun, named after the four existing ones, updates the count to
    // 5 and makes the new node current.
    p.cmdMexAdd->click();
    WindowStage::settle();
    QTreeWidgetItem* added = chunkNode(p, "Gun4");
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->parent()->text(0), "Guns (5)");
    EXPECT_EQ(p.treeMex->currentItem(), added);

    // A gun: Clone and Delete.
    clickChunkNode(p, chunkNode(p, "Gun0"));
    EXPECT_TRUE(p.cmdMexAdd->isEnabled());
    EXPECT_TRUE(p.cmdMexDelete->isEnabled());
    // On a gun, Add makes a copy that gets the next free name.
    p.cmdMexAdd->click();
    WindowStage::settle();
    ASSERT_NE(chunkNode(p, "Gun5"), nullptr);
    clickChunkNode(p, chunkNode(p, "Gun5"));
    // Deleting the copy brings the group back to five guns.
    p.cmdMexDelete->click();
    WindowStage::settle();
    EXPECT_EQ(chunkNode(p, "Gun5"), nullptr);
    EXPECT_NE(chunkNodeStarting(p, "Guns (5)"), nullptr);
    EXPECT_FALSE(p.cmdMexDelete->isEnabled());

    // A collision sphere and a bounding box: neither.
    for (const char* fixed : {"Collision Sphere", "Bounding box"}) {
        clickChunkNode(p, chunkNodeStarting(p, fixed));
        EXPECT_FALSE(p.cmdMexAdd->isEnabled()) << fixed;
        EXPECT_FALSE(p.cmdMexDelete->isEnabled()) << fixed;
    }
    // The root: neither.
    clickChunkNode(p, p.treeMex->topLevelItem(0));
    EXPECT_EQ(p.lblMexKey->text(), "Root");
    EXPECT_FALSE(p.cmdMexAdd->isEnabled());
    EXPECT_FALSE(p.cmdMexDelete->isEnabled());

    // Undo puts the added gun away at once.
    w.mnuUndo->trigger(); // the delete
    w.mnuUndo->trigger(); // the clone
    w.mnuUndo->trigger(); // the add
    WindowStage::settle();
    EXPECT_EQ(chunkNode(p, "Gun4"), nullptr);
    EXPECT_NE(chunkNodeStarting(p, "Guns (4)"), nullptr);
}

TEST(ShipInfoTab, AnAppliedPositionMovesTheGizmoAndUntickingHidesIt)
{
    WindowStage stage;
    stage.openSample();
    MainWindow& w = *stage.window;
    ShipInfoPages& p = *w.shipInfoPages;
    w.SSTab1->setCurrentIndex(kTabShipInfo);
    WindowStage::settle();
    QTreeWidgetItem* gun = chunkNode(p, "Gun2");
    // The chunk index is read from the node's user data: the string's first character is skipped
    // and the rest is parsed as an integer.
    const int index = gun->data(0, Qt::UserRole).toString().mid(1).toInt();
    const SceneItem& item = w.preview().chunkItem(index);
    const Vector3 far{40, 50, 60};
    // An inclusive containment test on all three axes against the gizmo mesh's current bounds.
    const auto holds = [&](const Vector3& v) {
        const Bounds& b = item.mesh->bounds();
        return b.min.x <= v.x && v.x <= b.max.x && b.min.y <= v.y && v.y <= b.max.y && b.min.z <= v.z &&
               v.z <= b.max.z;
    };
    // The point must start outside the bounds, or the check after the move would prove nothing.
    ASSERT_FALSE(holds(far));

    // A double-click opens the chunk's fields.
    clickChunkNode(p, gun);
    QTest::mouseDClick(p.treeMex->viewport(), Qt::LeftButton, {}, p.treeMex->visualItemRect(gun).center());
    WindowStage::settle();
    EXPECT_EQ(p.SSTab3->currentIndex(), 1);
    EXPECT_EQ(p.txtChunkId->text(), "Gun2");
    EXPECT_FALSE(p.txtMexName->isVisible());
    EXPECT_EQ(p.mexLabel[0]->text(), "Pos X");
    EXPECT_TRUE(p.cmdMexEditApply->isEnabled());
    typeInto(p.txtMexPos[0], "40");
    typeInto(p.txtMexPos[1], "50");
    typeInto(p.txtMexPos[2], "60");
    // Enter in the last position box applies all three typed values at once.
    QTest::keyClick(p.txtMexPos[2], Qt::Key_Return);
    WindowStage::settle();
    const MexChunk& chunk = stage.ws().mex.chunks.at(static_cast<std::size_t>(index));
    EXPECT_EQ(chunk.position, far);
    // The mesh must exist before holds() dereferences it.
    ASSERT_TRUE(item.mesh);
    EXPECT_TRUE(holds(far));

    // A word in a box: the message; the gizmo stays.
    typeInto(p.txtAngle[1], "wide");
    p.cmdMexEditApply->click();
    WindowStage::settle();
    EXPECT_TRUE(stage.said("Invalid numeric input. Please check and re-enter"));
    EXPECT_TRUE(holds(far));

    // Unticking the group hides every gun.
    QTreeWidgetItem* guns = chunkNodeStarting(p, "Guns");
    // The check state is set on the group directly. The change reaches every child gun's check box
    // and hides the scene item.
    guns->setCheckState(0, Qt::Unchecked);
    WindowStage::settle();
    EXPECT_FALSE(item.shown);
    EXPECT_EQ(chunkNode(p, "Gun0")->checkState(0), Qt::Unchecked);
    // The ship file page stays as the editor keeps it: disabled.
    EXPECT_FALSE(p.shipFileData->isEnabled());
}

// ---- Keys of a desktop editor ----

TEST(KeyboardHabits, DeleteRemovesTheSelectedObjectOrChunkAndF2Renames)
{
    WindowStage stage;
    stage.openSample();
    MainWindow& w = *stage.window;
    // The window is activated so that F2 and Delete are delivered to the tree.
    QApplication::setActiveWindow(&w);
    w.SSTab1->setCurrentIndex(kTabObjects);
    stage.clickNode(kSampleFin);
    w.treeHeirachy->setFocus();
    QTest::keyClick(w.treeHeirachy, Qt::Key_F2);
    WindowStage::settle();
    // The inline editor that F2 opens is a QLineEdit child of the tree's viewport.
    auto* editor = w.treeHeirachy->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(editor->text(), kSampleFin);
    // Escape cancels the rename and leaves the name as it was. Focus is given back to the tree
    // because the editor had it.
    QTest::keyClick(editor, Qt::Key_Escape);
    WindowStage::settle();
    w.treeHeirachy->setFocus();
    QTest::keyClick(w.treeHeirachy, Qt::Key_Delete);
    WindowStage::settle();
    EXPECT_FALSE(stage.nodeNamed(kSampleFin).isValid());

    ShipInfoPages& p = *w.shipInfoPages;
    w.SSTab1->setCurrentIndex(kTabShipInfo);
    WindowStage::settle();
    clickChunkNode(p, chunkNode(p, "Dmg1"));
    p.treeMex->setFocus();
    QTest::keyClick(p.treeMex, Qt::Key_Delete);
    WindowStage::settle();
    EXPECT_EQ(chunkNode(p, "Dmg1"), nullptr);
    // On a collision sphere Delete does nothing.
    clickChunkNode(p, chunkNodeStarting(p, "Collision Sphere"));
    // Delete on a collision sphere is ignored, as with the Delete button.
    QTest::keyClick(p.treeMex, Qt::Key_Delete);
    WindowStage::settle();
    EXPECT_NE(chunkNodeStarting(p, "Collision Sphere"), nullptr);
}

// ---- The side windows ----

TEST(RepairWindow, RepairsAHeaderThatClaimsTwelveMaterialsWithRoomForTenAndLoadsIt)
{
    WindowStage stage;
    MainWindow& w = *stage.window;
    const std::string path = stage.dir.file("claims12.peo");
    // The file's header claims 12 materials while holding room for 10.
    test::writeShipClaimingMaterials(path, 10, 12);
    stage.files.push_back({path, 2});
    // withModal takes the dialog's object name, the action that opens it and a body that runs
    // while the dialog is up. It returns whether the dialog was shown.
    const bool shown = WindowStage::withModal(
        "frmRepair", [&] { w.findChild<QAction*>("mnuRepair")->trigger(); },
        [&](QDialog& d) {
            EXPECT_EQ(d.windowTitle(), "Repair PEO tool");
            QAction* load = d.findChild<QAction*>("mnuLoad");
            // Load stays disabled until a file has been opened in the tool.
            EXPECT_FALSE(load->isEnabled());
            d.findChild<QAction*>("mnuOpen")->trigger();
            WindowStage::settle();
            EXPECT_EQ(d.findChild<QLineEdit*>("txtMats")->text(), "12");
            EXPECT_EQ(d.findChild<QLineEdit*>("txtNumberOfObjects")->text(), "2");
            EXPECT_EQ(d.findChild<QLineEdit*>("txtVersion")->text(), "1026");
            EXPECT_EQ(d.findChild<QLabel*>("lblMatOffset")->text(), "Calc Mats: 10");
            EXPECT_EQ(d.findChild<QLabel*>("Label4")->text(), "69");
            auto* repair = d.findChild<QPushButton*>("cmdRepairMats");
            ASSERT_TRUE(repair->isEnabled());
            // Repair writes the counted number into the header and then disables itself.
            repair->click();
            WindowStage::settle();
            EXPECT_EQ(d.findChild<QLineEdit*>("txtMats")->text(), "10");
            EXPECT_FALSE(repair->isEnabled());
            auto* objects = d.findChild<QListWidget*>("lstObjects");
            ASSERT_EQ(objects->count(), 2);
            EXPECT_EQ(objects->item(1)->text(), "2 @ 181");
            // Picking an object row fills its name and the tree of its details, after which Load
            // is enabled.
            clickRow(objects, 1);
            EXPECT_EQ(d.findChild<QLabel*>("Label5")->text(), "Gun");
            EXPECT_GT(d.findChild<QTreeWidget*>("ListView1")->topLevelItemCount(), 0);
            ASSERT_TRUE(load->isEnabled());
            // Load closes the dialog and opens the repaired file in the main window; the checks
            // after withModal confirm the file header, the path and the tree.
            load->trigger();
            WindowStage::settle();
            EXPECT_FALSE(d.isVisible());
        });
    ASSERT_TRUE(shown);
    EXPECT_EQ(test::headerMaterialCounts(path), std::make_pair(10, 0));
    EXPECT_EQ(stage.ws().currentGeometryPath, path);
    EXPECT_TRUE(stage.nodeNamed("Gun").isValid());
}

TEST(ImportWindow, ImportsTheTwoTickedObjectsIntoTheTreeAndLists)
{
    WindowStage stage;
    stage.openSample();
    MainWindow& w = *stage.window;
    test::ShipBuilder b;
    b.material("plate");
    // Base is the root, with parent -1; Mast, Crane and Boom are its children.
    const int base = b.object("Base", -1, 1);
    b.object("Mast", base, 2);
    b.object("Crane", base, 1);
    b.object("Boom", base, 1);
    const std::string other = stage.dir.file("other/dock.peo");
    // The subfolder must exist before saving into it.
    std::filesystem::create_directories(stage.dir.file("other"));
    EventLog quiet;
    // The log level of -1 keeps the save's messages out of the test output.
    quiet.setLogLevel(-1);
    ShipModel model = b.build();
    saveGeometryFile(model, other, false, NormalsOptions{}, quiet);
    // The count is taken before the import, so the increase can be checked afterward.
    const std::size_t before = stage.ws().model.objects.size();

    stage.files.push_back({other, 2});
    const bool shown = WindowStage::withModal(
        "frmImport", [&] { w.findChild<QAction*>("mnuImportPeo")->trigger(); },
        [&](QDialog& d) {
            EXPECT_EQ(d.windowTitle(), "Skelvar Import");
            auto* tree = d.findChild<QTreeWidget*>("treeHeirachy");
            // The window opens empty; its own "&Import" lists the other file.
            EXPECT_EQ(tree->topLevelItemCount(), 0);
            EXPECT_FALSE(d.findChild<QPushButton*>("cmdImport")->isEnabled());
            ASSERT_EQ(stage.files.size(), 1u);
            // The dialog's own Import entry takes the queued file, leaving the queue empty, and
            // shows its path in the status bar.
            d.findChild<QAction*>("mnuImport")->trigger();
            WindowStage::settle();
            EXPECT_TRUE(stage.files.empty());
            EXPECT_EQ(d.findChild<QStatusBar*>("StatusBar1")->currentMessage().toStdString(), other);
            for (const char* name : {"Mast", "Boom"}) {
                const auto found = tree->findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
                ASSERT_EQ(found.size(), 1) << name;
                found.front()->setCheckState(0, Qt::Checked);
            }
            // Only the two ticked objects, Mast and Boom, are brought in.
            d.findChild<QPushButton*>("cmdImport")->click();
            WindowStage::settle();
            EXPECT_FALSE(d.isVisible());
        });
    ASSERT_TRUE(shown);
    WindowStage::settle();
    EXPECT_EQ(stage.ws().model.objects.size(), before + 2);
    for (const char* name : {"Mast", "Boom"}) {
        const QModelIndex node = stage.nodeNamed(name);
        ASSERT_TRUE(node.isValid()) << name;
        // Imported objects are placed under the sample's hull, and they also appear in the object
        // combo.
        EXPECT_EQ(node.parent().data().toString(), kSampleHull) << name;
        EXPECT_TRUE(entries(w.cmbObjectList).contains(name)) << name;
    }
    EXPECT_FALSE(stage.nodeNamed("Crane").isValid());
    EXPECT_EQ(w.lblNoOfObjs->text(), QString::number(before + 2));
}

TEST(ObjEntry, ImportsIntoAnEmptyWorkspaceAndShowsTheNewObjects)
{
    WindowStage stage;
    MainWindow& w = *stage.window;
    QAction* entry = w.findChild<QAction*>("mnuImportObj");
    ASSERT_TRUE(entry->isEnabled());
    const std::string obj = stage.dir.file("parts.obj");
    {
        std::ofstream f(obj);
        f << "g Left\nv 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 0 1\nf 1/1/1 2/2/2 3/3/3\n"
             "g Right\nv 0 0 2\nv 3 0 2\nv 0 3 2\nf 4/1 5/2 6/3\n";
    }
    // Cancelling the dialog does nothing.
    entry->trigger();
    WindowStage::settle();
    EXPECT_TRUE(stage.ws().model.objects.empty());

    stage.files.push_back({obj, 1});
    entry->trigger();
    WindowStage::settle();
    // Both groups of the OBJ file become objects. The Objects tab is enabled and shown, and the
    // second object is parented to the first.
    ASSERT_EQ(stage.ws().model.objects.size(), 2u);
    EXPECT_TRUE(w.SSTab1->isTabEnabled(kTabObjects));
    EXPECT_EQ(w.SSTab1->currentIndex(), kTabObjects);
    ASSERT_TRUE(stage.nodeNamed("Left").isValid());
    EXPECT_EQ(stage.nodeNamed("Right").parent().data().toString(), "Left");
    EXPECT_EQ(w.lblNoOfObjs->text(), "2");
    EXPECT_TRUE(entries(w.cmbObjectList).contains("Right"));
    // The new objects are there to work on.
    stage.clickNode("Right");
    // Clicking the new node selects object 1 and enables the matrix apply button.
    EXPECT_EQ(stage.ws().selectedObject, 1);
    EXPECT_TRUE(w.cmdApplyMatrix->isEnabled());
}

TEST(AboutWindow, NamesTheProgramAndClosesOnItsDefaultButton)
{
    WindowStage stage;
    MainWindow& w = *stage.window;
    const bool shown = WindowStage::withModal(
        "frmAbout", [&] { w.findChild<QAction*>("mnuAbout")->trigger(); },
        [&](QDialog& d) {
            EXPECT_TRUE(d.findChild<QLabel*>("lblAbout")->text().startsWith("Tovash's Skelvar v1.35"));
            auto* ok = d.findChild<QPushButton*>("cmdOK");
            // The OK button is the default, so Return on the dialog presses it and closes the
            // dialog.
            EXPECT_TRUE(ok->isDefault());
            QTest::keyClick(&d, Qt::Key_Return);
            WindowStage::settle();
            EXPECT_FALSE(d.isVisible());
        });
    EXPECT_TRUE(shown);
}

} // namespace
} // namespace skelvar
