// The "Textures" tab's gestures and its redraw.

#include "ui/texture_page.h"

#include <filesystem>
#include <functional>

#include <QGridLayout>
#include <QLabel>
#include <QPen>
#include <QKeyEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/lif_viewer_commands.h"
#include "app/texture_commands.h"
#include "app/workspace.h"
#include "ui/texture_viewer.h"
#include "ui/widget_helpers.h"

namespace skelvar {

namespace {

// The side of every square thumbnail and the icon size of the strip, in points.
constexpr int kThumbSize = 64;

// Every thumbnail is square, a long picture centred in it, so the names
// stand in one row.
QPixmap squareThumbnail(const std::function<void(QPainter&)>& draw)
{
    QPixmap square(kThumbSize, kThumbSize);
    // The square starts transparent, so whatever the drawing leaves empty shows the strip's
    // background.
    square.fill(Qt::transparent);
    QPainter painter(&square);
    draw(painter);
    return square;
}

QPixmap thumbnailOf(const RgbaImage& p)
{
    // Wraps the model's pixel buffer without copying it, with 4 bytes per pixel in each row.
    // Callers check hasPicture first, so the buffer holds every row.
    const QImage image(p.rgba.data(), p.width, p.height, p.width * 4, QImage::Format_RGBA8888);
    // Keeping the aspect ratio, the long side becomes 64: a 128x32 picture scales to 64x16.
    const QImage scaled = image.scaled(kThumbSize, kThumbSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return squareThumbnail([&](QPainter& painter) {
        // Centres the scaled picture: 64x16 is drawn at (0, 24), which leaves 24 transparent rows
        // above and below.
        painter.drawImage((kThumbSize - scaled.width()) / 2, (kThumbSize - scaled.height()) / 2, scaled);
    });
}

// The stand-in for a texture without a picture: a crossed-out frame.
QPixmap placeholderThumbnail(const QPalette& palette)
{
    return squareThumbnail([&](QPainter& painter) {
        // The frame is inset by 4 points and is 55 points wide, which leaves room for the 2-point
        // pen inside the square.
        const QRect box(4, 4, kThumbSize - 9, kThumbSize - 9);
        painter.fillRect(box, palette.color(QPalette::Base));
        painter.setPen(QPen(palette.color(QPalette::Mid), 2));
        painter.drawRect(box);
        painter.drawLine(box.topLeft(), box.bottomRight());
        painter.drawLine(box.topRight(), box.bottomLeft());
    });
}

bool hasPicture(const RgbaImage& p)
{
    // The buffer must hold width*height*4 bytes, worked in size_t: 32x16 needs at least 2048. A
    // zero or negative side counts as no picture.
    return p.width > 0 && p.height > 0 && p.rgba.size() >= static_cast<std::size_t>(p.width) * p.height * 4;
}

} // namespace

// The viewer dialog is created once here, shares the workspace and the command runner, and is
// reused by each openViewer.
TexturePageView::TexturePageView(QWidget* window, Workspace& ws, CommandRunner run, QVBoxLayout* page,
                                 QTreeWidget* list, QListWidget* thumbs, QPushButton* fixLifs)
    : QObject(window), ws_(ws), run_(std::move(run)), list_(list), thumbs_(thumbs), fixLifs_(fixLifs),
      viewer_(new LifViewerDialog(window, ws, run_))
{
    // The list: F2 or a slow second click edits the row's name.
    list_->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setAllColumnsShowFocus(true);
    // One "em" is the width of a '0' in the list's font. The name column gets 20 of them and the
    // width, height and flags columns 8 each.
    const int em = list_->fontMetrics().horizontalAdvance(QLatin1Char('0'));
    list_->header()->resizeSection(0, 20 * em);
    for (int c = 1; c < 4; ++c)
        list_->header()->resizeSection(c, 8 * em);
    connect(list_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        // filling_ is set while refresh rebuilds the list, so the list's own signals do not run
        // commands back into the workspace. A null item also arrives when the list is cleared.
        if (filling_ || !item)
            return;
        const int row = list_->indexOfTopLevelItem(item);
        // Selecting a row runs as a Quick command with the row's index.
        run_([this, row] { selectTexture(ws_, row); }, CommandKind::Quick);
    });
    // Activation (double click or Enter) opens the viewer on that row.
    connect(list_, &QTreeWidget::itemActivated, this,
            [this](QTreeWidgetItem* item) { openViewer(list_->indexOfTopLevelItem(item)); });
    connect(list_, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
        // Only a change to the name column renames. Changes made during refresh are ignored.
        if (filling_ || column != 0)
            return;
        const int row = list_->indexOfTopLevelItem(item);
        const std::string name = item->text(0).toStdString();
        // The list is drawn again from the workspace afterwards, so a
        // refused name shows the old one again.
        run_([this, row, name] { renameTexture(ws_, row, name); }, CommandKind::Quick);
    });

    // The thumbnail strip: one picture per texture file, in the colours the
    // preview uses, and its caption under it.
    thumbs_->setViewMode(QListView::IconMode);
    thumbs_->setFlow(QListView::LeftToRight);
    thumbs_->setWrapping(false);
    thumbs_->setMovement(QListView::Static);
    thumbs_->setIconSize(QSize(kThumbSize, kThumbSize));
    // Each cell holds the thumbnail, two caption lines and 6 spare points, and is 40 points wider
    // than the picture so that longer names have room.
    thumbs_->setGridSize(QSize(kThumbSize + 40, kThumbSize + 2 * list_->fontMetrics().height() + 6));
    // The fixed height fits exactly one grid row, the frame on both sides and a horizontal scroll
    // bar, so the one unwrapped row never needs a vertical scroll.
    thumbs_->setFixedHeight(kThumbSize + 2 * list_->fontMetrics().height() + 6 + 2 * thumbs_->frameWidth() +
                            thumbs_->style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    thumbs_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    thumbs_->setWordWrap(true);
    thumbsCaption = new QLabel(page->parentWidget());
    thumbsCaption->setObjectName(QStringLiteral("lblThumbsCaption"));
    thumbsCaption->setAccessibleDescription(tr("Texture thumbnails"));
    // The caption goes into the page's layout directly below the strip.
    page->insertWidget(page->indexOf(thumbs_) + 1, thumbsCaption);
    connect(thumbs_, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { openViewer(item->data(Qt::UserRole).toInt()); });
    connect(thumbs_, &QListWidget::itemActivated, this,
            [this](QListWidgetItem* item) { openViewer(item->data(Qt::UserRole).toInt()); });

    // "Fix 3dex Lifs" opens its menu.
    mnuFixLif = new QMenu(tr("Fix Lifs"), window);
    mnuFixLif->setObjectName(QStringLiteral("mnuFixLif"));
    QAction* selected = mnuFixLif->addAction(tr("Fix Selected Lif"));
    selected->setObjectName(QStringLiteral("mnuSelFixLif"));
    QAction* all = mnuFixLif->addAction(tr("Fix All Lifs"));
    all->setObjectName(QStringLiteral("mnuAllFixLif"));
    // Both fixes run as Long commands.
    connect(selected, &QAction::triggered, this, [this] { run_([this] { fixSelectedLif(ws_); }, CommandKind::Long); });
    connect(all, &QAction::triggered, this, [this] { run_([this] { fixAllLifs(ws_); }, CommandKind::Long); });
    connect(fixLifs_, &QPushButton::clicked, this,
            [this] { mnuFixLif->popup(fixLifs_->mapToGlobal(QPoint(0, fixLifs_->height()))); });

    fraAdvancedLifOptions = new QGroupBox(tr("Advanced LiF Options - Do not change!!"), page->parentWidget());
    fraAdvancedLifOptions->setObjectName(QStringLiteral("fraAdvancedLifOptions"));
    auto* g = new QGridLayout(fraAdvancedLifOptions);
    txtImgCRC = lineEdit(fraAdvancedLifOptions, "txtImgCRC", tr("Image checksum"));
    txtPalCRC = lineEdit(fraAdvancedLifOptions, "txtPalCRC", tr("Palette checksum"));
    txtLifFlags = lineEdit(fraAdvancedLifOptions, "txtLifFlags", tr("Texture flags"));
    cmdSaveCRCs = button(fraAdvancedLifOptions, "cmdSaveCRCs", tr("Save changes"));
    cmdLifApplyToAll = button(fraAdvancedLifOptions, "cmdLifApplyToAll", tr("Apply to all LIFs"));
    g->addWidget(buddy(tr("&ImageCRC:"), txtImgCRC), 0, 0);
    g->addWidget(txtImgCRC, 0, 1);
    g->addWidget(buddy(tr("&Palette CRC:"), txtPalCRC), 1, 0);
    g->addWidget(txtPalCRC, 1, 1);
    g->addWidget(buddy(tr("Fla&gs:"), txtLifFlags), 2, 0);
    g->addWidget(txtLifFlags, 2, 1);
    g->addWidget(cmdSaveCRCs, 0, 2);
    g->addWidget(cmdLifApplyToAll, 1, 2);
    g->setColumnStretch(1, 1);
    page->addWidget(fraAdvancedLifOptions);
    for (QLineEdit* e : {txtImgCRC, txtPalCRC, txtLifFlags})
        connect(e, &QLineEdit::textEdited, this, [this] { readFields(); });
    // Saving runs as a Quick command, while applying to every file runs as a Long one.
    connect(cmdSaveCRCs, &QPushButton::clicked, this, [this] { run_([this] { saveLifHeaderChanges(ws_); }, CommandKind::Quick); });
    connect(cmdLifApplyToAll, &QPushButton::clicked, this,
            [this] { run_([this] { applyPaletteCrcToAllLifs(ws_); }, CommandKind::Long); });

    // The tab order runs from the list through the strip and the fix button to the advanced fields
    // and their buttons.
    QWidget::setTabOrder(list_, thumbs_);
    QWidget::setTabOrder(thumbs_, fixLifs_);
    QWidget::setTabOrder(fixLifs_, txtImgCRC);
    QWidget::setTabOrder(txtImgCRC, txtPalCRC);
    QWidget::setTabOrder(txtPalCRC, txtLifFlags);
    QWidget::setTabOrder(txtLifFlags, cmdSaveCRCs);
    QWidget::setTabOrder(cmdSaveCRCs, cmdLifApplyToAll);
}

void TexturePageView::readFields()
{
    LifOptionsPanel& f = ws_.panels.lifOptions;
    f.txtImgCRC = txtImgCRC->text().toStdString();
    f.txtPalCRC = txtPalCRC->text().toStdString();
    f.txtLifFlags = txtLifFlags->text().toStdString();
}

void TexturePageView::refresh()
{
    // Stays set for the whole refresh. Clearing, adding and selecting items all emit signals that
    // the handlers above skip.
    filling_ = true;
    const auto& rows = ws_.panels.textureList;
    // The list counts as unchanged only if the row count matches and all four cells of every row
    // match the model.
    bool same = list_->topLevelItemCount() == static_cast<int>(rows.size());
    for (int i = 0; same && i < list_->topLevelItemCount(); ++i) {
        const TextureRow& r = rows[static_cast<std::size_t>(i)];
        QTreeWidgetItem* item = list_->topLevelItem(i);
        same = item->text(0) == qs(r.name) && item->text(1) == qs(r.width) && item->text(2) == qs(r.height) &&
               item->text(3) == qs(r.flags);
    }
    // Drawn again only when it changed, so a name being edited stays open.
    if (!same) {
        // A rebuild drops any name editor that is open and the current item. Selection is restored
        // below.
        list_->clear();
        for (const TextureRow& r : rows) {
            auto* item = new QTreeWidgetItem({qs(r.name), qs(r.width), qs(r.height), qs(r.flags)});
            // Editable, so that F2 or a slow second click can open the name for editing.
            item->setFlags(item->flags() | Qt::ItemIsEditable);
            list_->addTopLevelItem(item);
        }
    }
    const int selected = ws_.panels.selectedTexture;
    // A selection outside the rows, such as -1, leaves the list with no current row.
    if (selected >= 0 && selected < list_->topLevelItemCount()) {
        if (list_->currentItem() != list_->topLevelItem(selected))
            list_->setCurrentItem(list_->topLevelItem(selected));
    } else {
        list_->setCurrentItem(nullptr);
    }
    fixLifs_->setEnabled(ws_.panels.controls.fixLifs);
    const LifOptionsPanel& f = ws_.panels.lifOptions;
    const std::pair<QLineEdit*, const std::string*> fields[] = {
        {txtImgCRC, &f.txtImgCRC}, {txtPalCRC, &f.txtPalCRC}, {txtLifFlags, &f.txtLifFlags}};
    for (const auto& [edit, text] : fields)
        if (edit->text() != qs(*text))
            edit->setText(qs(*text));
    const bool loaded = ws_.shipLoaded;
    cmdSaveCRCs->setEnabled(loaded);
    cmdLifApplyToAll->setEnabled(loaded);
    // Runs on every refresh. fillThumbnails itself skips the redraw when nothing it depends on
    // changed.
    fillThumbnails();
    // Cleared before the viewer refresh, which does not touch this list.
    filling_ = false;
    // The viewer is redrawn only while the model marks it visible.
    if (ws_.panels.lifViewer.visible)
        viewer_->refresh();
}

void TexturePageView::fillThumbnails()
{
    // One entry per row: the name and the address of its pixel buffer, or null when it has no
    // image. A rename, a reorder, an added or removed texture, or a new buffer changes the key.
    std::vector<std::pair<std::string, const void*>> key;
    const auto& rows = ws_.panels.textureList;
    for (const TextureRow& r : rows) {
        const auto it = ws_.textureImages.find(r.name);
        key.emplace_back(r.name, it == ws_.textureImages.end() ? nullptr : it->second.rgba.data());
    }
    // The caption is updated even when the strip is not redrawn. It is empty only when no ship is
    // loaded and there are no rows.
    thumbsCaption->setText(ws_.shipLoaded || !rows.empty() ? tr("%1 textures loaded").arg(rows.size()) : QString());
    if (key == thumbsKey_)
        return;
    thumbsKey_ = key;
    thumbs_->clear();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const TextureRow& row = rows[i];
        const auto it = ws_.textureImages.find(row.name);
        QString tip;
        QPixmap picture;
        // A real thumbnail needs an image with enough bytes. Otherwise the placeholder is drawn
        // and the tip tells whether the file is missing or unreadable.
        if (it != ws_.textureImages.end() && hasPicture(it->second)) {
            picture = thumbnailOf(it->second);
            tip = qs(row.name) + QStringLiteral(" (%1 x %2)").arg(it->second.width).arg(it->second.height);
        } else {
            picture = placeholderThumbnail(thumbs_->palette());
            std::error_code error;
            // The error_code overload does not throw. On an error, exists returns false and the
            // file is reported as missing.
            const bool missing = !std::filesystem::exists(textureFileOf(ws_, row.name), error);
            tip = qs(row.name) + (missing ? tr(": the texture file is missing") : tr(": the texture file could not be read"));
        }
        auto* item = new QListWidgetItem(QIcon(picture), qs(row.name), thumbs_);
        // Strip items are made in list row order, so index i is also the list row.
        item->setData(Qt::UserRole, static_cast<int>(i));
        item->setToolTip(tip);
        item->setTextAlignment(Qt::AlignHCenter | Qt::AlignTop);
    }
}

void TexturePageView::openViewer(int row)
{
    bool shown = false;
    // shown is captured by reference and read after run_ returns. It stays false if the body does
    // not run.
    run_([this, row, &shown] {
        // A negative row opens the viewer with no file, and any other row opens it on that
        // texture.
        shown = row < 0 ? showLifViewer(ws_, std::string()) : showLifViewerForTexture(ws_, row);
    }, CommandKind::Long);
    // The viewer appears only if the command reports it shown. It is then drawn from the model
    // before it is raised and given focus.
    if (!shown)
        return;
    viewer_->refresh();
    viewer_->show();
    viewer_->raise();
    viewer_->activateWindow();
}

} // namespace skelvar
