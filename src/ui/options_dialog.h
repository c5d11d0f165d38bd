#pragma once
#include <array>
#include <functional>

#include <QDialog>

#include "ui/command_runner.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;

namespace skelvar {

class PreferenceStore;
class Workspace;

// frmOptions: the preferences in five tabs over ws.panels.options. "OK"
// stores every preference, "Cancel" (or Escape) none. Hidden, not
// destroyed, when closed, so its boxes keep their state for the run.
class OptionsDialog : public QDialog {
    Q_OBJECT
public:
    OptionsDialog(QWidget* parent, Workspace& ws, PreferenceStore& store, CommandRunner run);
    // Fills the controls from the preferences and shows the dialog on its
    // first tab (modal, centred on the main window).
    void showOptions();
    // The controls from the dialog's model.
    void refresh();

    // After "OK": `normals` when the preview is to show normal lines.
    std::function<void(bool normals)> confirmed;
    // "View Log": the ship log (or the program log before a ship is open).
    std::function<void()> viewLog;

    QTabWidget* tabs = nullptr;
    QCheckBox *chkObjectSharing = nullptr, *chkAlwaysShowBackup = nullptr, *chkCustomDirectory = nullptr;
    QComboBox *cmbFileType = nullptr, *cmbMouseControl = nullptr, *cmbNavLightSize = nullptr;
    QSpinBox* spnAutosave = nullptr;
    QLineEdit *txtCustomStartDir = nullptr, *txtCreaseAngle = nullptr;
    QLabel* lblWarning = nullptr;
    std::array<QRadioButton*, 4> optLogging{};
    QPushButton* cmdViewLog = nullptr;
    QCheckBox* chkDrawTeam = nullptr;
    QLabel* lblTeamColours = nullptr;
    QPushButton *picTeam0 = nullptr, *picTeam1 = nullptr, *picSelectColour = nullptr;
    QCheckBox *chkCreateGunChunkOnClone = nullptr, *chkShowMexObjects = nullptr;
    QCheckBox *chkShowVisibleVertNormals = nullptr, *chkShowVisibleFaceNorms = nullptr,
              *chkCheckforExisting = nullptr, *chkSaveKeyframesXrotInvert = nullptr;
    QPushButton *cmdOK = nullptr, *cmdCancel = nullptr;

protected:
    void accept() override;
    void reject() override;

private:
    // Every control into the model.
    void readControls();
    void pickColour(int box);

    Workspace& ws_;
    PreferenceStore& store_;
    CommandRunner run_;
    bool filling_ = false;
};

} // namespace skelvar
