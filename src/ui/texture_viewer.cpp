// frmLifPreview: the texture viewer.

#include "ui/texture_viewer.h"

#include <QAction>
#include <QActionGroup>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QStatusBar>
#include <QVBoxLayout>

#include "app/lif_viewer_commands.h"
#include "app/workspace.h"
#include "lif/lif_compose.h"
#include "ui/widget_helpers.h"

namespace skelvar {

namespace {

// A zoomed picture is stretched to this square size, in points.
constexpr int kZoomedSize = 256;
// The picture area never shrinks below the zoomed size nor grows past twice it.
constexpr int kAreaMin = kZoomedSize + 8, kAreaMax = 2 * kZoomedSize + 8;

} // namespace

LifViewerDialog::LifViewerDialog(QWidget* parent, Workspace& ws, CommandRunner run)
    : QDialog(parent), ws_(ws), run_(std::move(run))
{
    setObjectName(QStringLiteral("frmLifPreview"));
    setWindowTitle(QString::fromLatin1(kLifViewerCaption));
    // A fixed-size dialog with only a title and a close button.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    // While it is open, input to the program's other windows is blocked.
    setWindowModality(Qt::ApplicationModal);
    auto* v = new QVBoxLayout(this);
    // The dialog takes its layout's size hint, so resizing imageArea in refresh also resizes the
    // window.
    v->setSizeConstraint(QLayout::SetFixedSize);

    auto* bar = new QMenuBar(this);
    // The bar stays inside the dialog rather than becoming the platform's global menu bar.
    bar->setNativeMenuBar(false);
    mnuFile = bar->addMenu(tr("&File"));
    mnuFile->setObjectName(QStringLiteral("mnuFile"));
    mnuOpen = mnuFile->addAction(tr("&Open"));
    mnuOpen->setObjectName(QStringLiteral("mnuOpen"));
    mnuOpen->setShortcut(QKeySequence::Open);
    mnuFile->addSeparator();
    mnuFixLif = mnuFile->addAction(tr("&Fix Lif"));
    mnuFixLif->setObjectName(QStringLiteral("mnuFixLif"));
    mnuExport = mnuFile->addMenu(tr("&Export"));
    mnuExport->setObjectName(QStringLiteral("mnuExport"));
    mnuExportPng = mnuExport->addAction(tr("As &PNG..."));
    mnuExportPng->setObjectName(QStringLiteral("mnuExportPng"));
    mnuExportPng->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    mnuExportBmp = mnuExport->addAction(tr("As &BMP..."));
    mnuExportBmp->setObjectName(QStringLiteral("mnuExportBmp"));
    mnuFile->addSeparator();
    mnuExit = mnuFile->addAction(tr("E&xit"));
    mnuExit->setObjectName(QStringLiteral("mnuExit"));
    mnuView = bar->addMenu(tr("&View"));
    mnuView->setObjectName(QStringLiteral("mnuView"));
    auto* modes = new QActionGroup(this);
    // One checkable action per mode, exclusive through the group, with Ctrl+m as its shortcut.
    // Each is stored at index m of viewEntries, so that array needs more entries than the highest
    // mode number.
    for (int m = kLifFirstViewMode; m <= kLifLastViewMode; ++m) {
        QAction* a = mnuView->addAction(QString::fromLatin1(lifViewModeCaption(m)));
        a->setObjectName(QStringLiteral("mnuView%1").arg(m));
        a->setCheckable(true);
        a->setShortcut(QKeySequence(QStringLiteral("Ctrl+%1").arg(m)));
        modes->addAction(a);
        viewEntries[static_cast<std::size_t>(m)] = a;
        connect(a, &QAction::triggered, this, [this, m] { command([this, m] { chooseLifViewMode(ws_, m); }); });
    }
    v->setMenuBar(bar);
    connect(mnuOpen, &QAction::triggered, this, [this] { command([this] { openFileInLifViewer(ws_); }); });
    connect(mnuFixLif, &QAction::triggered, this, [this] { command([this] { fixLifInViewer(ws_); }); });
    // Export first asks for a path in exportPicture, and only then runs a command.
    connect(mnuExportPng, &QAction::triggered, this, [this] { exportPicture(false); });
    connect(mnuExportBmp, &QAction::triggered, this, [this] { exportPicture(true); });
    // Exit and Close both go through reject, which runs the close command first.
    connect(mnuExit, &QAction::triggered, this, &QDialog::reject);

    // Created without a parent. setWidget then places the label inside the scroll area.
    Image1 = valueLabel(nullptr, "Image1", tr("Texture picture"));
    Image1->setAlignment(Qt::AlignCenter);
    imageArea = new QScrollArea(this);
    imageArea->setObjectName(QStringLiteral("imageArea"));
    imageArea->setWidget(Image1);
    imageArea->setAlignment(Qt::AlignCenter);
    // The area starts at its smallest size until refresh sizes it to a picture.
    imageArea->setFixedSize(kAreaMin, kAreaMin);
    imageArea->setBackgroundRole(QPalette::Dark);
    v->addWidget(imageArea, 0, Qt::AlignHCenter);

    Label1 = valueLabel(this, "Label1", tr("Warning"));
    Label1->setWordWrap(true);
    Label1->setStyleSheet(QStringLiteral("QLabel { color: #b00000; font-weight: bold; }"));
    v->addWidget(Label1);

    auto* teams = new QHBoxLayout;
    picTeam0 = named(new QPushButton(this), "picTeam0", tr("Base team colour: choose a colour"));
    picTeam1 = named(new QPushButton(this), "picTeam1", tr("Stripe team colour: choose a colour"));
    lblTeam0 = buddy(tr("Base/Team0 colour"), picTeam0);
    lblTeam1 = buddy(tr("Stripe/Team1 colour"), picTeam1);
    for (QPushButton* b : {picTeam0, picTeam1})
        b->setFixedSize(48, 24);
    teams->addWidget(lblTeam0);
    teams->addWidget(picTeam0);
    teams->addStretch(1);
    teams->addWidget(lblTeam1);
    teams->addWidget(picTeam1);
    v->addLayout(teams);
    connect(picTeam0, &QPushButton::clicked, this, [this] { command([this] { pickLifTeamColour(ws_, 0); }); });
    connect(picTeam1, &QPushButton::clicked, this, [this] { command([this] { pickLifTeamColour(ws_, 1); }); });

    auto* buttons = new QHBoxLayout;
    cmdPrev = button(this, "cmdPrev", tr("<- Previous"));
    cmdNext = button(this, "cmdNext", tr("Next ->"));
    cmdZoom = button(this, "cmdZoom", tr("Zoom In"));
    cmdClose = button(this, "cmdClose", tr("Close"));
    // Enter closes the viewer.
    cmdClose->setDefault(true);
    buttons->addWidget(cmdPrev);
    buttons->addWidget(cmdNext);
    buttons->addStretch(1);
    buttons->addWidget(cmdZoom);
    buttons->addWidget(cmdClose);
    v->addLayout(buttons);
    connect(cmdPrev, &QPushButton::clicked, this, [this] { command([this] { stepLifViewer(ws_, -1); }); });
    connect(cmdNext, &QPushButton::clicked, this, [this] { command([this] { stepLifViewer(ws_, 1); }); });
    connect(cmdZoom, &QPushButton::clicked, this, [this] { command([this] { toggleLifZoom(ws_); }); });
    connect(cmdClose, &QPushButton::clicked, this, &QDialog::reject);

    auto* status = new QStatusBar(this);
    status->setObjectName(QStringLiteral("StatusBar1"));
    status->setSizeGripEnabled(false);
    // Four status panels: the file path, width, height and view mode. Only the path panel
    // stretches.
    const QString roles[4] = {tr("Texture file"), tr("Width"), tr("Height"), tr("View mode")};
    for (int i = 0; i < 4; ++i) {
        statusPanels[static_cast<std::size_t>(i)] = valueLabel(this, "", roles[i]);
        statusPanels[static_cast<std::size_t>(i)]->setObjectName(QStringLiteral("StatusBar1Panel%1").arg(i + 1));
        statusPanels[static_cast<std::size_t>(i)]->setFrameShape(QFrame::StyledPanel);
        status->addWidget(statusPanels[static_cast<std::size_t>(i)], i == 0 ? 1 : 0);
    }
    statusPanels[0]->setMinimumWidth(200);
    v->addWidget(status);
}

// Every viewer gesture runs as a Quick command, and this returns whatever the runner reports.
bool LifViewerDialog::command(const std::function<void()>& body) { return run_(body, CommandKind::Quick); }

void LifViewerDialog::refresh()
{
    const LifViewerWindow& lv = ws_.panels.lifViewer;
    const RgbaImage& p = lv.picture;
    // Draws only when the buffer holds width*height*4 bytes. copy() gives the pixmap pixels of its
    // own, apart from the model's buffer.
    if (p.width > 0 && p.height > 0 && p.rgba.size() >= static_cast<std::size_t>(p.width) * p.height * 4) {
        const QImage image(p.rgba.data(), p.width, p.height, p.width * 4, QImage::Format_RGBA8888);
        QPixmap pixmap = QPixmap::fromImage(image.copy());
        if (lv.zoomed)
            pixmap = pixmap.scaled(kZoomedSize, kZoomedSize, Qt::IgnoreAspectRatio, Qt::FastTransformation);
        Image1->setPixmap(pixmap);
        Image1->resize(pixmap.size());
        // The area is the picture plus 8 points, kept between 264 and 520. A 64x64 picture gets a
        // 264x264 area, and a 600x100 one gets 520x264, with the rest reached by scrolling.
        imageArea->setFixedSize(std::clamp(pixmap.width() + 8, kAreaMin, kAreaMax),
                                std::clamp(pixmap.height() + 8, kAreaMin, kAreaMax));
    } else {
        // With no picture, the label is emptied and the area falls back to its smallest size.
        Image1->setPixmap(QPixmap());
        Image1->resize(0, 0);
        imageArea->setFixedSize(kAreaMin, kAreaMin);
    }
    Label1->setText(QString::fromStdString(lv.warning));
    // The warning line takes space only when there is a warning.
    Label1->setVisible(!lv.warning.empty());
    cmdZoom->setText(lv.zoomed ? tr("Zoom Out") : tr("Zoom In"));
    cmdPrev->setEnabled(lv.previousEnabled);
    cmdNext->setEnabled(lv.nextEnabled);
    // The colour boxes are painted from the preferences on each refresh, so a newly picked colour
    // shows at once.
    paintColourBox(picTeam0, ws_.prefs().PlayerBaseColor);
    paintColourBox(picTeam1, ws_.prefs().PlayerStripeColor);
    picTeam0->setVisible(lv.team0Shown);
    lblTeam0->setVisible(lv.team0Shown);
    picTeam1->setVisible(lv.team1Shown);
    lblTeam1->setVisible(lv.team1Shown);
    statusPanels[0]->setText(QString::fromStdString(lv.path));
    statusPanels[1]->setText(QString::fromStdString(lv.width));
    statusPanels[2]->setText(QString::fromStdString(lv.height));
    statusPanels[3]->setText(QString::number(lv.mode));
    mnuView->setEnabled(lv.viewMenu);
    // Both the menu and its entry in the bar are disabled, so the bar title greys out too.
    mnuView->menuAction()->setEnabled(lv.viewMenu);
    for (int m = kLifFirstViewMode; m <= kLifLastViewMode; ++m) {
        QAction* a = viewEntries[static_cast<std::size_t>(m)];
        // An entry is enabled only if the View menu is allowed and mode m is allowed, and only the
        // model's current mode is checked.
        a->setEnabled(lv.viewMenu && lv.viewModes[static_cast<std::size_t>(m)]);
        a->setChecked(m == lv.mode);
    }
    mnuFixLif->setEnabled(lv.fixLif);
    mnuExport->setEnabled(lv.exportPicture);
    mnuExport->menuAction()->setEnabled(lv.exportPicture);
    mnuExportPng->setEnabled(lv.exportPicture);
    mnuExportBmp->setEnabled(lv.exportPicture);
}

void LifViewerDialog::exportPicture(bool bmp)
{
    const QString suggested = QString::fromStdString(lifExportSuggestion(ws_, bmp));
    QString path;
    // When a chooser is set it replaces the dialog, and its answer is used as it is, with no file
    // ending added.
    if (saveChooser) {
        path = saveChooser(suggested, bmp);
    } else {
        const QString png = tr("PNG image (*.png)"), bitmap = tr("Windows bitmap (*.bmp)");
        QString filter = bmp ? bitmap : png;
        // The filter starts on the chosen type, and the dialog writes back the type the user ends
        // on, which the ending below relies on.
        path = QFileDialog::getSaveFileName(this, tr("Export picture"), suggested, png + ";;" + bitmap, &filter);
        // A name typed without its ending takes the chosen type's.
        if (!path.isEmpty() && QFileInfo(path).suffix().isEmpty())
            path += filter == bitmap ? QStringLiteral(".bmp") : QStringLiteral(".png");
    }
    // An empty path means the user cancelled, and nothing is written.
    if (path.isEmpty())
        return;
    command([this, &path] { exportLifPicture(ws_, path.toStdString()); });
}

void LifViewerDialog::reject()
{
    // If the close command fails or is refused, the dialog stays open. Escape and the title bar's
    // close button also end up here.
    if (!command([this] { closeLifViewer(ws_); }))
        return;
    QDialog::reject();
}

} // namespace skelvar
