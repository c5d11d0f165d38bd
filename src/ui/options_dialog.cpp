// frmOptions: the options dialog.

#include "ui/options_dialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app/options_commands.h"
#include "app/workspace.h"
#include "base/app_identity.h"
#include "panels/options_panel.h"
#include "ui/widget_helpers.h"

namespace skelvar {

namespace {

// These buttons act as colour swatches of a fixed 48×24 size. Their colour is painted later by
// paintColourBox in refresh.
QPushButton* colourBox(QWidget* parent, const char* name, const QString& accessible)
{
    auto* b = named(new QPushButton(parent), name, accessible);
    b->setFixedSize(48, 24);
    return b;
}

} // namespace

// The constructor only builds the controls and their connections. Values are loaded later by
// refresh, which showOptions calls each time the dialog opens.
OptionsDialog::OptionsDialog(QWidget* parent, Workspace& ws, PreferenceStore& store, CommandRunner run)
    : QDialog(parent), ws_(ws), store_(store), run_(std::move(run))
{
    setObjectName(QStringLiteral("frmOptions"));
    setWindowTitle(QString::fromLatin1(kAppFullTitle) + tr(" options"));
    // Together with the SetFixedSize layout constraint below, these flags give a dialog that takes
    // its layout's size and cannot be resized by the user.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setWindowModality(Qt::ApplicationModal);
    auto* v = new QVBoxLayout(this);
    v->setSizeConstraint(QLayout::SetFixedSize);
    tabs = named(new QTabWidget(this), "SSTab1", tr("Option pages"));
    v->addWidget(tabs);

    // General.
    auto* general = new QWidget;
    auto* gv = new QVBoxLayout(general);
    chkObjectSharing = check(general, "chkObjectSharing", tr("Disable Object Sharing"));
    chkAlwaysShowBackup = check(general, "chkAlwaysShowBackup", tr("Always show backup reminder"));
    gv->addWidget(chkObjectSharing);
    gv->addWidget(chkAlwaysShowBackup);
    auto* gf = new QFormLayout;
    cmbFileType = combo(general, "cmbFileType", tr("Default file type"), {tr("PEO"), tr("SHP")});
    gf->addRow(buddy(tr("Default &file type"), cmbFileType), cmbFileType);
    gv->addLayout(gf);
    chkCustomDirectory = check(general, "chkCustomDirectory", tr("Always use custom start directory:"));
    txtCustomStartDir = lineEdit(general, "txtCustomStartDir", tr("Custom start directory"));
    gv->addWidget(chkCustomDirectory);
    gv->addWidget(txtCustomStartDir);
    auto* mf = new QFormLayout;
    cmbMouseControl = combo(general, "cmbMouseControl", tr("Mouse control system"), {tr("3dex"), tr("FS")});
    mf->addRow(buddy(tr("&Mouse control system"), cmbMouseControl), cmbMouseControl);
    spnAutosave = new QSpinBox(general);
    spnAutosave->setObjectName(QStringLiteral("spnAutosave"));
    spnAutosave->setAccessibleName(tr("Autosave every"));
    // A value of 0 shows the special text "Off" instead of "0 min".
    spnAutosave->setRange(0, kMaxAutosaveMinutes);
    spnAutosave->setSuffix(tr(" min"));
    spnAutosave->setSpecialValueText(tr("Off"));
    spnAutosave->setToolTip(tr("A recovery copy of unsaved changes is kept in your data folder and offered after a crash."));
    mf->addRow(buddy(tr("&Autosave every"), spnAutosave), spnAutosave);
    gv->addLayout(mf);
    lblWarning = valueLabel(general, "lblWarning", tr("Warning"));
    lblWarning->setWordWrap(true);
    lblWarning->setStyleSheet(QStringLiteral("QLabel { color: #b00000; }"));
    gv->addWidget(lblWarning);
    gv->addStretch(1);
    tabs->addTab(general, tr("General"));

    // Logging.
    auto* logging = new QWidget;
    auto* lv = new QVBoxLayout(logging);
    // The group makes the four radios exclusive. Their ids 0 to 3 match the logLevel index used by
    // refresh and readControls.
    auto* levels = new QButtonGroup(logging);
    const QString captions[4] = {tr("Normal"), tr("Extra"), tr("Verbose"), tr("Debug")};
    for (int i = 0; i < 4; ++i) {
        optLogging[static_cast<std::size_t>(i)] = new QRadioButton(captions[i], logging);
        optLogging[static_cast<std::size_t>(i)]->setObjectName(QStringLiteral("optLogging%1").arg(i));
        levels->addButton(optLogging[static_cast<std::size_t>(i)], i);
        lv->addWidget(optLogging[static_cast<std::size_t>(i)]);
    }
    cmdViewLog = button(logging, "cmdViewLog", tr("View Log"));
    auto* logRow = new QHBoxLayout;
    logRow->addWidget(cmdViewLog);
    logRow->addStretch(1);
    lv->addLayout(logRow);
    lv->addStretch(1);
    // viewLog is an optional callback: the button does nothing when it is unset.
    connect(cmdViewLog, &QPushButton::clicked, this, [this] {
        if (viewLog)
            viewLog();
    });
    tabs->addTab(logging, tr("Logging"));

    // Textures.
    auto* textures = new QWidget;
    auto* tg = new QGridLayout(textures);
    chkDrawTeam = check(textures, "chkDrawTeam", tr("Draw Team Colours on Lifs"));
    tg->addWidget(chkDrawTeam, 0, 0, 1, 4);
    picTeam0 = colourBox(textures, "picTeam0", tr("Base team colour: choose a colour"));
    picTeam1 = colourBox(textures, "picTeam1", tr("Stripe team colour: choose a colour"));
    lblTeamColours = new QLabel(tr("Base/Team0 colour") + QStringLiteral("      ") + tr("Stripe/Team1 colour"), textures);
    lblTeamColours->setObjectName(QStringLiteral("lblTeamColours"));
    tg->addWidget(lblTeamColours, 1, 0, 1, 4);
    tg->addWidget(picTeam0, 2, 0);
    tg->addWidget(picTeam1, 2, 2);
    picSelectColour = colourBox(textures, "picSelectColour", tr("Selected object highlight colour: choose a colour"));
    tg->addWidget(buddy(tr("Selected object highlight colour"), picSelectColour), 3, 0, 1, 2);
    tg->addWidget(picSelectColour, 3, 2);
    tg->setRowStretch(4, 1);
    tg->setColumnStretch(3, 1);
    // The team swatches and their caption are usable only while team colours are drawn. refresh
    // sets the same state directly, because setChecked emits toggled only when the check actually
    // changes.
    connect(chkDrawTeam, &QCheckBox::toggled, this, [this](bool on) {
        for (QWidget* w : std::initializer_list<QWidget*>{picTeam0, picTeam1, lblTeamColours})
            w->setEnabled(on);
    });
    connect(picTeam0, &QPushButton::clicked, this, [this] { pickColour(0); });
    connect(picTeam1, &QPushButton::clicked, this, [this] { pickColour(1); });
    connect(picSelectColour, &QPushButton::clicked, this, [this] { pickColour(2); });
    tabs->addTab(textures, tr("Textures"));

    // Mex Display.
    auto* mex = new QWidget;
    auto* xv = new QVBoxLayout(mex);
    chkCreateGunChunkOnClone =
        check(mex, "chkCreateGunChunkOnClone", tr("Automatically create Gun chunk when cloning objects"));
    chkShowMexObjects = check(mex, "chkShowMexObjects", tr("Always show mex objects on load"));
    // This box is always disabled. refresh still shows the stored value in it, and readControls
    // copies that value back unchanged.
    chkShowMexObjects->setEnabled(false);
    xv->addWidget(chkCreateGunChunkOnClone);
    xv->addWidget(chkShowMexObjects);
    QStringList sizes;
    // The list holds 49 sizes, from 2 to 50. navLightIndex is an index into it, not the size
    // itself: index 3 is "5".
    for (int n = 2; n <= 50; ++n)
        sizes << QString::number(n);
    cmbNavLightSize = combo(mex, "cmbNavLightSize", tr("Nav Light Default Size"), sizes);
    auto* xf = new QFormLayout;
    xf->addRow(buddy(tr("&Nav Light Default Size"), cmbNavLightSize), cmbNavLightSize);
    xv->addLayout(xf);
    xv->addStretch(1);
    tabs->addTab(mex, tr("Mex Display"));

    // Advanced.
    auto* advanced = new QWidget;
    auto* av = new QVBoxLayout(advanced);
    chkShowVisibleVertNormals = check(advanced, "chkShowVisibleVertNormals", tr("Show visible vertex normals"));
    chkShowVisibleFaceNorms = check(advanced, "chkShowVisibleFaceNorms", tr("Show visible face normals"));
    chkCheckforExisting = check(advanced, "chkCheckforExisting", tr("Always check for existing vertex normals"));
    chkSaveKeyframesXrotInvert =
        check(advanced, "chkSaveKeyframesXrotInvert", tr("Save keyframes with inverted X rotation"));
    for (QCheckBox* c : {chkShowVisibleVertNormals, chkShowVisibleFaceNorms, chkCheckforExisting,
                         chkSaveKeyframesXrotInvert})
        av->addWidget(c);
    txtCreaseAngle = lineEdit(advanced, "txtCreaseAngle", tr("Vertex Normal crease angle"));
    auto* af = new QFormLayout;
    af->addRow(buddy(tr("Vertex Normal &crease angle"), txtCreaseAngle), txtCreaseAngle);
    av->addLayout(af);
    av->addStretch(1);
    tabs->addTab(advanced, tr("Advanced"));

    // Buttons of our own caption: a standard button would ask the desktop's
    // theme for its icon, which is not needed here.
    auto* buttons = new QDialogButtonBox(this);
    cmdOK = buttons->addButton(tr("OK"), QDialogButtonBox::AcceptRole);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdCancel = buttons->addButton(tr("Cancel"), QDialogButtonBox::RejectRole);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdOK->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    v->addWidget(buttons);

    connect(chkCustomDirectory, &QCheckBox::toggled, txtCustomStartDir, &QWidget::setEnabled);
    // activated fires only on a user's choice, not on setCurrentIndex in refresh. So
    // chooseMouseControl, and the warning it leaves in the panel, follow only what the user picks.
    connect(cmbMouseControl, qOverload<int>(&QComboBox::activated), this, [this](int entry) {
        chooseMouseControl(ws_.panels.options, entry);
        lblWarning->setText(QString::fromStdString(ws_.panels.options.warning));
    });
}

// adjustSize runs first so width() and height() are final before centring. For example, an owner
// centred at (500, 400) and a dialog of 300×200 put the dialog at (350, 300). show() returns at
// once; the application-modal setting blocks the other windows while the dialog is open.
void OptionsDialog::showOptions()
{
    // Only reads the preferences: it runs even while a command waits for
    // an answer.
    fillOptionsPage(ws_);
    refresh();
    tabs->setCurrentIndex(0);
    if (parentWidget()) {
        adjustSize();
        const QRect owner = parentWidget()->frameGeometry();
        move(owner.center() - QPoint(width() / 2, height() / 2));
    }
    show();
    raise();
    activateWindow();
}

// The log level is clamped so the index stays within the four radios: a stored 7 checks Debug, and
// -1 checks Normal. txtCustomStartDir is enabled explicitly because setChecked emits no toggled
// when the check is unchanged.
void OptionsDialog::refresh()
{
    const OptionsPage& p = ws_.panels.options;
    filling_ = true;
    chkDrawTeam->setChecked(p.drawTeam);
    for (QWidget* w : std::initializer_list<QWidget*>{picTeam0, picTeam1, lblTeamColours})
        w->setEnabled(p.drawTeam);
    optLogging[static_cast<std::size_t>(std::clamp(p.logLevel, 0, 3))]->setChecked(true);
    chkCreateGunChunkOnClone->setChecked(p.createGunChunkOnClone);
    chkAlwaysShowBackup->setChecked(p.alwaysShowBackup);
    chkCustomDirectory->setChecked(p.customDirectory);
    chkShowMexObjects->setChecked(p.showMexObjects);
    chkObjectSharing->setChecked(p.objectSharing);
    spnAutosave->setValue(p.autosaveMinutes);
    txtCustomStartDir->setEnabled(p.customDirectory);
    txtCustomStartDir->setText(QString::fromStdString(p.customStartDir));
    cmbNavLightSize->setCurrentIndex(p.navLightIndex);
    cmbFileType->setCurrentIndex(p.fileType);
    txtCreaseAngle->setText(QString::fromStdString(p.creaseAngle));
    cmbMouseControl->setCurrentIndex(p.mouseControl);
    lblWarning->setText(QString::fromStdString(p.warning));
    paintColourBox(picTeam0, p.team0);
    paintColourBox(picTeam1, p.team1);
    paintColourBox(picSelectColour, p.selectColour);
    chkShowVisibleVertNormals->setChecked(p.showVertexNormals);
    chkShowVisibleFaceNorms->setChecked(p.showFaceNormals);
    chkCheckforExisting->setChecked(p.checkExisting);
    chkSaveKeyframesXrotInvert->setChecked(p.invertXRotation);
    filling_ = false;
}

// If no radio is checked, logLevel keeps its previous value. navLightIndex stores the combo index,
// not the displayed size.
void OptionsDialog::readControls()
{
    OptionsPage& p = ws_.panels.options;
    p.objectSharing = chkObjectSharing->isChecked();
    p.autosaveMinutes = spnAutosave->value();
    p.alwaysShowBackup = chkAlwaysShowBackup->isChecked();
    p.fileType = cmbFileType->currentIndex();
    p.customDirectory = chkCustomDirectory->isChecked();
    p.customStartDir = txtCustomStartDir->text().toStdString();
    p.mouseControl = cmbMouseControl->currentIndex();
    for (int i = 0; i < 4; ++i)
        if (optLogging[static_cast<std::size_t>(i)]->isChecked())
            p.logLevel = i;
    p.drawTeam = chkDrawTeam->isChecked();
    p.createGunChunkOnClone = chkCreateGunChunkOnClone->isChecked();
    p.showMexObjects = chkShowMexObjects->isChecked();
    p.navLightIndex = cmbNavLightSize->currentIndex();
    p.showVertexNormals = chkShowVisibleVertNormals->isChecked();
    p.showFaceNormals = chkShowVisibleFaceNorms->isChecked();
    p.checkExisting = chkCheckforExisting->isChecked();
    p.invertXRotation = chkSaveKeyframesXrotInvert->isChecked();
    p.creaseAngle = txtCreaseAngle->text().toStdString();
}

// Reading the controls first matters because the refresh after picking rewrites every control from
// the panel, and unsaved edits in the other tabs would otherwise be lost. The box numbers 0, 1 and
// 2 are the base team, stripe team and selection-highlight swatches.
void OptionsDialog::pickColour(int box)
{
    // What the other boxes hold is kept while the colour dialog is open.
    readControls();
    run_([this, box] { pickOptionsColour(ws_, box); }, CommandKind::Quick);
    refresh();
}

// The confirmed callback runs only after the dialog has closed, and it receives the flag that
// confirmOptions returned.
void OptionsDialog::accept()
{
    readControls();
    bool normals = false;
    // Refused while another command runs: the dialog stays open.
    if (!run_([this, &normals] { normals = confirmOptions(ws_, store_); }, CommandKind::Quick))
        return;
    QDialog::accept();
    if (confirmed)
        confirmed(normals);
}

// Escape and the frame's close button also land here, so every way of closing without OK goes
// through cancelOptions.
void OptionsDialog::reject()
{
    // Refused while another command runs: the dialog stays open.
    if (!run_([this] { cancelOptions(ws_); }, CommandKind::Quick))
        return;
    QDialog::reject();
}

} // namespace skelvar
