#pragma once
// The editor window over the sample ship, for the tests that drive it.

#include <algorithm>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QStringList>
#include <QTimer>
#include <QTest>

#include "app/workspace.h"
#include "base/event_log.h"
#include "support/temp_dir.h"
#include "tools/sample_ship.h"
#include "ui/gl_canvas.h"
#include "ui/gl_test_support.h"
#include "ui/hierarchy_tree.h"
#include "ui/main_window.h"
#include "ui/settings_store.h"
#include "ui/window_host.h"

namespace skelvar::test {

// What a test's window keeps in `dir` rather than in the user's folders: the
// program log and the recovery copies. The canvas comes when OpenGL can be
// had.
inline MainWindow::Options windowOptionsIn(const test::TempDir& dir)
{
    test::guiApplication();
    MainWindow::Options options;
    options.programLogPath = QString::fromStdString(dir.file("skelvar.log"));
    options.recoveryRoot = QString::fromStdString(dir.file("recovery"));
    options.withCanvas = GlCanvas::checkSupport(nullptr);
    return options;
}

// A window over the sample ship family in a temp folder, with its own
// settings file; message boxes and file dialogs are answered from queues
// (a test that sets fileChooser to none gets the real file dialog).
struct WindowStage {
    test::TempDir dir;
    std::unique_ptr<SettingsPreferenceStore> store;
    std::unique_ptr<MainWindow> window;
    MainWindow::Options options = windowOptionsIn(dir);
    std::vector<std::string> messages;
    std::vector<MessageButtons> buttons;
    std::deque<MessageAnswer> answers;
    std::deque<ChosenFile> files;

    // `adjust` changes the window's options before it is made.
    explicit WindowStage(const std::function<void(MainWindow::Options&)>& adjust = {})
    {
        EventLog quiet;
        quiet.setLogLevel(-1);
        writeSampleFamily(dir.file("ship"), SampleOptions{}, quiet);
        if (adjust)
            adjust(options);
        makeWindow();
    }

    void makeWindow()
    {
        store = std::make_unique<SettingsPreferenceStore>(QString::fromStdString(dir.file("settings.ini")));
        window = std::make_unique<MainWindow>(*store, options);
        window->host().answerer = [this](const std::string& text, MessageButtons b) {
            messages.push_back(text);
            buttons.push_back(b);
            if (!answers.empty()) {
                const MessageAnswer a = answers.front();
                answers.pop_front();
                return a;
            }
            return b == MessageButtons::YesNo ? MessageAnswer::No : MessageAnswer::Ok;
        };
        window->host().fileChooser = [this](const OpenFileRequest&) -> std::optional<ChosenFile> {
            if (files.empty())
                return std::nullopt;
            ChosenFile f = files.front();
            files.pop_front();
            return f;
        };
        window->resize(1100, 760);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    std::string shipFile(const std::string& name) const { return dir.file("ship/" + name); }
    Workspace& ws() { return window->workspace(); }

    void openSample() { ASSERT_TRUE(window->openPath(QString::fromStdString(shipFile("sample.shp")))); }

    int objectNamed(const std::string& name)
    {
        for (std::size_t i = 0; i < ws().model.objects.size(); ++i)
            if (ws().model.objects[i].name == name)
                return static_cast<int>(i);
        return -1;
    }

    QModelIndex nodeNamed(const QString& name)
    {
        QAbstractItemModel* m = window->treeHeirachy->model();
        const QModelIndexList found =
            m->match(m->index(0, 0), Qt::DisplayRole, name, 1, Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? QModelIndex() : found.front();
    }

    void clickNode(const QString& name)
    {
        const QModelIndex index = nodeNamed(name);
        ASSERT_TRUE(index.isValid()) << name.toStdString();
        HierarchyTree* tree = window->treeHeirachy;
        tree->scrollTo(index);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(index).center());
        settle();
    }

    // Lets the deferred redraws run.
    static void settle()
    {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }

    // Shows a modal window with `open` and, once it is up, runs `inside` on
    // it; closes it afterwards when `inside` left it open. When no window of
    // that name comes up within `seconds`, the test fails and whatever modal
    // window shows instead is closed, so `open` returns rather than waiting
    // for a click that never comes; the result is then false.
    template <class Open, class Inside>
    static bool withModal(const char* name, Open open, Inside inside, int seconds = 5)
    {
        bool ran = false;
        QStringList closed;
        QElapsedTimer waited;
        waited.start();
        QTimer poll;
        poll.setInterval(5);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (ran)
                return;
            if (modal && modal->objectName() == QLatin1String(name)) {
                ran = true;
                auto* dialog = qobject_cast<QDialog*>(modal);
                inside(*dialog);
                if (dialog->isVisible())
                    dialog->reject();
                return;
            }
            if (modal && waited.elapsed() > seconds * 1000) {
                closed << modal->metaObject()->className() + QStringLiteral(" '") + modal->objectName() + "'";
                if (auto* dialog = qobject_cast<QDialog*>(modal))
                    dialog->reject();
                else
                    modal->close();
            }
        });
        poll.start();
        open();
        poll.stop();
        if (!ran)
            ADD_FAILURE() << "no modal window '" << name << "' came up within " << seconds << " s"
                          << (closed.isEmpty() ? std::string() : "; closed instead: " + closed.join(", ").toStdString());
        return ran;
    }

    bool said(const std::string& text) const
    {
        return std::find(messages.begin(), messages.end(), text) != messages.end();
    }
};

} // namespace skelvar::test
