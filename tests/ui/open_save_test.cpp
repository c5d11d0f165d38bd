// The ways a user opens and saves a ship in the window, driven as a person
// drives them: "skelvar FILE" at start, File > Open through the real file
// dialog, a file dropped on the window, the recent files, the single-file
// entries of the "&Save" menu, and the autosave timer.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <QUrl>

#include "app/recovery.h"
#include "app/workspace.h"
#include "base/atomic_file.h"
#include "base/byte_io.h"
#include "base/event_log.h"
#include "geometry/geometry_reader.h"
#include "tools/sample_geometry.h"
#include "ui/main_window.h"
#include "ui/window_host.h"
#include "ui/window_stage.h"

namespace skelvar {
namespace {

namespace fs = std::filesystem;
using test::WindowStage;

// A copy of the sample's geometry file under another name beside it.
std::string geometryCopy(const WindowStage& stage, const std::string& name)
{
    fs::copy_file(stage.shipFile("sample.peo"), stage.shipFile(name), fs::copy_options::overwrite_existing);
    return stage.shipFile(name);
}

bool holdsObject(const std::string& peo, const std::string& name)
{
    EventLog quiet;
    quiet.setLogLevel(-1);
    return readGeometryFile(peo, 0, GeometryReadOptions{}, quiet, nullStatus()).findObject(name) >= 0;
}

// Renames an object as a person does: a finished label edit in the tree.
void renameInTree(WindowStage& stage, const char* from, const char* to)
{
    stage.window->treeHeirachy->model()->setData(stage.nodeNamed(from), to, Qt::EditRole);
    WindowStage::settle();
    ASSERT_GE(stage.objectNamed(to), 0);
}

TEST(StartUp, SkelvarFileOpensAGeometryFileWhateverTheCaseOfItsEnding)
{
    // "skelvar ship.geo" and "skelvar SHIP.PEO" are geometry files; a ".shp"
    // file brings its whole family; a name relative to the working folder
    // is the file there.
    struct Case {
        const char* name;
        bool geometry;
        bool relative;
    };
    for (const Case& c : {Case{"ship.geo", true, false}, Case{"SHIP.PEO", true, false}, Case{"Hull.Geo", true, true},
                          Case{"sample.shp", false, false}}) {
        SCOPED_TRACE(c.name);
        WindowStage stage;
        const std::string path = c.geometry ? geometryCopy(stage, c.name) : stage.shipFile(c.name);
        const QString previous = QDir::currentPath();
        QDir::setCurrent(QString::fromStdString(stage.shipFile("")));
        const bool loaded = stage.window->openAtStart(QString::fromStdString(c.relative ? c.name : path));
        QDir::setCurrent(previous);
        ASSERT_TRUE(loaded);
        WindowStage::settle();

        Workspace& ws = stage.ws();
        EXPECT_FALSE(stage.said("No LOD file found! Aborting load."));
        EXPECT_EQ(ws.currentGeometryPath, c.geometry ? path : stage.shipFile("sample.peo"));
        EXPECT_EQ(stage.window->statusPanels[0]->text().toStdString(), ws.currentGeometryPath);
        EXPECT_GE(ws.model.findObject(kSampleTurret), 0);
        // Only a ship definition file has a ship definition to save.
        EXPECT_EQ(stage.window->mnuSaveShp->isEnabled(), !c.geometry);
        EXPECT_EQ(ws.lodFolder.empty(), c.geometry);
        ASSERT_FALSE(stage.store->recentFiles().isEmpty());
        EXPECT_EQ(stage.store->recentFiles().front().toStdString(), path);
    }
}

TEST(StartUp, AFileThatIsNoShipLeavesTheWindowEmptyWithOneMessage)
{
    WindowStage stage;
    const std::string notes = stage.dir.file("notes.txt");
    writeFileAtomically(notes, std::string("not a ship\n"));
    // Neither a geometry file nor a ship definition naming its levels.
    EXPECT_FALSE(stage.window->openAtStart(QString::fromStdString(notes)));
    EXPECT_EQ(stage.messages, std::vector<std::string>{"No LOD file found! Aborting load."});
    EXPECT_FALSE(stage.ws().shipLoaded);
    EXPECT_TRUE(stage.ws().currentGeometryPath.empty());
    EXPECT_FALSE(stage.window->mnuSave->isEnabled());
    EXPECT_TRUE(stage.store->recentFiles().isEmpty());
    // Nothing given: nothing opened, nothing said.
    EXPECT_FALSE(stage.window->openAtStart(QString()));
    EXPECT_EQ(stage.messages.size(), 1u);
    EXPECT_FALSE(stage.ws().shipLoaded);
}

// Runs File > Open with the real dialog; `inside` sees the dialog.
template <class Inside>
void openThroughTheDialog(WindowStage& stage, Inside inside)
{
    const bool shown = WindowStage::withModal(
        WindowUiHost::kOpenDialogName, [&] { stage.window->mnuOpen->trigger(); },
        [&](QDialog& d) { inside(static_cast<QFileDialog&>(d)); });
    EXPECT_TRUE(shown);
    WindowStage::settle();
}

// Types a name into the dialog's file name box and presses Enter. The box
// has the focus, as after a click in it: the dialog then lets go of the file
// it preset.
void typeFileName(QFileDialog& dialog, const QString& name)
{
    auto* box = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(box, nullptr);
    QApplication::setActiveWindow(&dialog);
    box->setFocus(Qt::MouseFocusReason);
    WindowStage::settle();
    ASSERT_TRUE(box->hasFocus());
    box->setText(name);
    QTest::keyClick(box, Qt::Key_Return);
}

TEST(OpenDialog, FiltersStartFolderAndTheRecentFiles)
{
    WindowStage stage;
    MainWindow& w = *stage.window;
    w.host().fileChooser = nullptr; // the real dialog
    const QString ship = QString::fromStdString(stage.shipFile(""));
    const QStringList filters = {"Geometry Files (*.peo *.geo)", "Farstead SHP files (*.shp)"};

    // Nothing open yet: the custom start folder, the geometry filter first.
    w.preferences().UseCustomStartDir = true;
    w.preferences().CustomStartDir = stage.shipFile("");
    openThroughTheDialog(stage, [&](QFileDialog& d) {
        EXPECT_EQ(d.nameFilters(), filters);
        EXPECT_EQ(d.selectedNameFilter(), filters[0]);
        EXPECT_EQ(QDir(d.directory()).absolutePath(), QDir(ship).absolutePath());
        // Escape: nothing happens.
        QTest::keyClick(&d, Qt::Key_Escape);
    });
    EXPECT_FALSE(stage.ws().shipLoaded);

    // A ship definition typed while the geometry filter is selected is still
    // read as one: its ending decides.
    openThroughTheDialog(stage, [&](QFileDialog& d) { typeFileName(d, "sample.shp"); });
    ASSERT_TRUE(stage.ws().shipLoaded);
    EXPECT_EQ(stage.ws().currentGeometryPath, stage.shipFile("sample.peo"));
    EXPECT_TRUE(w.mnuSaveShp->isEnabled());

    // With a ship open and no custom folder: the ship's folder, its file
    // preset; DefaultFileType 1 selects the ship definition filter.
    w.preferences().UseCustomStartDir = false;
    w.preferences().CustomStartDir = stage.dir.file("elsewhere");
    w.preferences().DefaultFileType = 1;
    openThroughTheDialog(stage, [&](QFileDialog& d) {
        EXPECT_EQ(d.selectedNameFilter(), filters[1]);
        EXPECT_EQ(QDir(d.directory()).absolutePath(), QDir(ship).absolutePath());
        ASSERT_FALSE(d.selectedFiles().isEmpty());
        EXPECT_EQ(d.selectedFiles().front().toStdString(), stage.shipFile("sample.peo"));
        typeFileName(d, "sample_lod1.peo");
    });
    EXPECT_EQ(stage.ws().currentGeometryPath, stage.shipFile("sample_lod1.peo"));
    EXPECT_FALSE(w.mnuSaveShp->isEnabled());

    // Both went into the recent files, the newest first; the menu reopens one.
    const QStringList recent = stage.store->recentFiles();
    ASSERT_EQ(recent.size(), 2);
    EXPECT_EQ(recent[0].toStdString(), stage.shipFile("sample_lod1.peo"));
    EXPECT_EQ(recent[1].toStdString(), stage.shipFile("sample.shp"));
    const QList<QAction*> entries = w.mnuRecent->actions();
    ASSERT_EQ(entries.size(), 2);
    EXPECT_TRUE(entries[0]->text().startsWith("sample_lod1.peo"));
    entries[1]->trigger();
    WindowStage::settle();
    EXPECT_EQ(stage.ws().currentGeometryPath, stage.shipFile("sample.peo"));
    EXPECT_TRUE(w.mnuSaveShp->isEnabled());
    EXPECT_EQ(stage.store->recentFiles().front().toStdString(), stage.shipFile("sample.shp"));
}

// Drags `urls` over the window and drops them; true when the window took
// the drag.
bool dropOnWindow(WindowStage& stage, const QList<QUrl>& urls)
{
    QMimeData mime;
    mime.setUrls(urls);
    const QPoint at(stage.window->width() / 2, stage.window->height() / 2);
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, {});
    QCoreApplication::sendEvent(stage.window.get(), &enter);
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, {});
    QCoreApplication::sendEvent(stage.window.get(), &drop);
    WindowStage::settle();
    return true;
}

TEST(WindowDrop, ADroppedFileOpensByItsEnding)
{
    WindowStage stage;
    // Not a local file: the window does not take it.
    EXPECT_FALSE(dropOnWindow(stage, {QUrl(QStringLiteral("https://example.org/ship.peo"))}));
    EXPECT_FALSE(stage.ws().shipLoaded);

    const std::string capitals = geometryCopy(stage, "DROPPED.PEO");
    ASSERT_TRUE(dropOnWindow(stage, {QUrl::fromLocalFile(QString::fromStdString(capitals))}));
    EXPECT_EQ(stage.ws().currentGeometryPath, capitals);
    EXPECT_FALSE(stage.window->mnuSaveShp->isEnabled());

    ASSERT_TRUE(dropOnWindow(stage, {QUrl::fromLocalFile(QString::fromStdString(stage.shipFile("sample.shp")))}));
    EXPECT_EQ(stage.ws().currentGeometryPath, stage.shipFile("sample.peo"));
    EXPECT_EQ(stage.window->lstLodFiles->count(), 1);
    EXPECT_TRUE(stage.window->mnuSaveShp->isEnabled());
    EXPECT_FALSE(stage.said("No LOD file found! Aborting load."));
}

TEST(SaveMenu, EachSingleFileEntryWritesItsFileAndNoOther)
{
    WindowStage stage;
    stage.openSample();
    MainWindow& w = *stage.window;
    // The barrel's name is in the geometry and in its animation track: both
    // files change.
    renameInTree(stage, kSampleBarrel, "Cannon");
    const std::vector<std::string> files = {"sample.peo", "sample.mex", "sample.mad", "sample.shp"};
    // The extension file holds no name of it: it is written anew.
    fs::remove(stage.shipFile("sample.mex"));
    // The ship definition's gun settings come from the ship: a length changed
    // on disk since the load goes back to the ship's.
    std::string shp = test::readText(stage.shipFile("sample.shp"));
    const std::size_t barrel = shp.find("BarrelLength");
    ASSERT_NE(barrel, std::string::npos);
    shp.replace(barrel, shp.find('\r', barrel) - barrel, "BarrelLength 99.75");
    writeFileAtomically(stage.shipFile("sample.shp"), shp);

    const std::pair<QAction*, std::string> entries[] = {
        {w.mnuSavePeo, "sample.peo"}, {w.mnuSaveMex, "sample.mex"}, {w.mnuSaveMad, "sample.mad"},
        {w.mnuSaveShp, "sample.shp"}};
    // What is on disk: each file's bytes, none for a missing file.
    const auto onDisk = [&] {
        std::map<std::string, std::optional<Bytes>> state;
        for (const std::string& f : files)
            state[f] = fs::exists(stage.shipFile(f)) ? std::optional<Bytes>(readWholeFile(stage.shipFile(f)))
                                                     : std::nullopt;
        return state;
    };
    for (const auto& [entry, written] : entries) {
        SCOPED_TRACE(entry->text().toStdString());
        auto expected = onDisk();
        const std::size_t said = stage.messages.size();
        ASSERT_TRUE(entry->isEnabled());
        entry->trigger();
        WindowStage::settle();
        ASSERT_EQ(stage.messages.size(), said + 1);
        EXPECT_EQ(stage.messages.back(), "Save done!");
        auto after = onDisk();
        ASSERT_TRUE(after[written].has_value()) << written << " is missing";
        EXPECT_NE(after[written], expected[written]) << written << " was not written";
        // Every other file is as it was.
        after.erase(written);
        expected.erase(written);
        EXPECT_EQ(after, expected);
    }
    EXPECT_TRUE(holdsObject(stage.shipFile("sample.peo"), "Cannon"));
    EXPECT_EQ(test::readText(stage.shipFile("sample.shp")).find("99.75"), std::string::npos);
    // Each single file leaves the others unsaved: the ship is still modified.
    EXPECT_TRUE(w.isWindowModified());

    // The ship definition went away since: "SHP only" has nothing to write
    // into, and says so instead of "Save done!".
    fs::remove(stage.shipFile("sample.shp"));
    w.mnuSaveShp->trigger();
    WindowStage::settle();
    EXPECT_EQ(stage.messages.back(), "Cannot save " + stage.shipFile("sample.shp") +
                                         ": the ship definition file is no longer there, so there are no lines to "
                                         "write the gun settings into");
    EXPECT_FALSE(fs::exists(stage.shipFile("sample.shp")));
}

TEST(SaveMenu, PeoOnlyWritesTheGeometryFileItsOwnNameAndShpOnlyNeedsAShipDefinition)
{
    WindowStage stage;
    MainWindow& w = *stage.window;
    const std::string geo = geometryCopy(stage, "ship.geo");
    ASSERT_TRUE(w.openPath(QString::fromStdString(geo)));
    renameInTree(stage, kSampleFin, "Tail");
    EXPECT_FALSE(w.mnuSaveShp->isEnabled());
    const Bytes shp = readWholeFile(stage.shipFile("sample.shp"));
    w.mnuSaveShp->trigger();
    EXPECT_EQ(readWholeFile(stage.shipFile("sample.shp")), shp);

    w.mnuSavePeo->trigger();
    EXPECT_TRUE(stage.said("Save done!"));
    EXPECT_TRUE(holdsObject(geo, "Tail"));
    EXPECT_FALSE(fs::exists(stage.shipFile("ship.peo")));
}

TEST(Autosave, TheCopyIsWrittenOneIntervalAfterTheFirstUnsavedEdit)
{
    // The window checks every 10 ms here; the clock moves only when the test
    // moves it.
    using Clock = std::chrono::steady_clock;
    Clock::time_point now = Clock::now();
    WindowStage stage([&](MainWindow::Options& o) {
        o.autosaveCheckMs = 10;
        o.autosaveClock = [&] { return now; };
    });
    MainWindow& w = *stage.window;
    w.preferences().AutosaveMinutes = 1;
    stage.openSample();
    const auto checks = [] { QTest::qWait(100); };
    checks();
    EXPECT_FALSE(w.recovery().hasCopy()) << "nothing unsaved, nothing copied";

    // The label edit renames at once; the clock moves on before the window
    // gets to check (as its own checks come up to half a minute late): the
    // interval still runs from the edit.
    const Clock::time_point edited = now;
    w.treeHeirachy->model()->setData(stage.nodeNamed(kSampleFin), "Tail", Qt::EditRole);
    ASSERT_TRUE(stage.ws().modified());
    now = edited + std::chrono::seconds(30);
    checks();
    EXPECT_FALSE(w.recovery().hasCopy());
    now = edited + std::chrono::seconds(59);
    checks();
    EXPECT_FALSE(w.recovery().hasCopy());
    now = edited + std::chrono::seconds(60);
    for (int i = 0; i < 200 && !w.recovery().hasCopy(); ++i)
        QTest::qWait(10);
    ASSERT_TRUE(w.recovery().hasCopy()) << "no copy one minute after the edit";

    // The copy is in the test's folder and holds the edit.
    const fs::path folder = w.recovery().folder();
    EXPECT_EQ(folder.parent_path(), fs::path(stage.dir.file("recovery")));
    bool found = false;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.path().filename() == "ship.peo")
            found = holdsObject(entry.path().string(), "Tail");
    EXPECT_TRUE(found);
}

} // namespace
} // namespace skelvar
