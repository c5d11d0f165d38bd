#pragma once
#include <memory>

#include <QByteArray>
#include <QSettings>
#include <QString>
#include <QStringList>

#include "app/preferences.h"

namespace skelvar {

// The preferences in QSettings: the user's own store of "Farstead Tools" /
// "Skelvar" (on Windows the registry under HKEY_CURRENT_USER), or a file
// given by the caller (tests). Beside the preferences it keeps what the
// window remembers of itself: its geometry, the splitter and the recent files.
class SettingsPreferenceStore : public PreferenceStore {
public:
    SettingsPreferenceStore();
    explicit SettingsPreferenceStore(const QString& iniFile);

    std::string read(const std::string& name) override;
    bool write(const std::string& name, const std::string& text) override;

    QByteArray windowState(const QString& name) const;
    void setWindowState(const QString& name, const QByteArray& value);
    QStringList recentFiles() const;
    void setRecentFiles(const QStringList& files);
    void sync() { settings_->sync(); }
    QSettings& settings() { return *settings_; }

private:
    std::unique_ptr<QSettings> settings_;
};

// The most recent files first, without duplicates, at most `limit`.
QStringList withRecentFile(QStringList files, const QString& path, int limit = 8);

} // namespace skelvar
