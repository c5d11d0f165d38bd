#pragma once
#include <string>

#include <QStandardItemModel>
#include <QTreeView>

#include "base/keyed_tree.h"
#include "ui/command_runner.h"

namespace skelvar {

class Workspace;

// treeHeirachy: a view of the workspace's hierarchy tree. Clicks, ticks,
// label edits, drags and drops become the hierarchy commands, each run
// through the window's command runner; the view follows the tree when the
// window refreshes.
class HierarchyTree : public QTreeView {
    Q_OBJECT
public:
    HierarchyTree(Workspace& ws, CommandRunner run, QWidget* parent = nullptr);

    // Shows the workspace's tree: drawn again only when its nodes or their
    // nesting changed; otherwise names and ticks change in place, so the
    // branches the user opened or closed and the scroll position stay. The
    // selected node becomes current when it is not.
    void refresh();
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
    void rebuild();
    // The row of `node` was clicked (or became current from the keyboard):
    // selects its object unless it is the selected one already.
    void nodeClicked(KeyedTree::Position node);
    void itemChanged(QStandardItem* item);
    void addNode(QStandardItem* parent, KeyedTree::Position node);
    void setDropHighlight(KeyedTree::Position node);
    void startNodeDrag();

    Workspace& ws_;
    CommandRunner run_;
    QStandardItemModel model_;
    bool updating_ = false;
    // The nodes and their nesting the view was drawn from.
    std::string shownShape_;
};

// Seconds since midnight, as the drag timing counts them.
double secondsOfDay();

} // namespace skelvar
