// The window under a seeded random walk (monkey_walk.h), on the sample ship
// and on a damaged copy of it: nothing crashes, hangs or trips a sanitizer;
// afterwards "Save All" writes files that read back, and undoing every step
// gives back the files the walk began with.
//
// SKELVAR_MONKEY_ACTIONS and SKELVAR_MONKEY_SEED set the length and the seed
// of each walk (scripts/monkey sets them for a long walk).

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <QApplication>
#include <QTest>

#include "anim/mad_file.h"
#include "app/preferences.h"
#include "app/scripted_ui_host.h"
#include "app/workspace.h"
#include "base/atomic_file.h"
#include "base/byte_io.h"
#include "base/event_log.h"
#include "geometry/geometry_reader.h"
#include "mex/mex_file.h"
#include "shp/shp_questions.h"
#include "shp/shp_reader.h"
#include "support/temp_dir.h"
#include "tools/sample_ship.h"
#include "ui/gl_canvas.h"
#include "ui/gl_test_support.h"
#include "ui/main_window.h"
#include "ui/monkey_walk.h"
#include "ui/settings_store.h"
#include "ui/texture_page.h"
#include "ui/texture_viewer.h"
#include "ui/window_host.h"

namespace skelvar::monkey {
namespace {

namespace fs = std::filesystem;

std::uint64_t monkeyNumber(const char* variable, std::uint64_t fallback)
{
    const char* text = std::getenv(variable);
    return text && *text ? std::strtoull(text, nullptr, 10) : fallback;
}

// The walks' own home: nothing the dialogs remember leaves the test's
// folders. One for the whole program: Mesa takes its shader cache folder
// from the first window's environment and keeps it.
const fs::path& monkeyHomeFolder()
{
    static const test::TempDir home;
    return home.path();
}

class MonkeyHome {
public:
    explicit MonkeyHome(const fs::path& home)
    {
        for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
            const char* old = std::getenv(name);
            saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
            const fs::path folder = std::string(name) == "HOME" ? home : home / name;
            fs::create_directories(folder);
            setenv(name, folder.c_str(), 1);
        }
    }
    ~MonkeyHome()
    {
        for (const auto& [name, value] : saved_)
            value ? setenv(name.c_str(), value->c_str(), 1) : unsetenv(name.c_str());
    }
    MonkeyHome(const MonkeyHome&) = delete;
    MonkeyHome& operator=(const MonkeyHome&) = delete;

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// Qt's warning for a synthetic mouse event no widget took says nothing
// about the window; it would bury the walk's own output.
class QuietMouseWarnings {
public:
    QuietMouseWarnings() { previous() = qInstallMessageHandler(&filter); }
    ~QuietMouseWarnings() { qInstallMessageHandler(previous()); }

private:
    static QtMessageHandler& previous()
    {
        static QtMessageHandler handler = nullptr;
        return handler;
    }
    static void filter(QtMsgType type, const QMessageLogContext& context, const QString& text)
    {
        if (type == QtWarningMsg && text.startsWith(QLatin1String("Mouse event")))
            return;
        if (previous())
            previous()(type, context, text);
    }
};

std::map<std::string, Bytes> filesOf(const fs::path& folder)
{
    std::map<std::string, Bytes> files;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.is_regular_file())
            files[entry.path().filename().string()] = readWholeFile(entry.path().string());
    return files;
}

void writeFiles(const fs::path& folder, const std::map<std::string, Bytes>& files)
{
    fs::create_directories(folder);
    for (const auto& [name, bytes] : files)
        writeFileAtomically((folder / name).string(), std::string(bytes.begin(), bytes.end()));
}

// Damage to one file: cut short or with bytes flipped (from `from` on).
class Damage {
public:
    explicit Damage(std::uint64_t seed) : rng_(seed) {}

    std::size_t below(std::size_t n) { return n == 0 ? 0 : static_cast<std::size_t>(rng_() % n); }

    Bytes flipped(Bytes b, std::size_t from)
    {
        for (std::size_t i = 0, n = 1 + below(6); i < n && b.size() > from; ++i)
            b[from + below(b.size() - from)] ^= static_cast<std::uint8_t>(1 + below(255));
        return b;
    }

    Bytes any(const Bytes& b)
    {
        switch (below(3)) {
        case 0: return b;
        case 1: return Bytes(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(below(b.size())));
        default: return flipped(b, 0);
        }
    }

private:
    std::mt19937_64 rng_;
};

// The file whose damage stops the ship in `folder` from opening ("" when it
// opens), as the window's load reports it.
std::string fileThatStopsTheLoad(const fs::path& folder)
{
    ScriptedUiHost host;
    Preferences prefs;
    prefs.AlwaysShowBackup = false;
    EventLog quiet;
    quiet.setLogLevel(-1);
    Workspace ws(host, prefs, quiet);
    if (ws.openChosen({(folder / (std::string(kSampleBaseName) + ".peo")).string(), 1}))
        return {};
    static const std::string cannot = "Cannot open: ";
    for (const std::string& m : host.messages)
        if (m.rfind(cannot, 0) == 0)
            return fs::path(m.substr(cannot.size(), m.find(": ", cannot.size()) - cannot.size())).filename().string();
    return kSampleBaseName + std::string(".peo");
}

// The sample family with damage that still opens: files cut short or with
// bytes flipped where the load takes them (textures, levels of detail), and
// flipped only where the ship still opens for the files the load refuses
// when damaged (geometry, extensions, animations).
std::map<std::string, Bytes> damagedCopy(const std::map<std::string, Bytes>& sample, std::uint64_t seed,
                                         const fs::path& folder)
{
    Damage damage(seed);
    std::map<std::string, Bytes> damaged;
    for (const auto& [name, bytes] : sample)
        damaged[name] = damage.any(bytes);
    for (int attempt = 0; attempt < 40; ++attempt) {
        writeFiles(folder, damaged);
        const std::string stops = fileThatStopsTheLoad(folder);
        if (stops.empty() || !sample.count(stops))
            break;
        // The header of the geometry file stays: the rest is where the walk finds damage.
        const std::size_t from = fs::path(stops).extension() == ".peo" ? 68 : 0;
        damaged[stops] = attempt < 30 ? damage.flipped(sample.at(stops), from) : sample.at(stops);
    }
    return damaged;
}

// The sample family with damage of any kind, most of it refused.
std::map<std::string, Bytes> brokenCopy(const std::map<std::string, Bytes>& sample, std::uint64_t seed)
{
    Damage damage(seed ^ 0xb0c4);
    std::map<std::string, Bytes> broken;
    for (const auto& [name, bytes] : sample)
        broken[name] = damage.any(bytes);
    return broken;
}

// A small OBJ file for the import entries.
const char* const kMonkeyObj = "o Plate\nv 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\nf 1 2 3\nf 2 4 3\n";

// The four files "Save All" writes, by their extension.
const char* const kSavedKinds[] = {"peo", "mex", "mad", "shp"};

// What undo must lead back to: the files of the ship as the walk (or its
// last load) began, and the session settings a save reads beside the
// documents (the variant, the options), which are not part of the history.
struct WalkStart {
    std::map<std::string, Bytes> files;
    bool saved = false;
    bool riftfall = false;
    bool invertX = false;
    bool checkExisting = false;
    Preferences prefs;
};

class MonkeyStage {
public:
    explicit MonkeyStage(std::uint64_t seed)
        : home_(monkeyHomeFolder()), record_(), rng_(seed ^ 0x5eed), loads_(record_)
    {
        test::guiApplication();
        EventLog quiet;
        quiet.setLogLevel(-1);
        writeSampleFamily(dir_.file("ship"), SampleOptions{}, quiet);
        const std::map<std::string, Bytes> sample = filesOf(dir_.path() / "ship");
        damaged_ = damagedCopy(sample, seed, dir_.path() / "damaged");
        broken_ = brokenCopy(sample, seed);
        writeFiles(dir_.path() / "damaged", damaged_);
        writeFiles(dir_.path() / "broken", broken_);
        fs::create_directories(dir_.path() / "exports");
        writeFileAtomically(dir_.file("exports/plate.obj"), std::string(kMonkeyObj));

        store_ = std::make_unique<SettingsPreferenceStore>(QString::fromStdString(dir_.file("settings.ini")));
        MainWindow::Options options;
        options.programLogPath = QString::fromStdString(dir_.file("skelvar.log"));
        options.recoveryRoot = QString::fromStdString(dir_.file("recovery"));
        options.withCanvas = GlCanvas::checkSupport(nullptr);
        window_ = std::make_unique<MainWindow>(*store_, options);
        window_->workspace().addObserver(&loads_);
        hookDialogs();
        window_->resize(1100, 760);
        window_->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
        if (!window_->RMCanvas1)
            std::printf("monkey: no OpenGL 3.3 context, so the preview is not driven (run under xvfb-run)\n");
    }

    ~MonkeyStage()
    {
        walk_.reset();
        window_->workspace().removeObserver(&loads_);
        window_->host().answerer = nullptr;
        window_.reset();
    }

    MainWindow& window() { return *window_; }
    Workspace& ws() { return window_->workspace(); }
    WalkRecord& record() { return record_; }
    std::string file(const std::string& name) const { return dir_.file(name); }

    // Opens a ship with every question answered No, as the walk's start.
    bool open(const std::string& path)
    {
        scripted_ = true;
        const bool opened = window_->openPath(QString::fromStdString(path));
        MonkeyWalk::settle();
        scripted_ = false;
        loads_.loaded = false;
        return opened;
    }

    // The walk itself, `actions` gestures long.
    void walk(std::uint64_t seed, int actions)
    {
        walk_ = std::make_unique<MonkeyWalk>(*window_, record_, seed);
        walk_->droppableFiles = [this] { return openableFiles(); };
        walk_->afterGesture = [this] {
            if (loads_.loaded && !window_->busy()) {
                loads_.loaded = false;
                walk_->note("[a ship was loaded: undo now leads back to its files as a save writes them]");
                takeStart(false);
            }
        };
        walk_->walk(actions);
    }

    int gestures() const { return walk_ ? walk_->done() : 0; }

    // The files of the open ship as "Save All" writes them now, and the
    // settings beside them. With `unchanged`, a save of what was just
    // loaded must write the very bytes it was loaded from.
    void takeStart(bool unchanged)
    {
        const std::map<std::string, Bytes> before = savedFiles();
        start_.saved = saveAll();
        start_.files = savedFiles();
        start_.riftfall = ws().saveRiftfall;
        start_.invertX = ws().invertXRotation;
        start_.checkExisting = ws().checkExistingNormals;
        start_.prefs = window_->preferences();
        if (unchanged) {
            EXPECT_TRUE(start_.saved);
            for (const auto& [kind, bytes] : start_.files)
                EXPECT_TRUE(before.count(kind) && before.at(kind) == bytes)
                    << "saving the ship as loaded changed its ." << kind << " file";
        }
    }

    // After the walk: "Save All" writes files that read back; undoing every
    // step and saving gives the files the walk began with.
    void checkTheFilesAfterTheWalk()
    {
        if (walk_)
            walk_->closeEverything();
        ASSERT_FALSE(window_->busy());
        if (!ws().shipLoaded) {
            record_.add("[no ship is open after the walk: nothing to save]");
            return;
        }
        record_.add("[after the walk: Save All]");
        ASSERT_EQ(saveAll(), start_.saved) << "Save All after the walk";
        if (start_.saved)
            expectFilesReadBack(ws().targetBase());

        int undone = 0;
        for (; window_->mnuUndo->isEnabled() && undone < 100000; ++undone) {
            window_->mnuUndo->trigger();
            MonkeyWalk::settle();
        }
        record_.add("[undid " + std::to_string(undone) + " steps; Save All]");
        // The session settings as they were: the walk may have changed the
        // variant or the options, which no undo step holds.
        (start_.riftfall ? window_->mnuFSR : window_->mnuFS)->trigger();
        ws().invertXRotation = start_.invertX;
        ws().checkExistingNormals = start_.checkExisting;
        window_->preferences() = start_.prefs;
        ASSERT_EQ(saveAll(), start_.saved) << "Save All after undoing every step";
        const std::map<std::string, Bytes> after = savedFiles();
        for (const auto& [kind, bytes] : start_.files) {
            ASSERT_TRUE(after.count(kind)) << "." << kind << " was not written";
            const Bytes& now = after.at(kind);
            const auto differ = std::mismatch(bytes.begin(), bytes.end(), now.begin(), now.end());
            EXPECT_TRUE(bytes == now) << "after undoing every step the ." << kind << " file differs from the start at byte "
                                      << (differ.first - bytes.begin()) << " (" << bytes.size() << " bytes then, "
                                      << now.size() << " now)";
        }
    }

private:
    // Notes the end of every load. Every notice of the workspace (the
    // stages of a load among them) shows the window at work: the watchdog's
    // 10 s count the time without one, so a load slowed down by the
    // sanitizers on a busy machine is not taken for a hang.
    struct LoadWatch : WorkspaceObserver {
        explicit LoadWatch(WalkRecord& record) : record(record) {}
        WalkRecord& record;
        bool loaded = false;
        void workspaceChanged(Workspace&, const WorkspaceChange& change) override
        {
            record.beat();
            if (change.what == Change::LoadFinished)
                loaded = true;
        }
    };

    bool saveAll()
    {
        if (!window_->mnuSaveAll->isEnabled())
            return false;
        scripted_ = true;
        said_.clear();
        window_->mnuSaveAll->trigger();
        MonkeyWalk::settle();
        scripted_ = false;
        return std::find(said_.begin(), said_.end(), "Save done!") != said_.end();
    }

    std::map<std::string, Bytes> savedFiles()
    {
        std::map<std::string, Bytes> files;
        const std::string base = ws().targetBase();
        for (const char* kind : kSavedKinds)
            if (fs::is_regular_file(base + kind))
                files[kind] = readWholeFile(base + kind);
        return files;
    }

    static void expectFilesReadBack(const std::string& base)
    {
        EventLog quiet;
        quiet.setLogLevel(-1);
        ShipModel model;
        EXPECT_NO_THROW(model = readGeometryFile(base + "peo", kVersionFS, {}, quiet)) << base << "peo";
        MexDocument mex;
        EXPECT_NO_THROW(readMexFile(base + "mex", mex)) << base << "mex";
        AnimationSet animations;
        EXPECT_NO_THROW(readAnimationFile(base + "mad", animations, model, quiet)) << base << "mad";
        // A ship definition is updated where there is one, never made.
        FixedShpAnswers no(false);
        if (fs::exists(base + "shp")) {
            EXPECT_NO_THROW(readShpFile(base + "shp", no)) << base << "shp";
        }
    }

    // Every file of the test's folders a dialog may offer.
    std::vector<std::string> openableFiles() const
    {
        std::vector<std::string> files;
        for (const char* folder : {"ship", "damaged", "broken", "exports"})
            for (const auto& entry : fs::directory_iterator(dir_.path() / folder))
                if (entry.is_regular_file())
                    files.push_back(entry.path().string());
        std::sort(files.begin(), files.end());
        return files;
    }

    int below(int n) { return n <= 1 ? 0 : static_cast<int>(rng_() % static_cast<std::uint64_t>(n)); }
    bool chance(int percent) { return below(100) < percent; }

    void note(const std::string& line)
    {
        if (walk_)
            walk_->note("  " + line);
        else
            record_.add("  " + line);
    }

    // The patterns of one entry of a dialog filter ("Name|*.a;*.b|...").
    static std::vector<std::string> patternsOf(const std::string& filter, int entry)
    {
        std::vector<std::string> parts;
        std::size_t from = 0;
        for (std::size_t bar; (bar = filter.find('|', from)) != std::string::npos; from = bar + 1)
            parts.push_back(filter.substr(from, bar - from));
        parts.push_back(filter.substr(from));
        std::vector<std::string> patterns;
        const std::size_t at = static_cast<std::size_t>(2 * entry - 1);
        if (entry < 1 || at >= parts.size())
            return patterns;
        std::string list = parts[at];
        for (std::size_t semi; (semi = list.find(';')) != std::string::npos; list = list.substr(semi + 1))
            patterns.push_back(list.substr(0, semi));
        patterns.push_back(list);
        return patterns;
    }

    std::optional<ChosenFile> chooseFileToOpen(const OpenFileRequest& request)
    {
        if (scripted_ || chance(20)) {
            note("file dialog \"" + request.title + "\": cancelled");
            return std::nullopt;
        }
        const std::vector<std::string> all = openableFiles();
        std::vector<std::string> fitting;
        for (const std::string& path : all)
            for (const std::string& pattern : patternsOf(request.filter, request.filterIndex))
                if (pattern == "*.*" ||
                    (pattern.size() > 1 && path.size() >= pattern.size() - 1 &&
                     path.compare(path.size() - (pattern.size() - 1), std::string::npos, pattern, 1) == 0))
                    fitting.push_back(path);
        std::string path;
        const int kind = below(100);
        if (kind < 5)
            path = file("ship/missing.peo");
        else if (kind < 8)
            path = file("exports");
        else if (!fitting.empty() && kind < 80)
            path = fitting[static_cast<std::size_t>(below(static_cast<int>(fitting.size())))];
        else
            path = all[static_cast<std::size_t>(below(static_cast<int>(all.size())))];
        const int filters = static_cast<int>(std::count(request.filter.begin(), request.filter.end(), '|') + 1) / 2;
        const int filterIndex = chance(80) ? request.filterIndex : 1 + below(std::max(1, filters));
        // Another damaged ship is a fresh damaged copy, as the user would
        // fetch one, unless it is the one open.
        for (const auto& [folder, files] : {std::pair{file("damaged"), &damaged_}, std::pair{file("broken"), &broken_}})
            if (path.rfind(folder, 0) == 0 && ws().currentGeometryPath.rfind(folder, 0) != 0)
                writeFiles(folder, *files);
        note("file dialog \"" + request.title + "\": " + path + " (filter " + std::to_string(filterIndex) + ")");
        return ChosenFile{path, filterIndex};
    }

    std::string fileToWrite(const std::string& ending)
    {
        const int kind = below(100);
        if (kind < 25)
            return {};
        if (kind < 30)
            return file("exports/no such folder/out" + ending);
        if (kind < 33)
            return file("exports");
        return file("exports/out" + std::to_string(below(4)) + ending);
    }

    void hookDialogs()
    {
        WindowUiHost& host = window_->host();
        host.answerer = [this](const std::string& text, MessageButtons buttons) {
            said_.push_back(text);
            if (said_.size() > 1000)
                said_.erase(said_.begin());
            MessageAnswer answer = buttons == MessageButtons::YesNo ? MessageAnswer::No : MessageAnswer::Ok;
            if (!scripted_) {
                if (buttons == MessageButtons::OkCancel && chance(50))
                    answer = MessageAnswer::Cancel;
                if (buttons == MessageButtons::YesNo)
                    answer = text.rfind("The ship has changes", 0) == 0 && chance(20) ? MessageAnswer::Cancel
                             : chance(50)                                         ? MessageAnswer::Yes
                                                                                  : MessageAnswer::No;
            }
            static const char* const names[] = {"Ok", "Cancel", "Yes", "No"};
            note("asked \"" + text.substr(0, text.find('\n')).substr(0, 70) + "\": " +
                 names[static_cast<int>(answer)]);
            return answer;
        };
        host.fileChooser = [this](const OpenFileRequest& request) { return chooseFileToOpen(request); };
        host.saveFileChooser = [this](const OpenFileRequest& request) -> std::optional<ChosenFile> {
            const std::vector<std::string> patterns = patternsOf(request.filter, 1);
            const std::string ending =
                !patterns.empty() && patterns.front().size() > 1 ? patterns.front().substr(1) : ".out";
            const std::string path = scripted_ ? std::string() : fileToWrite(ending == ".*" ? ".out" : ending);
            note("save dialog \"" + request.title + "\": " + (path.empty() ? "cancelled" : path));
            if (path.empty())
                return std::nullopt;
            return ChosenFile{path, 1};
        };
        window_->texturePage->viewer()->saveChooser = [this](const QString&, bool bmp) {
            const std::string path = fileToWrite(bmp ? ".bmp" : ".png");
            note("export dialog: " + (path.empty() ? std::string("cancelled") : path));
            return QString::fromStdString(path);
        };
        // The program's own viewer shows a log, never the desktop's.
        host.desktopTextViewer = [](const std::string&) { return false; };
    }

    test::TempDir dir_;
    MonkeyHome home_;
    WalkRecord record_;
    std::mt19937_64 rng_;
    std::map<std::string, Bytes> damaged_, broken_;
    std::unique_ptr<SettingsPreferenceStore> store_;
    std::unique_ptr<MainWindow> window_;
    LoadWatch loads_;
    std::unique_ptr<MonkeyWalk> walk_;
    std::vector<std::string> said_;
    bool scripted_ = false;
    WalkStart start_;
};

// Prints how long the walk took, and its record when the test failed, on
// whichever way the test leaves.
class WalkSummary {
public:
    explicit WalkSummary(MonkeyStage& stage) : stage_(stage) {}
    ~WalkSummary()
    {
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began_).count();
        std::printf("%s: %d gestures in %.1f s\n", stage_.record().heading().c_str(), stage_.gestures(), seconds);
        if (::testing::Test::HasFailure())
            std::fputs(stage_.record().text().c_str(), stderr);
    }
    WalkSummary(const WalkSummary&) = delete;
    WalkSummary& operator=(const WalkSummary&) = delete;

private:
    MonkeyStage& stage_;
    std::chrono::steady_clock::time_point began_ = std::chrono::steady_clock::now();
};

void walkOnShip(const char* walkName, const char* shipFile, bool savesUnchanged)
{
    const std::uint64_t seed = monkeyNumber("SKELVAR_MONKEY_SEED", 20240518);
    const int actions = static_cast<int>(monkeyNumber("SKELVAR_MONKEY_ACTIONS", 150));
    const QuietMouseWarnings quiet;
    MonkeyStage stage(seed);
    stage.record().start(seed, walkName);
    const DyingWords dying(stage.record());
    const WalkWatchdog watchdog(stage.record(), std::chrono::seconds(10));
    const WalkSummary summary(stage);

    stage.record().add(std::string("[open ") + shipFile + "]");
    ASSERT_TRUE(stage.open(stage.file(shipFile))) << shipFile;
    stage.record().add("[Save All: the files the walk begins with]");
    stage.takeStart(savesUnchanged);
    stage.walk(seed, actions);
    stage.checkTheFilesAfterTheWalk();

}

// The sample as written, its save giving the same bytes: undo leads back to
// the very files the walk began with.
TEST(Monkey, ARandomWalkOnTheSampleShipEndsWithFilesThatReadBackAndUndoLeadsToTheStart)
{
    walkOnShip("sample ship", "ship/sample.shp", true);
}

// Damaged files are not what a save writes: undo leads back to the files as
// a save of the damaged ship, loaded, wrote them before the walk.
TEST(Monkey, ARandomWalkOnADamagedCopyEndsWithFilesThatReadBackAndUndoLeadsToTheStart)
{
    walkOnShip("damaged copy", "damaged/sample.peo", false);
}

} // namespace
} // namespace skelvar::monkey
