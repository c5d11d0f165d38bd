/*
 * Implements the main window's UiHost: message boxes, the file and colour dialogs, status labels,
 * progress bars and the event pump. Each dialog is shown under an arrow override cursor that is
 * popped again once it closes, and tests can stand in for the dialogs through answerer,
 * fileChooser, saveFileChooser and desktopTextViewer. The message boxes, status lines and progress
 * ranges first call the reporting hook. processEvents runs at most once per 30 ms and hands off to
 * RedrawPacer, which filters the window's UpdateRequest events: while pacing it holds one back
 * until enough processor time or clock time has passed, and it posts the held request again after
 * each pump, when pacing ends, or when a dialog blocks the window.
 */
#include "ui/window_host.h"

#include <algorithm>
#include <ctime>

#include <QApplication>
#include <QColorDialog>
#include <QDesktopServices>
#include <QEvent>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QStringList>
#include <QUrl>

#include "base/app_identity.h"
#include "ui/text_file_window.h"

namespace skelvar {

// Worked example: "Text (*.txt)|*.txt|All|*.*" splits into four parts and becomes "Text
// (*.txt);;All (*.*)". An empty filter yields one empty name, so the result is empty.
QString qtFileFilter(const std::string& filter)
{
    const QStringList parts = QString::fromStdString(filter).split('|');
    QStringList names;
    // Names stand at the even places; the odd ones are the patterns, which
    // Qt reads from the name's brackets.
    for (int i = 0; i < parts.size(); i += 2) {
        QString name = parts[i];
        // A name without brackets gets its patterns appended, with semicolons turned into blanks,
        // e.g. "All" and "*.*" give "All (*.*)".
        if (i + 1 < parts.size() && !name.contains('(')) {
            QString patterns = parts[i + 1];
            name += " (" + patterns.replace(';', ' ') + ")";
        } else if (i + 1 < parts.size()) {
            // "Geometry Files (*.peo,*.geo)": Qt wants the patterns apart by blanks.
            const int open = name.indexOf('(');
            QString patterns = parts[i + 1];
            // Whatever stands in the name's brackets is dropped, and the brackets are rebuilt from
            // the pattern part, so only the patterns decide what the dialog matches.
            name = name.left(open) + "(" + patterns.replace(';', ' ') + ")";
        }
        names << name;
    }
    return names.join(";;");
}

// With an answerer set, no box opens and its answer is ignored.
void WindowUiHost::showMessage(const std::string& text)
{
    reporting();
    if (answerer) {
        answerer(text, MessageButtons::Ok);
        return;
    }
    // The arrow shows over the box whatever override cursor a running command has set; the restore
    // pops only this one.
    QApplication::setOverrideCursor(Qt::ArrowCursor);
    QMessageBox::information(parent_, QString::fromLatin1(kAppName), QString::fromStdString(text));
    QApplication::restoreOverrideCursor();
}

MessageAnswer WindowUiHost::ask(const std::string& text, MessageButtons buttons)
{
    reporting();
    if (answerer)
        return answerer(text, buttons);
    QApplication::setOverrideCursor(Qt::ArrowCursor);
    // An Ok-only box has one answer, so the default stands for it.
    MessageAnswer answer = MessageAnswer::Ok;
    const QString title = QString::fromLatin1(kAppName), body = QString::fromStdString(text);
    switch (buttons) {
    case MessageButtons::Ok:
        QMessageBox::information(parent_, title, body);
        break;
    case MessageButtons::OkCancel:
        // Any result other than Ok, including closing the box, counts as Cancel.
        answer = QMessageBox::warning(parent_, title, body, QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok
                     ? MessageAnswer::Ok
                     : MessageAnswer::Cancel;
        break;
    case MessageButtons::YesNo:
        // Any result other than Yes counts as No.
        answer = QMessageBox::question(parent_, title, body, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes
                     ? MessageAnswer::Yes
                     : MessageAnswer::No;
        break;
    }
    QApplication::restoreOverrideCursor();
    return answer;
}

bool WindowUiHost::askYesNoWarning(const std::string& text, const std::string& title)
{
    reporting();
    if (answerer)
        return answerer(text, MessageButtons::YesNo) == MessageAnswer::Yes;
    // Built as an object rather than with the static helper so that it can carry the object name a
    // test looks for.
    QMessageBox box(QMessageBox::Warning, QString::fromStdString(title), QString::fromStdString(text),
                    QMessageBox::Yes | QMessageBox::No, parent_);
    box.setObjectName(QString::fromLatin1(kWarningQuestionName));
    QApplication::setOverrideCursor(Qt::ArrowCursor);
    const bool yes = box.exec() == QMessageBox::Yes;
    QApplication::restoreOverrideCursor();
    return yes;
}

namespace {

// The file dialog both choosers show: an existing file to open, or a file to
// write (the first pattern's extension goes on a name typed without one).
std::optional<ChosenFile> runFileDialog(QWidget* parent, const OpenFileRequest& request, bool save)
{
    // Split from the converted string, so that the 1-based filterIndex counts the same entries the
    // dialog lists.
    const QStringList filters = qtFileFilter(request.filter).split(";;");
    QFileDialog dialog(parent, QString::fromStdString(request.title));
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setNameFilters(filters);
    // Split always gives at least one entry, so the clamp has a valid range; index 0 or 9 with two
    // filters selects the first or second.
    const int index = std::clamp(request.filterIndex, 1, static_cast<int>(filters.size()));
    dialog.selectNameFilter(filters.value(index - 1));
    // From "Text (*.txt)|*.txt;*.log|All|*.*" this takes "*.txt", so a saved name typed as "notes"
    // gets "txt"; "*.*" or a pattern not starting with "*." adds no suffix.
    const QString firstPattern = QString::fromStdString(request.filter).section('|', 1, 1).section(';', 0, 0);
    if (save && firstPattern.startsWith("*.") && firstPattern != "*.*")
        dialog.setDefaultSuffix(firstPattern.mid(2));
    if (!request.startFolder.empty())
        dialog.setDirectory(QString::fromStdString(request.startFolder));
    if (!request.fileName.empty())
        dialog.selectFile(QString::fromStdString(request.fileName));
    QApplication::setOverrideCursor(Qt::ArrowCursor);
    // An accepted dialog with nothing selected counts as cancelled.
    const bool accepted = dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty();
    QApplication::restoreOverrideCursor();
    if (!accepted)
        return std::nullopt;
    // The filter index is 1-based like the request's; a selected filter not found in the list
    // gives 0.
    return ChosenFile{dialog.selectedFiles().front().toStdString(),
                      static_cast<int>(filters.indexOf(dialog.selectedNameFilter())) + 1};
}

} // namespace

std::optional<ChosenFile> WindowUiHost::chooseOpenFile(const OpenFileRequest& request)
{
    // Only the open chooser records lastChosen_, and a cancel resets it to an empty ChosenFile;
    // the save chooser leaves it alone.
    const std::optional<ChosenFile> chosen = fileChooser ? fileChooser(request) : runFileDialog(parent_, request, false);
    lastChosen_ = chosen ? *chosen : ChosenFile{};
    return chosen;
}

std::optional<ChosenFile> WindowUiHost::chooseSaveFile(const OpenFileRequest& request)
{
    return saveFileChooser ? saveFileChooser(request) : runFileDialog(parent_, request, true);
}

std::optional<long> WindowUiHost::chooseColour(long initial)
{
    // Red is packed in the lowest byte, green in the next, blue in the third: 33023 gives red 255,
    // green 128, blue 0.
    const QColor start(static_cast<int>(initial % 256), static_cast<int>((initial / 256) % 256),
                       static_cast<int>((initial / 65536) % 256));
    QColorDialog dialog(start, parent_);
    dialog.setObjectName(QString::fromLatin1(kColourDialogName));
    dialog.setCurrentColor(start);
    QApplication::setOverrideCursor(Qt::ArrowCursor);
    const bool accepted = dialog.exec() == QDialog::Accepted;
    QApplication::restoreOverrideCursor();
    const QColor c = dialog.selectedColor();
    if (!accepted || !c.isValid())
        return std::nullopt;
    // Packed back the same way, so an unchanged colour returns the value passed in.
    return c.red() + 256L * c.green() + 65536L * c.blue();
}

// Does nothing until setRenderRequest has given a callback.
void WindowUiHost::requestRender()
{
    if (render_)
        render_();
}

// Returns true in every case: when the desktop viewer fails, the program's own window shows the
// file instead.
bool WindowUiHost::openTextFile(const std::string& path)
{
    const bool opened = desktopTextViewer ? desktopTextViewer(path)
                                          : QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path)));
    if (opened)
        return true;
    // No viewer on the desktop: the program shows the file itself.
    auto* window = new TextFileWindow(parent_, QString::fromStdString(path));
    window->show();
    window->raise();
    return true;
}

void WindowUiHost::setStatus(StatusLabel label, const std::string& text)
{
    reporting();
    // Any label other than Main goes to the second line; a label never set is skipped.
    QLabel* target = label == StatusLabel::Main ? widgets_.status : widgets_.status2;
    if (target)
        target->setText(QString::fromStdString(text));
}

void WindowUiHost::setProgressRange(ProgressBar bar, int maximum)
{
    reporting();
    QProgressBar* target = bar == ProgressBar::Overall ? widgets_.overall : widgets_.secondary;
    if (target) {
        // The maximum is at least 1, because a 0..0 range makes a QProgressBar show a busy
        // indicator instead of a bar.
        target->setRange(0, std::max(1, maximum));
        target->setValue(0);
    }
}

void WindowUiHost::setProgress(ProgressBar bar, int value)
{
    // Unlike setProgressRange, this does not call the reporting hook.
    QProgressBar* target = bar == ProgressBar::Overall ? widgets_.overall : widgets_.secondary;
    if (target) {
        // QProgressBar ignores values outside its range, so an overshooting count stretches the
        // maximum instead of freezing the bar.
        if (value > target->maximum())
            target->setMaximum(value);
        target->setValue(value);
    }
}

void WindowUiHost::setStatusPanel(int panel, const std::string& text)
{
    // Panels outside 0..3, or ones never set, are ignored.
    if (panel >= 0 && panel < 4 && widgets_.panels[panel])
        widgets_.panels[panel]->setText(QString::fromStdString(text));
}

void WindowUiHost::processEvents()
{
    // Readers call this per element; handling events a few dozen times a
    // second is what keeps the window answering, more only costs time.
    if (pumpClock_.elapsed() < 30)
        return;
    // At most about 33 pumps a second, however often readers call.
    pumpClock_.restart();
    pacer_.pump();
}

namespace {

// Counts processor time of the calling thread only, so waiting time is not counted.
double interfaceThreadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

} // namespace

RedrawPacer::RedrawPacer(QWidget* window) : window_(window)
{
    // Both baselines start here, so the first paced redraw is measured from construction.
    sinceRedraw_.start();
    workAtRedraw_ = interfaceThreadSeconds();
    if (window_)
        window_->installEventFilter(this);
}

bool RedrawPacer::redrawDue() const
{
    // Either limit is enough: 0.2 s of work, or 1 s on the clock when the thread mostly waits,
    // whichever comes first.
    return sinceRedraw_.elapsed() >= kRedrawWait || interfaceThreadSeconds() - workAtRedraw_ >= kRedrawWork;
}

void RedrawPacer::setPacing(bool pacing)
{
    // Ending pacing sends any held redraw at once, so the finished state is drawn.
    pacing_ = pacing;
    if (!pacing_)
        releaseHeld();
}

void RedrawPacer::releaseHeld()
{
    // With nothing held, nothing is posted, so repeated calls post at most one request.
    if (!held_ || !window_)
        return;
    // The window asks for its redraw once until it gets it: the request held
    // back goes to the queue again.
    held_ = false;
    // Low priority keeps the request behind input and timer events already queued.
    QCoreApplication::postEvent(window_, new QEvent(QEvent::UpdateRequest), Qt::LowEventPriority);
}

void RedrawPacer::pump()
{
    // A redraw the filter holds during this pass goes back to the queue right after, to be judged
    // again at the next pump.
    QCoreApplication::processEvents();
    releaseHeld();
}

bool RedrawPacer::eventFilter(QObject* watched, QEvent* event)
{
    // Only the window's own events are judged; the filter is installed on nothing else.
    if (watched != window_)
        return false;
    if (event->type() == QEvent::WindowBlocked) {
        // A dialog opens over the window: what it hides is drawn first.
        releaseHeld();
        return false;
    }
    if (event->type() != QEvent::UpdateRequest)
        return false;
    // A held request is swallowed (true); while a modal widget is up, nothing is held.
    if (pacing_ && !QApplication::activeModalWidget() && !redrawDue()) {
        held_ = true;
        return true;
    }
    // Each redraw that goes through, paced or not, resets both baselines.
    sinceRedraw_.restart();
    workAtRedraw_ = interfaceThreadSeconds();
    return false;
}

} // namespace skelvar
