/*
 * Keeps the preferences, the window's saved state and the recent-file list in one QSettings
 * object. Preferences are strings under the "Preferences" group, window state is byte arrays under
 * "Window", and the recent list is a string list under a top-level key. The default constructor
 * uses the per-user store, and the other constructor uses a given ini file. Preference writes and
 * the recent list are flushed at once with sync(), while window state waits for the next sync.
 */
#include "ui/settings_store.h"

namespace skelvar {

namespace {
const QString kPreferenceGroup = QStringLiteral("Preferences");
const QString kWindowGroup = QStringLiteral("Window");
const QString kRecentKey = QStringLiteral("RecentFiles");
} // namespace

SettingsPreferenceStore::SettingsPreferenceStore()
    : settings_(std::make_unique<QSettings>(QSettings::UserScope, QStringLiteral("Farstead Tools"),
                                            QStringLiteral("Skelvar")))
{
}

SettingsPreferenceStore::SettingsPreferenceStore(const QString& iniFile)
    : settings_(std::make_unique<QSettings>(iniFile, QSettings::IniFormat))
{
}

// An unset preference reads as an empty string, the same as a stored empty value.
std::string SettingsPreferenceStore::read(const std::string& name)
{
    const QVariant v = settings_->value(kPreferenceGroup + "/" + QString::fromStdString(name));
    return v.isValid() ? v.toString().toStdString() : std::string();
}

bool SettingsPreferenceStore::write(const std::string& name, const std::string& text)
{
    settings_->setValue(kPreferenceGroup + "/" + QString::fromStdString(name), QString::fromStdString(text));
    settings_->sync();
    // Reports failure when the flush after the write leaves QSettings in an error state.
    return settings_->status() == QSettings::NoError;
}

QByteArray SettingsPreferenceStore::windowState(const QString& name) const
{
    return settings_->value(kWindowGroup + "/" + name).toByteArray();
}

void SettingsPreferenceStore::setWindowState(const QString& name, const QByteArray& value)
{
    settings_->setValue(kWindowGroup + "/" + name, value);
}

QStringList SettingsPreferenceStore::recentFiles() const { return settings_->value(kRecentKey).toStringList(); }

void SettingsPreferenceStore::setRecentFiles(const QStringList& files)
{
    settings_->setValue(kRecentKey, files);
    settings_->sync();
}

// Moves or adds the path to the front and trims from the end. For example, {"a","b","c"} with "b"
// and a limit of 2 gives {"b","a"}.
QStringList withRecentFile(QStringList files, const QString& path, int limit)
{
    files.removeAll(path);
    files.prepend(path);
    while (files.size() > limit)
        files.removeLast();
    return files;
}

} // namespace skelvar
