#pragma once
#include <QStandardItemModel>
#include <QTreeView>

#include "base/keyed_tree.h"

namespace skelvar {

class Workspace;

// treeHeirachy: a view of the workspace's hierarchy tree. Clicks, ticks,
// label edits and drops become the hierarchy commands; the view is rebuilt
// from the tree when the window is told the objects changed.
class HierarchyTree : public QTreeView {
    Q_OBJECT
public:
    HierarchyTree(Workspace& ws, QWidget* parent = nullptr);

    // Shows the workspace's tree again, the selected node current.
    void rebuild();
    // The tree position shown at a row, kNone for none.
    KeyedTree::Position positionAt(const QModelIndex& index) const;
    QModelIndex indexOf(KeyedTree::Position node) const;
    // The drop of the dragged node (nodX) on the node at a viewport point.
    void dropAt(const QPoint& viewportPoint);

    static constexpr const char* kNodeMimeType = "application/x-skelvar-hierarchy-node";

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    void itemChanged(QStandardItem* item);
    void addNode(QStandardItem* parent, KeyedTree::Position node);
    void setDropHighlight(KeyedTree::Position node);
    void startNodeDrag();

    Workspace& ws_;
    QStandardItemModel model_;
    bool updating_ = false;
};

// Seconds since midnight, as the drag timing counts them.
double secondsOfDay();

} // namespace skelvar
