// "Material Properties" (frmMaterials), the "Geometry Inspector"
// (frmGeometry) and the "Materials" tab's gestures.

#include "ui/material_window.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/material_commands.h"
#include "app/workspace.h"
#include "base/text.h"
#include "ui/widget_helpers.h"

namespace skelvar {

namespace {

// A report list without label editing; widths are the columns' characters.
QTreeWidget* reportList(QWidget* parent, const char* name, const QString& accessible, const QStringList& columns,
                        std::initializer_list<int> widths)
{
    // Builds a flat, non-editable report list: no expand decorations and no in-place editing, so
    // rows are only refilled from the workspace, never edited in the widget.
    auto* list = named(new QTreeWidget(parent), name, accessible);
    list->setHeaderLabels(columns);
    list->setRootIsDecorated(false);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Widths are counted in '0' digits of the list's own font: a width of 11 with a 7-pixel '0'
    // gives a 77-pixel column.
    const int em = list->fontMetrics().horizontalAdvance(QLatin1Char('0'));
    int column = 0;
    // Widths pair with the header columns in order, starting at column 0.
    for (int w : widths)
        list->header()->resizeSection(column++, w * em);
    return list;
}

} // namespace

// ---- Geometry Inspector ----

GeometryInspectorDialog::GeometryInspectorDialog(QWidget* parent, Workspace& ws) : QDialog(parent), ws_(ws)
{
    setObjectName(QStringLiteral("frmGeometry"));
    setWindowTitle(tr("Geometry Inspector"));
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // Application modal, so the other windows take no input while the inspector shows.
    setWindowModality(Qt::ApplicationModal);
    auto* v = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    lblObjNo = valueLabel(this, "lblObjNo", tr("Object number"));
    lblFaceNo = valueLabel(this, "lblFaceNo", tr("Face number"));
    top->addWidget(new QLabel(tr("Object:"), this));
    top->addWidget(lblObjNo);
    top->addSpacing(16);
    top->addWidget(new QLabel(tr("Face:"), this));
    top->addWidget(lblFaceNo);
    top->addStretch(1);
    v->addLayout(top);
    // The five corner columns are 7, 11, 11, 11 and 7 digits wide; the normals list below uses the
    // first four of these widths.
    ListView1 = reportList(this, "ListView1", tr("Corners"), {tr("Vertex"), tr("X"), tr("Y"), tr("Z"), tr("Normal")},
                           {7, 11, 11, 11, 7});
    v->addWidget(ListView1);
    v->addWidget(new QLabel(tr("Translated Vertex Normal values:"), this));
    ListView2 = reportList(this, "ListView2", tr("Vertex normals"), {tr("Normal"), tr("X"), tr("Y"), tr("Z")},
                           {7, 11, 11, 11});
    v->addWidget(ListView2);
    cmdClose = button(this, "cmdClose", tr("Close"));
    cmdClose->setDefault(true);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(cmdClose);
    v->addLayout(bottom);
    // Close goes through reject and so through done, which tells the owner the inspector closed.
    connect(cmdClose, &QPushButton::clicked, this, &QDialog::reject);
    resize(440, 330);
}

void GeometryInspectorDialog::refresh()
{
    // Rebuilds the inspector from the workspace's inspector panel model. Both lists are cleared
    // first, so rows from an earlier face never linger. Each row must hold at least five strings
    // for the first list and four for the second.
    const GeometryInspectorWindow& gi = ws_.panels.inspector;
    lblObjNo->setText(qs(gi.lblObjNo));
    lblFaceNo->setText(qs(gi.lblFaceNo));
    ListView1->clear();
    for (const auto& row : gi.listView1)
        ListView1->addTopLevelItem(new QTreeWidgetItem({qs(row[0]), qs(row[1]), qs(row[2]), qs(row[3]), qs(row[4])}));
    ListView2->clear();
    for (const auto& row : gi.listView2)
        ListView2->addTopLevelItem(new QTreeWidgetItem({qs(row[0]), qs(row[1]), qs(row[2]), qs(row[3])}));
}

void GeometryInspectorDialog::done(int result)
{
    // Accept, reject, Escape and the title bar's close all end here, so the closed callback runs
    // on each of them, after the dialog is hidden.
    QDialog::done(result);
    // The callback may be unset; it is checked before the call.
    if (closed)
        closed();
}

// ---- Material Properties ----

MaterialPropertiesDialog::MaterialPropertiesDialog(QWidget* parent, Workspace& ws, CommandRunner run)
    : QDialog(parent), ws_(ws), run_(std::move(run))
{
    setObjectName(QStringLiteral("frmMaterials"));
    setWindowTitle(tr("Material Properties"));
    // The size is fixed and there are no minimise or maximise buttons.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setWindowModality(Qt::ApplicationModal);
    auto* v = new QVBoxLayout(this);
    mtrLifName = valueLabel(this, "mtrLifName", tr("Material name"));
    QFont bold = mtrLifName->font();
    bold.setBold(true);
    mtrLifName->setFont(bold);
    v->addWidget(mtrLifName);

    auto* colours = new QGroupBox(tr("Colours"), this);
    auto* grid = new QGridLayout(colours);
    const QString heads[4] = {tr("Red"), tr("Green"), tr("Blue"), tr("Alpha")};
    for (int c = 0; c < 4; ++c)
        grid->addWidget(new QLabel(heads[c], colours), 0, c + 1, Qt::AlignHCenter);
    const QString rows[3] = {tr("Ambient"), tr("Diffuse"), tr("Specular")};
    // Maps each grid cell to an index in txtColours. Red, green and blue of ambient, diffuse and
    // specular take 0–8, and the alphas take 9–11. For example, Diffuse Alpha (r=1, c=3) is box
    // 10.
    const int boxOf[3][4] = {{0, 1, 2, 9}, {3, 4, 5, 10}, {6, 7, 8, 11}};
    for (int r = 0; r < 3; ++r) {
        grid->addWidget(new QLabel(rows[r], colours), r + 1, 0);
        for (int c = 0; c < 4; ++c) {
            const int box = boxOf[r][c];
            auto* edit = new QLineEdit(colours);
            // The object name carries the box index, not the grid position, so "txtColours10" is
            // the diffuse alpha box.
            edit->setObjectName(QStringLiteral("txtColours%1").arg(box));
            edit->setAccessibleName(rows[r] + " " + heads[c]);
            // The boxes are only for showing values; refresh enables 0–8 when the model allows it,
            // and the alpha boxes stay disabled.
            edit->setReadOnly(true);
            edit->setMaximumWidth(56);
            edit->setAlignment(Qt::AlignRight);
            txtColours[static_cast<std::size_t>(box)] = edit;
            grid->addWidget(edit, r + 1, c + 1);
        }
        auto* swatch = new QPushButton(colours);
        swatch->setObjectName(QStringLiteral("Picture%1").arg(r + 1));
        swatch->setAccessibleName(tr("%1 colour: choose a colour").arg(rows[r]));
        swatch->setFixedSize(48, 24);
        swatches[static_cast<std::size_t>(r)] = swatch;
        grid->addWidget(swatch, r + 1, 5);
        // A swatch click runs chooseSwatchColour for its row through the command runner rather
        // than changing the model directly.
        connect(swatch, &QPushButton::clicked, this, [this, r] {
            run_([this, r] { chooseSwatchColour(ws_, r); }, CommandKind::Quick);
        });
    }
    txtMtrKAlpha = lineEdit(colours, "txtMtrKAlpha", tr("kAlpha"));
    // kAlpha is shown but can never be typed into.
    txtMtrKAlpha->setEnabled(false);
    txtFullAmbient = lineEdit(colours, "txtFullAmbient", tr("FullAmbient"));
    grid->addWidget(buddy(tr("kAlpha"), txtMtrKAlpha), 4, 0);
    grid->addWidget(txtMtrKAlpha, 4, 1, 1, 2);
    grid->addWidget(buddy(tr("&FullAmbient"), txtFullAmbient), 4, 3);
    grid->addWidget(txtFullAmbient, 4, 4, 1, 2);
    // textEdited fires only for the user's typing, not for setText, so refresh writing this box
    // does not echo back into the model. Each keystroke goes straight into the panel model,
    // without a command.
    connect(txtFullAmbient, &QLineEdit::textEdited, this,
            [this](const QString& t) { ws_.panels.material.txtFullAmbient = t.toStdString(); });
    v->addWidget(colours);

    auto* flags = new QGroupBox(tr("Material Flags"), this);
    auto* fg = new QGridLayout(flags);
    const QString captions[6] = {tr("Smoothing"), tr("Flat Shaded"), tr("2 Sided"),
                                 tr("Base Color"), tr("Stripe Color"), tr("Self Illuminated")};
    for (int i = 0; i < 6; ++i) {
        chkFlags[static_cast<std::size_t>(i)] = new QCheckBox(captions[i], flags);
        chkFlags[static_cast<std::size_t>(i)]->setObjectName(QStringLiteral("chkFlags%1").arg(i));
        // Six flags in two columns of three: the row is i%3 and the column is i/3, so Base Color
        // (i=3) lands at row 0, column 1.
        fg->addWidget(chkFlags[static_cast<std::size_t>(i)], i % 3, i / 3);
        connect(chkFlags[static_cast<std::size_t>(i)], &QCheckBox::toggled, this, [this, i](bool on) {
            // refresh's setChecked emits toggled; filling_ keeps those programmatic changes from
            // being written back into the model while it is being read.
            if (!filling_)
                ws_.panels.material.chkFlags[static_cast<std::size_t>(i)] = on;
        });
    }
    v->addWidget(flags);

    lstMatFaces = named(new QListWidget(this), "lstMatFaces", tr("Faces"));
    lstMatFaces->setMinimumHeight(100);
    v->addWidget(buddy(tr("F&aces:"), lstMatFaces));
    v->addWidget(lstMatFaces, 1);
    // A click on a face opens the inspector; so does Enter on it.
    connect(lstMatFaces, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { openInspector(lstMatFaces->row(item)); });
    // itemActivated covers Enter (and double click) on a face row.
    connect(lstMatFaces, &QListWidget::itemActivated, this,
            [this](QListWidgetItem* item) { openInspector(lstMatFaces->row(item)); });

    cmdPrev = button(this, "cmdPrev", tr("<- Previous"));
    cmdNext = button(this, "cmdNext", tr("Next ->"));
    cmdApply = button(this, "cmdApply", tr("Apply"));
    cmdClose = button(this, "cmdClose", tr("Close"));
    cmdApply->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdPrev);
    buttons->addWidget(cmdNext);
    buttons->addStretch(1);
    buttons->addWidget(cmdApply);
    buttons->addWidget(cmdClose);
    v->addLayout(buttons);
    connect(cmdPrev, &QPushButton::clicked, this, [this] { run_([this] { showPreviousMaterial(ws_); }, CommandKind::Quick); });
    connect(cmdNext, &QPushButton::clicked, this, [this] { run_([this] { showNextMaterial(ws_); }, CommandKind::Quick); });
    connect(cmdApply, &QPushButton::clicked, this, [this] { run_([this] { applyMaterial(ws_); }, CommandKind::Quick); });
    connect(cmdClose, &QPushButton::clicked, this, &QDialog::reject);

    // Made once as a child of this dialog and reused for every face; its closed callback runs the
    // close command on the workspace.
    inspector_ = new GeometryInspectorDialog(this, ws_);
    inspector_->closed = [this] {
        run_([this] { closeGeometryInspector(ws_); }, CommandKind::Quick);
    };

    // Tab moves from FullAmbient through the six flags in index order, then the faces list and the
    // four buttons.
    setTabOrder(txtFullAmbient, chkFlags[0]);
    for (std::size_t i = 0; i + 1 < 6; ++i)
        setTabOrder(chkFlags[i], chkFlags[i + 1]);
    setTabOrder(chkFlags[5], lstMatFaces);
    setTabOrder(lstMatFaces, cmdPrev);
    setTabOrder(cmdPrev, cmdNext);
    setTabOrder(cmdNext, cmdApply);
    setTabOrder(cmdApply, cmdClose);
}

void MaterialPropertiesDialog::refresh()
{
    const MaterialWindow& mw = ws_.panels.material;
    // Copies the material panel model into the widgets; filling_ stays true for the whole copy so
    // the flag handlers ignore the changes it makes.
    filling_ = true;
    mtrLifName->setText(qs(mw.mtrLifName));
    for (std::size_t i = 0; i < 12; ++i) {
        txtColours[i]->setText(qs(mw.txtColours[i]));
        // The alpha boxes never change; red, green and blue only through
        // the swatches.
        txtColours[i]->setEnabled(i < 9 && mw.colourBoxesEnabled);
    }
    for (std::size_t r = 0; r < 3; ++r) {
        // Each swatch colour is one packed value, split into red, green and blue for painting.
        const long c = mw.swatches[r];
        paintColourBox(swatches[r], QColor(colourRed(c), colourGreen(c), colourBlue(c)));
    }
    txtMtrKAlpha->setText(qs(mw.txtMtrKAlpha));
    // setText would move the cursor to the end, so the box is only rewritten when the model
    // differs from what the user has typed.
    if (txtFullAmbient->text() != qs(mw.txtFullAmbient))
        txtFullAmbient->setText(qs(mw.txtFullAmbient));
    for (std::size_t i = 0; i < 6; ++i)
        chkFlags[i]->setChecked(mw.chkFlags[i]);
    // The selected face row survives the refill only if it still exists: row 5 with three faces
    // left leaves no selection.
    const int faceRow = lstMatFaces->currentRow();
    lstMatFaces->clear();
    for (const std::string& f : mw.lstMatFaces)
        lstMatFaces->addItem(qs(f));
    if (faceRow >= 0 && faceRow < lstMatFaces->count())
        lstMatFaces->setCurrentRow(faceRow);
    cmdPrev->setEnabled(mw.previousEnabled);
    cmdNext->setEnabled(mw.nextEnabled);
    filling_ = false;
}

void MaterialPropertiesDialog::openInspector(int row)
{
    // opened stays false unless the command actually runs and openGeometryInspector returns true;
    // then the inspector is neither filled nor shown.
    bool opened = false;
    run_([this, row, &opened] { opened = openGeometryInspector(ws_, row); }, CommandKind::Quick);
    if (!opened)
        return;
    inspector_->refresh();
    inspector_->show();
    inspector_->raise();
    inspector_->activateWindow();
}

void MaterialPropertiesDialog::reject()
{
    // Hides only when the runner accepts the close command; a refused run leaves the dialog open
    // and the model unchanged.
    if (!run_([this] { closeMaterialWindow(ws_); }, CommandKind::Quick))
        return;
    QDialog::reject();
}

// ---- The "Materials" tab ----

MaterialPageView::MaterialPageView(QWidget* window, Workspace& ws, CommandRunner run, QListWidget* list,
                                   QPushButton* swap)
    : ws_(ws), run_(std::move(run)), list_(list), dialog_(new MaterialPropertiesDialog(window, ws, run_))
{
    // Registered as an observer for its whole life; the destructor removes it so the workspace
    // never calls a destroyed view.
    ws_.addObserver(this);
    // A double click, or Enter, opens the row.
    QObject::connect(list_, &QListWidget::itemActivated, list_,
                     [this](QListWidgetItem* item) { openMaterial(list_->row(item)); });
    // The swap button's clicks run swapMaterialCounts through the same runner.
    QObject::connect(swap, &QPushButton::clicked, list_, [this] { run_([this] { swapMaterialCounts(ws_); }, CommandKind::Quick); });
}

MaterialPageView::~MaterialPageView() { ws_.removeObserver(this); }

void MaterialPageView::workspaceChanged(Workspace& ws, const WorkspaceChange& change)
{
    // Only keeps the panel models consistent with the documents; the widgets catch up in refresh.
    // Material edits, restores and additions refill an open window, and Cleared closes both
    // windows.
    MaterialWindow& mw = ws.panels.material;
    switch (change.what) {
    case Change::MaterialChanged:
    case Change::DocumentsRestored:
    case Change::MaterialsAdded:
        // What the window shows follows the documents (an undo of "Apply").
        if (mw.visible) {
            // The shown material may no longer exist, for example after an undo. With current 4
            // and four materials left (indices 0–3), the window is closed instead of refilled.
            if (mw.current >= static_cast<int>(ws.model.materials.size()))
                mw.visible = false;
            else
                fillMaterialWindow(ws);
        }
        break;
    case Change::Cleared:
        mw.visible = false;
        ws.panels.inspector.visible = false;
        break;
    default:
        break;
    }
}

void MaterialPageView::openMaterial(int row)
{
    // Same pattern as the inspector: the dialog shows only if openMaterialWindow ran and reported
    // the row opened.
    bool opened = false;
    run_([this, row, &opened] { opened = openMaterialWindow(ws_, row); }, CommandKind::Quick);
    if (!opened)
        return;
    refresh();
    dialog_->show();
    dialog_->raise();
    dialog_->activateWindow();
}

void MaterialPageView::refresh()
{
    const MaterialWindow& mw = ws_.panels.material;
    // The list row follows the open material only when it differs, so an unchanged selection is
    // not set again.
    if (mw.current >= 0 && mw.current < list_->count() && list_->currentRow() != mw.current && mw.visible)
        list_->setCurrentRow(mw.current);
    // A model marked not visible hides the dialog, even when the closing happened inside a command
    // rather than through the dialog.
    if (!mw.visible) {
        if (dialog_->isVisible())
            dialog_->hide();
        return;
    }
    dialog_->refresh();
    // The inspector is refreshed only while it is already showing; refresh never opens it.
    if (dialog_->inspector()->isVisible())
        dialog_->inspector()->refresh();
}

} // namespace skelvar
