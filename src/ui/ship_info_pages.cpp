// The "Ship Info" tab: the extension tree, the chunk fields and the gun
// settings.

#include "ui/ship_info_pages.h"

#include <QComboBox>
#include <QEvent>
#include <QMouseEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

#include "app/chunk_commands.h"
#include "app/workspace.h"
#include "app/workspace_preview.h"
#include "mex/mex_tree.h"
#include "preview/navigation.h"
#include "ui/main_window.h"
#include "ui/tick_box_clicks.h"
#include "ui/view_sync.h"
#include "ui/widget_helpers.h"

namespace skelvar {

namespace {

// Each tree row stores its node's key under this role. Rows are matched to tree nodes by this key,
// not by their place in the view.
constexpr int kKeyRole = Qt::UserRole;

// Applies a whole PanelBox (text, visibility and enabled state) to one line edit.
void showBox(QLineEdit* box, const PanelBox& model)
{
    showText(box, model.text);
    box->setVisible(model.visible);
    box->setEnabled(model.enabled);
}

void showCaption(QLabel* label, const PanelCaption& model)
{
    label->setText(QString::fromStdString(model.text));
    label->setVisible(model.visible);
}

} // namespace

// Parented to the main window, so Qt deletes it with the window. build() must run before refresh()
// or any handler, because the widgets exist only after it.
ShipInfoPages::ShipInfoPages(MainWindow& window) : QObject(&window), window_(window) {}

Workspace& ShipInfoPages::ws() { return window_.workspace(); }

// Every command first copies the boxes into ws.panels.chunk, so it sees text that was typed but
// never confirmed with Enter.
void ShipInfoPages::command(const std::function<void()>& f)
{
    readFields();
    window_.run(f);
}

// The "Ship File Data" page is added but its tab is disabled, so the user cannot open it.
// kShipFileDataPage (2) must match its place in this add order.
QTabWidget* ShipInfoPages::build()
{
    SSTab3 = new QTabWidget;
    SSTab3->setObjectName(QStringLiteral("SSTab3"));
    SSTab3->setAccessibleName(tr("Ship information pages"));
    SSTab3->addTab(buildElements(), tr("Elements"));
    SSTab3->addTab(buildMexData(), tr("Mex Data"));
    SSTab3->addTab(buildShipFileData(), tr("Ship File Data"));
    SSTab3->setTabEnabled(kShipFileDataPage, false);
    return SSTab3;
}

QWidget* ShipInfoPages::buildElements()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("pageElements"));
    auto* v = new QVBoxLayout(page);
    treeMex = new QTreeWidget(page);
    treeMex->setObjectName(QStringLiteral("treeMex"));
    treeMex->setAccessibleName(tr("Extension chunks"));
    treeMex->setHeaderHidden(true);
    v->addWidget(treeMex, 1);
    auto* keyRow = new QHBoxLayout;
    lblMexKey = valueLabel(page, "lblMexKey", tr("Chunk key"));
    keyRow->addWidget(buddy(tr("Key:"), lblMexKey));
    keyRow->addWidget(lblMexKey, 1);
    v->addLayout(keyRow);
    auto* chunkBox = new QGroupBox(tr("Chunk Options"), page);
    auto* ch = new QHBoxLayout(chunkBox);
    cmdMexAdd = button(chunkBox, "cmdMexAdd", tr("Add/Clone"));
    cmdMexDelete = button(chunkBox, "cmdMexDelete", tr("Delete"));
    mexZoom = button(chunkBox, "mexZoom", tr("Zoom"));
    for (QPushButton* b : {cmdMexAdd, cmdMexDelete, mexZoom})
        ch->addWidget(b);
    v->addWidget(chunkBox);

    connect(treeMex, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
        const KeyedTree::Position node = positionOf(item);
        // The node is resolved when the click arrives and captured by value for the command.
        command([this, node] { mexNodeClicked(ws(), node); });
    });
    // The keyboard moves the current row: it selects as a click does.
    connect(treeMex, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        const KeyedTree::Position node = positionOf(item);
        // Skips a row with no node, such as a null item, and a node the panel already has
        // selected, so moving onto the current selection starts no command.
        if (node != KeyedTree::kNone && node != ws().panels.chunk.selectedNode)
            command([this, node] { mexNodeClicked(ws(), node); });
    });
    // A click on a tick box shows or hides the gizmos; the row is not selected.
    new TickBoxClicks(treeMex, [this](const QModelIndex& index, bool ticked) {
        // The index is mapped back to its row and then to the node by the stored key. Rows without
        // a node are ignored.
        const KeyedTree::Position node = positionOf(treeMex->itemFromIndex(index));
        if (node != KeyedTree::kNone)
            command([this, node, ticked] { mexNodeTicked(ws(), node, ticked); });
    });
    // Space on the current row.
    connect(treeMex, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int) {
        const KeyedTree::Position node = positionOf(item);
        // itemChanged also fires for changes other than the tick. Comparing with the tree's own
        // tick keeps only real toggles. refreshTree sets ticks with signals blocked, so its own
        // writes never arrive here.
        const bool ticked = item->checkState(0) == Qt::Checked;
        if (node != KeyedTree::kNone && ws().mex.tree.tick(node) != ticked)
            command([this, node, ticked] { mexNodeTicked(ws(), node, ticked); });
    });
    // A double-click on a chunk opens its fields.
    treeMexViewport = treeMex->viewport();
    // The filter watches the viewport because mouse events go to it rather than to the tree
    // widget.
    treeMexViewport->installEventFilter(this);
    connect(cmdMexAdd, &QPushButton::clicked, this, [this] { command([this] { addOrCloneChunk(ws()); }); });
    connect(cmdMexDelete, &QPushButton::clicked, this, [this] { command([this] { deleteSelectedChunk(ws()); }); });
    connect(mexZoom, &QPushButton::clicked, this, [this] {
        command([this] {
            const KeyedTree& tree = ws().mex.tree;
            const KeyedTree::Position node = ws().panels.chunk.selectedNode;
            std::string kind;
            int index = -1;
            // Zoom acts only when the selected node still exists, its key parses as a chunk key
            // and the parsed index is below chunkCount. Otherwise it does nothing. The preview is
            // rendered explicitly after the view moves.
            if (tree.contains(node) && parseMexChunkKey(tree.key(node), kind, index) && index < ws().mex.chunkCount()) {
                zoomToChunk(window_.preview(), ws().mex.chunks[static_cast<std::size_t>(index)]);
                window_.previewScene().render();
            }
        });
    });
    return page;
}

QWidget* ShipInfoPages::buildMexData()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("pageMexData"));
    auto* v = new QVBoxLayout(page);
    auto* g = new QGridLayout;
    lblChunkID = valueLabel(page, "lblChunkID", tr("Chunk ID"), tr("Chunk ID:"));
    txtChunkId = lineEdit(page, "txtChunkId", tr("Chunk ID"));
    lblChunkID->setBuddy(txtChunkId);
    g->addWidget(lblChunkID, 0, 0);
    g->addWidget(txtChunkId, 0, 1, 1, 2);
    // Nine captions are made up front: 0–2 for position, 3–5 for orientation, 6–7 for the angles
    // and 8 for the name. Their texts and visibility come from the model in refreshFields.
    for (int i = 0; i < 9; ++i) {
        mexLabel[i] = new QLabel(page);
        mexLabel[i]->setObjectName(QStringLiteral("mexLabel%1").arg(i));
    }
    txtMexName = lineEdit(page, "txtMexName", tr("Chunk name"));
    mexLabel[8]->setBuddy(txtMexName);
    g->addWidget(mexLabel[8], 1, 0);
    g->addWidget(txtMexName, 1, 1, 1, 2);
    // Each row of boxes under its three captions.
    const auto vectorRow = [&](std::array<QLineEdit*, 3>& boxes, const char* name, int firstLabel, int row) {
        for (int c = 0; c < 3; ++c) {
            boxes[c] = lineEdit(page, name, QString());
            boxes[c]->setObjectName(QStringLiteral("%1%2").arg(QLatin1String(name)).arg(c));
            mexLabel[firstLabel + c]->setBuddy(boxes[c]);
            g->addWidget(mexLabel[firstLabel + c], row, c);
            g->addWidget(boxes[c], row + 1, c);
        }
    };
    vectorRow(txtMexPos, "txtMexPos", 0, 2);
    vectorRow(txtMexOrt, "txtMexOrt", 3, 4);
    // The two angle boxes take grid rows 6 and 7, in the first two columns.
    for (int c = 0; c < 2; ++c) {
        txtAngle[c] = lineEdit(page, "txtAngle", QString());
        txtAngle[c]->setObjectName(QStringLiteral("txtAngle%1").arg(c));
        mexLabel[6 + c]->setBuddy(txtAngle[c]);
        g->addWidget(mexLabel[6 + c], 6, c);
        g->addWidget(txtAngle[c], 7, c);
    }
    v->addLayout(g);
    cmdMexEditApply = button(page, "cmdMexEditApply", tr("Apply Changes"));
    v->addWidget(cmdMexEditApply, 0, Qt::AlignLeft);
    v->addStretch(1);
    cmdAttachMex = button(page, "cmdAttachMex", tr("Attach existing MEX file to ship"));
    v->addWidget(cmdAttachMex);

    // What is typed goes to the model at once, so a redraw in between shows
    // it back rather than the old text.
    for (QLineEdit* box : {txtChunkId, txtMexName, txtMexPos[0], txtMexPos[1], txtMexPos[2], txtMexOrt[0],
                           txtMexOrt[1], txtMexOrt[2], txtAngle[0], txtAngle[1]}) {
        // Enter in any chunk box clicks Apply, which runs the command with the fields just read.
        connect(box, &QLineEdit::returnPressed, cmdMexEditApply, &QPushButton::click);
        connect(box, &QLineEdit::textEdited, this, [this] { readFields(); });
    }
    connect(cmdMexEditApply, &QPushButton::clicked, this, [this] { command([this] { applyChunkChanges(ws()); }); });
    connect(cmdAttachMex, &QPushButton::clicked, this, [this] { command([this] { attachMexFile(ws()); }); });
    return page;
}

QWidget* ShipInfoPages::buildShipFileData()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("pageShipFileData"));
    auto* v = new QVBoxLayout(page);
    auto* frame = new QGroupBox(tr("Experimental SHP file information"), page);
    frame->setObjectName(QStringLiteral("fraShpGunInfo"));
    shipFileData = frame;
    auto* form = new QFormLayout(frame);
    // Starts empty; refreshFields fills it from the workspace's gun object list.
    cmbShpGunName = combo(frame, "cmbShpGunName", tr("Actual name"), {});
    cmbShpGunType = combo(frame, "cmbShpGunType", tr("Gun Type"),
                          {tr("Fixed"), tr("Turreted"), tr("Missiles"), tr("Mines")});
    // Gun type and gun name are display-only here and are never read back.
    cmbShpGunType->setEnabled(false);
    form->addRow(tr(" Actual name:"), cmbShpGunName);
    form->addRow(tr("Gun Type:"), cmbShpGunType);
    const char* infoNames[2] = {"Recoil:", "Barrel Length:"};
    for (int i = 0; i < 2; ++i) {
        txtShpGunInfo[i] = lineEdit(frame, "txtShpGunInfo", tr(infoNames[i]).remove(':'));
        txtShpGunInfo[i]->setObjectName(QStringLiteral("txtShpGunInfo%1").arg(i));
        form->addRow(tr(infoNames[i]), txtShpGunInfo[i]);
    }
    txtShpGunObject = lineEdit(frame, "txtShpGunObject", tr("Gun name"));
    txtShpGunObject->setEnabled(false);
    form->addRow(tr("Name:"), txtShpGunObject);
    const QString angleNames[6] = {tr("Minimum turn angle"),  tr("Maximum turn angle"), tr("Minimum declination"),
                                   tr("Maximum declination"), tr("Gun angle 5"),        tr("Gun angle 6")};
    auto* angles = new QGridLayout;
    for (int i = 0; i < 6; ++i) {
        txtShpGunAngles[i] = lineEdit(frame, "txtShpGunAngles", angleNames[i]);
        txtShpGunAngles[i]->setObjectName(QStringLiteral("txtShpGunAngles%1").arg(i));
        // Two boxes per row: the row is i / 2 and the column is i % 2. For example, index 3 lands
        // at row 1, column 1.
        angles->addWidget(txtShpGunAngles[i], i / 2, i % 2);
    }
    form->addRow(tr("Ship Gun Info:"), angles);
    cmdShpApply = button(frame, "cmdShpApply", tr("Apply"));
    form->addRow(QString(), cmdShpApply);
    for (QLineEdit* box : {txtShpGunInfo[0], txtShpGunInfo[1], txtShpGunAngles[0], txtShpGunAngles[1],
                           txtShpGunAngles[2], txtShpGunAngles[3], txtShpGunAngles[4], txtShpGunAngles[5]})
        connect(box, &QLineEdit::textEdited, this, [this] { readFields(); });
    v->addWidget(frame);
    v->addStretch(1);
    connect(cmdShpApply, &QPushButton::clicked, this, [this] { command([this] { applyGunSettings(ws()); }); });
    return page;
}

// Copies only the editable texts and the gun-name choice. Visibility and enabled state stay owned
// by the model, and the disabled gun type and gun name boxes are not read.
void ShipInfoPages::readFields()
{
    ChunkPanel& p = ws().panels.chunk;
    p.txtChunkId.text = txtChunkId->text().toStdString();
    p.txtMexName.text = txtMexName->text().toStdString();
    for (std::size_t i = 0; i < 3; ++i) {
        p.txtMexPos[i].text = txtMexPos[i]->text().toStdString();
        p.txtMexOrt[i].text = txtMexOrt[i]->text().toStdString();
    }
    for (std::size_t i = 0; i < 2; ++i) {
        p.txtAngle[i].text = txtAngle[i]->text().toStdString();
        p.txtShpGunInfo[i] = txtShpGunInfo[i]->text().toStdString();
    }
    for (std::size_t i = 0; i < 6; ++i)
        p.txtShpGunAngles[i] = txtShpGunAngles[i]->text().toStdString();
    p.cmbShpGunName = cmbShpGunName->currentText().toStdString();
}

bool ShipInfoPages::eventFilter(QObject* watched, QEvent* event)
{
    // The viewport gets events while the tree is torn down, when treeMex is no
    // longer a tree: only a double click reaches for it.
    if (event->type() == QEvent::MouseButtonDblClick && watched == treeMexViewport) {
        // The position is in viewport coordinates, which is what itemAt expects.
        const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
        std::string kind;
        int index = -1;
        // Only a row whose key parses as a chunk key switches to "Mex Data" (index 1). The event
        // is then consumed, so the tree does not also react to that double-click.
        if (const QTreeWidgetItem* item = treeMex->itemAt(at);
            item && parseMexChunkKey(item->data(0, kKeyRole).toString().toStdString(), kind, index)) {
            SSTab3->setCurrentIndex(1);
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

// Maps a row back to its node through the stored key. A null row gives kNone.
KeyedTree::Position ShipInfoPages::positionOf(const QTreeWidgetItem* item) const
{
    if (!item)
        return KeyedTree::kNone;
    return window_.workspace().mex.tree.find(item->data(0, kKeyRole).toString().toStdString());
}

// A linear search over every row, comparing keys. Returns nullptr for a node that is not in the
// tree or has no row.
QTreeWidgetItem* ShipInfoPages::itemOf(KeyedTree::Position node) const
{
    const KeyedTree& tree = window_.workspace().mex.tree;
    if (!tree.contains(node))
        return nullptr;
    const QString key = QString::fromStdString(tree.key(node));
    for (QTreeWidgetItemIterator it(treeMex); *it; ++it)
        if ((*it)->data(0, kKeyRole).toString() == key)
            return *it;
    return nullptr;
}

// The tree is refreshed before the fields.
void ShipInfoPages::refresh()
{
    refreshTree();
    refreshFields();
}

// Builds a text signature with one "key\ttext\tdepth" line per node, in collection order. Depth is
// counted by walking up the parents, so a root is 0 and its child is 1.
void ShipInfoPages::refreshTree()
{
    const KeyedTree& tree = ws().mex.tree;
    std::string shape;
    for (KeyedTree::Position node : tree.collectionOrder()) {
        int depth = 0;
        for (KeyedTree::Position up = tree.parent(node); up != KeyedTree::kNone; up = tree.parent(up))
            ++depth;
        shape += tree.key(node) + '\t' + tree.text(node) + '\t' + std::to_string(depth) + '\n';
    }
    // Signals are blocked for the rest of the refresh. Clearing, ticking and setting the current
    // row therefore never reach the handlers and start commands.
    const QSignalBlocker quiet(treeMex);
    if (shape != shownShape_) {
        shownShape_ = shape;
        treeMex->clear();
        // A std::function lets the lambda call itself for each child. After a rebuild only the top
        // level is expanded.
        std::function<void(QTreeWidgetItem*, KeyedTree::Position)> add = [&](QTreeWidgetItem* parent,
                                                                             KeyedTree::Position node) {
            auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(treeMex);
            item->setText(0, QString::fromStdString(tree.text(node)));
            item->setData(0, kKeyRole, QString::fromStdString(tree.key(node)));
            for (KeyedTree::Position child : tree.children(node))
                add(item, child);
        };
        for (KeyedTree::Position root : tree.roots())
            add(nullptr, root);
        treeMex->expandToDepth(0);
    }
    // Ticks are reapplied on every refresh, even when the shape is unchanged, because the
    // signature does not include them.
    for (QTreeWidgetItemIterator it(treeMex); *it; ++it) {
        const KeyedTree::Position node = positionOf(*it);
        if (node != KeyedTree::kNone)
            (*it)->setCheckState(0, tree.tick(node) ? Qt::Checked : Qt::Unchecked);
    }
    // The view moves only to a chunk that became the selected one.
    QTreeWidgetItem* current = itemOf(ws().panels.chunk.selectedNode);
    // When nothing is selected, current is nullptr and the current row is cleared. The scroll
    // happens only when a row is found.
    if (treeMex->currentItem() != current) {
        treeMex->setCurrentItem(current);
        if (current)
            treeMex->scrollToItem(current);
    }
}

void ShipInfoPages::refreshFields()
{
    const ChunkPanel& p = ws().panels.chunk;
    lblMexKey->setText(QString::fromStdString(p.lblMexKey));
    // Without a loaded ship, the Add/Clone, Delete, Zoom and Attach buttons stay disabled whatever
    // the panel flags say.
    cmdMexAdd->setEnabled(ws().shipLoaded && p.addCloneEnabled);
    cmdMexDelete->setEnabled(ws().shipLoaded && ws().panels.controls.mexDelete);
    mexZoom->setEnabled(ws().shipLoaded);
    lblChunkID->setVisible(p.lblChunkIDVisible);
    showBox(txtChunkId, p.txtChunkId);
    showBox(txtMexName, p.txtMexName);
    for (std::size_t i = 0; i < 3; ++i) {
        showBox(txtMexPos[i], p.txtMexPos[i]);
        showBox(txtMexOrt[i], p.txtMexOrt[i]);
    }
    for (std::size_t i = 0; i < 2; ++i)
        showBox(txtAngle[i], p.txtAngle[i]);
    for (std::size_t i = 0; i < 9; ++i) {
        showCaption(mexLabel[i], p.mexLabel[i]);
        // Each caption's text also becomes its box's accessible name, so a box is announced by the
        // caption it currently shows.
        if (QLineEdit* box = qobject_cast<QLineEdit*>(mexLabel[i]->buddy()))
            box->setAccessibleName(QString::fromStdString(p.mexLabel[i].text));
    }
    cmdMexEditApply->setEnabled(p.applyEnabled);
    cmdAttachMex->setEnabled(ws().shipLoaded);
    shipFileData->setEnabled(p.shipFileDataEnabled);
    // Refills the gun-name combo from the workspace's gun object list.
    showEntriesKeepingChoice(cmbShpGunName, ws().panels.gunObjectList);
    for (std::size_t i = 0; i < 2; ++i)
        showText(txtShpGunInfo[i], p.txtShpGunInfo[i]);
    for (std::size_t i = 0; i < 6; ++i)
        showText(txtShpGunAngles[i], p.txtShpGunAngles[i]);
}

} // namespace skelvar
