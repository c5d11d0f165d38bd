#pragma once
#include <array>
#include <functional>

#include <QObject>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSlider;
class QWidget;

namespace skelvar {

class MainWindow;
class Workspace;

// The "Animations" tab and the "Keyframes" page of the object tabs: thin
// views over ws.panels.animationList and ws.panels.keys. What the user types
// goes into those models at once; every button is one command.
class AnimationPages : public QObject {
    Q_OBJECT
public:
    explicit AnimationPages(MainWindow& window);

    QWidget* buildAnimationsTab();
    QWidget* buildKeyframesPage();
    // Shows the models again (after every command and notice).
    void refresh();
    // The playback moved on: the play captions and, when it follows a
    // played key, the key slider.
    void followPlayback();

    // Animations tab.
    QListWidget* lstAnimations = nullptr;
    QLineEdit *txtAnimName = nullptr, *startTime = nullptr, *endTime = nullptr;
    QCheckBox* loopBox = nullptr;
    QPushButton *cmdAnimNew = nullptr, *cmdAnimDelete = nullptr, *cmdCloneAnimation = nullptr,
                *cmdAnimApply = nullptr, *cmdPlayAnimation = nullptr, *cmdResetAllObjects = nullptr,
                *cmdDumpAllKeyframes = nullptr, *cmdLoadMADfile = nullptr;
    // Keyframes page.
    QLabel* lblObjectName = nullptr;
    QComboBox* cmbObjAnims = nullptr;
    QPushButton* cmdObjectPlay = nullptr;
    QGroupBox* frmKeyframeInfo = nullptr;
    QWidget* keyFields = nullptr; // what setKeyPanelVisible shows and hides
    QSlider* sldObjKeyf = nullptr;
    QLabel* lblkeyfdebug = nullptr;
    std::array<QLineEdit*, 10> txtKeyVal{};
    std::array<QCheckBox*, 9> chkKeyfUse{};
    QPushButton *cmdKeyfApply = nullptr, *cmdAutoKeyfTime = nullptr, *cmdKeyInsert = nullptr,
                *cmdKeyDelete = nullptr, *cmdCopyToNext = nullptr, *cmdResetPeoObjectPosition = nullptr,
                *cmdDumpKeyframes = nullptr;
    QComboBox *cmbApplyKeyframeType = nullptr, *cmbObjectList = nullptr;

private:
    Workspace& ws();
    // The boxes of both pages into the models, before a command reads them.
    void readFields();
    // Runs a command of these pages through the window's command runner.
    void command(const std::function<void()>& f);
    void refreshAnimationList();
    void refreshKeyPanel();
    void refreshCaptions();

    MainWindow& window_;
};

} // namespace skelvar
