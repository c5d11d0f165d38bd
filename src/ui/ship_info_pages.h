#pragma once
#include <array>
#include <functional>
#include <string>

#include <QObject>

#include "base/keyed_tree.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace skelvar {

class MainWindow;
class Workspace;

// The "Ship Info" tab: "Elements" (the extension tree and its buttons),
// "Mex Data" (the chunk fields) and "Ship File Data" (the gun settings), a
// view over the workspace's extension tree and ws.panels.chunk.
class ShipInfoPages : public QObject {
    Q_OBJECT
public:
    explicit ShipInfoPages(MainWindow& window);

    // The inner tab control with its three pages.
    QTabWidget* build();
    void refresh();
    // The tree row of a node, nullptr when it is not shown.
    QTreeWidgetItem* itemOf(KeyedTree::Position node) const;
    bool eventFilter(QObject* watched, QEvent* event) override;

    // "Ship File Data": the experimental gun settings, never opened.
    static constexpr int kShipFileDataPage = 2;
    QTabWidget* SSTab3 = nullptr;
    // Elements.
    QTreeWidget* treeMex = nullptr;
    // The tree's viewport, which the double-click filter watches; kept so the
    // filter never has to ask a tree that is being destroyed for it.
    QWidget* treeMexViewport = nullptr;
    QLabel* lblMexKey = nullptr;
    QPushButton *cmdMexAdd = nullptr, *cmdMexDelete = nullptr, *mexZoom = nullptr;
    // Mex Data.
    QLabel* lblChunkID = nullptr;
    QLineEdit *txtChunkId = nullptr, *txtMexName = nullptr;
    std::array<QLineEdit*, 3> txtMexPos{}, txtMexOrt{};
    std::array<QLineEdit*, 2> txtAngle{};
    std::array<QLabel*, 9> mexLabel{};
    QPushButton *cmdMexEditApply = nullptr, *cmdAttachMex = nullptr;
    // Ship File Data: the frame that the editor keeps disabled.
    QWidget* shipFileData = nullptr;
    QComboBox *cmbShpGunName = nullptr, *cmbShpGunType = nullptr;
    std::array<QLineEdit*, 2> txtShpGunInfo{};
    QLineEdit* txtShpGunObject = nullptr;
    std::array<QLineEdit*, 6> txtShpGunAngles{};
    QPushButton* cmdShpApply = nullptr;

private:
    Workspace& ws();
    QWidget* buildElements();
    QWidget* buildMexData();
    QWidget* buildShipFileData();
    void readFields();
    void command(const std::function<void()>& f);
    void refreshTree();
    void refreshFields();
    KeyedTree::Position positionOf(const QTreeWidgetItem* item) const;

    MainWindow& window_;
    // What the tree shows: node keys, texts and depths in collection order;
    // rebuilt only when that changes, so expansion and scrolling stay.
    std::string shownShape_;
};

} // namespace skelvar
