// frmSkelvar: the "Objects" tab ("Heirachy", "Matrix", "Keyframes") and the
// "Advanced Object Properties" window.

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QEvent>
#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "app/matrix_commands.h"
#include "app/object_commands.h"
#include "app/tools_commands.h"
#include "app/workspace_preview.h"
#include "base/app_identity.h"
#include "ui/animation_pages.h"
#include "ui/hierarchy_tree.h"
#include "ui/main_window.h"
#include "preview/gizmos.h"
#include "ui/widget_helpers.h"

namespace skelvar {

namespace {

// Entering an editable box selects its whole text, so typing replaces it.
class SelectAllOnFocus : public QObject {
public:
    using QObject::QObject;
    // Returning false lets the focus event still reach the box. The selection is posted with a
    // zero-delay single shot so that it runs after the box has finished its own focus handling,
    // which would otherwise be free to move the cursor after an immediate selectAll.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::FocusIn)
            if (auto* edit = qobject_cast<QLineEdit*>(watched))
                QTimer::singleShot(0, edit, [edit] { edit->selectAll(); });
        return false;
    }
};

} // namespace

// The tab indexes 0, 1 and 2 follow the addTab order, and they are the index objectPageChosen
// receives when the user switches pages.
QWidget* MainWindow::buildObjectsPage()
{
    SSTab2 = new QTabWidget;
    SSTab2->setObjectName(QStringLiteral("SSTab2"));
    SSTab2->setAccessibleName(tr("Object pages"));
    SSTab2->addTab(buildHeirachyPage(), tr("Heirachy"));
    SSTab2->addTab(buildMatrixPage(), tr("Matrix"));
    SSTab2->addTab(buildKeyframesPage(), tr("Keyframes"));
    connect(SSTab2, &QTabWidget::currentChanged, this, &MainWindow::objectPageChosen);
    return SSTab2;
}

// The tree gets stretch 1 so it takes all the spare height. Every button below hands its workspace
// command to run() instead of calling it directly.
QWidget* MainWindow::buildHeirachyPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("pageHeirachy"));
    auto* v = new QVBoxLayout(page);
    treeHeirachy = new HierarchyTree(*ws_, runner(), page);
    v->addWidget(treeHeirachy, 1);
    auto* hint = new QLabel(tr("Drag-drop a node to change the heirachy, or use the buttons and tabs to edit."), page);
    hint->setWordWrap(true);
    v->addWidget(hint);
    auto* counts = new QHBoxLayout;
    lblNoOfObjs = valueLabel(page, "lblNoOfObjs", tr("Number of objects"));
    lblKey = valueLabel(page, "lblKey", tr("Selected node key"));
    counts->addWidget(buddy(tr("Objects:"), lblNoOfObjs));
    counts->addWidget(lblNoOfObjs);
    counts->addStretch(1);
    counts->addWidget(buddy(tr("Key:"), lblKey));
    counts->addWidget(lblKey);
    v->addLayout(counts);

    auto* options = new QGroupBox(tr("Object Options"), page);
    options->setObjectName(QStringLiteral("fraObjectOptions"));
    auto* g = new QGridLayout(options);
    QPushButton* clone = button(options, "cmdCloneObject", tr("Clone Object"));
    QPushButton* remove = button(options, "cmdDeleteObject", tr("Delete Object"));
    QPushButton* editMatrix = button(options, "cmdEditMatrix", tr("Edit Matrix"));
    QPushButton* zoom = button(options, "cmdPeoZoom", tr("Zoom"));
    chkOnlyAnimated = check(options, "chkOnlyAnimated", tr("Only show objects with current animations"));
    g->addWidget(clone, 0, 0);
    g->addWidget(remove, 0, 1);
    g->addWidget(editMatrix, 1, 0);
    g->addWidget(zoom, 1, 1);
    g->addWidget(chkOnlyAnimated, 2, 0, 1, 2);
    v->addWidget(options);
    connect(clone, &QPushButton::clicked, this, [this] { run([this] { cloneSelectedObject(*ws_); }); });
    connect(remove, &QPushButton::clicked, this, [this] { run([this] { deleteSelectedObject(*ws_); }); });
    connect(editMatrix, &QPushButton::clicked, this,
            [this] { run([this] { showObjectPage(*ws_, kPageMatrix); }); });
    // Zoom touches only the preview's camera, taking the model and the selected object, and then
    // draws at once instead of waiting for the next refresh.
    connect(zoom, &QPushButton::clicked, this, [this] {
        run([this] {
            zoomToObject(preview_, ws_->model, ws_->selectedObject);
            preview_.renderNow();
        });
    });
    // clicked is used rather than toggled because setChecked does not emit clicked. That way
    // refreshObjectPages can set the box from the panel without running setOnlyShowAnimated again.
    connect(chkOnlyAnimated, &QCheckBox::clicked, this,
            [this](bool ticked) { run([this, ticked] { setOnlyShowAnimated(*ws_, ticked); }); });
    return page;
}

// The page has 16 read-only boxes showing the local matrix, plus editable rows for position,
// rotation, shear and scale that feed applyMatrix.
QWidget* MainWindow::buildMatrixPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("pageMatrix"));
    auto* v = new QVBoxLayout(page);
    auto* heading = new QLabel(tr("Local Matrix Editor"), page);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    v->addWidget(heading);
    lblObjectNameMatrix = valueLabel(page, "lblObjectName", tr("Object name"));
    lblObjectNameMatrix->setFrameShape(QFrame::Box);
    v->addWidget(lblObjectNameMatrix);

    auto* grid = new QGridLayout;
    for (int k = 0; k < 16; ++k) {
        // The boxes fill row by row. For example, k = 6 gives the accessible name "Matrix row 2
        // column 3", the object name localmatrix7 and grid cell (1, 2).
        auto* box = lineEdit(page, "localmatrix", tr("Matrix row %1 column %2").arg(k / 4 + 1).arg(k % 4 + 1));
        box->setObjectName(QStringLiteral("localmatrix%1").arg(k + 1));
        box->setReadOnly(true);
        // The boxes are read-only but still reachable by Tab, so their text can be selected and
        // copied. Their base colour is set to the window colour so they look different from the
        // editable boxes.
        box->setFocusPolicy(Qt::TabFocus);
        QPalette grey = box->palette();
        grey.setColor(QPalette::Base, palette().color(QPalette::Window));
        box->setPalette(grey);
        localmatrix[k] = box;
        grid->addWidget(box, k / 4, k % 4);
    }
    v->addLayout(grid);

    // One filter, owned by the page, is installed on every editable box in the rows below.
    auto* filter = new SelectAllOnFocus(page);
    auto* rows = new QGridLayout;
    // The column heading, one caption over each column of boxes.
    for (int c = 0; c < 3; ++c)
        rows->addWidget(new QLabel(QString(QChar('X' + c)), page), 0, c + 1, Qt::AlignHCenter);
    // The row lambda captures rows, page and filter by reference; it is only called inside this
    // function. Column 0 holds the caption, so boxes start at column 1. The axis letter is added
    // only when a row has several boxes: the second Position box is named "Position Y", while the
    // single Scale box is just "Scale".
    const auto row = [&](int r, const QString& caption, std::initializer_list<std::pair<QLineEdit**, const char*>> boxes) {
        rows->addWidget(new QLabel(caption, page), r, 0);
        int c = 1;
        const char axes[3] = {'X', 'Y', 'Z'};
        for (const auto& [slot, name] : boxes) {
            QString accessible = caption;
            if (boxes.size() > 1)
                accessible += QStringLiteral(" ") + QChar(axes[c - 1]);
            *slot = lineEdit(page, name, accessible);
            (*slot)->installEventFilter(filter);
            connect(*slot, &QLineEdit::returnPressed, this, [this] { applyMatrixFromBoxes(); });
            // Each keystroke copies all ten boxes into the panel, so the model holds what is typed
            // even before Apply. textEdited is not emitted by setText, so refreshMatrixPage does
            // not feed back into this.
            connect(*slot, &QLineEdit::textEdited, this, [this] { readMatrixBoxes(); });
            rows->addWidget(*slot, r, c++);
        }
    };
    row(1, tr("Position"), {{&posX, "posX"}, {&posY, "posY"}, {&posZ, "posZ"}});
    row(2, tr("Rotation"), {{&rotX, "rotX"}, {&rotY, "rotY"}, {&rotZ, "rotZ"}});
    row(3, tr("Shear"), {{&ShearX, "ShearX"}, {&ShearY, "ShearY"}, {&ShearZ, "ShearZ"}});
    // A single box covers the scale on all three axes; it sits in column 1, under X.
    row(4, tr("Scale"), {{&ScaleXYZ, "ScaleXYZ"}});
    v->addLayout(rows);

    auto* buttons = new QHBoxLayout;
    cmdApplyMatrix = button(page, "cmdApplyMatrix", tr("Apply"));
    cmdApplyMatrix->setDefault(true);
    cmdApplyMatrix->setAutoDefault(true);
    chkShowGunRecoil = check(page, "chkShowGunRecoil", tr("Show Gun Recoil"));
    QPushButton* advanced = button(page, "cmdAdvancedProperties", tr("Advanced Properties"));
    buttons->addWidget(cmdApplyMatrix);
    buttons->addWidget(chkShowGunRecoil);
    buttons->addStretch(1);
    buttons->addWidget(advanced);
    v->addLayout(buttons);
    v->addStretch(1);
    connect(cmdApplyMatrix, &QPushButton::clicked, this, [this] { applyMatrixFromBoxes(); });
    // The recoil is a look of the preview only: the documents stay as they are.
    connect(chkShowGunRecoil, &QCheckBox::toggled, this, [this](bool ticked) {
        run([this, ticked] {
            showGunRecoil(preview_, ws_->model, ws_->guns, ws_->selectedObject, ticked);
            preview_.renderNow();
        });
    });
    // The window opens modally only when showAdvancedProperties returned true. Its labels are
    // refreshed first so they show the current object.
    connect(advanced, &QPushButton::clicked, this, [this] {
        bool show = false;
        run([&] { show = showAdvancedProperties(*ws_); });
        if (show) {
            refreshAdvancedWindow();
            frmAdvancedObjects->exec();
        }
    });
    return page;
}

// AnimationPages is created only once, even if this runs again. The main window keeps its name
// label and object combo so refreshObjectPages can write to them. This page must therefore be
// built before that refresh runs.
QWidget* MainWindow::buildKeyframesPage()
{
    if (!animationPages)
        animationPages = new AnimationPages(*this);
    QWidget* page = animationPages->buildKeyframesPage();
    lblObjectNameKeys = animationPages->lblObjectName;
    cmbObjectList = animationPages->cmbObjectList;
    return page;
}

// The box texts are stored as strings exactly as typed; nothing is parsed or checked here.
void MainWindow::readMatrixBoxes()
{
    MatrixPage& m = ws_->panels.matrix;
    const auto text = [](QLineEdit* e) { return e->text().toStdString(); };
    m.posX = text(posX);
    m.posY = text(posY);
    m.posZ = text(posZ);
    m.rotX = text(rotX);
    m.rotY = text(rotY);
    m.rotZ = text(rotZ);
    m.shearX = text(ShearX);
    m.shearY = text(ShearY);
    m.shearZ = text(ShearZ);
    m.scaleXYZ = text(ScaleXYZ);
}

// Reading first makes applyMatrix work from exactly what the boxes show at this moment.
void MainWindow::applyMatrixFromBoxes()
{
    readMatrixBoxes();
    run([this] { applyMatrix(*ws_); });
}

// The read-only boxes are always rewritten. An editable box is set only when its text differs,
// because setText would reset the cursor and selection of a box the user may be typing in.
void MainWindow::refreshMatrixPage()
{
    const MatrixPage& m = ws_->panels.matrix;
    for (int k = 0; k < 16; ++k)
        localmatrix[k]->setText(QString::fromStdString(m.localmatrix[k]));
    const std::pair<QLineEdit*, const std::string*> boxes[] = {
        {posX, &m.posX},     {posY, &m.posY},     {posZ, &m.posZ},     {rotX, &m.rotX},
        {rotY, &m.rotY},     {rotZ, &m.rotZ},     {ShearX, &m.shearX}, {ShearY, &m.shearY},
        {ShearZ, &m.shearZ}, {ScaleXYZ, &m.scaleXYZ}};
    for (const auto& [box, text] : boxes) {
        const QString t = QString::fromStdString(*text);
        if (box->text() != t)
            box->setText(t);
    }
}

// One object name from the panel feeds both the Matrix and the Keyframes labels. Setting
// chkOnlyAnimated here does not emit clicked, so no command runs from it.
void MainWindow::refreshObjectPages()
{
    lblNoOfObjs->setText(QString::number(ws_->model.objects.size()));
    lblKey->setText(QString::fromStdString(ws_->panels.lblKey));
    const QString name = QString::fromStdString(ws_->panels.lblObjectName);
    lblObjectNameMatrix->setText(name);
    lblObjectNameKeys->setText(name);
    cmdApplyMatrix->setEnabled(ws_->panels.controls.applyButtons);
    chkShowGunRecoil->setEnabled(ws_->panels.controls.showGunRecoil);
    chkOnlyAnimated->setChecked(ws_->panels.hierarchy.onlyAnimated);
    refreshMatrixPage();
}

// The window is built once and parented to the main window. The Matrix page's Advanced Properties
// button opens it with exec.
void MainWindow::buildAdvancedWindow()
{
    frmAdvancedObjects = new QDialog(this);
    frmAdvancedObjects->setObjectName(QStringLiteral("frmAdvancedObjects"));
    frmAdvancedObjects->setWindowTitle(tr("Advanced Object Properties"));
    auto* v = new QVBoxLayout(frmAdvancedObjects);
    lblObjectNameAdvanced = valueLabel(frmAdvancedObjects, "lblObjectName", tr("Object name"));
    lblObjectNameAdvanced->setFrameShape(QFrame::Box);
    v->addWidget(lblObjectNameAdvanced);
    lblObjectFlags = valueLabel(frmAdvancedObjects, "lblObjectFlags", tr("Object flags"));
    v->addWidget(lblObjectFlags);
    auto* copy = button(frmAdvancedObjects, "cmdCopyRotationMatrix", tr("Copy rotation values from:"));
    cmbMatrixObjectList = combo(frmAdvancedObjects, "cmbMatrixObjectList", tr("Copy rotation from object"), {});
    v->addWidget(copy);
    v->addWidget(cmbMatrixObjectList);
    auto* bake = button(frmAdvancedObjects, "cmdBakeVertices", tr("Bake vertices"));
    lblBakeStatus = valueLabel(frmAdvancedObjects, "lblBakeStatus", tr("Bake status"));
    auto* bakeRow = new QHBoxLayout;
    bakeRow->addWidget(bake);
    bakeRow->addWidget(lblBakeStatus, 1);
    v->addLayout(bakeRow);
    v->addWidget(new QLabel(tr("Object Size Information:"), frmAdvancedObjects));
    auto* grid = new QGridLayout;
    const QString rows[3] = {tr("Size: "), tr("Maximum: "), tr("Minimum: ")};
    const char axes[3] = {'X', 'Y', 'Z'};
    for (int c = 0; c < 3; ++c)
        grid->addWidget(new QLabel(QString(QChar(axes[c])), frmAdvancedObjects), 0, c + 1);
    for (int r = 0; r < 3; ++r) {
        grid->addWidget(new QLabel(rows[r], frmAdvancedObjects), r + 1, 0);
        for (int c = 0; c < 3; ++c) {
            // For example, r = 1 and c = 2 give "Maximum" plus " Z", so the label is named
            // "Maximum Z". It is stored at index 5 with the object name lblObjectSize5.
            const QString accessible = rows[r].trimmed().remove(':') + " " + QChar(axes[c]);
            lblObjectSize[r * 3 + c] = valueLabel(frmAdvancedObjects, "lblObjectSize", accessible);
            lblObjectSize[r * 3 + c]->setObjectName(QStringLiteral("lblObjectSize%1").arg(r * 3 + c));
            grid->addWidget(lblObjectSize[r * 3 + c], r + 1, c + 1);
        }
    }
    v->addLayout(grid);
    auto* ok = button(frmAdvancedObjects, "cmdOK", tr("OK"));
    ok->setDefault(true);
    v->addWidget(ok, 0, Qt::AlignRight);
    connect(ok, &QPushButton::clicked, frmAdvancedObjects, &QDialog::accept);
    connect(copy, &QPushButton::clicked, this, [this] {
        // The chosen name is written into the panel before the command runs, because
        // copyRotationValues reads it from there rather than from the combo.
        ws_->panels.advanced.chosenMatrixObject = cmbMatrixObjectList->currentText().toStdString();
        run([this] { copyRotationValues(*ws_); });
    });
    connect(bake, &QPushButton::clicked, this, [this] { run([this] { bakeVertices(*ws_); }); });
}

// The nine size labels are read in the same row-major order used to build them: size, then
// maximum, then minimum, each as X, Y, Z.
void MainWindow::refreshAdvancedWindow()
{
    lblObjectNameAdvanced->setText(QString::fromStdString(ws_->panels.lblObjectName));
    lblObjectFlags->setText(QString::fromStdString(ws_->panels.lblObjectFlags));
    lblBakeStatus->setText(QString::fromStdString(ws_->panels.advanced.lblBakeStatus));
    for (int i = 0; i < 9; ++i)
        lblObjectSize[i]->setText(QString::fromStdString(ws_->panels.lblObjectSize[static_cast<std::size_t>(i)]));
}

} // namespace skelvar
