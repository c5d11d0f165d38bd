// The exchange entries of the window's menus: "&File" -> "Export glTF..." and
// "&Import" -> "3D model (glTF, FBX, Collada, 3DS, STL, PLY)...".

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QTest>

#include "app/model_exchange_commands.h"
#include "base/event_log.h"
#include "support/model_files.h"
#include "support/temp_dir.h"
#include "tools/sample_ship.h"
#include "ui/gl_canvas.h"
#include "ui/gl_test_support.h"
#include "ui/main_window.h"
#include "ui/settings_store.h"
#include "ui/window_stage.h"

namespace skelvar {
namespace {

// Pumps the event queue three times, so events posted while handling earlier ones also run before
// the checks that follow.
void settle()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

TEST(ExchangeMenus, ExportAndImportRunFromTheirEntries)
{
    test::guiApplication();
    test::TempDir dir;
    EventLog quiet;
    quiet.setLogLevel(-1);
    writeSampleFamily(dir.file("ship"), SampleOptions{}, quiet);
    SettingsPreferenceStore store(QString::fromStdString(dir.file("settings.ini")));
    MainWindow w(store, test::windowOptionsIn(dir));
    std::vector<std::string> messages;
    // Stands in for every message box: it records the text and answers No to yes/no questions and
    // Ok to the rest, so no dialog waits for a person and the test can later check that nothing
    // was said.
    w.host().answerer = [&](const std::string& text, MessageButtons b) {
        messages.push_back(text);
        return b == MessageButtons::YesNo ? MessageAnswer::No : MessageAnswer::Ok;
    };
    std::vector<OpenFileRequest> saveRequests, openRequests;
    const std::string glb = dir.file("out.glb"), model = test::writeSmallGltf(dir);
    // Both choosers record the request they get and return a fixed path without opening a dialog,
    // so the test can check what the window asked for and where the result went.
    w.host().saveFileChooser = [&](const OpenFileRequest& r) -> std::optional<ChosenFile> {
        saveRequests.push_back(r);
        return ChosenFile{glb, 1};
    };
    w.host().fileChooser = [&](const OpenFileRequest& r) -> std::optional<ChosenFile> {
        openRequests.push_back(r);
        return ChosenFile{model, 1};
    };
    w.resize(1100, 760);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // The loaded ship is what the export writes and what the import adds to.
    ASSERT_TRUE(w.openPath(QString::fromStdString(dir.file("ship/sample.shp"))));
    settle();
    messages.clear(); // the load's backup question

    // Found by object name, so moving an entry within its menu does not break the lookup.
    QAction* exportEntry = w.findChild<QAction*>("mnuExportGltf");
    QAction* importEntry = w.findChild<QAction*>("mnuImportModel");
    ASSERT_TRUE(exportEntry && importEntry);
    EXPECT_EQ(exportEntry->text(), "Export glTF...");
    EXPECT_EQ(importEntry->text(), "3D model (glTF, FBX, Collada, 3DS, STL, PLY)...");
    // Each stands in its menu.
    EXPECT_TRUE(w.findChild<QMenu*>("mnuFile")->actions().contains(exportEntry));
    EXPECT_TRUE(w.findChild<QMenu*>("mnuImport")->actions().contains(importEntry));

    // trigger() runs the entry's handler as a click on the menu entry would.
    exportEntry->trigger();
    settle();
    ASSERT_EQ(saveRequests.size(), 1u);
    // The suggested name is the loaded ship's stem with the glTF binary extension.
    EXPECT_EQ(saveRequests[0].fileName, "sample.glb");
    // A binary glTF file starts with the four-byte magic "glTF", so this shows a real file was
    // written at the chosen path.
    EXPECT_EQ(test::readText(glb).substr(0, 4), "glTF");

    const std::size_t before = w.workspace().model.objects.size();
    importEntry->trigger();
    settle();
    ASSERT_EQ(openRequests.size(), 1u);
    EXPECT_EQ(openRequests[0].filter, kModelFileFilter);
    // The small glTF file written by the test support adds exactly two objects to the model.
    EXPECT_EQ(w.workspace().model.objects.size(), before + 2);
    // Neither command raised a message or question; on failure the first text is printed.
    EXPECT_TRUE(messages.empty()) << messages.front();
    // The import is one undoable step, and the Edit menu names it.
    EXPECT_EQ(w.workspace().undoText(), "Undo Import 3D Model");
}

} // namespace
} // namespace skelvar
