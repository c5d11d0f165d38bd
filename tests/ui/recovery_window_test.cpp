// The window at start after a session was killed with unsaved changes: it
// offers the recovery copy, and "Restore" brings the changes back unsaved.

#include <gtest/gtest.h>

#include <filesystem>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include "app/recovery.h"
#include "app/workspace.h"
#include "base/event_log.h"
#include "support/cli_run.h"
#include "support/temp_dir.h"
#include "tools/sample_ship.h"
#include "ui/gl_test_support.h"
#include "ui/main_window.h"
#include "ui/settings_store.h"
#include "ui/window_host.h"
#include "ui/window_stage.h"

namespace skelvar {
namespace {

// Starts the window as "skelvar FILE" does (no FILE when `startFile` is
// empty) and answers the recovery question it asks first with the button
// captioned `text`. The question text goes to `question`; the result is
// whether something was loaded. A question that never comes up (or lacks
// the button) fails the test within seconds rather than hanging it.
bool startAnsweringWith(MainWindow& w, const QString& text, QString* question, const std::string& startFile = {})
{
    bool loaded = false;
    test::WindowStage::withModal(
        "msgRecovery", [&] { loaded = w.openAtStart(QString::fromStdString(startFile)); },
        [&](QDialog& dialog) {
            auto& box = static_cast<QMessageBox&>(dialog);
            *question = box.text();
            for (QAbstractButton* b : box.buttons())
                if (b->text() == text) {
                    QTest::mouseClick(b, Qt::LeftButton);
                    return;
                }
            ADD_FAILURE() << "no button " << text.toStdString();
        });
    return loaded;
}

struct KilledSession {
    test::TempDir dir;
    std::string shp, dataHome, root;

    KilledSession()
    {
        test::guiApplication();
        EventLog quiet;
        quiet.setLogLevel(-1);
        writeSampleFamily(dir.file("ship"), SampleOptions{}, quiet);
        shp = dir.file("ship/sample.shp");
        dataHome = dir.file("data");
        root = dataHome + "/skelvar/recovery";
        EXPECT_TRUE(test::killRunAfterAutosave(dir, dataHome, "open \"" + shp + "\" shp\nrename Turret Cannon\n"));
    }

    std::unique_ptr<MainWindow> window(SettingsPreferenceStore& store)
    {
        MainWindow::Options options = test::windowOptionsIn(dir);
        options.withCanvas = false;
        options.recoveryRoot = QString::fromStdString(root);
        auto w = std::make_unique<MainWindow>(store, options);
        // The window's own questions (backup reminders) get their defaults.
        w->host().answerer = [](const std::string&, MessageButtons b) {
            return b == MessageButtons::YesNo ? MessageAnswer::No : MessageAnswer::Ok;
        };
        w->show();
        return w;
    }
};

TEST(RecoveryWindow, RestoreBringsBackTheKilledSessionsChangesUnsaved)
{
    KilledSession killed;
    SettingsPreferenceStore store(QString::fromStdString(killed.dir.file("settings.ini")));
    auto w = killed.window(store);

    // The restored changes are what is open, not the file named at start.
    QString question;
    ASSERT_TRUE(startAnsweringWith(*w, QStringLiteral("&Restore"), &question, killed.dir.file("ship/sample_lod1.peo")));
    EXPECT_TRUE(question.contains("sample.peo")) << question.toStdString();
    Workspace& ws = w->workspace();
    EXPECT_EQ(ws.currentGeometryPath, killed.dir.file("ship/sample.peo"));
    EXPECT_GE(ws.model.findObject("Cannon"), 0);
    EXPECT_LT(ws.model.findObject("Turret"), 0);
    EXPECT_TRUE(ws.modified());
    EXPECT_TRUE(w->isWindowModified());
    // The copy it came from is gone; this session's own copy holds the changes.
    EXPECT_TRUE(findOrphanedRecoveries(killed.root).empty());
    EXPECT_TRUE(w->recovery().hasCopy());
}

TEST(RecoveryWindow, LaterKeepsTheCopyAndDiscardRemovesIt)
{
    KilledSession killed;
    SettingsPreferenceStore store(QString::fromStdString(killed.dir.file("settings.ini")));
    {
        auto w = killed.window(store);
        QString question;
        EXPECT_FALSE(startAnsweringWith(*w, QStringLiteral("Ask me &later"), &question));
        EXPECT_FALSE(w->workspace().shipLoaded);
    }
    ASSERT_EQ(findOrphanedRecoveries(killed.root).size(), 1u);
    // Declined: the file named at start opens.
    auto w = killed.window(store);
    QString question;
    const std::string lowDetail = killed.dir.file("ship/sample_lod1.peo");
    EXPECT_TRUE(startAnsweringWith(*w, QStringLiteral("&Discard"), &question, lowDetail));
    EXPECT_EQ(w->workspace().currentGeometryPath, lowDetail);
    EXPECT_TRUE(findOrphanedRecoveries(killed.root).empty());
}

} // namespace
} // namespace skelvar
