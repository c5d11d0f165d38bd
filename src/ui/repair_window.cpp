// frmRepair ("Repair PEO tool"): a geometry file inspected on disk, its
// material counts repaired, and the file loaded into the editor.

#include <QDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/repair_commands.h"
#include "ui/main_window.h"
#include "ui/tool_window_parts.h"
#include "ui/view_sync.h"
#include "ui/widget_helpers.h"

namespace skelvar {

namespace {

// The shared lineEdit helper makes the box and it is then set read-only, so header and record
// values can be selected and copied but not changed.
QLineEdit* readOnlyBox(QWidget* parent, const char* name, const QString& accessibleName)
{
    QLineEdit* box = lineEdit(parent, name, accessibleName);
    box->setReadOnly(true);
    return box;
}

// The Qt face of the repair tool. It owns a RepairWindow model and passes each menu, button and
// list action to a repair command run through the main window. It then redraws every control from
// the model. The dialog exists only for one exec() call, so each opening of the tool starts with a
// fresh model.
class RepairDialog : public QDialog {
public:
    // Builds the menu, the header group, the object group and the normals list top to bottom in
    // one vertical layout, then wires the actions. It ends with refresh() so the controls, such as
    // the Load entry and the Repair button, start in the model's initial state.
    explicit RepairDialog(MainWindow& main) : QDialog(&main), main_(main)
    {
        setObjectName(QStringLiteral("frmRepair"));
        setWindowTitle(QString::fromLatin1(kRepairWindowCaption));
        auto* v = new QVBoxLayout(this);
        QMenu* file = toolWindowMenu(this, v, tr("File"));
        QAction* open = toolWindowEntry(file, "mnuOpen", tr("&Open"));
        load_ = toolWindowEntry(file, "mnuLoad", tr("&Load into Skelvar"));
        file->addSeparator();
        QAction* exit = toolWindowEntry(file, "mnuExitRepair", tr("E&xit Repair"));

        auto* header = new QGroupBox(tr("Header Information"), this);
        auto* hg = new QGridLayout(header);
        txtNumberOfObjects_ = readOnlyBox(header, "txtNumberOfObjects", tr("Objects"));
        txtMats_ = readOnlyBox(header, "txtMats", tr("Materials"));
        txtVersion_ = readOnlyBox(header, "txtVersion", tr("Version"));
        hg->addWidget(buddy(tr("Objects:"), txtNumberOfObjects_), 0, 0);
        hg->addWidget(txtNumberOfObjects_, 0, 1);
        hg->addWidget(buddy(tr("Mats:"), txtMats_), 0, 2);
        hg->addWidget(txtMats_, 0, 3);
        hg->addWidget(buddy(tr("Version:"), txtVersion_), 0, 4);
        hg->addWidget(txtVersion_, 0, 5);
        lblMatOffset_ = valueLabel(header, "lblMatOffset", tr("Computed materials"));
        cmdRepairMats_ = button(header, "cmdRepairMats", tr("Repair Materials"));
        hg->addWidget(lblMatOffset_, 1, 0, 1, 3);
        hg->addWidget(cmdRepairMats_, 1, 3, 1, 3);
        v->addWidget(header);

        auto* objects = new QGroupBox(tr("Object Information @ "), this);
        auto* og = new QGridLayout(objects);
        label4_ = valueLabel(objects, "Label4", tr("First object record"));
        og->addWidget(label4_, 0, 0, 1, 2);
        lstObjects_ = named(new QListWidget(objects), "lstObjects", tr("Object records"));
        og->addWidget(lstObjects_, 1, 0, 2, 1);
        auto* fields = new QFormLayout;
        // The order of these captions must match model_.txtObjInfo, because refresh() copies into
        // txtObjInfo_ by the same index.
        const char* captions[6] = {"Vertex Offset:",      "Polygon Offset:", "Vert Normal offset:",
                                   "Face Normal offset:", "Face Normals:",   "Vertex Normals:"};
        for (int i = 0; i < 6; ++i) {
            // The accessible name is the caption without its colon, for example "Vertex Offset".
            // The object name given here is replaced on the next line by a numbered one,
            // txtObjInfo0 to txtObjInfo5.
            txtObjInfo_[i] = readOnlyBox(objects, "txtObjInfo", tr(captions[i]).remove(':'));
            txtObjInfo_[i]->setObjectName(QStringLiteral("txtObjInfo%1").arg(i));
            fields->addRow(tr(captions[i]), txtObjInfo_[i]);
        }
        txtObjNameOffset_ = readOnlyBox(objects, "txtObjNameOffset", tr("String Offset"));
        fields->addRow(tr("String Offset:"), txtObjNameOffset_);
        label5_ = valueLabel(objects, "Label5", tr("Object name"));
        fields->addRow(tr("Name:"), label5_);
        og->addLayout(fields, 1, 1);
        og->setColumnStretch(0, 1);
        v->addWidget(objects);

        listView1_ = new QTreeWidget(this);
        listView1_->setObjectName(QStringLiteral("ListView1"));
        listView1_->setAccessibleName(tr("Normals of the object"));
        listView1_->setRootIsDecorated(false);
        // Seven columns: an untitled leading one and two X/Y/Z triples. Each model row's strings
        // fill these columns from left to right.
        listView1_->setHeaderLabels({QString(), tr("X "), tr("Y "), tr("Z "), tr("X "), tr("Y "), tr("Z ")});
        listView1_->header()->setDefaultSectionSize(70);
        v->addWidget(listView1_, 1);
        status_ = toolWindowStatusBar(this, v);
        resize(620, 640);

        // refresh() follows every command so the controls and the status bar show what the command
        // left in the model.
        connect(open, &QAction::triggered, this, [this] {
            main_.run([this] { chooseRepairFile(main_.workspace(), model_); });
            refresh();
        });
        connect(load_, &QAction::triggered, this, [this] {
            // Loading puts the editor's open documents aside, so the main window is asked first;
            // if it declines, nothing runs.
            if (!main_.maySetDocumentsAside())
                return;
            bool loaded = false;
            // Run as a long command. The dialog closes with accept() only when the load reports
            // success; otherwise it stays open and shows the model's status.
            main_.run([&] { loaded = loadRepairFileIntoWorkspace(main_.workspace(), model_); }, CommandKind::Long);
            if (loaded)
                accept();
        });
        // "Exit Repair" closes the dialog the same way Escape does, through reject(), and loads
        // nothing.
        connect(exit, &QAction::triggered, this, &QDialog::reject);
        connect(cmdRepairMats_, &QPushButton::clicked, this, [this] {
            main_.run([this] { repairMaterialsOfWindow(main_.workspace(), model_); });
            refresh();
        });
        // Selecting a record row asks the model to show that record. Qt passes -1 when no row is
        // current, and that value is handed on unchanged.
        connect(lstObjects_, &QListWidget::currentRowChanged, this, [this](int row) {
            main_.run([this, row] { showRepairRecord(main_.workspace(), model_, row); });
            refresh();
        });
        refresh();
    }

private:
    // Copies every model field into its control. The normals list is cleared and rebuilt in full
    // each time, and its columns are sized to the new contents.
    void refresh()
    {
        status_->showMessage(QString::fromStdString(model_.statusText));
        showText(txtNumberOfObjects_, model_.txtNumberOfObjects);
        showText(txtMats_, model_.txtMats);
        showText(txtVersion_, model_.txtVersion);
        lblMatOffset_->setText(QString::fromStdString(model_.lblMatOffset));
        cmdRepairMats_->setEnabled(model_.repairEnabled);
        label4_->setText(QString::fromStdString(model_.label4));
        // The selected row is passed along with the entries, so the list's selection follows the
        // model.
        showEntries(lstObjects_, model_.lstObjects, model_.selectedRow);
        for (std::size_t i = 0; i < 6; ++i)
            showText(txtObjInfo_[i], model_.txtObjInfo[i]);
        showText(txtObjNameOffset_, model_.txtObjNameOffset);
        label5_->setText(QString::fromStdString(model_.label5));
        listView1_->clear();
        for (const auto& row : model_.listView1) {
            QStringList texts;
            for (const std::string& t : row)
                texts << QString::fromStdString(t);
            listView1_->addTopLevelItem(new QTreeWidgetItem(texts));
        }
        for (int c = 0; c < listView1_->columnCount(); ++c)
            listView1_->resizeColumnToContents(c);
        // The Load entry is enabled only when the model allows it.
        load_->setEnabled(model_.loadEnabled);
    }

    MainWindow& main_;
    RepairWindow model_;
    QAction* load_ = nullptr;
    QLineEdit *txtNumberOfObjects_ = nullptr, *txtMats_ = nullptr, *txtVersion_ = nullptr;
    QLabel *lblMatOffset_ = nullptr, *label4_ = nullptr, *label5_ = nullptr;
    QPushButton* cmdRepairMats_ = nullptr;
    QListWidget* lstObjects_ = nullptr;
    std::array<QLineEdit*, 6> txtObjInfo_{};
    QLineEdit* txtObjNameOffset_ = nullptr;
    QTreeWidget* listView1_ = nullptr;
    QStatusBar* status_ = nullptr;
};

} // namespace

// "&Repair PEO file": the tool window, modal.
void MainWindow::showRepairWindow()
{
    // The tool does not open while the main window is busy.
    if (busy_)
        return;
    // Created on the stack with the main window as parent and run modally by exec(). It is
    // destroyed on return, whether it was closed by Exit, by Escape or by a successful load.
    RepairDialog dialog(*this);
    dialog.exec();
}

} // namespace skelvar
