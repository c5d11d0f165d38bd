// frmSkelvar: autosave of unsaved changes and their recovery at start.

#include <QMessageBox>
#include <QPushButton>

#include "app/recovery.h"
#include "ui/main_window.h"

namespace skelvar {

void MainWindow::startAutosave(const QString& root)
{
    // An empty root falls back to defaultRecoveryRoot(). offerRecovery reads recoveryRoot_ and
    // calls recovery_, so this must run before it.
    recoveryRoot_ = root.isEmpty() ? defaultRecoveryRoot() : root.toStdString();
    recovery_ = std::make_unique<RecoverySession>(*ws_, recoveryRoot_);
    // The preference is in minutes; checking twice a minute keeps a copy at
    // most half a minute later than due.
    autosaveTimer_.setInterval(30 * 1000);
    connect(&autosaveTimer_, &QTimer::timeout, this, [this] {
        // No tick runs while busy_ is set. tick receives the preference in minutes and decides for
        // itself whether a copy is due.
        if (!busy_)
            recovery_->tick(prefs_.AutosaveMinutes);
    });
    autosaveTimer_.start();
}

bool MainWindow::offerRecovery()
{
    // Stale folders are removed first, so only the orphaned copies that remain are offered, one
    // box per copy.
    removeStaleRecoveryFolders(recoveryRoot_);
    for (const RecoveryCopy& copy : findOrphanedRecoveries(recoveryRoot_)) {
        QMessageBox box(QMessageBox::NoIcon, windowTitle(), QString::fromStdString(recoveryQuestion(copy)),
                        QMessageBox::NoButton, this);
        box.setObjectName(QStringLiteral("msgRecovery"));
        box.setIconPixmap(windowIcon().pixmap(48, 48));
        QPushButton* restore = box.addButton(tr("&Restore"), QMessageBox::AcceptRole);
        QPushButton* discard = box.addButton(tr("&Discard"), QMessageBox::DestructiveRole);
        QPushButton* later = box.addButton(tr("Ask me &later"), QMessageBox::RejectRole);
        box.setDefaultButton(restore);
        box.setEscapeButton(later);
        box.exec();
        if (box.clickedButton() == discard) {
            discardRecovery(copy);
            continue;
        }
        // Ask me later, and Escape, which maps to it, leave the copy on disk for a later start.
        if (box.clickedButton() != restore)
            continue;
        bool restored = false;
        run([&] { restored = restoreRecovery(*ws_, copy); }, CommandKind::Long);
        // The first copy that restores is adopted by the session and ends the loop, so any further
        // copies are not offered. A failed restore moves on to the next copy.
        if (restored) {
            recovery_->adopt(copy);
            return true;
        }
    }
    return false;
}

} // namespace skelvar
