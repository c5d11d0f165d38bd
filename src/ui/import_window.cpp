// frmImport ("Skelvar Import": objects from another geometry file) and the
// OBJ entry of the "&Import" menu.

#include <functional>

#include <QDialog>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

#include "app/import_commands.h"
#include "base/text.h"
#include "panels/editor_panels.h"
#include "ui/main_window.h"
#include "ui/tool_window_parts.h"

namespace skelvar {

namespace {

// Pairs of description and pattern joined by bars, OBJ files first and then all files, for the
// host's open-file request below.
constexpr const char* kObjFileFilter = "Wavefront OBJ files (*.obj)|*.obj|All Files (*.*)|*.*";

// The window over an ImportWindow: its tree with a tick box per object,
// "Import Selected Objects", and the "&File" menu to list another file.
class ImportDialog : public QDialog {
public:
    // The dialog borrows the caller's ImportWindow by reference; showImportWindow keeps it alive
    // across the modal exec.
    ImportDialog(MainWindow& main, ImportWindow& model) : QDialog(&main), main_(main), model_(model)
    {
        setObjectName(QStringLiteral("frmImport"));
        setWindowTitle(QString::fromLatin1(kImportWindowCaption));
        auto* v = new QVBoxLayout(this);
        QMenu* file = toolWindowMenu(this, v, tr("&File"));
        QAction* another = toolWindowEntry(file, "mnuImport", tr("&Import"));
        QAction* exit = toolWindowEntry(file, "mnuExit", tr("E&xit"));
        auto* help = new QLabel(QString::fromLatin1(kImportWindowHelp), this);
        help->setWordWrap(true);
        v->addWidget(help);
        tree_ = new QTreeWidget(this);
        tree_->setObjectName(QStringLiteral("treeHeirachy"));
        tree_->setAccessibleName(tr("Objects of the other file"));
        tree_->setHeaderHidden(true);
        v->addWidget(tree_, 1);
        importButton_ = new QPushButton(tr("Import Selected Objects"), this);
        importButton_->setObjectName(QStringLiteral("cmdImport"));
        importButton_->setDefault(true);
        v->addWidget(importButton_, 0, Qt::AlignRight);
        status_ = toolWindowStatusBar(this, v);
        resize(440, 500);

        // The new file is listed into a fresh ImportWindow, which replaces model_ only when a file
        // was chosen, so a cancelled choice keeps the current list; fill runs even when the runner
        // refused.
        connect(another, &QAction::triggered, this, [this] {
            main_.run([this] {
                ImportWindow listed;
                activateImportWindow(listed);
                if (chooseImportFile(main_.workspace(), listed))
                    model_ = std::move(listed);
            });
            fill();
        });
        connect(exit, &QAction::triggered, this, &QDialog::reject);
        // Each row's tick is copied into model_ by its record number before the import runs; the
        // dialog closes as accepted whether or not the runner ran the import.
        connect(importButton_, &QPushButton::clicked, this, [this] {
            for (QTreeWidgetItemIterator it(tree_); *it; ++it)
                tickImportRecord(model_, (*it)->data(0, Qt::UserRole).toInt(),
                                 (*it)->checkState(0) == Qt::Checked);
            main_.run([this] { importSelectedObjects(main_.workspace(), model_); });
            accept();
        });
        fill();
    }

private:
    void fill()
    {
        // The widget is rebuilt whole from model_.tree on each call, including after another file
        // has been listed.
        tree_->clear();
        const KeyedTree& tree = model_.tree;
        std::function<void(QTreeWidgetItem*, KeyedTree::Position)> add = [&](QTreeWidgetItem* parent,
                                                                             KeyedTree::Position node) {
            auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree_);
            item->setText(0, QString::fromStdString(tree.text(node)));
            // The record number is the node's key without its first character read as an integer:
            // a letter followed by 7 gives 7, and a rest that is not a number gives 0.
            item->setData(0, Qt::UserRole, QString::fromStdString(tree.key(node)).mid(1).toInt());
            item->setCheckState(0, tree.tick(node) ? Qt::Checked : Qt::Unchecked);
            for (KeyedTree::Position child : tree.children(node))
                add(item, child);
        };
        for (KeyedTree::Position root : tree.roots())
            add(nullptr, root);
        tree_->expandAll();
        status_->showMessage(QString::fromStdString(model_.statusText));
        // The button stays disabled until a file with objects has been listed.
        importButton_->setEnabled(!tree.empty());
    }

    MainWindow& main_;
    ImportWindow& model_;
    QTreeWidget* tree_ = nullptr;
    QPushButton* importButton_ = nullptr;
    QStatusBar* status_ = nullptr;
};

} // namespace

// "Farstead &PEO file": the window opens empty; its own "&Import" chooses
// the other file and lists that file's objects with tick boxes.
void MainWindow::showImportWindow()
{
    ImportWindow model;
    // A refused activation (another command running) opens no dialog.
    if (!run([&] { activateImportWindow(model); }))
        return;
    ImportDialog dialog(*this, model);
    dialog.exec();
}

// "Wavefront &OBJ file": the file's groups become objects of the loaded
// ship, or of an empty workspace, with nodes in the tree.
void MainWindow::importObjFile()
{
    // A Long command: progress bars and the wait cursor are shown for the whole choice and import.
    run([this] {
        OpenFileRequest request;
        request.filter = kObjFileFilter;
        request.filterIndex = 1;
        // The LOD folder when one is set, otherwise the folder of the open geometry file.
        request.startFolder = !ws_->lodFolder.empty() ? ws_->lodFolder : folderOf(ws_->currentGeometryPath);
        const auto chosen = host_.chooseOpenFile(request);
        // A cancelled choice or an empty path imports nothing.
        if (!chosen || chosen->path.empty())
            return;
        // Taken before the import, so the tabs switch to the hierarchy only when objects went into
        // an empty workspace.
        const bool wasEmpty = ws_->model.objects.empty();
        if (importObjIntoWorkspace(*ws_, chosen->path) > 0 && wasEmpty) {
            ws_->panels.mainTab = kTabObjects;
            ws_->panels.objectPage = kPageHeirachy;
        }
    }, CommandKind::Long);
}

} // namespace skelvar
