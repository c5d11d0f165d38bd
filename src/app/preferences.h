#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace skelvar {

class EventLog;

using ColourTriple = std::array<float, 3>; // red, green, blue, 0-255

// The persisted user preferences, one process-wide set.
struct Preferences {
    ColourTriple PlayerBaseColor{0, 128, 255};
    ColourTriple PlayerStripeColor{0, 0, 160};
    bool DrawTeamColours = true;
    bool AlwaysShowBackup = true;
    bool CreateGunChunkOnClone = true;
    bool ShowMexObjects = true;
    std::int32_t LogLevel = 1;
    bool UseCustomStartDir = false;
    std::string CustomStartDir;
    std::int16_t NavLightSize = 3;
    ColourTriple selectionColour{255, 0, 0};
    bool ObjectSharing = true;
    std::int16_t DefaultFileType = 0;
    std::int16_t RenderBackground = 1;
    std::int16_t CreaseAngle = 90;
    std::int32_t DefaultFileFormat = 1026;
    std::int16_t MouseControl = 0;
    // The memory the undo history may hold, in MB.
    std::int32_t UndoMemoryMB = 256;
    // Minutes between recovery copies of unsaved changes; 0 turns autosave off.
    std::int32_t AutosaveMinutes = 2;
};

inline constexpr int kMaxAutosaveMinutes = 120;

// Where the preferences persist: named string values. The window uses
// QSettings; tests and the command line use the memory store.
class PreferenceStore {
public:
    virtual ~PreferenceStore() = default;
    // The stored text, or an empty text when there is none or it cannot be read.
    virtual std::string read(const std::string& name) = 0;
    // Stores the text; returns false when it could not be stored.
    virtual bool write(const std::string& name, const std::string& text) = 0;
};

class MemoryPreferenceStore : public PreferenceStore {
public:
    std::string read(const std::string& name) override;
    bool write(const std::string& name, const std::string& text) override;
    std::map<std::string, std::string> values;
};

// The preference names in the order of the preference table.
const std::vector<std::string>& preferenceNames();

// Writes a text as a stored string: an empty text is stored as one space.
bool writePreferenceString(PreferenceStore& store, const std::string& name, const std::string& text);

// Text rules for stored values.
bool parseFlagText(const std::string& text);
std::int64_t parseIntegerText(const std::string& text);
ColourTriple parseColourText(const std::string& text);
std::string flagText(bool value);
std::string colourText(const ColourTriple& colour);

// The text form of one preference, and setting one from its text.
std::string preferenceText(const Preferences& prefs, const std::string& name);
void setPreferenceFromText(Preferences& prefs, const std::string& name, const std::string& text);
// Resets one preference to its default.
void setPreferenceDefault(Preferences& prefs, const std::string& name);

// Start-up reading: logs every value to the program log, writes defaults for
// missing ones (with a "Setting default preferences" line each).
void loadPreferences(Preferences& prefs, PreferenceStore& store, EventLog& log);
void savePreferences(const Preferences& prefs, PreferenceStore& store);
void savePreference(const Preferences& prefs, PreferenceStore& store, const std::string& name);

} // namespace skelvar
