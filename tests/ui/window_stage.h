#pragma once
// The editor window over the sample ship, for the tests that drive it.

#include <algorithm>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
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

// A window over the sample ship family in a temp folder, with its own
// settings file; message boxes and file dialogs are answered from queues.
struct WindowStage {
    test::TempDir dir;
    std::unique_ptr<SettingsPreferenceStore> store;
    std::unique_ptr<MainWindow> window;
    std::vector<std::string> messages;
    std::vector<MessageButtons> buttons;
    std::deque<MessageAnswer> answers;
    std::deque<ChosenFile> files;

    WindowStage()
    {
        test::guiApplication();
        EventLog quiet;
        quiet.setLogLevel(-1);
        writeSampleFamily(dir.file("ship"), SampleOptions{}, quiet);
        makeWindow();
    }

    void makeWindow()
    {
        store = std::make_unique<SettingsPreferenceStore>(QString::fromStdString(dir.file("settings.ini")));
        MainWindow::Options options;
        options.programLogPath = QString::fromStdString(dir.file("skelvar.log"));
        options.withCanvas = GlCanvas::checkSupport(nullptr);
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
    // it; closes it afterwards when `inside` left it open. False when no
    // window of that name came up.
    template <class Open, class Inside>
    static bool withModal(const char* name, Open open, Inside inside)
    {
        bool ran = false;
        QTimer poll;
        poll.setInterval(5);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (ran || !modal || modal->objectName() != QLatin1String(name))
                return;
            ran = true;
            poll.stop();
            auto* dialog = qobject_cast<QDialog*>(modal);
            inside(*dialog);
            if (dialog->isVisible())
                dialog->reject();
        });
        poll.start();
        open();
        poll.stop();
        return ran;
    }

    bool said(const std::string& text) const
    {
        return std::find(messages.begin(), messages.end(), text) != messages.end();
    }
};

} // namespace skelvar::test
