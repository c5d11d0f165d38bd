// The material window, the texture page and viewer, and the options dialog,
// driven through their widgets over the sample ship written by the test.

#include <gtest/gtest.h>

#include <filesystem>

#include <QAction>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QSpinBox>
#include <QTest>
#include <QTreeWidget>

#include "app/material_commands.h"
#include "app/preferences.h"
#include "app/workspace.h"
#include "base/atomic_file.h"
#include "tools/sample_geometry.h"
#include "ui/main_window.h"
#include "ui/material_window.h"
#include "ui/options_dialog.h"
#include "ui/settings_store.h"
#include "ui/text_file_window.h"
#include "ui/texture_page.h"
#include "ui/texture_viewer.h"
#include "ui/window_host.h"
#include "ui/window_stage.h"

namespace skelvar {
namespace {

// The window over the sample ship, opened; the desktop opens no text
// viewer, so the program's own window shows a file.
struct SideStage : test::WindowStage {
    // Each test builds its own stage, so each one starts from a freshly written sample ship with
    // the window already opened on it.
    SideStage()
    {
        // Reporting false makes the desktop viewer look unavailable. Any text file the window
        // shows later, such as the log opened from the options dialog, then falls back to the
        // program's own TextFileWindow.
        window->host().desktopTextViewer = [](const std::string&) { return false; };
        openSample();
        settle();
    }

    MainWindow& w() { return *window; }

    // Clicks `target` and answers the colour dialog it opens: with a colour,
    // or cancelled (after moving to another colour) when none is given.
    static void pickColour(QWidget* target, std::optional<QColor> colour)
    {
        // withModal performs the click and hands the modal dialog that carries the host's
        // colour-dialog name to the answering lambda. A false result means that dialog never
        // appeared, which the expectation below reports.
        const bool shown = withModal(WindowUiHost::kColourDialogName,
                                     [&] { QTest::mouseClick(target, Qt::LeftButton); },
                                     [&](QDialog& dialog) {
                                         auto& picker = static_cast<QColorDialog&>(dialog);
                                         // Even a cancelled pick first moves the dialog to (1, 2,
                                         // 3). This lets a test tell whether the widget copied the
                                         // live colour before the answer was known. With a colour
                                         // given, that colour is set and accepted.
                                         picker.setCurrentColor(colour ? *colour : QColor(1, 2, 3));
                                         if (colour)
                                             picker.accept();
                                         else
                                             picker.reject();
                                     });
        EXPECT_TRUE(shown) << "no colour dialog came up";
        settle();
    }

    // Linear search of the workspace's texture rows by exact name. The first match wins and -1
    // means absent: rows {hull, fin} give 1 for "fin" and -1 for "tail". Callers use the result as
    // the row in the textures tree, which assumes the tree lists rows in textureList order.
    int textureRow(const std::string& name)
    {
        for (std::size_t i = 0; i < ws().panels.textureList.size(); ++i)
            if (ws().panels.textureList[i].name == name)
                return static_cast<int>(i);
        return -1;
    }

    void doubleClickTexture(const std::string& name)
    {
        // The tree's page is brought forward before any item rectangle is read, so the clicks are
        // aimed at a shown tree.
        w().SSTab1->setCurrentIndex(kTabTextures);
        settle();
        QTreeWidget* list = w().lstTextures;
        const int row = textureRow(name);
        // Inside a helper an ASSERT ends only the helper. The calling test goes on and then fails
        // on the viewer it expected to be open.
        ASSERT_GE(row, 0) << name;
        const QRect at = list->visualItemRect(list->topLevelItem(row));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at.center());
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at.center());
        settle();
    }

    // The page's viewer pointer is dereferenced as is, so call this only after a double click or
    // openViewer has shown a texture.
    LifViewerDialog& viewer() { return *w().texturePage->viewer(); }

    // Same gesture as doubleClickTexture, on the materials list: a click, then a double click on
    // the row's rectangle. After that the materials page's dialog is returned by reference. row
    // must name an existing list item.
    MaterialPropertiesDialog& openMaterial(int row)
    {
        w().SSTab1->setCurrentIndex(kTabMaterials);
        settle();
        QListWidget* list = w().lstMaterial;
        const QRect at = list->visualItemRect(list->item(row));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at.center());
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at.center());
        settle();
        return *w().materialPage()->dialog();
    }
};

// A click on a tick box's box (its middle may lie past its caption).
void tick(QAbstractButton* box)
{
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
}

// Copies count bytes starting at from into a plain vector, so gtest can compare and print them.
// For example, slice(b, 8, 4) gives b[8] to b[11]. from + count must not exceed b.size().
std::vector<std::uint8_t> slice(const Bytes& b, std::size_t from, std::size_t count)
{
    return {b.begin() + static_cast<std::ptrdiff_t>(from), b.begin() + static_cast<std::ptrdiff_t>(from + count)};
}

// The dialog's edits must reach the geometry file as an in-place patch of one material record,
// located through locateMaterialRecord. A single undo must then restore the file byte for byte and
// refresh the still-open dialog.
TEST(MaterialWindow, ApplyChangesOnlyTheRecordBytesAndUndoPutsThemBack)
{
    SideStage stage;
    Workspace& ws = stage.ws();
    const std::string peo = ws.currentGeometryPath;
    const Bytes before = readWholeFile(peo);
    const int row = kSampleHullMaterial;
    MaterialPropertiesDialog& mw = stage.openMaterial(row);
    ASSERT_TRUE(mw.isVisible());
    EXPECT_TRUE(mw.isModal());
    EXPECT_EQ(mw.mtrLifName->text().toStdString(),
              "Material " + std::to_string(row) + " name: " + std::string(kSampleHullTexture));
    // All twelve numeric colour boxes and the alpha box start disabled, so in this test the colour
    // values change only through the swatch pick below.
    for (std::size_t i = 0; i < 12; ++i)
        EXPECT_FALSE(mw.txtColours[i]->isEnabled()) << i;
    EXPECT_FALSE(mw.txtMtrKAlpha->isEnabled());
    EXPECT_GT(mw.lstMatFaces->count(), 0);

    // Copied, not referenced: Apply rewrites this model entry, and the old flags, ambient and
    // diffuse alpha are still needed for the expected bytes and the undo checks.
    const ObjectMaterial old = ws.model.materials[static_cast<std::size_t>(row)];
    std::string why;
    // The record's byte offset is found from the untouched file bytes and the old material. On
    // failure, why holds the reason that the assertion prints.
    const auto at = locateMaterialRecord(before, row, old, kSampleHullTexture, why);
    ASSERT_TRUE(at) << why;

    // Tick "2 Sided" (flipped), type a full-ambient value, pick a diffuse colour.
    tick(mw.chkFlags[2]);
    // Selecting first makes the typed "300" replace the box's text instead of being added to it.
    mw.txtFullAmbient->selectAll();
    QTest::keyClicks(mw.txtFullAmbient, "300");
    // Swatch 1 feeds boxes 3 to 5 as red, green and blue, as the next two checks show: 12 lands in
    // box 3 and 56 in box 5.
    SideStage::pickColour(mw.swatches[1], QColor(12, 34, 56));
    SideStage::settle();
    EXPECT_EQ(mw.txtColours[3]->text(), "12");
    EXPECT_EQ(mw.txtColours[5]->text(), "56");
    QTest::mouseClick(mw.cmdApply, Qt::LeftButton);
    SideStage::settle();

    const Bytes after = readWholeFile(peo);
    // The file keeps its length: the record is patched in place, never grown or shrunk.
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < before.size(); ++i) {
        // Relative to the record start, only bytes 4 to 15 and 24 to 27 may differ. The checks
        // below place the diffuse colour at 8 to 11, the flag byte at 24 and full ambient at 26
        // and 27. ASSERT stops at the first stray byte instead of printing one failure per byte.
        const bool patched = (i >= *at + 4 && i < *at + 16) || (i >= *at + 24 && i < *at + 28);
        if (!patched) {
            ASSERT_EQ(after[i], before[i]) << "byte " << i << " outside the record's colours and flags";
        }
    }
    // Red, green and blue come from the picker, while the fourth byte keeps the old diffuse alpha,
    // whose box stayed disabled.
    EXPECT_EQ(slice(after, *at + 8, 4), (std::vector<std::uint8_t>{12, 34, 56, old.diffuse[3]}));
    // Full ambient is written little-endian in two bytes: 300 is 0x012C, so the bytes are 0x2C
    // (44) and then 0x01.
    EXPECT_EQ(slice(after, *at + 26, 2), (std::vector<std::uint8_t>{300 & 0xFF, 300 >> 8}));
    // Ticking "2 Sided" must change the flag byte, and the model's twoSided must now be the
    // inverse of the copied old value.
    EXPECT_NE(after[*at + 24], before[*at + 24]);
    EXPECT_EQ(ws.model.materials[static_cast<std::size_t>(row)].twoSided, !old.twoSided);

    // One step of "&Undo": the file and the window show the old values again.
    EXPECT_EQ(stage.w().mnuUndo->text(), "&Undo Edit Material " + QString::number(row));
    stage.w().mnuUndo->trigger();
    SideStage::settle();
    // One undo step restores the whole file, so Apply recorded all three edits as a single
    // command. The open dialog also reloads the old tick, ambient and red values.
    EXPECT_EQ(readWholeFile(peo), before);
    EXPECT_EQ(mw.chkFlags[2]->isChecked(), old.twoSided);
    EXPECT_EQ(mw.txtFullAmbient->text(), QString::number(old.fullAmbient));
    EXPECT_EQ(mw.txtColours[3]->text(), QString::number(old.diffuse[0]));
}

// Smoothing is cleared in the model directly, bypassing the window, so every material starts false
// and the button's effect can be seen. The buttons are found by object name.
TEST(MaterialsPage, SmoothAllSetsEveryMaterialAndUndoTakesItBack)
{
    SideStage stage;
    Workspace& ws = stage.ws();
    for (ObjectMaterial& m : ws.model.materials)
        m.smoothing = false;
    auto* smoothAll = stage.w().findChild<QPushButton*>("cmdSmoothAll");
    ASSERT_NE(smoothAll, nullptr);
    ASSERT_NE(stage.w().findChild<QPushButton*>("cmdSmoothSelected"), nullptr);
    stage.w().SSTab1->setCurrentIndex(3);
    // There is no settle between the click and the checks: the command must update every material
    // before the click returns.
    QTest::mouseClick(smoothAll, Qt::LeftButton);
    for (const ObjectMaterial& m : ws.model.materials)
        EXPECT_TRUE(m.smoothing);
    // undo reports whether there was a step to take. One step turning every material back to false
    // shows that the button recorded all materials as one command.
    ASSERT_TRUE(ws.undo());
    for (const ObjectMaterial& m : ws.model.materials)
        EXPECT_FALSE(m.smoothing);
}

TEST(MaterialWindow, ColourPickerCancelChangesNothing)
{
    SideStage stage;
    MaterialPropertiesDialog& mw = stage.openMaterial(0);
    // The swatch's style sheet and every box's text are snapshotted before the cancelled pick,
    // then compared after it.
    const QString sheet = mw.swatches[0]->styleSheet();
    std::array<QString, 12> boxes;
    for (std::size_t i = 0; i < 12; ++i)
        boxes[i] = mw.txtColours[i]->text();
    SideStage::pickColour(mw.swatches[0], std::nullopt);
    SideStage::settle();
    EXPECT_EQ(mw.swatches[0]->styleSheet(), sheet);
    for (std::size_t i = 0; i < 12; ++i)
        EXPECT_EQ(mw.txtColours[i]->text(), boxes[i]) << i;
    // No history entry either: a cancelled pick records no command.
    EXPECT_FALSE(stage.ws().history().canUndo());
}

TEST(MaterialWindow, PreviousNextAndTheGeometryInspector)
{
    SideStage stage;
    // last is taken from the main list, so the dialog's Next runs over the same rows. Starting
    // from row 0, last clicks reach the final row.
    const int last = stage.w().lstMaterial->count() - 1;
    MaterialPropertiesDialog& mw = stage.openMaterial(0);
    EXPECT_FALSE(mw.cmdPrev->isEnabled());
    EXPECT_TRUE(mw.cmdNext->isEnabled());
    for (int i = 0; i < last; ++i)
        QTest::mouseClick(mw.cmdNext, Qt::LeftButton);
    SideStage::settle();
    EXPECT_TRUE(mw.cmdPrev->isEnabled());
    EXPECT_FALSE(mw.cmdNext->isEnabled());
    // The main window's list follows the dialog, so its current row ends on the last one too.
    EXPECT_EQ(stage.w().lstMaterial->currentRow(), last);

    QTest::mouseClick(mw.cmdPrev, Qt::LeftButton);
    SideStage::settle();
    // One step back, to the next-to-last material, which must list at least one face for the
    // inspector.
    ASSERT_GT(mw.lstMatFaces->count(), 0);
    // An unapplied tick is lost once the inspector has been open.
    const bool ticked = mw.chkFlags[5]->isChecked();
    tick(mw.chkFlags[5]);
    // A single click on the first face entry is enough to open the inspector.
    const QRect face = mw.lstMatFaces->visualItemRect(mw.lstMatFaces->item(0));
    QTest::mouseClick(mw.lstMatFaces->viewport(), Qt::LeftButton, {}, face.center());
    SideStage::settle();
    GeometryInspectorDialog& gi = *mw.inspector();
    ASSERT_TRUE(gi.isVisible());
    EXPECT_EQ(gi.ListView1->topLevelItemCount(), 3);
    EXPECT_EQ(gi.ListView2->topLevelItemCount(), 3);
    // The face entry's text is the inspector's object label, one space, then its face label.
    EXPECT_EQ(gi.lblObjNo->text() + " " + gi.lblFaceNo->text(), mw.lstMatFaces->item(0)->text());
    QTest::mouseClick(gi.cmdClose, Qt::LeftButton);
    SideStage::settle();
    EXPECT_FALSE(gi.isVisible());
    // Once the inspector closes, the flag box shows its old state again. So the dialog reloaded
    // the material and dropped the unapplied tick.
    EXPECT_EQ(mw.chkFlags[5]->isChecked(), ticked);

    QTest::keyClick(&mw, Qt::Key_Escape);
    SideStage::settle();
    EXPECT_FALSE(mw.isVisible());
}

// The view entries the viewer offers for each kind of sample texture.
struct ViewerCase {
    const char* texture;
    std::array<bool, 8> modes; // 1 .. 7
    // damaged marks the texture the sample writes corrupt. For that texture alone the viewer must
    // enable its Fix entry and show kLifCorruptedWarning.
    bool damaged;
};

// Each texture is opened by double click and its view entries 1 to 7 are compared with the case;
// index 0 of modes is never read. Hull allows every entry but 2, fin allows 1 and 2, and the
// damaged texture allows only 1.
TEST(TextureViewer, OffersTheModesOfEachTexture)
{
    const ViewerCase cases[] = {
        {kSampleHullTexture, {false, true, false, true, true, true, true, true}, false},
        {kSampleFinTexture, {false, true, true, false, false, false, false, false}, false},
        {kSampleDamagedTexture, {false, true, false, false, false, false, false, false}, true},
    };
    SideStage stage;
    // The damaged texture was found at load: "Fix 3dex Lifs" is offered.
    EXPECT_TRUE(stage.w().cmdFixLifs->isEnabled());
    for (const ViewerCase& c : cases) {
        SCOPED_TRACE(c.texture);
        stage.doubleClickTexture(c.texture);
        LifViewerDialog& v = stage.viewer();
        ASSERT_TRUE(v.isVisible());
        EXPECT_EQ(v.windowTitle(), "lifViewer v1.2");
        // The double click disables "Fix 3dex Lifs"; reading a damaged file
        // enables it again.
        EXPECT_EQ(stage.w().cmdFixLifs->isEnabled(), c.damaged);
        for (int m = 1; m <= 7; ++m)
            EXPECT_EQ(v.viewEntries[static_cast<std::size_t>(m)]->isEnabled(), c.modes[static_cast<std::size_t>(m)])
                << m;
        EXPECT_TRUE(v.viewEntries[1]->isChecked());
        EXPECT_EQ(v.mnuFixLif->isEnabled(), c.damaged);
        EXPECT_EQ(v.Label1->text().toStdString(), c.damaged ? kLifCorruptedWarning : "");
        EXPECT_EQ(v.statusPanels[0]->text().toStdString(), stage.shipFile(std::string(c.texture) + ".lif"));
        // Even the damaged file yields a picture.
        EXPECT_FALSE(v.Image1->pixmap().isNull());
        QTest::mouseClick(v.cmdClose, Qt::LeftButton);
        SideStage::settle();
        EXPECT_FALSE(v.isVisible());
    }
}

// Zoom toggles between 256 by 256 and the natural size, and mode 7 shows team colours whose picks
// go straight to the preferences. PNG export writes the shown picture, and Next and Previous move
// through the texture list.
TEST(TextureViewer, ZoomTeamColoursExportAndStepping)
{
    SideStage stage;
    stage.doubleClickTexture(kSampleHullTexture);
    LifViewerDialog& v = stage.viewer();
    ASSERT_TRUE(v.isVisible());
    const QSize natural = v.Image1->pixmap().size();
    QTest::mouseClick(v.cmdZoom, Qt::LeftButton);
    SideStage::settle();
    // For the hull texture, zoom shows exactly 256 by 256 and the button's caption flips. A second
    // click restores the size measured before.
    EXPECT_EQ(v.Image1->pixmap().size(), QSize(256, 256));
    EXPECT_EQ(v.cmdZoom->text(), "Zoom Out");
    QTest::mouseClick(v.cmdZoom, Qt::LeftButton);
    SideStage::settle();
    EXPECT_EQ(v.Image1->pixmap().size(), natural);
    EXPECT_EQ(v.cmdZoom->text(), "Zoom In");

    // "A&ll" shows both team boxes; a picked stripe colour redraws at once.
    EXPECT_FALSE(v.picTeam0->isVisible());
    // Triggering entry 7 sets the mode, shown as "7" in status panel 3, and reveals both
    // team-colour boxes.
    v.viewEntries[7]->trigger();
    SideStage::settle();
    EXPECT_TRUE(v.picTeam0->isVisible());
    EXPECT_TRUE(v.picTeam1->isVisible());
    EXPECT_EQ(v.statusPanels[3]->text(), "7");
    const QImage before = v.Image1->pixmap().toImage();
    // A pick on picTeam1 is stored at once as the stripe colour in the workspace preferences, with
    // no OK step, and the picture is redrawn with it.
    SideStage::pickColour(v.picTeam1, QColor(0, 255, 0));
    SideStage::settle();
    EXPECT_EQ(stage.ws().prefs().PlayerStripeColor, (ColourTriple{0, 255, 0}));
    EXPECT_NE(v.Image1->pixmap().toImage(), before);
    // Cancel changes neither the colour nor the picture.
    const QImage green = v.Image1->pixmap().toImage();
    // The cancelled pick first moves the dialog to (1, 2, 3), so an unchanged stripe colour shows
    // the live colour was not taken.
    SideStage::pickColour(v.picTeam1, std::nullopt);
    SideStage::settle();
    EXPECT_EQ(stage.ws().prefs().PlayerStripeColor, (ColourTriple{0, 255, 0}));
    EXPECT_EQ(v.Image1->pixmap().toImage(), green);

    // The export suggests a PNG beside the texture; the file reads back as
    // the picture shown.
    QString suggested;
    const QString target = QString::fromStdString(stage.dir.file("hull export.png"));
    // saveChooser replaces the file dialog. It records the suggested path and declines a BMP
    // request with an empty string; only the PNG entry is triggered here, and it gets target.
    v.saveChooser = [&](const QString& s, bool bmp) {
        suggested = s;
        return bmp ? QString() : target;
    };
    v.mnuExportPng->trigger();
    SideStage::settle();
    EXPECT_EQ(suggested.toStdString(), stage.shipFile(std::string(kSampleHullTexture) + ".png"));
    QImage exported(target);
    ASSERT_FALSE(exported.isNull());
    // Both images are converted to 32-bit RGB before comparing, so only pixel values count, not
    // the format the PNG loads in.
    EXPECT_EQ(exported.convertToFormat(QImage::Format_RGB32), green.convertToFormat(QImage::Format_RGB32));

    // Stepping through the texture list.
    const int row = stage.textureRow(kSampleHullTexture);
    // Next must be enabled, so hull is not the last row. Next moves the workspace's selected
    // texture and the main tree's current item to row + 1, and Previous brings the viewer back to
    // hull's file.
    ASSERT_TRUE(v.cmdNext->isEnabled());
    QTest::mouseClick(v.cmdNext, Qt::LeftButton);
    SideStage::settle();
    EXPECT_EQ(stage.ws().panels.selectedTexture, row + 1);
    EXPECT_EQ(stage.w().lstTextures->currentItem(), stage.w().lstTextures->topLevelItem(row + 1));
    QTest::mouseClick(v.cmdPrev, Qt::LeftButton);
    SideStage::settle();
    EXPECT_EQ(v.statusPanels[0]->text().toStdString(), stage.shipFile(std::string(kSampleHullTexture) + ".lif"));
}

// Fix writes a repaired copy beside the damaged file with an extra .new extension, reports "Fix
// Lif done!" and clears the warning. The copy then opens as an undamaged texture with the same
// pixels.
TEST(TextureViewer, RepairsTheDamagedSampleIntoTheSamePicture)
{
    SideStage stage;
    stage.doubleClickTexture(kSampleDamagedTexture);
    LifViewerDialog& v = stage.viewer();
    const QImage shown = v.Image1->pixmap().toImage();
    ASSERT_TRUE(v.mnuFixLif->isEnabled());
    v.mnuFixLif->trigger();
    SideStage::settle();
    ASSERT_FALSE(stage.messages.empty());
    EXPECT_EQ(stage.messages.back(), "Fix Lif done!");
    EXPECT_TRUE(v.Label1->text().isEmpty());
    const std::string repaired = stage.shipFile(std::string(kSampleDamagedTexture) + ".lif.new");
    ASSERT_TRUE(std::filesystem::exists(repaired));

    // Opened in the viewer, the new file is a standard one with the same picture.
    stage.files.push_back({repaired, 2});
    v.mnuOpen->trigger();
    SideStage::settle();
    // No Fix entry and no warning: the repaired file reads as undamaged, and its pixels equal
    // those drawn from the damaged one.
    EXPECT_FALSE(v.mnuFixLif->isEnabled());
    EXPECT_TRUE(v.Label1->text().isEmpty());
    EXPECT_EQ(v.Image1->pixmap().toImage(), shown);
}

TEST(TexturePage, ThumbnailsRenameAndTheFixMenu)
{
    SideStage stage;
    MainWindow& w = stage.w();
    w.SSTab1->setCurrentIndex(kTabTextures);
    SideStage::settle();
    // One thumbnail per texture entry, named, in list order (a stand-in for
    // the entry without a file).
    QStringList names, expected;
    // Both lists are built in order, so their equality proves one thumbnail per texture row, with
    // the same count and the same order.
    for (int i = 0; i < w.ctlThumbs->count(); ++i)
        names << w.ctlThumbs->item(i)->text();
    for (const TextureRow& r : stage.ws().panels.textureList)
        expected << QString::fromStdString(r.name);
    EXPECT_EQ(names, expected);
    for (const char* name : {kSampleHullTexture, kSampleTurretTexture, kSampleFinTexture, kSampleDamagedTexture,
                             kSampleGlowTexture, kSampleNacelleTexture})
        EXPECT_TRUE(names.contains(name)) << name;
    // A single click on a thumbnail opens the viewer on that texture's .lif.
    QListWidgetItem* fin = w.ctlThumbs->findItems(kSampleFinTexture, Qt::MatchExactly).front();
    EXPECT_FALSE(fin->icon().isNull());
    QTest::mouseClick(w.ctlThumbs->viewport(), Qt::LeftButton, {}, w.ctlThumbs->visualItemRect(fin).center());
    SideStage::settle();
    ASSERT_TRUE(stage.viewer().isVisible());
    EXPECT_EQ(stage.viewer().statusPanels[0]->text().toStdString(),
              stage.shipFile(std::string(kSampleFinTexture) + ".lif"));
    stage.viewer().mnuExit->trigger();
    SideStage::settle();

    // A click on a row shows its header; F2 renames the texture and its file.
    QTreeWidget* list = w.lstTextures;
    const int row = stage.textureRow(kSampleGlowTexture);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->topLevelItem(row)).center());
    SideStage::settle();
    // A plain click on a row fills the page's header fields; the flags box shows the glow
    // texture's header value as text.
    EXPECT_EQ(w.texturePage->txtLifFlags->text(), "50");
    QTest::keyClick(list, Qt::Key_F2);
    // F2 opens an inline editor, a QLineEdit, as a child of the tree's viewport.
    auto* editor = list->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, "sample_ember");
    QTest::keyClick(editor, Qt::Key_Return);
    SideStage::settle();
    // Return commits the rename: the row text changes and the file is renamed on disk, with the
    // new name present and the old one gone.
    EXPECT_EQ(list->topLevelItem(row)->text(0), "sample_ember");
    EXPECT_TRUE(std::filesystem::exists(stage.shipFile("sample_ember.lif")));
    EXPECT_FALSE(std::filesystem::exists(stage.shipFile(std::string(kSampleGlowTexture) + ".lif")));

    // "Fix 3dex Lifs" -> "Fix All Lifs" repairs the damaged sample only.
    QAction* all = w.texturePage->mnuFixLif->findChild<QAction*>("mnuAllFixLif");
    ASSERT_NE(all, nullptr);
    all->trigger();
    SideStage::settle();
    // There is exactly one "Fix Lif done!" message and one .lif.new, beside the damaged sample;
    // readable textures such as hull are left alone. Afterwards the main window's Fix button is
    // disabled.
    EXPECT_EQ(std::count(stage.messages.begin(), stage.messages.end(), "Fix Lif done!"), 1);
    EXPECT_TRUE(std::filesystem::exists(stage.shipFile(std::string(kSampleDamagedTexture) + ".lif.new")));
    EXPECT_FALSE(std::filesystem::exists(stage.shipFile(std::string(kSampleHullTexture) + ".lif.new")));
    EXPECT_FALSE(w.cmdFixLifs->isEnabled());
}

// Changes a setting on each tab, presses OK, then reads every key back through a second store over
// the same settings.ini.
TEST(OptionsDialog, OkStoresEveryPreference)
{
    SideStage stage;
    MainWindow& w = stage.w();
    OptionsDialog& d = *w.frmOptions;
    QAction* entry = w.findChild<QAction*>("mnuOptions");
    ASSERT_NE(entry, nullptr);
    entry->trigger();
    SideStage::settle();
    ASSERT_TRUE(d.isVisible());
    EXPECT_EQ(d.windowTitle(), "Tovash's Skelvar v1.35 options");
    EXPECT_EQ(d.tabs->count(), 5);
    EXPECT_EQ(d.tabs->currentIndex(), 0);

    // The preferences before any tick, used to state each toggled value as the inverse of the old
    // one.
    const Preferences old = stage.ws().prefs();
    tick(d.chkObjectSharing);
    tick(d.chkAlwaysShowBackup);
    d.cmbFileType->setCurrentIndex(1);
    // Ticked only when unticked, so the option ends on either way and the path box is enabled for
    // typing.
    if (!d.chkCustomDirectory->isChecked())
        tick(d.chkCustomDirectory);
    EXPECT_TRUE(d.txtCustomStartDir->isEnabled());
    d.txtCustomStartDir->setText("/ships");
    d.cmbMouseControl->setCurrentIndex(1);
    // setCurrentIndex does not emit activated, which Qt sends only on a user's choice. So the
    // signal is emitted by hand to reach the handler that shows the warning.
    emit d.cmbMouseControl->activated(1);
    EXPECT_EQ(d.lblWarning->text(), "Warning, this control system disables viewport panning.");
    d.spnAutosave->setValue(5);
    d.optLogging[3]->setChecked(true);
    d.tabs->setCurrentIndex(2);
    // Ticked twice: the first tick shows that picTeam0's enabled state follows the box, and the
    // second restores the box. So DrawTeamColours is expected unchanged.
    tick(d.chkDrawTeam);
    EXPECT_EQ(d.picTeam0->isEnabled(), d.chkDrawTeam->isChecked());
    tick(d.chkDrawTeam);
    // The three picks are stored as "r g b" text under PlayerBaseColor, PlayerStripeColor and
    // selectionColour.
    SideStage::pickColour(d.picTeam0, QColor(1, 2, 3));
    SideStage::pickColour(d.picTeam1, QColor(4, 5, 6));
    SideStage::pickColour(d.picSelectColour, QColor(7, 8, 9));
    SideStage::settle();
    tick(d.chkCreateGunChunkOnClone);
    // Index 8 of the nav light sizes is stored as "10", so the stored value is not the index.
    d.cmbNavLightSize->setCurrentIndex(8);
    // These two ticks go to workspace fields, checked after OK. Both are expected true, so a fresh
    // stage starts with them off.
    tick(d.chkCheckforExisting);
    tick(d.chkSaveKeyframesXrotInvert);
    d.txtCreaseAngle->setText("60");
    QTest::mouseClick(d.cmdOK, Qt::LeftButton);
    SideStage::settle();
    EXPECT_FALSE(d.isVisible());

    const std::map<std::string, std::string> expected = {
        {"ObjectSharing", flagText(!old.ObjectSharing)},
        {"AlwaysShowBackup", flagText(!old.AlwaysShowBackup)},
        {"DefaultFileType", "1"},
        {"UseCustomStartDir", "1"},
        {"CustomStartDir", "/ships"},
        {"MouseControl", "1"},
        {"LogLevel", "3"},
        {"DrawTeamColours", flagText(old.DrawTeamColours)},
        {"PlayerBaseColor", "1 2 3"},
        {"PlayerStripeColor", "4 5 6"},
        {"selectionColour", "7 8 9"},
        {"CreateGunChunkOnClone", flagText(!old.CreateGunChunkOnClone)},
        {"NavLightSize", "10"},
        {"CreaseAngle", "60"},
        {"AutosaveMinutes", "5"},
    };
    // A separate store over the test folder's settings.ini reads the keys back, so each value must
    // be in that file, not only in the workspace.
    SettingsPreferenceStore reread(QString::fromStdString(stage.dir.file("settings.ini")));
    for (const auto& [name, text] : expected)
        EXPECT_EQ(reread.read(name), text) << "preference " << name;
    EXPECT_TRUE(stage.ws().checkExistingNormals);
    EXPECT_TRUE(stage.ws().invertXRotation);
}

// Cancel must restore every stored key and the live preferences, even though some changes, such as
// the selection colour, took effect while the dialog was open.
TEST(OptionsDialog, CancelStoresNoneAndViewLogShowsTheLog)
{
    SideStage stage;
    MainWindow& w = stage.w();
    OptionsDialog& d = *w.frmOptions;
    std::map<std::string, std::string> stored;
    for (const std::string& name : preferenceNames())
        stored[name] = stage.store->read(name);
    const Preferences old = stage.ws().prefs();
    w.findChild<QAction*>("mnuOptions")->trigger();
    SideStage::settle();
    tick(d.chkObjectSharing);
    d.optLogging[0]->setChecked(true);
    d.txtCreaseAngle->setText("5");
    SideStage::pickColour(d.picSelectColour, QColor(9, 9, 9));
    SideStage::settle();
    // The colour pick is live: the workspace preferences already hold it before Cancel.
    EXPECT_EQ(stage.ws().prefs().selectionColour, (ColourTriple{9, 9, 9}));
    tick(d.chkShowVisibleFaceNorms);
    QTest::keyClick(&d, Qt::Key_Escape);
    SideStage::settle();
    EXPECT_FALSE(d.isVisible());
    for (const auto& [name, text] : stored)
        EXPECT_EQ(stage.store->read(name), text) << name;
    EXPECT_EQ(stage.ws().prefs().selectionColour, old.selectionColour);
    EXPECT_EQ(stage.ws().prefs().ObjectSharing, old.ObjectSharing);
    EXPECT_TRUE(stage.ws().textured);

    // Shown again: the boxes show the preferences, the cancelled tick is gone.
    w.findChild<QAction*>("mnuOptions")->trigger();
    SideStage::settle();
    // On reopening, the boxes are filled from the preferences again, so the cancelled ticks do not
    // come back.
    EXPECT_EQ(d.chkObjectSharing->isChecked(), old.ObjectSharing);
    EXPECT_FALSE(d.chkShowVisibleFaceNorms->isChecked());

    // "View Log" with no text viewer on the desktop: the program's own window.
    d.tabs->setCurrentIndex(1);
    QTest::mouseClick(d.cmdViewLog, Qt::LeftButton);
    SideStage::settle();
    auto* log = w.findChild<TextFileWindow*>("frmTextViewer");
    ASSERT_NE(log, nullptr);
    EXPECT_TRUE(log->isVisible());
    EXPECT_TRUE(log->text()->isReadOnly());
    EXPECT_EQ(log->path().toStdString(), stage.ws().log().shipLogPath());
    EXPECT_TRUE(log->text()->toPlainText().contains("Loading materials"));
    log->close();
    QTest::mouseClick(d.cmdCancel, Qt::LeftButton);
}

} // namespace
} // namespace skelvar
