// frmSkelvar: the main tab control and its pages other than "Objects".

#include <algorithm>

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

#include "app/import_commands.h"
#include "app/material_commands.h"
#include "app/tools_commands.h"
#include "ui/animation_pages.h"
#include "ui/hierarchy_tree.h"
#include "ui/main_window.h"
#include "ui/material_window.h"
#include "ui/ship_info_pages.h"
#include "ui/texture_page.h"
#include "ui/view_sync.h"
#include "ui/widget_helpers.h"

namespace skelvar {

// Makes the horizontal splitter the central widget and fills its left side with the seven editing
// pages; buildCanvas later adds the preview on the right. Tab indices follow the addTab order,
// General 0 through Animations 6, and currentChanged hands that index to mainTabChosen.
void MainWindow::buildPages()
{
    splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName(QStringLiteral("splitter"));
    // Neither pane can be dragged down to nothing.
    splitter->setChildrenCollapsible(false);
    setCentralWidget(splitter);

    SSTab1 = new QTabWidget(splitter);
    SSTab1->setObjectName(QStringLiteral("SSTab1"));
    SSTab1->setAccessibleName(tr("Editing pages"));
    SSTab1->setMinimumWidth(540);
    SSTab1->addTab(buildGeneralPage(), tr("General"));
    SSTab1->addTab(buildToolsPage(), tr("Tools"));
    SSTab1->addTab(buildObjectsPage(), tr("Objects"));
    SSTab1->addTab(buildMaterialsPage(), tr("Materials"));
    SSTab1->addTab(buildTexturesPage(), tr("Textures"));
    SSTab1->addTab(buildShipInfoPage(), tr("Ship Info"));
    SSTab1->addTab(buildAnimationsPage(), tr("Animations"));
    // A screen reader entering a page hears which one it is.
    for (int i = 0; i < SSTab1->count(); ++i)
        SSTab1->widget(i)->setAccessibleName(SSTab1->tabText(i));
    splitter->addWidget(SSTab1);
    connect(SSTab1, &QTabWidget::currentChanged, this, &MainWindow::mainTabChosen);
}

// The General page holds a read-only log and two status lines with progress bars.
// setMaximumBlockCount(20000) keeps at most 20000 lines: once that is reached, each new line drops
// the oldest one.
QWidget* MainWindow::buildGeneralPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("pageGeneral"));
    auto* v = new QVBoxLayout(page);
    Text1 = new QPlainTextEdit(page);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setAccessibleName(tr("Information"));
    Text1->setReadOnly(true);
    Text1->setMaximumBlockCount(20000);
    v->addWidget(Text1, 1);
    lblStatus = valueLabel(page, "lblStatus", tr("Status"));
    lblStatus2 = valueLabel(page, "lblStatus2", tr("Current array"));
    prgLoadTextures = named(new QProgressBar(page), "prgLoadTextures", tr("Overall progress"));
    prgStatus2 = named(new QProgressBar(page), "prgStatus2", tr("Array progress"));
    v->addWidget(lblStatus);
    v->addWidget(lblStatus2);
    v->addWidget(prgLoadTextures);
    v->addWidget(prgStatus2);
    return page;
}

// Builds the file, scaling, rotation and LOD groups. Each user change to the scaling and rotation
// controls is copied into ws_->panels.tools by readToolsPage, and refreshToolsPage copies it back,
// so the workspace holds this page's state between commands.
QWidget* MainWindow::buildToolsPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("pageTools"));
    auto* v = new QVBoxLayout(page);

    auto* fileBox = new QGroupBox(tr("File Options"), page);
    auto* fileRow = new QHBoxLayout(fileBox);
    cmdCreateBackup = button(fileBox, "cmdCreateBackup", tr("Create backup"));
    cmdRevertBackup = button(fileBox, "cmdRevertBackup", tr("Revert from backup"));
    cmdReload = button(fileBox, "cmdReload", tr("Reload this file"));
    for (QPushButton* b : {cmdCreateBackup, cmdRevertBackup, cmdReload})
        fileRow->addWidget(b);
    connect(cmdCreateBackup, &QPushButton::clicked, this, [this] { run([this] { ws_->createBackup(); }); });
    connect(cmdRevertBackup, &QPushButton::clicked, this,
            [this] { run([this] { ws_->revertFromBackup(); }, CommandKind::Long); });
    connect(cmdReload, &QPushButton::clicked, this, [this] { reloadFile(); });
    v->addWidget(fileBox);

    auto* scaleBox = new QGroupBox(tr("Scaling Options"), page);
    auto* sg = new QGridLayout(scaleBox);
    // The entries' positions are what the workspace stores: objectScope 0 is All and 1 is
    // Selected; sizePreset 6 is Custom.
    cmbObjectSel = combo(scaleBox, "cmbObjectSel", tr("Object:"), {tr("All"), tr("Selected")});
    cmbObjectSize = combo(scaleBox, "cmbObjectSize", tr("Size:"),
                          {tr("Fighter"), tr("Corvette"), tr("Frigate"), tr("Destroyer"), tr("Cruiser"),
                           tr("Mothership"), tr("Custom")});
    txtScaleAmount = lineEdit(scaleBox, "txtScaleAmount", tr("Scale to"));
    cmbScaleUnit = combo(scaleBox, "cmbScaleUnit", tr("Scale unit"), {tr("%"), tr("units")});
    chkScalePeo = check(scaleBox, "chkScalePeo", tr("PEO"));
    chkScaleMex = check(scaleBox, "chkScaleMex", tr("MEX"));
    chkScaleMad = check(scaleBox, "chkScaleMad", tr("MAD"));
    QPushButton* cmdScale = button(scaleBox, "cmdScale", tr("Scale"));
    sg->addWidget(buddy(tr("Object:"), cmbObjectSel), 0, 0);
    sg->addWidget(cmbObjectSel, 0, 1);
    sg->addWidget(buddy(tr("Size:"), cmbObjectSize), 0, 2);
    sg->addWidget(cmbObjectSize, 0, 3);
    sg->addWidget(buddy(tr("Scale to: "), txtScaleAmount), 1, 0);
    sg->addWidget(txtScaleAmount, 1, 1);
    sg->addWidget(cmbScaleUnit, 1, 2);
    auto* checks = new QHBoxLayout;
    checks->addWidget(chkScalePeo);
    checks->addWidget(chkScaleMex);
    checks->addWidget(chkScaleMad);
    sg->addLayout(checks, 2, 0, 1, 3);
    sg->addWidget(cmdScale, 2, 3);
    // activated fires only for the user's choice, not for setCurrentIndex in refreshToolsPage, so
    // refreshing the page never reruns chooseSizePreset. The size combo hands the entry over
    // directly instead of going through readToolsPage.
    connect(cmbObjectSize, qOverload<int>(&QComboBox::activated), this,
            [this](int entry) { run([this, entry] { chooseSizePreset(*ws_, entry); }); });
    connect(cmdScale, &QPushButton::clicked, this, [this] {
        // The widgets are read once more right before the command, so scaling works on exactly
        // what the page shows.
        readToolsPage();
        run([this] { scaleObjects(*ws_); }, CommandKind::Long);
    });
    v->addWidget(scaleBox);

    auto* rotateBox = new QGroupBox(tr("Rotation Options"), page);
    auto* rh = new QHBoxLayout(rotateBox);
    cmbRotateAmount = combo(rotateBox, "cmbRotateAmount", tr("Rotation amount"), {tr("90"), tr("180")});
    rh->addWidget(cmbRotateAmount);
    // The group makes the three radio buttons exclusive, and its ids 0 to 2 are the axis numbers
    // stored in rotateAxis.
    auto* axes = new QButtonGroup(rotateBox);
    const QString axisCaptions[3] = {tr("X "), tr("Y "), tr("Z ")};
    for (int i = 0; i < 3; ++i) {
        rotateOption[i] = new QRadioButton(axisCaptions[i], rotateBox);
        rotateOption[i]->setObjectName(QStringLiteral("rotateOption%1").arg(i));
        // 'X' + i gives X, Y and Z for i = 0, 1 and 2.
        rotateOption[i]->setAccessibleName(tr("Rotate about %1").arg(QChar('X' + i)));
        axes->addButton(rotateOption[i], i);
        rh->addWidget(rotateOption[i]);
    }
    QPushButton* cmdRotate = button(rotateBox, "cmdRotate", tr("Rotate"));
    rh->addWidget(cmdRotate);
    // What the user sets goes to the workspace at once, so a redraw in
    // between shows it back rather than the old state.
    for (QComboBox* box : {cmbObjectSel, cmbScaleUnit, cmbRotateAmount})
        connect(box, qOverload<int>(&QComboBox::activated), this, [this] { readToolsPage(); });
    // clicked and textEdited, like activated, come only from the user, so setChecked and setText
    // in refreshToolsPage do not loop back into readToolsPage.
    for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{chkScalePeo, chkScaleMex, chkScaleMad,
                                                                     rotateOption[0], rotateOption[1], rotateOption[2]})
        connect(b, &QAbstractButton::clicked, this, [this] { readToolsPage(); });
    connect(txtScaleAmount, &QLineEdit::textEdited, this, [this] { readToolsPage(); });
    connect(cmdRotate, &QPushButton::clicked, this, [this] {
        readToolsPage();
        run([this] { rotateBaseObject(*ws_); }, CommandKind::Long);
    });
    v->addWidget(rotateBox);

    auto* lodBox = new QGroupBox(tr("Multi-File options (LOD)"), page);
    auto* lg = new QGridLayout(lodBox);
    lstLodFiles = named(new QListWidget(lodBox), "lstLodFiles", tr("Level-of-detail files"));
    // The list asks for its menu through customContextMenuRequested, which showLodMenu handles.
    lstLodFiles->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(lstLodFiles, &QWidget::customContextMenuRequested, this, &MainWindow::showLodMenu);
    cmdAddToFileList = button(lodBox, "cmdAddToFileList", tr("Add to File List"));
    cmdMultiFile = button(lodBox, "cmdMultiFile", tr("Multi-file menu"));
    lblLodPath = valueLabel(lodBox, "lblLodPath", tr("LOD Path"));
    lblLodPath->setWordWrap(true);
    lg->addWidget(lstLodFiles, 0, 0, 3, 1);
    lg->addWidget(cmdAddToFileList, 0, 1);
    lg->addWidget(cmdMultiFile, 1, 1);
    lg->setRowStretch(2, 1);
    auto* pathRow = new QHBoxLayout;
    pathRow->addWidget(buddy(tr("LOD Path:"), lblLodPath));
    pathRow->addWidget(lblLodPath, 1);
    lg->addLayout(pathRow, 3, 0, 1, 2);
    connect(cmdAddToFileList, &QPushButton::clicked, this, [this] { addToFileListFromDialog(); });
    // The menu is built on the stack on each click and exec blocks until it closes, opening at the
    // button's lower-left corner; only choosing its one entry runs the long command.
    connect(cmdMultiFile, &QPushButton::clicked, this, [this] {
        QMenu menu(tr("Lod Commands"), this);
        menu.setObjectName(QStringLiteral("mnuLodCommands"));
        QAction* apply = menu.addAction(tr("Apply matrix & heirachy to all files"));
        apply->setObjectName(QStringLiteral("mnuApplyToAll"));
        if (menu.exec(cmdMultiFile->mapToGlobal(QPoint(0, cmdMultiFile->height()))) == apply)
            run([this] { ws_->applyMatrixToAllFiles(); }, CommandKind::Long);
    });
    v->addWidget(lodBox, 1);
    return page;
}

// Shows Delete and Switch for the LOD list, both greyed when the list is empty. The row is read
// after the menu closes; with no current row it is -1 and nothing runs. Switching also needs
// maySetDocumentsAside to return true, and that is asked only when Switch was chosen on a valid
// row.
void MainWindow::showLodMenu(const QPoint& at)
{
    QMenu menu(tr("Lod File List"), this);
    menu.setObjectName(QStringLiteral("mnuLodFileList"));
    QAction* del = menu.addAction(tr("Delete Item"));
    QAction* sw = menu.addAction(tr("Switch to..."));
    const bool any = lstLodFiles->count() > 0;
    del->setEnabled(any);
    sw->setEnabled(any);
    // The position from customContextMenuRequested is in viewport coordinates for a list, so it is
    // mapped from the viewport.
    QAction* chosen = menu.exec(lstLodFiles->viewport()->mapToGlobal(at));
    const int row = lstLodFiles->currentRow();
    if (chosen == del && row >= 0)
        run([this, row] { ws_->deleteLodItem(row); });
    else if (chosen == sw && row >= 0 && maySetDocumentsAside())
        run([this, row] { ws_->switchToLod(row); }, CommandKind::Long);
}

// The whole file dialog runs inside run. The request starts in ws_->lodFolder, and a file is added
// only when chooseOpenFile returns a value.
void MainWindow::addToFileListFromDialog()
{
    run([this] {
        OpenFileRequest request;
        request.filter = "All Files (*.*)|*.*|Geometry Files (*.peo)|*.peo|Farstead LOD files (*.lod)|*.lod";
        request.filterIndex = 3;
        request.startFolder = ws_->lodFolder;
        if (const auto chosen = host_.chooseOpenFile(request))
            ws_->addToFileList(*chosen);
    });
}

// Shared by F5 and the Reload button. Nothing happens without a loaded ship or when
// maySetDocumentsAside refuses; the render style is applied again only when reload reports
// success.
void MainWindow::reloadFile()
{
    if (!ws_->shipLoaded || !maySetDocumentsAside())
        return;
    run([this] {
        if (ws_->reload())
            setRenderStyle(preview_, ws_->textured);
    }, CommandKind::Long);
}

// Copies the widgets into ws_->panels.tools. Combo boxes are stored by index and the amount as raw
// text. rotateAxis is written only from a checked radio button, so with none checked it keeps its
// old value.
void MainWindow::readToolsPage()
{
    ToolsPage& t = ws_->panels.tools;
    t.objectScope = cmbObjectSel->currentIndex();
    t.sizePreset = cmbObjectSize->currentIndex();
    t.txtScaleAmount = txtScaleAmount->text().toStdString();
    t.scaleUnit = cmbScaleUnit->currentIndex();
    t.scalePeo = chkScalePeo->isChecked();
    t.scaleMex = chkScaleMex->isChecked();
    t.scaleMad = chkScaleMad->isChecked();
    t.rotateAmount = cmbRotateAmount->currentIndex();
    for (int i = 0; i < 3; ++i)
        if (rotateOption[i]->isChecked())
            t.rotateAxis = i;
}

// The reverse of readToolsPage, plus the enabled states from the workspace controls and the LOD
// list and folder.
void MainWindow::refreshToolsPage()
{
    const ToolsPage& t = ws_->panels.tools;
    const WorkspaceControls& c = ws_->panels.controls;
    cmbObjectSel->setCurrentIndex(t.objectScope);
    cmbObjectSize->setCurrentIndex(t.sizePreset);
    txtScaleAmount->setText(QString::fromStdString(t.txtScaleAmount));
    txtScaleAmount->setEnabled(t.scaleAmountEnabled);
    cmbScaleUnit->setCurrentIndex(t.scaleUnit);
    chkScalePeo->setChecked(t.scalePeo);
    chkScaleMex->setChecked(t.scaleMex);
    chkScaleMad->setChecked(t.scaleMad);
    cmbRotateAmount->setCurrentIndex(t.rotateAmount);
    // The axis is clamped to 0..2 before it indexes rotateOption, so a stored 5 checks Z and -1
    // checks X.
    rotateOption[std::clamp(t.rotateAxis, 0, 2)]->setChecked(true);
    cmdCreateBackup->setEnabled(c.createBackup);
    cmdRevertBackup->setEnabled(c.revertFromBackup);
    cmdReload->setEnabled(ws_->shipLoaded);
    cmdAddToFileList->setEnabled(c.addToFileList);
    cmdMultiFile->setEnabled(c.multiFileMenu);
    showEntriesKeepingRow(lstLodFiles, ws_->lodList);
    lblLodPath->setText(QString::fromStdString(ws_->lodFolder));
}

// Builds the material list with its read-only public and local fields and the smoothing buttons;
// refreshLists fills the list and both fields.
QWidget* MainWindow::buildMaterialsPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("pageMaterials"));
    auto* v = new QVBoxLayout(page);
    auto* listBox = new QGroupBox(tr("Materials List"), page);
    auto* lv = new QGridLayout(listBox);
    lstMaterial = named(new QListWidget(listBox), "lstMaterial", tr("Materials"));
    txtPublic = lineEdit(listBox, "txtPublic", tr("Public materials"));
    txtLocal = lineEdit(listBox, "txtLocal", tr("Local materials"));
    txtPublic->setReadOnly(true);
    txtLocal->setReadOnly(true);
    lv->addWidget(lstMaterial, 0, 0, 1, 4);
    lv->addWidget(buddy(tr("Public:"), txtPublic), 1, 0);
    lv->addWidget(txtPublic, 1, 1);
    lv->addWidget(buddy(tr("Local:"), txtLocal), 1, 2);
    lv->addWidget(txtLocal, 1, 3);
    lv->addWidget(button(listBox, "cmdSwap", tr("Swap")), 1, 4);
    auto* hint = new QLabel(tr("Double click on a material in the list to edit the properties of the material, such "
                               "as it's flags and also the colour information (Ambient, Diffuse, Specular)"),
                            listBox);
    hint->setWordWrap(true);
    lv->addWidget(hint, 2, 0, 1, 5);
    v->addWidget(listBox, 1);
    auto* smoothBox = new QGroupBox(tr("Smoothing options"), page);
    auto* sh = new QHBoxLayout(smoothBox);
    QPushButton* smoothAll = button(smoothBox, "cmdSmoothAll", tr("Smooth &All"));
    QPushButton* smoothSelected = button(smoothBox, "cmdSmoothSelected", tr("Smooth &Selected"));
    sh->addWidget(smoothAll);
    sh->addWidget(smoothSelected);
    // smoothMaterials gets true for the All button and false for the Selected button.
    connect(smoothAll, &QPushButton::clicked, this, [this] { run([this] { smoothMaterials(*ws_, true); }); });
    connect(smoothSelected, &QPushButton::clicked, this, [this] { run([this] { smoothMaterials(*ws_, false); }); });
    v->addWidget(smoothBox);
    return page;
}

// Builds the textures page: a four-column list shown without a tree's branch decorations and a
// 140-pixel first column, a row of thumbnails in icon mode capped at 110 pixels high, and the Fix
// 3dex Lifs button.
QWidget* MainWindow::buildTexturesPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("pageTextures"));
    auto* v = new QVBoxLayout(page);
    v->addWidget(new QLabel(tr("Textures in file:"), page));
    lstTextures = new TextureList(page);
    lstTextures->setObjectName(QStringLiteral("lstTextures"));
    lstTextures->setAccessibleName(tr("Textures in file"));
    lstTextures->setHeaderLabels({tr("Name"), tr("Width"), tr("Height"), tr("Flags")});
    lstTextures->setRootIsDecorated(false);
    lstTextures->header()->resizeSection(0, 140);
    v->addWidget(lstTextures, 1);
    ctlThumbs = named(new QListWidget(page), "ctlThumbs", tr("Texture thumbnails"));
    ctlThumbs->setViewMode(QListView::IconMode);
    ctlThumbs->setMaximumHeight(110);
    v->addWidget(ctlThumbs);
    cmdFixLifs = button(page, "cmdFixLifs", tr("Fix 3dex Lifs"));
    v->addWidget(cmdFixLifs);
    auto* hint = new QLabel(tr("Double click on a texture in the list above to preview it."), page);
    hint->setWordWrap(true);
    v->addWidget(hint);
    return page;
}

// The Ship Info tabs are built by ShipInfoPages; the window keeps its own pointers to the tree and
// gun-name combo that object made, and SSTab3 is the widget returned as the page.
QWidget* MainWindow::buildShipInfoPage()
{
    shipInfoPages = new ShipInfoPages(*this);
    SSTab3 = shipInfoPages->build();
    treeMex = shipInfoPages->treeMex;
    cmbShpGunName = shipInfoPages->cmbShpGunName;
    return SSTab3;
}

QWidget* MainWindow::buildAnimationsPage()
{
    // AnimationPages is created only if it does not exist yet, so calling this twice reuses it;
    // lstAnimations is copied from it after the tab is built.
    if (!animationPages)
        animationPages = new AnimationPages(*this);
    QWidget* page = animationPages->buildAnimationsTab();
    lstAnimations = animationPages->lstAnimations;
    return page;
}

// Pushes the workspace's list state into the pages. The material and texture pages are refreshed
// only once they have been created; the matrix object combo keeps its current choice.
void MainWindow::refreshLists()
{
    // Filled again only when the materials changed, so the row the user
    // chose and the scroll position stay across commands.
    showEntriesKeepingRow(lstMaterial, ws_->panels.materialList);
    txtPublic->setText(QString::fromStdString(ws_->panels.txtPublic));
    txtLocal->setText(QString::fromStdString(ws_->panels.txtLocal));
    if (materialPage_)
        materialPage_->refresh();
    if (texturePage)
        texturePage->refresh();
    showEntriesKeepingChoice(cmbMatrixObjectList, ws_->panels.matrixObjectList);
}

} // namespace skelvar
