#pragma once
#include <array>
#include <functional>

#include <QDialog>

#include "app/workspace_change.h"
#include "ui/command_runner.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTreeWidget;

namespace skelvar {

class Workspace;

// "Geometry Inspector" (frmGeometry): the corners of one polygon with their
// vertex normals, from ws.panels.inspector.
class GeometryInspectorDialog : public QDialog {
    Q_OBJECT
public:
    GeometryInspectorDialog(QWidget* parent, Workspace& ws);
    void refresh();
    // Called when the inspector closes (its "Close", Escape or the frame).
    std::function<void()> closed;

    QLabel *lblObjNo = nullptr, *lblFaceNo = nullptr;
    QTreeWidget *ListView1 = nullptr, *ListView2 = nullptr;
    QPushButton* cmdClose = nullptr;

protected:
    void done(int result) override;

private:
    Workspace& ws_;
};

// "Material Properties" (frmMaterials): one material's colours, flags and
// full-ambient value, shown from ws.panels.material; "Apply" stores them
// through one edit, which also patches the material's record in the loaded
// geometry file.
class MaterialPropertiesDialog : public QDialog {
    Q_OBJECT
public:
    MaterialPropertiesDialog(QWidget* parent, Workspace& ws, CommandRunner run);
    // The controls from the window's model.
    void refresh();
    GeometryInspectorDialog* inspector() const { return inspector_; }

    QLabel* mtrLifName = nullptr;
    std::array<QLineEdit*, 12> txtColours{};
    std::array<QPushButton*, 3> swatches{}; // Picture1 .. Picture3
    QLineEdit *txtMtrKAlpha = nullptr, *txtFullAmbient = nullptr;
    std::array<QCheckBox*, 6> chkFlags{};
    QListWidget* lstMatFaces = nullptr;
    QPushButton *cmdPrev = nullptr, *cmdNext = nullptr, *cmdApply = nullptr, *cmdClose = nullptr;

protected:
    void reject() override;

private:
    void openInspector(int row);

    Workspace& ws_;
    CommandRunner run_;
    GeometryInspectorDialog* inspector_ = nullptr;
    bool filling_ = false;
};

// The "Materials" tab beside the main window's own list: the double click
// (or Enter) that opens the material window, "Swap", and the window kept in
// step with the documents (an undo of "Apply" shows at once).
class MaterialPageView : public WorkspaceObserver {
public:
    MaterialPageView(QWidget* window, Workspace& ws, CommandRunner run, QListWidget* list, QPushButton* swap);
    ~MaterialPageView() override;
    void workspaceChanged(Workspace& ws, const WorkspaceChange& change) override;
    // Opens the material window on row `row` of the list.
    void openMaterial(int row);
    // Redraws the window from its model (the main window calls it after
    // every command).
    void refresh();
    MaterialPropertiesDialog* dialog() const { return dialog_; }

private:
    Workspace& ws_;
    CommandRunner run_;
    QListWidget* list_;
    MaterialPropertiesDialog* dialog_;
};

} // namespace skelvar
