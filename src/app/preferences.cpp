/*
 * Keeps preferences as named text entries in a PreferenceStore and converts them to and from the
 * fields of Preferences. A single table maps each name to two functions: one renders the field as
 * text, the other parses text back into it. preferenceText, setPreferenceFromText and the default
 * path all go through that table; an unknown name gives empty text or no change. loadPreferences
 * reads the names in preferenceNames order and logs each one; an empty entry takes its value from
 * a default-constructed Preferences and is written back to the store.
 */
#include "app/preferences.h"

#include <cmath>
#include <functional>

#include "base/app_identity.h"
#include "base/event_log.h"
#include "base/number_format.h"
#include "base/text.h"

namespace skelvar {

std::string MemoryPreferenceStore::read(const std::string& name)
{
    auto it = values.find(name);
    // A missing name reads as empty text, which loadPreferences treats as not set.
    return it == values.end() ? std::string() : it->second;
}

bool MemoryPreferenceStore::write(const std::string& name, const std::string& text)
{
    values[name] = text;
    return true;
}

const std::vector<std::string>& preferenceNames()
{
    static const std::vector<std::string> names = {
        "PlayerBaseColor", "PlayerStripeColor", "DrawTeamColours", "AlwaysShowBackup",
        "CreateGunChunkOnClone", "ShowMexObjects", "LogLevel", "UseCustomStartDir",
        "CustomStartDir", "NavLightSize", "selectionColour", "ObjectSharing",
        "DefaultFileType", "RenderBackground", "CreaseAngle", "DefaultFileFormat",
        "MouseControl", "UndoMemoryMB", "AutosaveMinutes"};
    return names;
}

bool writePreferenceString(PreferenceStore& store, const std::string& name, const std::string& text)
{
    // Empty text is stored as a single space, so a value that was written is not later read as
    // missing.
    return store.write(name, text.empty() ? std::string(" ") : text);
}

// Only exactly "1" is true; "true" or "2" give false.
bool parseFlagText(const std::string& text) { return text == "1"; }

std::int64_t parseIntegerText(const std::string& text)
{
    // Empty text is 0. With a space in the text only what follows the first space is read.
    if (text.empty())
        return 0;
    const auto space = text.find(' ');
    const std::string number = space == std::string::npos ? text : text.substr(space + 1);
    // Floored, so 12.7 becomes 12 and -3.5 becomes -4; results are then held within the 32-bit
    // signed range.
    const double v = std::floor(leadingNumber(number));
    if (v > 2147483647.0)
        return 2147483647;
    if (v < -2147483648.0)
        return -2147483648LL;
    return static_cast<std::int64_t>(v);
}

ColourTriple parseColourText(const std::string& text)
{
    if (text.empty())
        return {0, 0, 0};
    // Split at the first and last spaces: "10 20 30" gives 10, 20 and 30. With one space the
    // middle is read from empty text and the third part comes after the space; with no space the
    // whole text is the first part and the other two are 0.
    const auto first = text.find(' ');
    if (first == std::string::npos) {
        const float v = static_cast<float>(leadingNumber(text));
        return {v, 0, 0};
    }
    const auto last = text.rfind(' ');
    const std::string a = text.substr(0, first);
    const std::string b = first == last ? std::string() : text.substr(first + 1, last - first - 1);
    const std::string c = text.substr(last + 1);
    return {static_cast<float>(leadingNumber(a)), static_cast<float>(leadingNumber(b)),
            static_cast<float>(leadingNumber(c))};
}

std::string flagText(bool value) { return value ? "1" : "0"; }

std::string colourText(const ColourTriple& colour)
{
    // Components are joined by single spaces, the form parseColourText splits.
    return formatSingle(colour[0]) + " " + formatSingle(colour[1]) + " " + formatSingle(colour[2]);
}

namespace {

template <typename T>
T clampTo(std::int64_t v)
{
    // Saturates into T's range instead of wrapping, so a stored 70000 read into a 16-bit field
    // becomes 32767.
    if (v > std::numeric_limits<T>::max())
        return std::numeric_limits<T>::max();
    if (v < std::numeric_limits<T>::min())
        return std::numeric_limits<T>::min();
    return static_cast<T>(v);
}

// How one preference becomes text for the store and how text from the store is parsed back into
// it.
struct Field {
    std::function<std::string(const Preferences&)> text;
    std::function<void(Preferences&, const std::string&)> parse;
};

template <typename T>
Field intField(T Preferences::*member)
{
    // Written as plain decimal; read back through parseIntegerText and then clamped to the
    // member's type.
    return {[member](const Preferences& p) { return std::to_string(p.*member); },
            [member](Preferences& p, const std::string& t) { p.*member = clampTo<T>(parseIntegerText(t)); }};
}

Field flagField(bool Preferences::*member)
{
    return {[member](const Preferences& p) { return flagText(p.*member); },
            [member](Preferences& p, const std::string& t) { p.*member = parseFlagText(t); }};
}

Field colourField(ColourTriple Preferences::*member)
{
    return {[member](const Preferences& p) { return colourText(p.*member); },
            [member](Preferences& p, const std::string& t) { p.*member = parseColourText(t); }};
}

const std::map<std::string, Field>& fields()
{
    // CustomStartDir is stored verbatim with no conversion; every other entry uses one of the
    // three field makers.
    static const std::map<std::string, Field> table = {
        {"PlayerBaseColor", colourField(&Preferences::PlayerBaseColor)},
        {"PlayerStripeColor", colourField(&Preferences::PlayerStripeColor)},
        {"DrawTeamColours", flagField(&Preferences::DrawTeamColours)},
        {"AlwaysShowBackup", flagField(&Preferences::AlwaysShowBackup)},
        {"CreateGunChunkOnClone", flagField(&Preferences::CreateGunChunkOnClone)},
        {"ShowMexObjects", flagField(&Preferences::ShowMexObjects)},
        {"LogLevel", intField(&Preferences::LogLevel)},
        {"UseCustomStartDir", flagField(&Preferences::UseCustomStartDir)},
        {"CustomStartDir",
         {[](const Preferences& p) { return p.CustomStartDir; },
          [](Preferences& p, const std::string& t) { p.CustomStartDir = t; }}},
        {"NavLightSize", intField(&Preferences::NavLightSize)},
        {"selectionColour", colourField(&Preferences::selectionColour)},
        {"ObjectSharing", flagField(&Preferences::ObjectSharing)},
        {"DefaultFileType", intField(&Preferences::DefaultFileType)},
        {"RenderBackground", intField(&Preferences::RenderBackground)},
        {"CreaseAngle", intField(&Preferences::CreaseAngle)},
        {"DefaultFileFormat", intField(&Preferences::DefaultFileFormat)},
        {"MouseControl", intField(&Preferences::MouseControl)},
        {"UndoMemoryMB", intField(&Preferences::UndoMemoryMB)},
        {"AutosaveMinutes", intField(&Preferences::AutosaveMinutes)},
    };
    return table;
}

const Field* findField(const std::string& name)
{
    auto it = fields().find(name);
    // Null for a name not in the table; the callers below then do nothing or return empty text.
    return it == fields().end() ? nullptr : &it->second;
}

} // namespace

std::string preferenceText(const Preferences& prefs, const std::string& name)
{
    const Field* f = findField(name);
    return f ? f->text(prefs) : std::string();
}

void setPreferenceFromText(Preferences& prefs, const std::string& name, const std::string& text)
{
    if (const Field* f = findField(name))
        f->parse(prefs, text);
}

void setPreferenceDefault(Preferences& prefs, const std::string& name)
{
    // The default is passed through text rather than copied, so it goes through the same parse
    // rules as a stored value.
    const Preferences defaults;
    setPreferenceFromText(prefs, name, preferenceText(defaults, name));
}

void loadPreferences(Preferences& prefs, PreferenceStore& store, EventLog& log)
{
    // The log header comes before the name-by-name values.
    log.programLogLine("Skelvar log opened: " + EventLog::currentDateTime());
    log.programLogLine(std::string(30, '-'));
    log.programLogLine(std::string("Version set: ") + kAppFullTitle);
    for (const std::string& name : preferenceNames()) {
        const std::string text = store.read(name);
        log.programLogLine(name + ": " + text);
        // An empty entry is filled with the default and written back, so the next load finds it
        // set.
        if (text.empty()) {
            log.programLogLine("Setting default preferences");
            setPreferenceDefault(prefs, name);
            savePreference(prefs, store, name);
        } else {
            setPreferenceFromText(prefs, name, text);
        }
    }
    // The log is flushed once, after every name is read.
    log.flush();
}

void savePreferences(const Preferences& prefs, PreferenceStore& store)
{
    // Every name is written, including ones that did not change.
    for (const std::string& name : preferenceNames())
        savePreference(prefs, store, name);
}

void savePreference(const Preferences& prefs, PreferenceStore& store, const std::string& name)
{
    // Goes through writePreferenceString, so empty text is stored as a single space.
    writePreferenceString(store, name, preferenceText(prefs, name));
}

} // namespace skelvar
