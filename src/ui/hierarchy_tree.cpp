#include "ui/hierarchy_tree.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QHeaderView>
#include <QMimeData>
#include <QMouseEvent>
#include <QTime>
#include <QTimer>

#include "app/object_commands.h"
#include "app/workspace.h"

namespace skelvar {

namespace {
constexpr int kPositionRole = Qt::UserRole + 1;
}

double secondsOfDay() { return QTime::currentTime().msecsSinceStartOfDay() / 1000.0; }

HierarchyTree::HierarchyTree(Workspace& ws, QWidget* parent) : QTreeView(parent), ws_(ws)
{
    setObjectName(QStringLiteral("treeHeirachy"));
    setAccessibleName(QStringLiteral("Object hierarchy"));
    setModel(&model_);
    header()->hide();
    setRootIsDecorated(true);
    setIndentation(16);
    setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDropIndicatorShown(false);
    connect(&model_, &QStandardItemModel::itemChanged, this, &HierarchyTree::itemChanged);
}

KeyedTree::Position HierarchyTree::positionAt(const QModelIndex& index) const
{
    return index.isValid() ? index.data(kPositionRole).toInt() : KeyedTree::kNone;
}

QModelIndex HierarchyTree::indexOf(KeyedTree::Position node) const
{
    if (node == KeyedTree::kNone)
        return {};
    const QModelIndexList found =
        model_.match(model_.index(0, 0), kPositionRole, node, 1, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? QModelIndex() : found.front();
}

void HierarchyTree::addNode(QStandardItem* parent, KeyedTree::Position node)
{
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
    updating_ = true;
    model_.clear();
    for (KeyedTree::Position root : ws_.hierarchy.roots())
        addNode(model_.invisibleRootItem(), root);
    expandAll();
    const QModelIndex current = indexOf(ws_.panels.hierarchy.selectedNode);
    if (current.isValid())
        setCurrentIndex(current);
    updating_ = false;
}

void HierarchyTree::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTreeView::currentChanged(current, previous);
    if (updating_ || !current.isValid())
        return;
    const KeyedTree::Position node = positionAt(current);
    if (ws_.hierarchy.contains(node) && node != ws_.panels.hierarchy.selectedNode)
        hierarchyNodeClicked(ws_, node);
}

void HierarchyTree::itemChanged(QStandardItem* item)
{
    if (updating_)
        return;
    const KeyedTree::Position node = item->data(kPositionRole).toInt();
    if (!ws_.hierarchy.contains(node))
        return;
    const bool ticked = item->checkState() == Qt::Checked;
    if (ticked != ws_.hierarchy.tick(node)) {
        hierarchyNodeTicked(ws_, node, ticked);
        return;
    }
    const std::string text = item->text().toStdString();
    if (text != ws_.hierarchy.text(node)) {
        // The rename command selects the node it acts on, as the edit began there.
        if (ws_.panels.hierarchy.selectedNode != node)
            hierarchyNodeClicked(ws_, node);
        if (!renameHierarchyNode(ws_, node, text)) {
            updating_ = true;
            item->setText(QString::fromStdString(ws_.hierarchy.text(node)));
            updating_ = false;
        }
    }
}

void HierarchyTree::mousePressEvent(QMouseEvent* event)
{
    QTreeView::mousePressEvent(event);
    if (event->button() == Qt::LeftButton)
        hierarchyMouseDown(ws_, secondsOfDay());
}

void HierarchyTree::mouseMoveEvent(QMouseEvent* event)
{
    // A node is dragged only once the button was held long enough; a quick
    // flick across the tree moves nothing.
    if (hierarchyMouseMove(ws_, secondsOfDay(), event->buttons() & Qt::LeftButton))
        startNodeDrag();
}

void HierarchyTree::mouseReleaseEvent(QMouseEvent* event)
{
    hierarchyMouseUp(ws_);
    QTreeView::mouseReleaseEvent(event);
}

void HierarchyTree::startNodeDrag()
{
    const KeyedTree::Position node = ws_.panels.hierarchy.nodX;
    if (!ws_.hierarchy.contains(node))
        return;
    auto* drag = new QDrag(this);
    auto* mime = new QMimeData;
    mime->setData(kNodeMimeType, QByteArray::number(node));
    drag->setMimeData(mime);
    const QIcon icon = window()->windowIcon();
    if (!icon.isNull())
        drag->setPixmap(icon.pixmap(32, 32));
    drag->exec(Qt::MoveAction);
    hierarchyMouseUp(ws_);
}

void HierarchyTree::setDropHighlight(KeyedTree::Position node)
{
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
    QTimer::singleShot(0, this, [this, at] { dropAt(at); });
}

void HierarchyTree::dropAt(const QPoint& viewportPoint)
{
    const KeyedTree::Position target = positionAt(indexAt(viewportPoint));
    setDropHighlight(KeyedTree::kNone);
    dropHierarchyNode(ws_, ws_.panels.hierarchy.nodX, target);
    rebuild();
}

} // namespace skelvar
