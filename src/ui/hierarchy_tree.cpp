/*
 * Mirrors the workspace's hierarchy tree in a QStandardItemModel and sends the user's gestures on
 * it back as hierarchy commands through the command runner. Each item stores its tree position
 * under kPositionRole, which is how positionAt and indexOf map between rows and nodes. refresh
 * compares a string of positions and depths with the one the view was last built from: when they
 * differ the model is rebuilt, and otherwise names and ticks are changed in place. The updating_
 * flag is raised while the view changes its own items or current row, so itemChanged and
 * currentChanged do not take those changes for the user's. A drag carries the workspace's nodX,
 * and the drop command runs on the next turn of the event loop.
 */
#include "ui/hierarchy_tree.h"

#include <functional>

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QHeaderView>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTime>
#include <QTimer>

#include "app/object_commands.h"
#include "app/workspace.h"
#include "panels/hierarchy.h"
#include "ui/tick_box_clicks.h"

namespace skelvar {

namespace {

// Each item's node position, as an int; positionAt, indexOf, refresh and itemChanged all read it
// from this role.
constexpr int kPositionRole = Qt::UserRole + 1;

// The nodes in the order the view shows them, each with its depth: what
// decides whether the view must be drawn again.
std::string shapeOf(const KeyedTree& tree)
{
    std::string shape;
    // The walk visits a parent before its children, so a root 3 with children 5 and 7 gives
    // "3:0;5:1;7:1;" and moving 7 under 5 gives "3:0;5:1;7:2;", while a rename or a tick leaves
    // the string equal.
    const std::function<void(KeyedTree::Position, int)> walk = [&](KeyedTree::Position node, int depth) {
        shape += std::to_string(node) + ':' + std::to_string(depth) + ';';
        for (KeyedTree::Position child : tree.children(node))
            walk(child, depth + 1);
    };
    for (KeyedTree::Position root : tree.roots())
        walk(root, 0);
    return shape;
}

} // namespace

// Milliseconds since local midnight over 1000, so 12:00:01.500 gives 43201.5; the count starts
// again from 0 at midnight.
double secondsOfDay() { return QTime::currentTime().msecsSinceStartOfDay() / 1000.0; }

HierarchyTree::HierarchyTree(Workspace& ws, CommandRunner run, QWidget* parent)
    : QTreeView(parent), ws_(ws), run_(std::move(run))
{
    setObjectName(QStringLiteral("treeHeirachy"));
    setAccessibleName(QStringLiteral("Object hierarchy"));
    setModel(&model_);
    header()->hide();
    setRootIsDecorated(true);
    setIndentation(16);
    // F2, or a slow second click on the selected row, edits its name.
    setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Drop events reach the viewport, so it must accept them as the view does; the built-in
    // indicator is off because the drop target is shown with a background highlight instead.
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDropIndicatorShown(false);
    // One signal carries both tick and text changes; itemChanged tells them apart by comparing
    // with the tree.
    connect(&model_, &QStandardItemModel::itemChanged, this, &HierarchyTree::itemChanged);
    // A click on the row that is already current selects its object too
    // (after a click on empty preview space or an undo it is not selected).
    connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) { nodeClicked(positionAt(index)); });
    // A click on a row's tick box becomes a quick tick command for that row's node with the new
    // state.
    new TickBoxClicks(this, [this](const QModelIndex& index, bool ticked) {
        const KeyedTree::Position node = positionAt(index);
        run_([this, node, ticked] { hierarchyNodeTicked(ws_, node, ticked); }, CommandKind::Quick);
    });
}

KeyedTree::Position HierarchyTree::positionAt(const QModelIndex& index) const
{
    return index.isValid() ? index.data(kPositionRole).toInt() : KeyedTree::kNone;
}

QModelIndex HierarchyTree::indexOf(KeyedTree::Position node) const
{
    // kNone returns an invalid index without a search; otherwise this is the first item anywhere
    // in the model whose position equals the node, or an invalid index when the node is not shown.
    if (node == KeyedTree::kNone)
        return {};
    const QModelIndexList found =
        model_.match(model_.index(0, 0), kPositionRole, node, 1, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? QModelIndex() : found.front();
}

void HierarchyTree::addNode(QStandardItem* parent, KeyedTree::Position node)
{
    // One item per node, built recursively in the tree's child order; the tooltip shows the node's
    // key, and every item can be renamed, ticked, dragged and dropped on.
    auto* item = new QStandardItem(QString::fromStdString(ws_.hierarchy.text(node)));
    item->setData(node, kPositionRole);
    item->setCheckable(true);
    item->setCheckState(ws_.hierarchy.tick(node) ? Qt::Checked : Qt::Unchecked);
    item->setEditable(true);
    item->setDropEnabled(true);
    item->setDragEnabled(true);
    item->setToolTip(QString::fromStdString(ws_.hierarchy.key(node)));
    parent->appendRow(item);
    for (KeyedTree::Position child : ws_.hierarchy.children(node))
        addNode(item, child);
}

void HierarchyTree::rebuild()
{
    // A new ship starts at the top; the same ship changed keeps its place.
    const bool fresh = model_.rowCount() == 0;
    // The scroll value is read before clear() empties the view; it is put back after expandAll,
    // once the rows it points into exist again.
    const int scroll = verticalScrollBar()->value();
    model_.clear();
    for (KeyedTree::Position root : ws_.hierarchy.roots())
        addNode(model_.invisibleRootItem(), root);
    expandAll();
    if (!fresh)
        verticalScrollBar()->setValue(scroll);
    // Recorded after the build, so the next refresh rebuilds only when the tree's shape differs
    // from this one.
    shownShape_ = shapeOf(ws_.hierarchy);
}

void HierarchyTree::refresh()
{
    // Held for the whole refresh, including setCurrentIndex below, so neither the item updates nor
    // the move of the current row run commands.
    updating_ = true;
    if (shapeOf(ws_.hierarchy) != shownShape_) {
        rebuild();
    } else {
        // Equal shapes mean the model's rows match the tree's nodes one for one; text and tick are
        // set only when they differ, so unchanged items emit no itemChanged.
        const std::function<void(QStandardItem*)> follow = [&](QStandardItem* parent) {
            for (int row = 0; row < parent->rowCount(); ++row) {
                QStandardItem* item = parent->child(row);
                const KeyedTree::Position node = item->data(kPositionRole).toInt();
                const QString text = QString::fromStdString(ws_.hierarchy.text(node));
                if (item->text() != text)
                    item->setText(text);
                const Qt::CheckState tick = ws_.hierarchy.tick(node) ? Qt::Checked : Qt::Unchecked;
                if (item->checkState() != tick)
                    item->setCheckState(tick);
                follow(item);
            }
        };
        follow(model_.invisibleRootItem());
    }
    // A selected node of kNone, or one not shown, leaves the current row as it is.
    const QModelIndex current = indexOf(ws_.panels.hierarchy.selectedNode);
    if (current.isValid() && current != currentIndex())
        setCurrentIndex(current);
    updating_ = false;
}

void HierarchyTree::nodeClicked(KeyedTree::Position node)
{
    if (!ws_.hierarchy.contains(node))
        return;
    // The object counts as selected only when the workspace's object index matches the node's key;
    // after a click on empty preview space the index is negative, so the click command runs again.
    const bool selectedAlready = node == ws_.panels.hierarchy.selectedNode && ws_.selectedObject >= 0 &&
                                 ws_.selectedObject == objectIndexOfKey(ws_.hierarchy.key(node));
    if (!selectedAlready)
        run_([this, node] { hierarchyNodeClicked(ws_, node); }, CommandKind::Quick);
}

void HierarchyTree::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    // The base call comes first so the view's own current-row handling is done before the
    // selection command runs.
    QTreeView::currentChanged(current, previous);
    // The keyboard moves the current row: it selects as a click does.
    if (!updating_ && current.isValid())
        nodeClicked(positionAt(current));
}

void HierarchyTree::itemChanged(QStandardItem* item)
{
    if (updating_)
        return;
    const KeyedTree::Position node = item->data(kPositionRole).toInt();
    if (!ws_.hierarchy.contains(node))
        return;
    // A tick state that differs from the tree's is a tick; only when the tick agrees is the text
    // compared for a rename.
    const bool ticked = item->checkState() == Qt::Checked;
    if (ticked != ws_.hierarchy.tick(node)) {
        // Space on the current row.
        run_([this, node, ticked] { hierarchyNodeTicked(ws_, node, ticked); }, CommandKind::Quick);
        return;
    }
    const std::string text = item->text().toStdString();
    if (text == ws_.hierarchy.text(node))
        return;
    bool renamed = false;
    // The runner calls the lambda before returning, so text and renamed can be captured by
    // reference; renamed stays false when the runner refuses the command.
    run_([this, node, &text, &renamed] {
        // The rename acts on the selected node, and the edit began on this one.
        if (ws_.panels.hierarchy.selectedNode != node)
            hierarchyNodeClicked(ws_, node);
        renamed = renameHierarchyNode(ws_, node, text);
    }, CommandKind::Quick);
    if (!renamed) {
        // Refused (a name in use, or another command running): the old name.
        updating_ = true;
        if (QStandardItem* shown = model_.itemFromIndex(indexOf(node)))
            shown->setText(QString::fromStdString(ws_.hierarchy.text(node)));
        updating_ = false;
    }
}

void HierarchyTree::mousePressEvent(QMouseEvent* event)
{
    // The base press runs first; a View command is refused without a busy message while another
    // command runs.
    QTreeView::mousePressEvent(event);
    if (event->button() == Qt::LeftButton)
        run_([this] { hierarchyMouseDown(ws_, secondsOfDay()); }, CommandKind::View);
}

void HierarchyTree::mouseMoveEvent(QMouseEvent* event)
{
    // A node is dragged only once the button was held long enough; a quick
    // flick across the tree moves nothing.
    bool drag = false;
    // buttons() gives the buttons held now; drag stays false when the runner refuses, so no drag
    // starts then.
    const bool held = event->buttons() & Qt::LeftButton;
    run_([this, held, &drag] { drag = hierarchyMouseMove(ws_, secondsOfDay(), held); }, CommandKind::View);
    if (drag)
        startNodeDrag();
}

void HierarchyTree::mouseReleaseEvent(QMouseEvent* event)
{
    run_([this] { hierarchyMouseUp(ws_); }, CommandKind::View);
    QTreeView::mouseReleaseEvent(event);
}

void HierarchyTree::startNodeDrag()
{
    // The node to drag is the workspace's nodX; when it no longer names a node in the tree,
    // nothing is dragged.
    const KeyedTree::Position node = ws_.panels.hierarchy.nodX;
    if (!ws_.hierarchy.contains(node))
        return;
    auto* drag = new QDrag(this);
    auto* mime = new QMimeData;
    // The payload is the position as decimal text; the drop only checks the type and reads nodX
    // again.
    mime->setData(kNodeMimeType, QByteArray::number(node));
    drag->setMimeData(mime);
    const QIcon icon = window()->windowIcon();
    if (!icon.isNull())
        drag->setPixmap(icon.pixmap(32, 32));
    // exec returns only once the drag has ended, so the mouse-up command that ends the gesture is
    // run here.
    drag->exec(Qt::MoveAction);
    run_([this] { hierarchyMouseUp(ws_); }, CommandKind::View);
}

void HierarchyTree::setDropHighlight(KeyedTree::Position node)
{
    // The old highlight is cleared before the new one is set, so passing the same node keeps its
    // highlight; setData emits itemChanged, hence the flag.
    const KeyedTree::Position old = ws_.panels.hierarchy.dropHighlight;
    ws_.panels.hierarchy.dropHighlight = node;
    updating_ = true;
    if (QStandardItem* item = model_.itemFromIndex(indexOf(old)))
        item->setData(QVariant(), Qt::BackgroundRole);
    if (QStandardItem* item = model_.itemFromIndex(indexOf(node)))
        item->setData(palette().highlight().color().lighter(160), Qt::BackgroundRole);
    updating_ = false;
}

void HierarchyTree::dragEnterEvent(QDragEnterEvent* event)
{
    // Only hierarchy nodes from this kind of view are accepted; files and other drags are ignored.
    if (event->mimeData()->hasFormat(kNodeMimeType))
        event->acceptProposedAction();
    else
        event->ignore();
}

void HierarchyTree::dragMoveEvent(QDragMoveEvent* event)
{
    if (!event->mimeData()->hasFormat(kNodeMimeType)) {
        event->ignore();
        return;
    }
    // Empty space under the pointer gives kNone, which clears the highlight.
    setDropHighlight(positionAt(indexAt(event->position().toPoint())));
    event->acceptProposedAction();
}

void HierarchyTree::dragLeaveEvent(QDragLeaveEvent* event)
{
    setDropHighlight(KeyedTree::kNone);
    QTreeView::dragLeaveEvent(event);
}

void HierarchyTree::dropEvent(QDropEvent* event)
{
    if (!event->mimeData()->hasFormat(kNodeMimeType)) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction); // the view itself removes nothing
    event->accept();
    // The drop runs once the drag has ended, so its message box (a refused
    // move) does not open inside the drag's own event loop.
    const QPoint at = event->position().toPoint();
    // The point is copied into the deferred call, since the event is gone by the time it runs.
    QTimer::singleShot(0, this, [this, at] { dropAt(at); });
}

void HierarchyTree::dropAt(const QPoint& viewportPoint)
{
    // The target is read before the highlight is cleared and may be kNone for a drop on empty
    // space; it goes to the drop command as it is.
    const KeyedTree::Position target = positionAt(indexAt(viewportPoint));
    setDropHighlight(KeyedTree::kNone);
    run_([this, target] { dropHierarchyNode(ws_, ws_.panels.hierarchy.nodX, target); }, CommandKind::Quick);
}

} // namespace skelvar
