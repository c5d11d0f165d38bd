// The "Animations" tab and the "Keyframes" page.

#include "ui/animation_pages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include "app/animation_commands.h"
#include "app/workspace_preview.h"
#include "ui/main_window.h"
#include "ui/view_sync.h"
#include "ui/widget_helpers.h"

namespace skelvar {

namespace {

// Shown word-wrapped in the "Label5" label at the foot of the Animations tab, passed through tr()
// like the other captions.
constexpr const char* kAnimationsHelp =
    "To Edit or Create a new Animation, first add the Animation into the list above, then click on Objects and "
    "select the object you want to animate. To attach a pre-existing MAD animation file to this ship click the "
    "button below.";

} // namespace

// The window is the QObject parent, so these pages are deleted with it; window_ is a plain
// reference and relies on the window outliving them.
AnimationPages::AnimationPages(MainWindow& window) : QObject(&window), window_(window) {}

Workspace& AnimationPages::ws() { return window_.workspace(); }

// The boxes are copied into the models first, so the command sees what is on screen, including the
// check boxes and combos, and only then is it handed to the window's runner.
void AnimationPages::command(const std::function<void()>& f)
{
    readFields();
    window_.run(f);
}

QWidget* AnimationPages::buildAnimationsTab()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("pageAnimations"));
    auto* v = new QVBoxLayout(page);
    auto* listBox = new QGroupBox(tr("Animation List"), page);
    auto* g = new QGridLayout(listBox);
    lstAnimations = named(new QListWidget(listBox), "lstAnimations", tr("Animations"));
    g->addWidget(lstAnimations, 0, 0, 1, 4);
    txtAnimName = lineEdit(listBox, "txtAnimName", tr("Animation name"));
    startTime = lineEdit(listBox, "startTime", tr("Start time"));
    endTime = lineEdit(listBox, "endTime", tr("End time"));
    loopBox = check(listBox, "loopBox", tr("Loop"));
    g->addWidget(buddy(tr("Name:"), txtAnimName), 1, 0);
    g->addWidget(txtAnimName, 1, 1, 1, 3);
    g->addWidget(buddy(tr("Start:"), startTime), 2, 0);
    g->addWidget(startTime, 2, 1);
    g->addWidget(buddy(tr("End:"), endTime), 2, 2);
    g->addWidget(endTime, 2, 3);
    g->addWidget(loopBox, 3, 1);
    cmdAnimNew = button(listBox, "cmdAnimNew", tr("Add"));
    cmdAnimDelete = button(listBox, "cmdAnimDelete", tr("Delete"));
    cmdCloneAnimation = button(listBox, "cmdCloneAnimation", tr("Clone"));
    cmdAnimApply = button(listBox, "cmdAnimApply", tr("Apply"));
    cmdPlayAnimation = button(listBox, "cmdPlayAnimation", tr("Play"));
    cmdResetAllObjects = button(listBox, "cmdResetAllObjects", tr("Reset"));
    // The four list buttons fill row 4, columns 0 to 3, in this order; Play and Reset share row 5.
    int column = 0;
    for (QPushButton* b : {cmdAnimNew, cmdAnimDelete, cmdCloneAnimation, cmdAnimApply})
        g->addWidget(b, 4, column++);
    g->addWidget(cmdPlayAnimation, 5, 0);
    g->addWidget(cmdResetAllObjects, 5, 1);
    // Row 0 holds the list, so it takes the spare height of the group box, and the group box takes
    // the spare height of the tab (stretch 1).
    g->setRowStretch(0, 1);
    v->addWidget(listBox, 1);
    cmdDumpAllKeyframes = button(page, "cmdDumpAllKeyframes", tr("Dump All keyframes"));
    cmdLoadMADfile = button(page, "cmdLoadMADfile", tr("Attach existing MAD file animation to this ship"));
    v->addWidget(cmdDumpAllKeyframes);
    v->addWidget(cmdLoadMADfile);
    auto* help = valueLabel(page, "Label5", tr("Help"), tr(kAnimationsHelp));
    help->setWordWrap(true);
    v->addWidget(help);

    // What is typed goes to the model at once, so a redraw in between shows
    // it back rather than the old text.
    for (QLineEdit* box : {txtAnimName, startTime, endTime})
        connect(box, &QLineEdit::textEdited, this, [this] { readFields(); });
    connect(loopBox, &QCheckBox::clicked, this, [this] { readFields(); });
    // The row is -1 when the list has no current row; it reaches selectAnimation unchanged, inside
    // a command like any button.
    connect(lstAnimations, &QListWidget::currentRowChanged, this,
            [this](int row) { command([this, row] { selectAnimation(ws(), row); }); });
    // Enter in the name, start or end box clicks Apply, so it runs through the same command as the
    // button.
    connect(txtAnimName, &QLineEdit::returnPressed, cmdAnimApply, &QPushButton::click);
    connect(startTime, &QLineEdit::returnPressed, cmdAnimApply, &QPushButton::click);
    connect(endTime, &QLineEdit::returnPressed, cmdAnimApply, &QPushButton::click);
    connect(cmdAnimNew, &QPushButton::clicked, this, [this] { command([this] { addAnimation(ws()); }); });
    connect(cmdAnimDelete, &QPushButton::clicked, this, [this] { command([this] { deleteAnimation(ws()); }); });
    connect(cmdCloneAnimation, &QPushButton::clicked, this, [this] { command([this] { cloneAnimation(ws()); }); });
    connect(cmdAnimApply, &QPushButton::clicked, this, [this] { command([this] { applyAnimation(ws()); }); });
    // Play takes the selected index from the model, not from the list widget; readFields has
    // already run by then.
    connect(cmdPlayAnimation, &QPushButton::clicked, this, [this] {
        command([this] { window_.previewScene().playAnimationClicked(ws(), ws().panels.animationList.selected); });
    });
    connect(cmdResetAllObjects, &QPushButton::clicked, this,
            [this] { command([this] { window_.previewScene().resetObjectFrames(ws()); }); });
    connect(cmdDumpAllKeyframes, &QPushButton::clicked, this, [this] { command([this] { dumpAllKeyframes(ws()); }); });
    connect(cmdLoadMADfile, &QPushButton::clicked, this, [this] { command([this] { attachMadFile(ws()); }); });
    return page;
}

QWidget* AnimationPages::buildKeyframesPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("pageKeyframes"));
    auto* v = new QVBoxLayout(page);
    lblObjectName = valueLabel(page, "lblObjectName", tr("Object name"));
    lblObjectName->setFrameShape(QFrame::Box);
    v->addWidget(lblObjectName);
    auto* playRow = new QHBoxLayout;
    cmbObjAnims = combo(page, "cmbObjAnims", tr("Animation"), {});
    cmdObjectPlay = button(page, "cmdObjectPlay", tr("Play"));
    playRow->addWidget(buddy(tr("Animation:"), cmbObjAnims));
    playRow->addWidget(cmbObjAnims, 1);
    playRow->addWidget(cmdObjectPlay);
    v->addLayout(playRow);

    frmKeyframeInfo = new QGroupBox(tr("Keyframe Information"), page);
    frmKeyframeInfo->setObjectName(QStringLiteral("frmKeyframeInfo"));
    auto* fv = new QVBoxLayout(frmKeyframeInfo);
    keyFields = new QWidget(frmKeyframeInfo);
    keyFields->setObjectName(QStringLiteral("keyFields"));
    auto* g = new QGridLayout(keyFields);
    g->setContentsMargins(0, 0, 0, 0);
    // A page step of 1 makes a click on the groove move one key, as the arrow keys do.
    sldObjKeyf = named(new QSlider(Qt::Horizontal, keyFields), "sldObjKeyf", tr("Key"));
    sldObjKeyf->setPageStep(1);
    sldObjKeyf->setTickPosition(QSlider::TicksBelow);
    lblkeyfdebug = valueLabel(keyFields, "lblkeyfdebug", tr("Key shown"));
    g->addWidget(sldObjKeyf, 0, 0, 1, 4);
    g->addWidget(lblkeyfdebug, 0, 4);

    // Column captions over the value boxes.
    const char* columns[3] = {"X", "Y", "Z"};
    for (int c = 0; c < 3; ++c)
        g->addWidget(new QLabel(tr(columns[c]), keyFields), 1, c + 1, Qt::AlignHCenter);
    const QString rowNames[3] = {tr("Time"), tr("Position"), tr("Rotation")};
    // Field i's accessible name says what it edits; under "Y" and "Z" of the
    // rotation row stand rotZ and rotY.
    const QString fieldNames[10] = {tr("Time"),           tr("Position X"),   tr("Position Y"), tr("Position Z"),
                                    tr("Rotation X"),     tr("Rotation Y"),   tr("Rotation Z"), tr("Tension"),
                                    tr("Continuity"),     tr("Bias")};
    // Field order is 0 time, 1-3 position X/Y/Z, 4-6 rotation, 7-9 tension, continuity, bias.
    // Every field is first created under the shared name "txtKeyVal" and then renamed with its
    // index, e.g. "txtKeyVal7".
    for (int i = 0; i < 10; ++i) {
        txtKeyVal[i] = lineEdit(keyFields, "txtKeyVal", fieldNames[i]);
        txtKeyVal[i]->setObjectName(QStringLiteral("txtKeyVal%1").arg(i));
    }
    g->addWidget(buddy(rowNames[0], txtKeyVal[0]), 2, 0);
    g->addWidget(txtKeyVal[0], 2, 1);
    cmdAutoKeyfTime = button(keyFields, "cmdAutoKeyfTime", tr("Auto"));
    g->addWidget(cmdAutoKeyfTime, 2, 2);
    // Row r places fields 1+3r to 3+3r under the X, Y, Z captions; e.g. r=1, c=2 puts txtKeyVal[6]
    // at grid row 4, column 3.
    for (int r = 0; r < 2; ++r) {
        g->addWidget(buddy(rowNames[r + 1], txtKeyVal[1 + 3 * r]), 3 + r, 0);
        for (int c = 0; c < 3; ++c)
            g->addWidget(txtKeyVal[1 + 3 * r + c], 3 + r, c + 1);
    }
    auto* other = new QLabel(tr("Other"), keyFields);
    other->setObjectName(QStringLiteral("lblOther"));
    // The "Other" captions sit on row 5 and fields 7-9 on row 6, so tension lands in column 1,
    // continuity in 2 and bias in 3.
    const char* otherColumns[3] = {"Tens.", "Cont.", "Bias"};
    for (int c = 0; c < 3; ++c)
        g->addWidget(new QLabel(tr(otherColumns[c]), keyFields), 5, c + 1, Qt::AlignHCenter);
    g->addWidget(other, 6, 0);
    for (int c = 0; c < 3; ++c)
        g->addWidget(txtKeyVal[7 + c], 6, c + 1);

    // Which parts of the edited key the modes other than "Current keyframe
    // only" copy.
    const char* useCaptions[9] = {"X", "Y", "Z", "Position", "Rotation", "Bias", "Cont.", "Tens.", "Time"};
    const QString useNames[9] = {tr("Use X"),        tr("Use Y"),    tr("Use Z"),           tr("Use position"),
                                 tr("Use rotation"), tr("Use bias"), tr("Use continuity"), tr("Use tension"),
                                 tr("Use time")};
    // Laid out under the columns they select: the axes, then what of the
    // key, then the "Other" values in their columns.
    g->addWidget(new QLabel(tr("Use:"), keyFields), 7, 0);
    // Each check box index maps to a grid cell {row, column}: e.g. index 5 (bias) goes to row 9,
    // column 3, under the bias field, index 7 (tension) to row 9, column 1, and index 8 (time) to
    // row 8, column 3.
    const int useCells[9][2] = {{7, 1}, {7, 2}, {7, 3}, {8, 1}, {8, 2}, {9, 3}, {9, 2}, {9, 1}, {8, 3}};
    for (int i = 0; i < 9; ++i) {
        chkKeyfUse[i] = check(keyFields, "chkKeyfUse", tr(useCaptions[i]));
        chkKeyfUse[i]->setObjectName(QStringLiteral("chkKeyfUse%1").arg(i));
        chkKeyfUse[i]->setAccessibleName(useNames[i]);
        g->addWidget(chkKeyfUse[i], useCells[i][0], useCells[i][1]);
        // A toggle writes straight into the model; refreshKeyPanel blocks these signals while it
        // sets the boxes, so showing the model never writes back into it.
        connect(chkKeyfUse[i], &QCheckBox::toggled, this,
                [this, i](bool on) { ws().panels.keys.chkKeyfUse[static_cast<std::size_t>(i)] = on; });
    }
    // The Apply button and the mode combo take row 10; the combo spans the three value columns.
    cmdKeyfApply = button(keyFields, "cmdKeyfApply", tr("Apply To:"));
    cmbApplyKeyframeType = combo(keyFields, "cmbApplyKeyframeType", tr("Apply to"),
                                 {tr("Current keyframe only"), tr("Current key all objects"),
                                  tr("All keys current object")});
    g->addWidget(cmdKeyfApply, 10, 0);
    g->addWidget(cmbApplyKeyframeType, 10, 1, 1, 3);
    fv->addWidget(keyFields);

    auto* keyButtons = new QGridLayout;
    cmdKeyInsert = button(frmKeyframeInfo, "cmdKeyInsert", tr("Insert Keyframe"));
    cmdKeyDelete = button(frmKeyframeInfo, "cmdKeyDelete", tr("Delete Keyframe"));
    cmdCopyToNext = button(frmKeyframeInfo, "cmdCopyToNext", tr("Copy All Keys To:"));
    cmbObjectList = combo(frmKeyframeInfo, "cmbObjectList", tr("Copy all keys to object"), {});
    cmdResetPeoObjectPosition = button(frmKeyframeInfo, "cmdResetPeoObjectPosition", tr("Reset 3d Display"));
    cmdDumpKeyframes = button(frmKeyframeInfo, "cmdDumpKeyframes", tr("Dump keyframes"));
    keyButtons->addWidget(cmdKeyInsert, 0, 0);
    keyButtons->addWidget(cmdKeyDelete, 0, 1);
    keyButtons->addWidget(cmdCopyToNext, 1, 0);
    keyButtons->addWidget(cmbObjectList, 1, 1);
    keyButtons->addWidget(cmdResetPeoObjectPosition, 2, 0);
    keyButtons->addWidget(cmdDumpKeyframes, 2, 1);
    fv->addLayout(keyButtons);
    v->addWidget(frmKeyframeInfo);
    v->addStretch(1);

    // The tab key walks the page as it is laid out: "Auto" after the time.
    QWidget* order[] = {cmbObjAnims, cmdObjectPlay, sldObjKeyf, txtKeyVal[0], cmdAutoKeyfTime};
    // All ten fields are created before "Auto", so without this chain the tab key would reach
    // "Auto" only after the bias field.
    for (std::size_t i = 1; i < std::size(order); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
    QWidget::setTabOrder(cmdAutoKeyfTime, txtKeyVal[1]);
    // The use boxes follow the grid row by row: X, Y, Z on row 7, position, rotation, time
    // (indices 3, 4, 8) on row 8, tension, continuity, bias (7, 6, 5) on row 9, and Apply comes
    // last.
    QWidget* uses[] = {txtKeyVal[9],   chkKeyfUse[0], chkKeyfUse[1], chkKeyfUse[2], chkKeyfUse[3],
                       chkKeyfUse[4],  chkKeyfUse[8], chkKeyfUse[7], chkKeyfUse[6], chkKeyfUse[5],
                       cmdKeyfApply};
    for (std::size_t i = 1; i < std::size(uses); ++i)
        QWidget::setTabOrder(uses[i - 1], uses[i]);

    // activated fires only on a user's choice, not when refreshKeyPanel sets the entries, so
    // showing the model runs no command.
    connect(cmbObjAnims, qOverload<int>(&QComboBox::activated), this,
            [this](int i) { command([this, i] { selectObjectAnimation(ws(), i); }); });
    connect(cmdObjectPlay, &QPushButton::clicked, this,
            [this] { command([this] { window_.previewScene().playObjectClicked(ws()); }); });
    // Every step of a drag is its own command; refreshKeyPanel blocks the slider's signals while
    // it sets the range and value, so a refresh does not start moveKeySlider again.
    connect(sldObjKeyf, &QSlider::valueChanged, this,
            [this](int value) { command([this, value] { moveKeySlider(ws(), value); }); });
    for (int i = 0; i < 10; ++i) {
        // textEdited, unlike textChanged, ignores the setText of a refresh, so only typing reaches
        // the model.
        connect(txtKeyVal[i], &QLineEdit::textEdited, this, [this, i](const QString& text) {
            ws().panels.keys.txtKeyVal[static_cast<std::size_t>(i)] = text.toStdString();
        });
        connect(txtKeyVal[i], &QLineEdit::returnPressed, cmdKeyfApply, &QPushButton::click);
    }
    // The combo index is cast straight to KeyApplyMode, so the entry order above must match the
    // enum's order.
    connect(cmbApplyKeyframeType, qOverload<int>(&QComboBox::activated), this,
            [this](int mode) { ws().panels.keys.applyMode = static_cast<KeyApplyMode>(mode); });
    // The target is kept by name (the entry's text), not by its index.
    connect(cmbObjectList, qOverload<int>(&QComboBox::activated), this,
            [this] { ws().panels.keys.copyTarget = cmbObjectList->currentText().toStdString(); });
    connect(cmdKeyfApply, &QPushButton::clicked, this, [this] { command([this] { applyKeyframe(ws()); }); });
    connect(cmdAutoKeyfTime, &QPushButton::clicked, this, [this] { command([this] { autoKeyTime(ws()); }); });
    connect(cmdKeyInsert, &QPushButton::clicked, this, [this] { command([this] { insertKeyframe(ws()); }); });
    connect(cmdKeyDelete, &QPushButton::clicked, this, [this] { command([this] { deleteKeyframe(ws()); }); });
    connect(cmdCopyToNext, &QPushButton::clicked, this, [this] { command([this] { copyAllKeys(ws()); }); });
    // The frame of the selected object is refreshed and the scene rendered only when that object
    // still exists; otherwise the click does nothing.
    connect(cmdResetPeoObjectPosition, &QPushButton::clicked, this, [this] {
        command([this] {
            if (ws().objectExists(ws().selectedObject)) {
                window_.previewScene().refreshObjectFrame(ws(), ws().selectedObject);
                window_.previewScene().render();
            }
        });
    });
    connect(cmdDumpKeyframes, &QPushButton::clicked, this, [this] { command([this] { dumpObjectKeyframes(ws()); }); });
    return page;
}

// Copies every box of both pages into the models, overwriting any value a signal wrote earlier, so
// the models match the screen exactly.
void AnimationPages::readFields()
{
    AnimationListPanel& list = ws().panels.animationList;
    list.txtAnimName = txtAnimName->text().toStdString();
    list.startTime = startTime->text().toStdString();
    list.endTime = endTime->text().toStdString();
    list.loopBox = loopBox->isChecked();
    KeyPanel& keys = ws().panels.keys;
    for (std::size_t i = 0; i < 10; ++i)
        keys.txtKeyVal[i] = txtKeyVal[i]->text().toStdString();
    for (std::size_t i = 0; i < 9; ++i)
        keys.chkKeyfUse[i] = chkKeyfUse[i]->isChecked();
    // currentIndex is -1 when the combo has no current entry; clamping to 0 keeps the cast within
    // the enum's first mode.
    keys.applyMode = static_cast<KeyApplyMode>(std::max(0, cmbApplyKeyframeType->currentIndex()));
    keys.copyTarget = cmbObjectList->currentText().toStdString();
}

// The list first, then the key panel, then the play captions, which come from the preview scene
// rather than the panel models.
void AnimationPages::refresh()
{
    refreshAnimationList();
    refreshKeyPanel();
    refreshCaptions();
}

void AnimationPages::refreshAnimationList()
{
    const AnimationListPanel& list = ws().panels.animationList;
    showEntries(lstAnimations, list.lstAnimations, list.selected);
    showText(txtAnimName, list.txtAnimName);
    showText(startTime, list.startTime);
    showText(endTime, list.endTime);
    // The blocker keeps setChecked from emitting while the model's value is shown back.
    const QSignalBlocker quiet(loopBox);
    loopBox->setChecked(list.loopBox);
    // selected is -1 when no animation is chosen; Delete, Clone and Apply then stay disabled,
    // while Add, Play and Reset remain enabled.
    const bool selected = list.selected >= 0;
    for (QPushButton* b : {cmdAnimDelete, cmdCloneAnimation, cmdAnimApply})
        b->setEnabled(selected);
}

void AnimationPages::refreshKeyPanel()
{
    const KeyPanel& keys = ws().panels.keys;
    lblObjectName->setText(QString::fromStdString(ws().panels.lblObjectName));
    showEntries(cmbObjAnims, keys.cmbObjAnims, keys.selectedAnimation);
    frmKeyframeInfo->setTitle(QString::fromStdString(keys.frameCaption));
    // Hiding keyFields hides the slider, the value fields, the use boxes and Apply; the insert,
    // delete, copy, reset and dump buttons sit outside it in the group box and stay visible.
    keyFields->setVisible(keys.visible);
    {
        // setRange can clamp the value and setValue changes it; without the blocker either would
        // emit valueChanged and run moveKeySlider as a command in the middle of a refresh.
        const QSignalBlocker quiet(sldObjKeyf);
        sldObjKeyf->setRange(keys.slider.min, keys.slider.max);
        sldObjKeyf->setValue(keys.slider.value);
        sldObjKeyf->setEnabled(keys.slider.enabled);
    }
    lblkeyfdebug->setText(QString::fromStdString(keys.lblkeyfdebug));
    for (std::size_t i = 0; i < 10; ++i)
        showText(txtKeyVal[i], keys.txtKeyVal[i]);
    for (std::size_t i = 0; i < 9; ++i) {
        const QSignalBlocker quiet(chkKeyfUse[i]);
        chkKeyfUse[i]->setChecked(keys.chkKeyfUse[i]);
    }
    {
        const QSignalBlocker quiet(cmbApplyKeyframeType);
        // The reverse of the cast in readFields: the mode goes back to its combo index.
        cmbApplyKeyframeType->setCurrentIndex(static_cast<int>(keys.applyMode));
    }
    // Apply follows the shared controls flag rather than a flag of the key panel, while Delete,
    // Copy and Reset each have their own.
    cmdKeyfApply->setEnabled(ws().panels.controls.applyButtons);
    cmdKeyDelete->setEnabled(keys.deleteKeyEnabled);
    cmdCopyToNext->setEnabled(keys.copyKeysEnabled);
    cmdResetPeoObjectPosition->setEnabled(keys.resetDisplayEnabled);
    // The copy-target combo is refilled from the object list; as the name says, the current choice
    // is kept.
    showEntriesKeepingChoice(cmbObjectList, ws().panels.objectList);
}

void AnimationPages::refreshCaptions()
{
    const PlaybackCaptions& captions = window_.previewScene().captions();
    cmdPlayAnimation->setText(QString::fromStdString(captions.animationPlay));
    cmdObjectPlay->setText(QString::fromStdString(captions.objectPlay));
}

// The key panel is shown again only when followKeySlider reports that the slider followed the
// playback; the captions are refreshed every time.
void AnimationPages::followPlayback()
{
    if (window_.previewScene().followKeySlider(ws()))
        refreshKeyPanel();
    refreshCaptions();
}

} // namespace skelvar
