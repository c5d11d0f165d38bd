/*
 * Drives a seeded random user walk over a MainWindow and keeps a record of it that can still be
 * printed when the run fails. MonkeyWalk finds the surface that takes input, which is a popup, a
 * modal dialog, the window or a side window. It sorts that surface's reachable controls by kind,
 * draws a kind by weight and runs the chosen action through gesture(), which counts it, notes it
 * in the WalkRecord and lets pending events run. Each gesture holds a ModalWatch whose timer fires
 * inside any nested event loop the action starts, and hands a newly opened dialog back to
 * walkInside. WalkWatchdog's thread reads the record's heartbeat, and DyingWords points the crash
 * path at the same record.
 */
#pragma once
// A seeded random walk through the running window: each step picks what a
// user can reach (the window, or the dialog or menu in front of it), picks a
// visible, enabled control there and does to it what a user can: clicks,
// ticks, keys, typed values, row clicks and drags, canvas drags and picks,
// menu entries. Dialogs a gesture opens and waits for are walked and closed
// from inside their own event loop. The record of the walk is printed when
// it fails, hangs or dies, with the seed that repeats it.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QRadioButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QUrl>
#include <QWheelEvent>

#include "ui/gl_canvas.h"
#include "ui/hierarchy_tree.h"
#include "ui/main_window.h"
#include "ui/tick_box_clicks.h"

#if defined(__SANITIZE_ADDRESS__)
// GCC marks an AddressSanitizer build with __SANITIZE_ADDRESS__, and Clang answers through
// __has_feature below, so a build with either compiler selects the death-callback path in
// DyingWords.
#define SKELVAR_MONKEY_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SKELVAR_MONKEY_SANITIZED 1
#endif
#endif
#ifdef SKELVAR_MONKEY_SANITIZED
#include <sanitizer/common_interface_defs.h>
#endif

namespace skelvar::monkey {

using WalkClock = std::chrono::steady_clock;

// What the walk did, one numbered line per gesture, readable from the
// watchdog's thread and from a dying process.
class WalkRecord {
public:
    // Clears any earlier lines, so numbering starts again at 1, and beats so the watchdog counts
    // its silence from this moment.
    void start(std::uint64_t seed, const std::string& walk)
    {
        const std::lock_guard<std::mutex> hold(mutex_);
        seed_ = seed;
        walk_ = walk;
        lines_.clear();
        beat();
    }

    void add(const std::string& line)
    {
        {
            const std::lock_guard<std::mutex> hold(mutex_);
            // The number is taken from the size under the same lock as the push, so numbers stay
            // consecutive even when two threads add; the third line reads "3. click …".
            lines_.push_back(std::to_string(lines_.size() + 1) + ". " + line);
        }
        // Runs outside the lock: beat_ is atomic and needs no mutex.
        beat();
    }

    // Keeps the raw tick count since the steady clock's epoch in a plain atomic integer, so the
    // watchdog thread can read it without taking mutex_.
    void beat() { beat_ = WalkClock::now().time_since_epoch().count(); }
    // Rebuilds the time point from the stored count. Until start or add runs, beat_ is 0 and this
    // is the clock's epoch, which a watching WalkWatchdog counts as a long silence.
    WalkClock::time_point lastBeat() const { return WalkClock::time_point(WalkClock::duration(beat_.load())); }

    // With seed 42 and walk "basic" this gives: monkey walk "basic", seed 42 (repeat it:
    // scripts/monkey ACTIONS 42).
    std::string heading() const
    {
        return "monkey walk \"" + walk_ + "\", seed " + std::to_string(seed_) +
               " (repeat it: scripts/monkey ACTIONS " + std::to_string(seed_) + ")";
    }

    // The heading and every line; a dying process may hold the lock, so
    // this gives up on it rather than wait.
    std::string text() const
    {
        // try_to_lock returns at once. A thread that is blocked, or a signal handler that
        // interrupted add, then gets only the heading instead of a deadlock.
        std::unique_lock<std::mutex> hold(mutex_, std::try_to_lock);
        std::string out = heading() + "\n";
        if (!hold.owns_lock())
            return out + "(the record is being written)\n";
        for (const std::string& line : lines_)
            out += "  " + line + "\n";
        return out;
    }

    // Takes the lock, unlike text, so it always sees a complete count.
    std::size_t size() const
    {
        const std::lock_guard<std::mutex> hold(mutex_);
        return lines_.size();
    }

    // The record a crash or a sanitizer report prints.
    static WalkRecord*& dying()
    {
        // One pointer per process, shared by every record. Null means a crash prints nothing. It
        // is returned by reference so DyingWords can set and clear it.
        static WalkRecord* record = nullptr;
        return record;
    }

    // Builds the text with text(), which never waits on the lock, and writes it to standard error.
    static void printDying()
    {
        if (WalkRecord* r = dying()) {
            const std::string t = "\n" + r->text();
            // write(2): the process may be in a signal handler.
            ssize_t ignored = ::write(2, t.data(), t.size());
            (void)ignored;
        }
    }

private:
    // Mutable so that the const readers text and size can still lock it.
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
    std::uint64_t seed_ = 0;
    std::string walk_;
    // The heartbeat that WalkWatchdog reads from its own thread; beat writes it on every start and
    // add.
    std::atomic<WalkClock::rep> beat_{0};
};

// The record of a walk printed by a sanitizer report or a crash: sanitizers
// call their death callback, a plain build gets signal handlers.
class DyingWords {
public:
    // Each construction points the dying record at this record, but the handlers are installed
    // only once per process, guarded by the static flag.
    explicit DyingWords(WalkRecord& record)
    {
        WalkRecord::dying() = &record;
        static bool installed = false;
        if (installed)
            return;
        installed = true;
#ifdef SKELVAR_MONKEY_SANITIZED
        // The sanitizer calls this after it writes its report and before the process exits, so the
        // walk appears under the report.
        __sanitizer_set_death_callback(&WalkRecord::printDying);
#else
        // The signals a crash or an abort raises. The handler prints the record and then lets the
        // signal end the process.
        for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) {
            struct sigaction action = {};
            // A lambda with no captures converts to the plain function pointer that sa_handler
            // takes.
            action.sa_handler = [](int s) {
                WalkRecord::printDying();
                // With the default action back in place, raising the same signal again ends the
                // process with its original cause, so the exit status and any core dump show the
                // real fault.
                std::signal(s, SIG_DFL);
                std::raise(s);
            };
            // SA_RESETHAND restores the default action on entry, so a second fault inside
            // printDying ends the process instead of re-entering the handler.
            action.sa_flags = SA_RESETHAND;
            sigaction(sig, &action, nullptr);
        }
#endif
    }
    // Clears the pointer, so a crash after this object is gone prints no record. The installed
    // handlers stay in place.
    ~DyingWords() { WalkRecord::dying() = nullptr; }
    // Copying is disabled because each copy's destructor would clear the shared pointer.
    DyingWords(const DyingWords&) = delete;
    DyingWords& operator=(const DyingWords&) = delete;
};

// Ends the program with the record when the window does nothing for
// `limit`: a hang inside the window never returns to the test to fail it.
class WalkWatchdog {
public:
    // thread_ is declared after every other member, so record_, limit_, mutex_, wake_ and stop_
    // are initialised before watch() starts on the new thread. Keep thread_ last.
    WalkWatchdog(WalkRecord& record, std::chrono::seconds limit)
        : record_(record), limit_(limit), thread_([this] { watch(); })
    {
    }
    // stop_ is set under the lock, so watch either sees it before it waits or is woken by the
    // notify. The destructor then joins, so the thread never outlives the members it reads.
    ~WalkWatchdog()
    {
        {
            const std::lock_guard<std::mutex> hold(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    WalkWatchdog(const WalkWatchdog&) = delete;
    WalkWatchdog& operator=(const WalkWatchdog&) = delete;

private:
    // Holds mutex_ except while it waits, which is why the destructor can set stop_ only between
    // checks.
    void watch()
    {
        std::unique_lock<std::mutex> hold(mutex_);
        while (!stop_) {
            // Wakes every 250 ms or on notify. A spurious wake-up only repeats the check.
            wake_.wait_for(hold, std::chrono::milliseconds(250));
            // With a limit of 60 s, a last beat 61 s ago aborts the program, while exactly 60 s
            // still passes. Because notes beat before a gesture runs, the gesture that is running
            // is the one whose duration is measured.
            if (stop_ || WalkClock::now() - record_.lastBeat() <= limit_)
                continue;
            const std::string t = "\nThe window did not answer for " + std::to_string(limit_.count()) +
                                  " s: the walk hangs in its last gesture.\n" + record_.text();
            // Written from the watchdog's thread, because the main thread is the one that is
            // stuck.
            std::fputs(t.c_str(), stderr);
            std::fflush(stderr);
            // abort ends the whole process from this thread, so the test run stops instead of
            // waiting forever on a window that never returns.
            std::abort();
        }
    }

    // The record to watch, held by reference; it is read through lastBeat and text, which do not
    // wait on its lock.
    WalkRecord& record_;
    std::chrono::seconds limit_;
    std::mutex mutex_;
    std::condition_variable wake_;
    // Guarded by mutex_ and checked both by the loop and after each wake-up.
    bool stop_ = false;
    std::thread thread_;
};

// What a user types into a box: good numbers and names, and everything else.
inline const std::vector<std::string>& typedValues()
{
    // Mixes in-range numbers, values far out of range, malformed numbers, empty and blank text,
    // ordinary names, a 300-character name, path-like text and printf-style directives. Edits and
    // item editors draw their typed text from this list.
    static const std::vector<std::string> values = {
        "0", "1", "-1", "2.5", "-0.001", "90", "360", "1e30", "-1e30", "1e-40", "3.4028236e38", "nan", "inf",
        "-inf", "abc", "", "  ", "12abc", "1,5", "99999999999999999999", "2147483648", "-2147483649", "65536",
        "255", "256", "0x10", "Turret", "Hull", "Fin", "New name", "name with spaces",
        "\xCE\xA9mega\xE5\x90\x8D\xE5\x89\x8D", std::string(300, 'x'), "../escape", "a/b", "%s%n", "\"quoted\"",
        "Gun0", "Dmg0", "sample"};
    // Built on the first call only; the returned reference stays valid for the rest of the
    // process.
    return values;
}

// Types `text` as a keyboard would: QTest's key clicks know only ASCII keys,
// so every other character comes as the text of a key without a name, as an
// input method delivers it.
inline void typeText(QWidget* target, const QString& text)
{
    // A key may close or delete the target, so a QPointer is used and typing stops as soon as the
    // target is gone.
    QPointer<QWidget> w(target);
    for (const QChar c : text) {
        if (!w)
            return;
        // ASCII characters go through QTest::keyClick, while anything at or above 0x80 is sent as
        // a Key_unknown press and release that carry the character as their text. Iterating a
        // QString yields UTF-16 units, so a character outside the basic plane arrives as two
        // events.
        if (c.unicode() < 0x80) {
            QTest::keyClick(w, c.toLatin1());
            continue;
        }
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(w, &press);
        // Checked between press and release, because the press alone can destroy the widget.
        if (!w)
            return;
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(w, &release);
    }
}

// The dialog or menu in front: what alone takes the user's input.
inline QWidget* frontSurface()
{
    // The popup is checked first because an open menu, even one over a modal dialog, takes input
    // before the dialog does.
    if (QWidget* popup = QApplication::activePopupWidget())
        return popup;
    // Null when neither a popup nor a modal dialog is up; the walk then picks a window itself.
    return QApplication::activeModalWidget();
}

// Gives the object name or, when it is empty, the class name, then any button text, then the
// window's name in front. A nameless QPushButton "OK" in a window named "prefs" reads
// prefs/QPushButton "OK".
inline std::string describe(const QWidget* w)
{
    if (!w)
        return "(none)";
    std::string name = w->objectName().toStdString();
    if (name.empty())
        name = w->metaObject()->className();
    if (const auto* b = qobject_cast<const QAbstractButton*>(w); b && !b->text().isEmpty())
        name += " \"" + b->text().toStdString() + "\"";
    const QWidget* window = w->window();
    if (window && window != w && !window->objectName().isEmpty())
        name = window->objectName().toStdString() + "/" + name;
    return name;
}

// Declared early because ModalWatch holds a MonkeyWalk reference; ModalWatch's bodies come after
// MonkeyWalk because they call its members.
class MonkeyWalk;

// Lives while one gesture runs: a dialog or menu that opens and waits inside
// the gesture (exec) is walked and closed from within its event loop. Once
// per gesture, while a long command keeps the window painting, it also
// clicks around the busy window as an impatient user does.
class ModalWatch {
public:
    ModalWatch(MonkeyWalk& walk, bool clickWhileBusy);

private:
    // Runs on every timer timeout, including timeouts fired from inside a nested event loop that
    // the gesture's action started.
    void tick();

    MonkeyWalk& walk_;
    // The surface that was in front when the gesture began, so only a surface that came up later
    // counts as new. QPointer makes a deleted surface read as null.
    QPointer<QWidget> before_;
    bool clickWhileBusy_;
    // Re-entry guard: walking a dialog runs events, which fire this timer again, and without the
    // guard tick would start a second walk inside the first.
    bool inside_ = false;
    // A member, so the timer stops and its connection ends when the gesture's scope destroys the
    // watch.
    QTimer timer_;
};

class MonkeyWalk {
public:
    // The seed fixes the whole sequence of draws, so the same seed gives the same walk as long as
    // the window offers the same controls in the same order.
    MonkeyWalk(MainWindow& window, WalkRecord& record, std::uint64_t seed)
        : w_(window), record_(record), rng_(seed)
    {
    }

    MainWindow& window() { return w_; }
    int done() const { return done_; }
    int left() const { return left_; }
    std::mt19937_64& rng() { return rng_; }

    // Called after every gesture at any depth (the harness notes loads).
    std::function<void()> afterGesture;
    // Files a drop on the window may bring (the test's own folder).
    std::function<std::vector<std::string>()> droppableFiles;

    // Returns a uniform value in 0..n-1, and 0 for any n of 1 or less. oneOf therefore needs a
    // non-empty vector, and every caller checks for that first.
    int below(int n) { return n <= 1 ? 0 : std::uniform_int_distribution<int>(0, n - 1)(rng_); }
    // chance(0.3) is true for about 3 draws in 10.
    bool chance(double p) { return std::uniform_real_distribution<double>(0.0, 1.0)(rng_) < p; }
    template <class T>
    const T& oneOf(const std::vector<T>& v)
    {
        return v[static_cast<std::size_t>(below(static_cast<int>(v.size())))];
    }

    // Indents by two spaces per nesting level, so a gesture made inside a dialog that another
    // gesture opened shows as a step under it.
    void note(const std::string& line) { record_.add(std::string(2 * depth_, ' ') + line); }

    // Walks until `actions` gestures were made, then closes what is open.
    void walk(int actions)
    {
        // Only counted gestures lower left_. A step that does nothing, such as a menu with no
        // usable entries, leaves the budget unchanged, and the loop draws again.
        left_ = actions;
        while (left_ > 0) {
            // A surface in front is always handled before anything else, because nothing behind it
            // can take input.
            if (QWidget* front = frontSurface()) {
                walkInside(front);
                continue;
            }
            step(chooseSurface());
        }
        closeEverything();
    }

    // A few gestures in a dialog or menu, then it is closed.
    void walkInside(QWidget* surface)
    {
        QPointer<QWidget> s(surface);
        // Beyond depth 4 no steps are taken and the surface is only closed, which bounds how deep
        // dialogs can nest; otherwise 0 to 7 steps are drawn.
        const int steps = depth_ > 4 ? 0 : below(8);
        // Stops early when the budget runs out or when a step closed or deleted the surface
        // itself.
        for (int i = 0; i < steps && left_ > 0 && s && s->isVisible(); ++i) {
            QWidget* front = frontSurface();
            if (front && front != s)
                walkInside(front); // a menu or dialog this one opened without waiting
            else
                step(s);
        }
        // Surfaces this one opened are walked and closed first, so that the close below reaches s
        // and not a surface lying over it.
        while (QWidget* front = frontSurface()) {
            if (!s || !s->isVisible() || front == s)
                break;
            walkInside(front);
        }
        // Closing uses gestures that do not count, so it happens even when the budget is spent.
        closeSurface(s);
    }

    // Closes every dialog, menu and side window.
    void closeEverything()
    {
        // At most 20 rounds, so a surface that keeps reopening cannot hold the walk forever. Front
        // surfaces are cleared before side windows.
        for (int round = 0; round < 20; ++round) {
            if (QWidget* front = frontSurface()) {
                closeSurface(front);
                continue;
            }
            bool any = false;
            for (QWidget* top : QApplication::topLevelWidgets())
                if (top != &w_ && isSideWindow(top)) {
                    closeSurface(top);
                    any = true;
                }
            if (!any)
                return;
        }
    }

    // One gesture: made, noted, the window's events run after it.
    void gesture(const std::string& what, const std::function<void()>& run, bool counts = true)
    {
        // Closing gestures pass false, so they neither use up the budget nor get refused once the
        // budget is spent.
        if (counts) {
            if (left_ <= 0)
                return;
            --left_;
            ++done_;
        }
        note(what);
        // Drawn before depth_ rises, so only gestures made at depths 0 to 2 may click on the busy
        // window, and they do so 15 % of the time.
        const bool clickWhileBusy = depth_ < 3 && chance(0.15);
        // Raised while the action runs, so notes made by ModalWatch during it are indented and
        // walkInside's depth limit applies to dialogs it opens.
        ++depth_;
        {
            // The watch's scope ends before settle, so its timer is gone before the events after
            // the gesture run.
            ModalWatch watch(*this, clickWhileBusy);
            run();
        }
        --depth_;
        settle();
        if (afterGesture)
            afterGesture();
    }

    // Three passes, so events posted by handlers of the first pass are also delivered; timers that
    // are due later are not waited for.
    static void settle()
    {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }

    // A dialog or menu that came up inside a gesture.
    void handleFront(QWidget* front) { walkInside(front); }

    // A gesture on the busy window, inside a long command's event pump.
    void stepWhileBusy()
    {
        // The step this note introduces may make a counted gesture, which then uses the same
        // budget as any other.
        note("(while a command runs)");
        step(&w_);
    }

    // Menus, colour dialogs, file dialogs and message boxes get their own answers; every other
    // surface is treated as a window full of controls. A file dialog is always cancelled at once.
    void step(QWidget* surface)
    {
        if (auto* menu = qobject_cast<QMenu*>(surface))
            return stepInMenu(menu);
        if (auto* colours = qobject_cast<QColorDialog*>(surface))
            return answerColours(colours);
        if (auto* files = qobject_cast<QFileDialog*>(surface)) {
            gesture("an unexpected file dialog: cancelled", [files] { files->reject(); });
            return;
        }
        if (auto* box = qobject_cast<QMessageBox*>(surface))
            return answerMessageBox(box);
        stepInWindow(surface);
    }

private:
    friend class ModalWatch;

    // The order must match the base weights in stepInWindow. KindCount is both the number of kinds
    // and the mark for a widget the walk leaves alone.
    enum Kind { Button, Combo, Edit, Spin, Slider, Tabs, Items, Canvas, Menus, Keys, History, Close, Drop, KindCount };

    // Only visible, non-menu windows of the plain, dialog or tool type count, so popups and
    // tooltips are never picked as side windows.
    static bool isSideWindow(const QWidget* top)
    {
        if (!top->isVisible() || !top->isWindow() || qobject_cast<const QMenu*>(top))
            return false;
        const Qt::WindowType type = top->windowType();
        return type == Qt::Window || type == Qt::Dialog || type == Qt::Tool;
    }

    // The window itself, or now and then a side window that does not block it.
    QWidget* chooseSurface()
    {
        // Sorted by object name, so which window a given draw picks depends on the names rather
        // than on the order in which Qt lists its top-level windows.
        std::vector<QWidget*> others;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top != &w_ && isSideWindow(top))
                others.push_back(top);
        std::sort(others.begin(), others.end(),
                  [](QWidget* a, QWidget* b) { return a->objectName() < b->objectName(); });
        // A side window is chosen 30 % of the time when any exists; otherwise the step goes to the
        // main window.
        if (!others.empty() && chance(0.3))
            return oneOf(others);
        return &w_;
    }

    // Both calls are made, so the window is active for the keys that follow even when the platform
    // does not pass focus on activateWindow alone.
    static void activate(QWidget* surface)
    {
        surface->activateWindow();
        QApplication::setActiveWindow(surface);
    }

    // Up to four tries. Tries 0 and 2 press Escape (always for a menu, otherwise 60 % of the
    // time), and the others call close(). A dialog that ignores Escape is usually closed on the
    // next try.
    void closeSurface(QPointer<QWidget> s)
    {
        for (int attempt = 0; attempt < 4 && s && s->isVisible(); ++attempt) {
            const bool escape = attempt % 2 == 0 && (qobject_cast<QMenu*>(s.data()) || chance(0.6));
            if (escape)
                gesture("Escape on " + describe(s), [s] { if (s) QTest::keyClick(s, Qt::Key_Escape); }, false);
            else
                gesture("close " + describe(s), [s] { if (s) s->close(); }, false);
        }
        // The last resort hides a surface that refused every close, and notes it so that the
        // record shows it.
        if (s && s->isVisible()) {
            note("(" + describe(s) + " would not close; hidden)");
            s->hide();
            settle();
        }
    }

    // Only widgets whose own window is this surface, so controls of embedded windows and other
    // top-level windows are left out; hidden and disabled widgets are skipped.
    std::vector<QWidget*> reachable(QWidget* surface) const
    {
        std::vector<QWidget*> out;
        for (QWidget* c : surface->findChildren<QWidget*>())
            if (c->window() == surface && c->isVisible() && c->isEnabled())
                out.push_back(c);
        return out;
    }

    // The checks run in order: the canvas by identity first, then the widget classes. A spin box
    // or combo box is caught before the QLineEdit it contains is reached.
    static Kind kindOf(QWidget* c, MainWindow& w)
    {
        if (c == w.canvasWidget())
            return Canvas;
        if (qobject_cast<QTabBar*>(c))
            return Tabs;
        if (qobject_cast<QAbstractButton*>(c)) {
            // The tab bar's scroll arrows are the tab bar's business.
            return qobject_cast<QTabBar*>(c->parentWidget()) ? KindCount : Button;
        }
        if (qobject_cast<QComboBox*>(c))
            return Combo;
        if (qobject_cast<QAbstractSpinBox*>(c))
            return Spin;
        if (auto* edit = qobject_cast<QLineEdit*>(c)) {
            // A spin box's or combo box's own line, and read-only boxes.
            if (edit->isReadOnly() || qobject_cast<QAbstractSpinBox*>(c->parentWidget()) ||
                qobject_cast<QComboBox*>(c->parentWidget()))
                return KindCount;
            return Edit;
        }
        // Scroll bars are left out; views are scrolled with the wheel gesture in useItems instead.
        if (qobject_cast<QAbstractSlider*>(c) && !qobject_cast<QScrollBar*>(c))
            return Slider;
        // Header views are item views too, but they are left out.
        if (qobject_cast<QAbstractItemView*>(c) && !qobject_cast<QHeaderView*>(c))
            return Items;
        if (qobject_cast<QMenuBar*>(c))
            return Menus;
        return KindCount;
    }

    void stepInWindow(QWidget* surface)
    {
        std::vector<std::vector<QWidget*>> byKind(KindCount);
        for (QWidget* c : reachable(surface)) {
            const Kind k = kindOf(c, w_);
            if (k != KindCount)
                byKind[k].push_back(c);
        }
        const bool main = surface == &w_;
        double weights[KindCount] = {};
        // Base weights in Kind order, so Button is 8, Items 7 and Drop 0.3.
        const double base[KindCount] = {8, 3, 5, 1, 2, 4, 7, 5, 4, 3, 4, 2, 0.3};
        // A kind whose list is empty gets weight 0. On a main window with only buttons and item
        // views, the weights are Button 8, Items 7, Keys 3 and History 4, which makes a button
        // press 8 draws in 22.
        for (int k = 0; k < KindCount; ++k)
            weights[k] = byKind[static_cast<std::size_t>(k)].empty() ? 0 : base[k];
        // Keys always keeps its weight, so the distribution is never all zero. History only
        // applies on the main window, Close only on a side surface, and Drop only on the main
        // window when droppable files are provided.
        weights[Keys] = base[Keys];
        weights[History] = main ? base[History] : 0;
        weights[Close] = main ? 0 : base[Close];
        weights[Drop] = main && droppableFiles ? base[Drop] : 0;
        std::discrete_distribution<int> kinds(std::begin(weights), std::end(weights));
        const Kind k = static_cast<Kind>(kinds(rng_));
        const auto& widgets = byKind[k];
        // Keys, History, Close and Drop have no widgets of their own, so their target is the
        // surface itself.
        QWidget* target = widgets.empty() ? surface : oneOf(widgets);
        switch (k) {
        case Button: return pressButton(qobject_cast<QAbstractButton*>(target));
        case Combo: return chooseInCombo(qobject_cast<QComboBox*>(target));
        case Edit: return typeInto(qobject_cast<QLineEdit*>(target));
        case Spin: return turnSpin(qobject_cast<QAbstractSpinBox*>(target));
        case Slider: return moveSlider(qobject_cast<QAbstractSlider*>(target));
        case Tabs: return clickTab(qobject_cast<QTabBar*>(target));
        case Items: return useItems(qobject_cast<QAbstractItemView*>(target));
        case Canvas: return useCanvas(target);
        case Menus: return chooseMenuEntry(surface, qobject_cast<QMenuBar*>(target));
        case Keys: return pressKeys(surface);
        case History: return undoOrRedo();
        case Close: {
            QPointer<QWidget> s(surface);
            return closeSurface(s);
        }
        case Drop: return dropFile();
        // The distribution has only KindCount entries, indexed 0 to KindCount-1, so it never
        // yields KindCount; this case only completes the switch.
        case KindCount: return;
        }
    }

    // ---- Controls ----

    void pressButton(QAbstractButton* b)
    {
        // A check box or radio button is clicked 8 pixels in from its left edge, or at half the
        // width when the box is narrower. A 120 by 20 box is clicked at (8,10), a 10-pixel one at
        // (5,10).
        const bool box = qobject_cast<QCheckBox*>(b) || qobject_cast<QRadioButton*>(b);
        const QPoint at = box ? QPoint(std::min(8, b->width() / 2), b->height() / 2) : b->rect().center();
        // 80 % mouse clicks; otherwise the button gets focus and Space.
        if (chance(0.8)) {
            gesture("click " + describe(b), [b, at] { QTest::mouseClick(b, Qt::LeftButton, {}, at); });
        } else {
            gesture("Space on " + describe(b), [b] {
                activate(b->window());
                b->setFocus(Qt::TabFocusReason);
                QTest::keyClick(b, Qt::Key_Space);
            });
        }
    }

    void chooseInCombo(QComboBox* c)
    {
        // The keys a combo box answers while closed by changing its current entry.
        static const Qt::Key keys[] = {Qt::Key_Down, Qt::Key_Up, Qt::Key_Home, Qt::Key_End, Qt::Key_PageDown};
        if (chance(0.2)) {
            // Opening the list puts a popup in front, which the walk then steps through as a
            // surface of its own.
            gesture("open the list of " + describe(c), [c] { c->showPopup(); });
            return;
        }
        const Qt::Key key = keys[below(5)];
        gesture("key " + QKeySequence(key).toString().toStdString() + " on " + describe(c), [c, key] {
            activate(c->window());
            c->setFocus(Qt::TabFocusReason);
            QTest::keyClick(c, key);
        });
    }

    // A quarter of the time it returns a random number between -500 and 500, cut to 8 characters:
    // -123.456789 prints as "-123.456789" and becomes "-123.456". Otherwise it returns an entry
    // from typedValues.
    std::string someText()
    {
        if (chance(0.25))
            return std::to_string(std::uniform_real_distribution<double>(-500.0, 500.0)(rng_)).substr(0, 8);
        return oneOf(typedValues());
    }

    void typeInto(QLineEdit* e)
    {
        const std::string text = someText();
        // Draws 0 to 9: values 0 to 3 finish with Return, 4 with Tab, 5 with Escape and 6 to 9
        // with nothing, so Return ends 40 % of entries.
        const int finish = below(10); // Return, Tab, Escape or nothing
        const char* endings[] = {"Return", "Return", "Return", "Return", "Tab", "Escape"};
        gesture("type \"" + text.substr(0, 40) + "\"" + (finish < 6 ? std::string(" + ") + endings[finish] : "") +
                    " into " + describe(e),
                [e = QPointer<QLineEdit>(e), text, finish] {
                    activate(e->window());
                    // The click can delete the edit, for example by committing an earlier value,
                    // so the pointer is checked before typing.
                    QTest::mouseClick(e, Qt::LeftButton, {}, e->rect().center());
                    if (!e)
                        return;
                    // Ctrl+A selects what is already there, so the typed text replaces it instead
                    // of being appended.
                    QTest::keyClick(e, Qt::Key_A, Qt::ControlModifier);
                    typeText(e, QString::fromStdString(text));
                    // Indexed by the same finish value as endings, so the record names the key
                    // that is actually pressed.
                    const Qt::Key keys[] = {Qt::Key_Return, Qt::Key_Return, Qt::Key_Return, Qt::Key_Return,
                                            Qt::Key_Tab,    Qt::Key_Escape};
                    if (finish < 6)
                        QTest::keyClick(e, keys[finish]);
                });
    }

    void turnSpin(QAbstractSpinBox* s)
    {
        // Up half the time, Down a quarter and PageUp a quarter.
        const Qt::Key key = chance(0.5) ? Qt::Key_Up : (chance(0.5) ? Qt::Key_Down : Qt::Key_PageUp);
        gesture("key " + QKeySequence(key).toString().toStdString() + " on " + describe(s), [s, key] {
            activate(s->window());
            s->setFocus(Qt::TabFocusReason);
            QTest::keyClick(s, key);
        });
    }

    void moveSlider(QAbstractSlider* s)
    {
        static const Qt::Key keys[] = {Qt::Key_Left, Qt::Key_Right, Qt::Key_Home, Qt::Key_End, Qt::Key_PageUp,
                                       Qt::Key_PageDown};
        const Qt::Key key = keys[below(6)];
        gesture("key " + QKeySequence(key).toString().toStdString() + " on " + describe(s), [s, key] {
            activate(s->window());
            s->setFocus(Qt::TabFocusReason);
            QTest::keyClick(s, key);
        });
    }

    void clickTab(QTabBar* bar)
    {
        const int tab = below(bar->count());
        const QRect r = bar->tabRect(tab);
        // A tab scrolled out of the visible bar cannot be clicked, so Right is pressed on the bar
        // instead.
        if (!bar->rect().contains(r.center())) {
            gesture("key Right on " + describe(bar), [bar] { QTest::keyClick(bar, Qt::Key_Right); });
            return;
        }
        gesture("click tab \"" + bar->tabText(tab).toStdString() + "\" of " + describe(bar->parentWidget()),
                [bar, r] { QTest::mouseClick(bar, Qt::LeftButton, {}, r.center()); });
    }

    // ---- Lists and trees ----

    static std::vector<QModelIndex> shownRows(QAbstractItemView* view)
    {
        // A tree is walked with indexBelow, which yields the expanded rows in display order; other
        // views take the root's direct rows. Both stop at 400 rows.
        std::vector<QModelIndex> rows;
        QAbstractItemModel* m = view->model();
        if (!m)
            return rows;
        if (auto* tree = qobject_cast<QTreeView*>(view)) {
            for (QModelIndex i = m->index(0, 0, view->rootIndex()); i.isValid() && rows.size() < 400;
                 i = tree->indexBelow(i))
                rows.push_back(i);
        } else {
            for (int r = 0; r < m->rowCount(view->rootIndex()) && r < 400; ++r)
                rows.push_back(m->index(r, 0, view->rootIndex()));
        }
        return rows;
    }

    // Scrolls first so that the row's visual rectangle lies inside the viewport before its centre
    // is clicked.
    static QPoint rowPoint(QAbstractItemView* view, const QModelIndex& index)
    {
        view->scrollTo(index);
        return view->visualRect(index).center();
    }

    // One draw from 0 to 99 chooses the action: 0 to 34 click, 35 to 49 tick, 50 to 59
    // double-click, 60 to 74 key, 75 to 84 edit, and 85 to 92 drag in a HierarchyTree; everything
    // else scrolls the wheel.
    void useItems(QAbstractItemView* itemView)
    {
        QPointer<QAbstractItemView> view(itemView);
        const std::vector<QModelIndex> rows = shownRows(view);
        const std::string name = describe(view);
        if (rows.empty()) {
            gesture("click the empty " + name, [view] {
                QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->viewport()->rect().center());
            });
            return;
        }
        // A persistent index follows the row if the model changes between the choice and the
        // gesture.
        QPersistentModelIndex row(oneOf(rows));
        QModelIndex cell = row;
        // On a multi-column row, 30 % of the time a random column of the same row is used.
        if (QAbstractItemModel* m = view->model(); m->columnCount(row.parent()) > 1 && chance(0.3))
            cell = m->index(row.row(), below(m->columnCount(row.parent())), row.parent());
        const std::string what = "\"" + row.data().toString().left(30).toStdString() + "\" in " + name;
        const int kind = below(100);
        if (kind < 35) {
            // Ctrl is held for 10 % of clicks, which adds to the selection or toggles it.
            const Qt::KeyboardModifiers mods = chance(0.1) ? Qt::ControlModifier : Qt::NoModifier;
            gesture("click " + what, [view, cell, mods] {
                QTest::mouseClick(view->viewport(), Qt::LeftButton, mods, rowPoint(view, cell));
            });
        } else if (kind < 50) {
            gesture("tick " + what, [view, row] {
                view->scrollTo(row);
                const QRect box = TickBoxClicks::tickBoxRect(view, row);
                // When TickBoxClicks finds no tick box for the row, the row's centre is clicked
                // instead.
                const QPoint at = box.isEmpty() ? view->visualRect(row).center() : box.center();
                QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
            });
        } else if (kind < 60) {
            gesture("double-click " + what, [view, cell] {
                const QPoint at = rowPoint(view, cell);
                // A real double click begins with a single click, so one is sent first, and the
                // double click only follows if the view still exists.
                QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
                if (view)
                    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
            });
        } else if (kind < 75) {
            static const Qt::Key keys[] = {Qt::Key_Up,    Qt::Key_Down,  Qt::Key_Home,   Qt::Key_End,
                                           Qt::Key_Left,  Qt::Key_Right, Qt::Key_Space,  Qt::Key_Return,
                                           Qt::Key_Delete, Qt::Key_F2,   Qt::Key_PageDown, Qt::Key_Escape};
            const Qt::Key key = keys[below(12)];
            gesture("key " + QKeySequence(key).toString().toStdString() + " in " + name, [view, key] {
                activate(view->window());
                view->setFocus(Qt::TabFocusReason);
                QTest::keyClick(view, key);
            });
        } else if (kind < 85) {
            const std::string text = someText();
            const bool slow = chance(0.15);
            const bool keep = chance(0.8);
            gesture(std::string(slow ? "slow second click" : "F2") + " on " + what + ", type \"" +
                        text.substr(0, 40) + "\" + " + (keep ? "Return" : "Escape"),
                    [view, cell, text, slow, keep] {
                        activate(view->window());
                        const QPoint at = rowPoint(view, cell);
                        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
                        if (!view)
                            return;
                        if (slow) {
                            // Waiting longer than the double-click interval keeps the two clicks
                            // from being read as a double click.
                            QTest::qWait(QApplication::doubleClickInterval() + 50);
                            if (!view)
                                return;
                            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
                            QTest::qWait(QApplication::doubleClickInterval() + 50);
                        } else {
                            view->setFocus(Qt::TabFocusReason);
                            QTest::keyClick(view, Qt::Key_F2);
                        }
                        if (!view)
                            return;
                        // If no line editor opened in the viewport, because the cell is not
                        // editable or editing was refused, the gesture ends after the clicks or
                        // key.
                        QLineEdit* editor = view->viewport()->findChild<QLineEdit*>();
                        if (!editor || !editor->isVisible())
                            return;
                        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
                        typeText(editor, QString::fromStdString(text));
                        QTest::keyClick(editor, keep ? Qt::Key_Return : Qt::Key_Escape);
                    });
        } else if (kind < 93 && qobject_cast<HierarchyTree*>(view)) {
            // The target row is drawn from the same rows, so a node may be dragged onto itself.
            QPersistentModelIndex onto(oneOf(rows));
            gesture("drag " + what + " onto \"" + onto.data().toString().toStdString() + "\"",
                    [view, row, onto] {
                        if (auto* tree = qobject_cast<HierarchyTree*>(view.data()))
                            dragRow(tree, row, onto);
                    });
        } else {
            // Each notch is 120 units of wheel delta, so ±3 notches send ±360.
            const int notches = chance(0.5) ? 3 : -3;
            gesture("wheel " + std::to_string(notches) + " over " + name, [view, notches] {
                const QPointF at = view->viewport()->rect().center();
                QWheelEvent wheel(at, view->viewport()->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches),
                                  Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
                QCoreApplication::sendEvent(view->viewport(), &wheel);
            });
        }
    }

    // A node dragged onto another, as the system's drag would deliver it.
    static void dragRow(HierarchyTree* tree, const QPersistentModelIndex& from, const QPersistentModelIndex& onto)
    {
        // Presses on the source row, builds the node mime data from positionAt, sends enter, move
        // and drop events straight to the viewport and then releases, so no system drag loop is
        // involved.
        if (!from.isValid() || !onto.isValid())
            return;
        QWidget* viewport = tree->viewport();
        QTest::mousePress(viewport, Qt::LeftButton, {}, rowPoint(tree, from));
        QMimeData mime;
        mime.setData(HierarchyTree::kNodeMimeType, QByteArray::number(tree->positionAt(from)));
        if (!onto.isValid()) {
            QTest::mouseRelease(viewport, Qt::LeftButton);
            return;
        }
        const QPoint over = rowPoint(tree, onto);
        QDragEnterEvent enter(over, Qt::MoveAction, &mime, Qt::LeftButton, {});
        QCoreApplication::sendEvent(viewport, &enter);
        QDragMoveEvent move(over, Qt::MoveAction, &mime, Qt::LeftButton, {});
        QCoreApplication::sendEvent(viewport, &move);
        QDropEvent drop(QPointF(over), Qt::MoveAction, &mime, Qt::LeftButton, {});
        QCoreApplication::sendEvent(viewport, &drop);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, over);
    }

    // ---- The preview ----

    void useCanvas(QWidget* canvasWidget)
    {
        QPointer<QWidget> canvas(canvasWidget);
        // Picks a random pixel inside the canvas. The bounds are at least 1, so an unsized canvas
        // yields (0,0). The lambda captures by reference, so it is only called here and never from
        // inside a gesture.
        const auto point = [&] {
            return QPoint(below(std::max(1, canvas->width())), below(std::max(1, canvas->height())));
        };
        const QPoint from = point();
        // Draws 0 to 9: 0 to 2 pick with a click (30 %), 3 right-clicks (10 %), and the rest drag.
        const int kind = below(10);
        if (kind < 3) {
            gesture("pick at " + std::to_string(from.x()) + "," + std::to_string(from.y()) + " on the preview",
                    [canvas, from] { QTest::mouseClick(canvas, Qt::LeftButton, {}, from); });
            return;
        }
        if (kind < 4) {
            gesture("right-click the preview", [canvas, from] { QTest::mouseClick(canvas, Qt::RightButton, {}, from); });
            return;
        }
        // Left holds two of four slots, so half of all drags use the left button and a quarter
        // each use the right or the middle button.
        static const Qt::MouseButton buttons[] = {Qt::LeftButton, Qt::LeftButton, Qt::RightButton, Qt::MiddleButton};
        const Qt::MouseButton button = buttons[below(4)];
        // A fifth of left-button drags also hold the right button.
        const bool both = button == Qt::LeftButton && chance(0.2);
        const Qt::KeyboardModifiers mods = chance(0.3) ? Qt::ShiftModifier : Qt::NoModifier;
        std::vector<QPoint> path;
        for (int i = 0, n = 1 + below(4); i < n; ++i)
            path.push_back(point());
        // The button is written as Qt's number, so left, right and middle read as 1, 2 and 4.
        gesture("drag on the preview (button " + std::to_string(int(button)) + (both ? " and right" : "") +
                    (mods ? ", Shift" : "") + ", " + std::to_string(path.size()) + " moves)",
                [canvas, from, button, both, mods, path] {
                    QTest::mousePress(canvas, button, mods, from);
                    if (both)
                        QTest::mousePress(canvas, Qt::RightButton, mods, from);
                    // Moves stop as soon as the canvas is gone, and the releases are then skipped.
                    for (const QPoint& p : path)
                        if (canvas)
                            QTest::mouseMove(canvas, p);
                    if (!canvas)
                        return;
                    // The extra right button is released before the main button, the reverse of
                    // the order in which they were pressed.
                    if (both)
                        QTest::mouseRelease(canvas, Qt::RightButton, mods, path.back());
                    QTest::mouseRelease(canvas, button, mods, path.back());
                });
    }

    // ---- Menus and keys ----

    static void entriesOf(QMenu* menu, std::vector<QAction*>& out)
    {
        // Walks submenus depth-first and collects only leaf entries that are visible and enabled;
        // separators and submenu headers themselves are never chosen.
        for (QAction* a : menu->actions()) {
            if (a->isSeparator() || !a->isVisible() || !a->isEnabled())
                continue;
            if (a->menu())
                entriesOf(a->menu(), out);
            else
                out.push_back(a);
        }
    }

    void chooseMenuEntry(QWidget* surface, QMenuBar* bar)
    {
        std::vector<QAction*> tops;
        for (QAction* a : bar->actions())
            if (a->menu() && a->isVisible() && a->isEnabled())
                tops.push_back(a);
        if (tops.empty())
            return;
        QAction* top = oneOf(tops);
        // Opening a menu 30 % of the time puts a popup in front, and the walk's next step goes
        // into it. Otherwise a leaf entry is triggered directly without opening anything.
        if (chance(0.3)) {
            gesture("open menu \"" + top->text().toStdString() + "\" of " + describe(surface),
                    [bar, top] { bar->setActiveAction(top); });
            return;
        }
        std::vector<QAction*> entries;
        entriesOf(top->menu(), entries);
        // Leaving the program ends the walk: the window would go.
        entries.erase(std::remove(entries.begin(), entries.end(), w_.mnuExit), entries.end());
        // When no entry is usable, no gesture is made and the budget stays the same.
        if (entries.empty())
            return;
        QAction* entry = oneOf(entries);
        gesture("menu " + top->text().toStdString() + " > " + entry->text().toStdString() + " (" + describe(surface) + ")",
                [entry] { entry->trigger(); });
    }

    void stepInMenu(QMenu* menu)
    {
        std::vector<QAction*> entries;
        for (QAction* a : menu->actions())
            if (!a->isSeparator() && a->isVisible() && a->isEnabled())
                entries.push_back(a);
        // Escape is pressed 15 % of the time, or whenever the menu has no usable entry.
        if (entries.empty() || chance(0.15)) {
            gesture("Escape on menu " + describe(menu), [menu] { QTest::keyClick(menu, Qt::Key_Escape); });
            return;
        }
        QAction* entry = oneOf(entries);
        // The exit entry is never pressed; the step passes with nothing done, and the menu stays
        // open for the next step.
        if (entry == w_.mnuExit)
            return;
        QPointer<QMenu> m(menu);
        gesture("Return on menu entry \"" + entry->text().toStdString() + "\"", [m, entry] {
            if (!m)
                return;
            m->setActiveAction(entry);
            // Setting the active action first makes Return act on the chosen entry; on a submenu
            // header it opens the submenu.
            QTest::keyClick(m, Qt::Key_Return);
        });
    }

    void pressKeys(QWidget* surface)
    {
        struct Press {
            Qt::Key key;
            Qt::KeyboardModifiers mods;
        };
        static const Press presses[] = {
            {Qt::Key_F5, {}},         {Qt::Key_Z, Qt::ControlModifier}, {Qt::Key_Y, Qt::ControlModifier},
            {Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier},       {Qt::Key_S, Qt::ControlModifier},
            {Qt::Key_O, Qt::ControlModifier}, {Qt::Key_E, Qt::ControlModifier}, {Qt::Key_1, Qt::ControlModifier},
            {Qt::Key_4, Qt::ControlModifier}, {Qt::Key_7, Qt::ControlModifier}, {Qt::Key_Delete, {}},
            {Qt::Key_F2, {}},         {Qt::Key_Escape, {}},   {Qt::Key_Return, {}}, {Qt::Key_Tab, {}},
            {Qt::Key_Backtab, Qt::ShiftModifier}, {Qt::Key_Space, {}}, {Qt::Key_Down, {}}, {Qt::Key_Up, {}}};
        // One of the listed keys and shortcuts, each equally likely.
        const Press p = presses[below(static_cast<int>(std::size(presses)))];
        const std::vector<QWidget*> widgets = reachable(surface);
        QWidget* focus = QApplication::focusWidget();
        // Keys go to the focused widget when it belongs to this surface, otherwise to the surface
        // itself; 30 % of the time a random reachable control is used instead.
        QWidget* target = focus && focus->window() == surface ? focus : surface;
        if (!widgets.empty() && chance(0.3))
            target = oneOf(widgets);
        QPointer<QWidget> t(target);
        gesture("key " + QKeySequence(p.key | p.mods).toString().toStdString() + " on " + describe(target),
                [surface, t, p] {
                    activate(surface);
                    if (!t)
                        return;
                    // Only a control other than the surface is given focus, since the surface was
                    // already activated.
                    if (t != surface)
                        t->setFocus(Qt::TabFocusReason);
                    QTest::keyClick(t, p.key, p.mods);
                });
    }

    void undoOrRedo()
    {
        // Undo 60 % of the time and redo 40 %. Each then goes through the Edit menu 60 % of the
        // time, or otherwise through its keyboard shortcut.
        const bool undo = chance(0.6);
        QAction* entry = undo ? w_.mnuUndo : w_.mnuRedo;
        if (chance(0.6)) {
            gesture("menu Edit > " + entry->text().toStdString(), [entry] { entry->trigger(); });
            return;
        }
        MainWindow* w = &w_;
        gesture(undo ? "key Ctrl+Z" : "key Ctrl+Y", [w, undo] {
            activate(w);
            QWidget* focus = QApplication::focusWidget();
            // The shortcut goes to the focused widget when it lies in the window, so a focused
            // editor gets the first chance to handle it.
            QTest::keyClick(focus && focus->window() == w ? focus : w, undo ? Qt::Key_Z : Qt::Key_Y,
                            Qt::ControlModifier);
        });
    }

    void dropFile()
    {
        // Only reached when droppableFiles is set, because stepInWindow gives Drop no weight
        // otherwise.
        const std::vector<std::string> files = droppableFiles();
        if (files.empty())
            return;
        const std::string path = oneOf(files);
        MainWindow* w = &w_;
        gesture("drop " + path + " on the window", [w, path] {
            QMimeData mime;
            mime.setUrls({QUrl::fromLocalFile(QString::fromStdString(path))});
            const QPoint at = w->rect().center();
            // An enter event followed by a drop, with no move in between, each sent straight to
            // the window at its centre as a copy of a local file URL.
            QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, {});
            QCoreApplication::sendEvent(w, &enter);
            QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, {});
            QCoreApplication::sendEvent(w, &drop);
        });
    }

    // ---- Dialogs of the system ----

    void answerColours(QColorDialog* dialog)
    {
        QPointer<QColorDialog> d(dialog);
        // Cancels 30 % of the time; otherwise accepts a random colour with each channel drawn from
        // 0 to 255.
        if (chance(0.3)) {
            gesture("cancel the colour dialog", [d] { if (d) d->reject(); });
            return;
        }
        const QColor colour(below(256), below(256), below(256));
        gesture("choose colour " + colour.name().toStdString(), [d, colour] {
            if (!d)
                return;
            d->setCurrentColor(colour);
            d->accept();
        });
    }

    void answerMessageBox(QMessageBox* box)
    {
        const QList<QAbstractButton*> buttons = box->buttons();
        // A box with no buttons can only be closed.
        if (buttons.isEmpty()) {
            gesture("close the message box \"" + box->text().left(60).toStdString() + "\"", [box] { box->close(); });
            return;
        }
        // Any of the box's buttons can be chosen with equal chance, so destructive answers are
        // given as often as cancels.
        QAbstractButton* b = buttons.at(below(static_cast<int>(buttons.size())));
        gesture("answer \"" + b->text().toStdString() + "\" to the message box \"" + box->text().left(60).toStdString() +
                    "\"",
                [b] { b->click(); });
    }

    MainWindow& w_;
    WalkRecord& record_;
    std::mt19937_64 rng_;
    // The counted gestures still allowed; gesture refuses counted ones once this reaches 0.
    int left_ = 0;
    int done_ = 0;
    // How many gestures are running, one inside another; it selects the indentation of notes and
    // limits nesting in walkInside and gesture.
    int depth_ = 0;
};

// before_ is taken before the action runs, so only a surface that the action brings up counts as
// new.
inline ModalWatch::ModalWatch(MonkeyWalk& walk, bool clickWhileBusy)
    : walk_(walk), before_(frontSurface()), clickWhileBusy_(clickWhileBusy)
{
    // A 5 ms timer only fires while some event loop runs: a dialog's exec, a QTest wait, or
    // processEvents inside a long command.
    timer_.setInterval(5);
    QObject::connect(&timer_, &QTimer::timeout, [this] { tick(); });
    timer_.start();
}

inline void ModalWatch::tick()
{
    if (inside_)
        return;
    QWidget* front = frontSurface();
    // A gesture made with nothing in front whose action calls exec on a dialog sees that dialog
    // here on the first tick. The dialog is walked and closed from inside its own loop, which lets
    // exec return.
    if (front && front != before_) {
        inside_ = true;
        walk_.handleFront(front);
        inside_ = false;
        return;
    }
    // Happens at most once per watch, because the flag is cleared, and only while nothing is in
    // front and the window reports busy().
    if (!front && clickWhileBusy_ && walk_.window().busy()) {
        clickWhileBusy_ = false;
        inside_ = true;
        walk_.stepWhileBusy();
        inside_ = false;
    }
}

} // namespace skelvar::monkey
