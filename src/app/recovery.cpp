/*
 * Writes and reads autosave recovery copies. A RecoverySession observes the workspace and encodes
 * the ship's geometry, mex and animation files from copies of the documents into a numbered
 * generation folder gN inside its own locked session folder. It then atomically replaces a
 * manifest that names that generation, the ship's paths and the gun and level-of-detail settings.
 * At start-up, forEachLeftSession visits each folder whose lock it can take:
 * findOrphanedRecoveries lists those with a readable manifest, newest first, and
 * removeStaleRecoveryFolders deletes the rest. restoreRecovery loads a copy in place of the ship's
 * own files, and adopt then writes this session's own copy before the restored one is discarded.
 */
#include "app/recovery.h"

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <map>
#include <optional>
#include <system_error>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

#include "anim/mad_file.h"
#include "app/animation_commands.h"
#include "app/failure_report.h"
#include "app/workspace.h"
#include "base/atomic_file.h"
#include "base/byte_io.h"
#include "base/format_error.h"
#include "base/number_format.h"
#include "base/text.h"
#include "geometry/geometry_writer.h"
#include "mex/mex_file.h"

namespace skelvar {

namespace fs = std::filesystem;

namespace {

// The manifest and the lock sit directly in a session folder; the three ship.* files sit inside
// the generation folder that the manifest's files value names.
constexpr const char* kManifestName = "manifest";
// parseManifest compares the first line against this text exactly and throws on any difference.
constexpr const char* kManifestHeader = "Skelvar recovery 1";
constexpr const char* kLockName = "lock";
constexpr const char* kGeometryName = "ship.peo";
constexpr const char* kMexName = "ship.mex";
constexpr const char* kMadName = "ship.mad";

// Manifest values are single lines: a backslash, a line break or a tab in a
// path or a name is escaped.
std::string escapeValue(std::string_view text)
{
    // Each special character becomes a backslash and a letter. A bound object named with a tab
    // therefore stays on one line and cannot split a gun line into an extra field.
    std::string out;
    for (char c : text) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default: out += c;
        }
    }
    return out;
}

// Reverses escapeValue. A backslash takes the next character, turns n, r and t back into controls
// and keeps any other as it is, so two backslashes give one. A backslash as the very last
// character is kept literally.
std::string unescapeValue(std::string_view text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        const char c = text[++i];
        out += c == 'n' ? '\n' : c == 'r' ? '\r' : c == 't' ? '\t' : c;
    }
    return out;
}

// Splits on raw tabs first and unescapes each field afterwards, so an escaped tab inside a field
// stays in that field. A line without a tab yields one field, and two adjacent tabs yield an empty
// field between them.
std::vector<std::string> splitTabs(std::string_view line)
{
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t tab = line.find('\t', start);
        fields.push_back(unescapeValue(line.substr(start, tab == std::string_view::npos ? line.npos : tab - start)));
        if (tab == std::string_view::npos)
            return fields;
        start = tab + 1;
    }
}

// Nine significant digits are enough for a float to read back unchanged; for example, 0.1f is
// written as 0.100000001.
std::string floatText(float v)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.9g", static_cast<double>(v));
    return buffer;
}

// Local wall time to the minute, with no seconds. It is the text shown in recoveryQuestion and in
// the restore log line, not the value copies are sorted by.
std::string localTimeText()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &now);
#else
    localtime_r(&now, &local);
#endif
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M", &local);
    return buffer;
}

// What a recovery copy is of, besides its files.
struct Manifest {
    // files is the generation folder's plain name, such as "g3". The other paths are the ship's
    // own locations, which are restored into the workspace.
    std::string geometryPath, lodFolder, lodFilePath, madPath, savedAt, files;
    bool riftfall = false;
    bool shipDefinition = false;
    bool haveMad = false;
    int gunCount = 0;
    std::vector<GunInfo> guns;
    std::vector<std::string> lodList;
};

// Emits the header, one key=value line per scalar, one gun line per gun and one lod line per list
// entry. parseManifest matches scalars by key, so their order is free, but gun and lod lines must
// keep the lists' order.
std::string encodeManifest(const Manifest& m)
{
    std::string out = std::string(kManifestHeader) + "\n";
    const auto line = [&](const char* key, const std::string& value) {
        out += key;
        out += '=';
        out += escapeValue(value);
        out += '\n';
    };
    line("geometry", m.geometryPath);
    line("lodFolder", m.lodFolder);
    line("lodFile", m.lodFilePath);
    line("madPath", m.madPath);
    line("variant", m.riftfall ? "FS:R" : "FS");
    line("shipDefinition", m.shipDefinition ? "yes" : "no");
    line("saved", m.savedAt);
    line("files", m.files);
    line("mad", m.haveMad ? "yes" : "no");
    line("gunCount", std::to_string(m.gunCount));
    // Nine tab-separated fields in a fixed order, with only the bound object name escaped. A blank
    // gun adds a tenth field, "blank".
    for (const GunInfo& g : m.guns) {
        out += "gun=" + std::to_string(g.gunType) + '\t' + floatText(g.barrelLength) + '\t' +
               floatText(g.recoilLength) + '\t' + std::to_string(g.slaveDriver) + '\t' + escapeValue(g.boundObject) +
               '\t' + floatText(g.minTurnAngle) + '\t' + floatText(g.maxTurnAngle) + '\t' +
               floatText(g.minDeclination) + '\t' + floatText(g.maxDeclination) + (g.blank ? "\tblank" : "") +
               '\n';
    }
    for (const std::string& entry : m.lodList)
        line("lod", entry);
    return out;
}

// After the header, lines without '=' and unknown keys are skipped, and a repeated scalar key
// keeps its last value. Every rejection throws a FormatError that names the manifest's path.
Manifest parseManifest(const std::string& text, const std::string& path)
{
    const auto damaged = [&](const std::string& what) {
        return FormatError(path, 0, "a recovery manifest (" + what + ")");
    };
    Manifest m;
    std::size_t start = 0;
    bool first = true;
    bool sawFiles = false;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string_view line(text.data() + start, end - start);
        // After the last line this moves past the end of the text, which ends the loop even when
        // there is no trailing newline.
        start = end + 1;
        if (first) {
            if (line != kManifestHeader)
                throw damaged("unknown header");
            first = false;
            continue;
        }
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos)
            continue;
        const std::string_view key = line.substr(0, eq);
        const std::string_view raw = line.substr(eq + 1);
        const std::string value = unescapeValue(raw);
        if (key == "geometry") m.geometryPath = value;
        else if (key == "lodFolder") m.lodFolder = value;
        else if (key == "lodFile") m.lodFilePath = value;
        else if (key == "madPath") m.madPath = value;
        else if (key == "variant") m.riftfall = value == "FS:R";
        else if (key == "shipDefinition") m.shipDefinition = value == "yes";
        else if (key == "saved") m.savedAt = value;
        else if (key == "files") { m.files = value; sawFiles = true; }
        else if (key == "mad") m.haveMad = value == "yes";
        else if (key == "gunCount") m.gunCount = static_cast<int>(roundToInteger(leadingNumber(value)));
        else if (key == "lod") m.lodList.push_back(value);
        else if (key == "gun") {
            // Split from raw rather than from the unescaped value, so that an escaped tab in a
            // bound object name does not become a field separator.
            const std::vector<std::string> f = splitTabs(raw);
            // A blank entry says so in a tenth field; copies written before
            // there was one have nine.
            if (f.size() != 9 && !(f.size() == 10 && f[9] == "blank"))
                throw damaged("a gun line without its nine fields");
            const auto number = [](const std::string& t) { return leadingNumber(t); };
            GunInfo g;
            g.gunType = static_cast<std::int32_t>(number(f[0]));
            g.barrelLength = static_cast<float>(number(f[1]));
            g.recoilLength = static_cast<float>(number(f[2]));
            g.slaveDriver = static_cast<std::int16_t>(number(f[3]));
            g.boundObject = f[4];
            g.minTurnAngle = static_cast<float>(number(f[5]));
            g.maxTurnAngle = static_cast<float>(number(f[6]));
            g.minDeclination = static_cast<float>(number(f[7]));
            g.maxDeclination = static_cast<float>(number(f[8]));
            // Ten fields only pass the check above when the tenth reads "blank", so the count
            // alone decides the flag.
            g.blank = f.size() == 10;
            m.guns.push_back(std::move(g));
        }
    }
    // first is still set only when no line was read at all, as for an empty file.
    if (first)
        throw damaged("empty");
    // The generation folder is a plain name inside the session's folder.
    if (!sawFiles || m.geometryPath.empty() || !isSafeFileComponent(m.files))
        throw damaged("no files or no ship named");
    return m;
}

Manifest readManifest(const std::string& folder)
{
    const std::string path = (fs::path(folder) / kManifestName).string();
    const Bytes bytes = readWholeFile(path, 16u << 20);
    return parseManifest(std::string(bytes.begin(), bytes.end()), path);
}

#ifndef _WIN32
// Takes the folder's lock without waiting: -1 when a running session holds it.
int tryLock(const std::string& folder)
{
    // The lock file is created with owner-only permissions when absent, and O_CLOEXEC keeps child
    // processes from inheriting it. With LOCK_NB, flock fails at once when another holder has the
    // lock, so the returned descriptor must stay open for as long as the folder should count as
    // held.
    const std::string path = (fs::path(folder) / kLockName).string();
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return -1;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Closing the descriptor releases the flock; -1, the failure value, is ignored.
void unlock(int fd)
{
    if (fd >= 0)
        ::close(fd);
}

long processId() { return static_cast<long>(::getpid()); }
#else
int tryLock(const std::string&) { return 0; }
void unlock(int) {}
long processId() { return 0; }
#endif

// Only real directories count as session folders. A symbolic link is neither listed nor removed.
bool isSessionFolder(const fs::directory_entry& entry)
{
    std::error_code ec;
    return entry.is_directory(ec) && !entry.is_symlink(ec);
}

// Errors are ignored: removal is best-effort, and a partly removed folder is simply met again on a
// later scan.
void removeTree(const std::string& folder)
{
    std::error_code ec;
    fs::remove_all(folder, ec);
}

} // namespace

std::string defaultRecoveryRoot()
{
    return (fs::path(defaultUserDataFolder()) / "recovery").string();
}

namespace {

// Calls visit(folder, manifest) for each session folder under root that no
// running session holds, while holding its lock; manifest is empty when the
// folder holds no complete copy.
template <typename Visit>
void forEachLeftSession(const std::string& root, Visit&& visit)
{
    // A failure to open or advance the iterator ends the walk quietly, so a root that does not
    // exist yet gives no visits.
    std::error_code ec;
    for (fs::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        if (!isSessionFolder(*it))
            continue;
        const std::string folder = it->path().string();
        const int fd = tryLock(folder);
        if (fd < 0)
            continue; // a running session's copy
        std::optional<Manifest> manifest;
        try {
            manifest = readManifest(folder);
        } catch (const std::exception&) {
            // No complete copy was ever written there.
        }
        // The lock is still held while visit runs, so the folder cannot be claimed while it is
        // read or removed.
        visit(folder, manifest);
        unlock(fd);
    }
}

} // namespace

// Sorts by the manifest file's modification time, because savedAt is only minute-precise text.
// When that time cannot be read, last_write_time gives file_time_type::min() and the copy sorts
// last.
std::vector<RecoveryCopy> findOrphanedRecoveries(const std::string& root)
{
    std::vector<std::pair<fs::file_time_type, RecoveryCopy>> found;
    forEachLeftSession(root, [&](const std::string& folder, const std::optional<Manifest>& m) {
        if (!m)
            return;
        std::error_code timeError;
        const auto when = fs::last_write_time(fs::path(folder) / kManifestName, timeError);
        found.push_back({when, RecoveryCopy{folder, m->geometryPath, m->savedAt}});
    });
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<RecoveryCopy> copies;
    for (auto& f : found)
        copies.push_back(std::move(f.second));
    return copies;
}

void removeStaleRecoveryFolders(const std::string& root)
{
    // Only folders with no readable manifest are removed; a folder with a complete copy is left to
    // be offered by findOrphanedRecoveries.
    forEachLeftSession(root, [](const std::string& folder, const std::optional<Manifest>& m) {
        if (!m)
            removeTree(folder);
    });
}

std::string recoveryQuestion(const RecoveryCopy& copy)
{
    return "Skelvar closed without saving the changes to " + copy.geometryPath + " (recovery copy of " +
           copy.savedAt + "). Restore them?";
}

// Reads the manifest again instead of using the listing, because the folder may have changed since
// it was found. loadSources maps each of the ship's own paths to the copy's file. When the copy
// has no ship.mad, an empty source is passed for the animation path.
bool restoreRecovery(Workspace& ws, const RecoveryCopy& copy)
{
    Manifest m;
    try {
        m = readManifest(copy.folder);
    } catch (const std::exception&) {
        reportFailure(ws, "Cannot restore", copy.folder, std::current_exception());
        return false;
    }
    // m.files has passed parseManifest's isSafeFileComponent check before it is joined onto the
    // folder.
    const fs::path files = fs::path(copy.folder) / m.files;

    // The file state the load changes, put back when the copy cannot be read.
    const FileStateSnapshot before(ws);

    ws.currentGeometryPath = m.geometryPath;
    ws.lodFolder = m.lodFolder;
    ws.lodFilePath = m.lodFilePath;
    ws.madPath = m.madPath;
    ws.saveRiftfall = m.riftfall;
    ws.panels.controls.multiFileMenu = m.shipDefinition;
    ws.panels.controls.shpOnly = m.shipDefinition;
    ws.loadSources = {
        {m.geometryPath, (files / kGeometryName).string()},
        {ws.mexPath(), (files / kMexName).string()},
        {ws.animationPath(), m.haveMad ? (files / kMadName).string() : std::string()},
    };
    const bool loaded = ws.runLoadPipeline();
    // Cleared whether or not the load succeeded, so that later loads read the ship's own files
    // again.
    ws.loadSources.clear();
    if (!loaded) {
        before.restore(ws);
        return false;
    }
    // The guns, the gun count and the level-of-detail list are not in the three files. They are
    // set from the manifest, and only after a successful load.
    ws.guns = m.guns;
    ws.gunCount = m.gunCount;
    ws.lodList = m.lodList;
    ws.notify(Change::GunsChanged);
    // The restored documents count as modified, so writeNow and tick will copy them and a save
    // writes them to the ship's files.
    ws.history().markUnsaved();
    ws.notifyHistory();
    ws.log().infoLine("Restored the unsaved changes of " + m.savedAt + " to " + m.geometryPath);
    return true;
}

void discardRecovery(const RecoveryCopy& copy)
{
    // The lock is taken before removal. A folder held by a running session is left untouched.
    const int fd = tryLock(copy.folder);
    if (fd < 0)
        return; // taken over by a running session meanwhile
    removeTree(copy.folder);
    unlock(fd);
}

RecoverySession::RecoverySession(Workspace& ws, std::string root, ClockFn clock)
    : ws_(ws), root_(std::move(root)), clock_(std::move(clock))
{
    // The session follows the workspace's notices from construction on; the destructor unregisters
    // before it discards.
    ws_.addObserver(this);
}

RecoverySession::~RecoverySession()
{
    ws_.removeObserver(this);
    discard();
}

// The folder is created lazily on the first write and kept for the session; a held lock means it
// is already open. For example, process 4242's second session, created at time T, gets the folder
// session-4242-2-T.
bool RecoverySession::openFolder()
{
    if (lockFd_ >= 0)
        return true;
    std::error_code ec;
    fs::create_directories(root_, ec);
    // The process id and a counter keep two sessions of one process apart.
    static int sessions = 0;
    const std::string folder =
        (fs::path(root_) / ("session-" + std::to_string(processId()) + "-" + std::to_string(++sessions) + "-" +
                            std::to_string(static_cast<long long>(std::time(nullptr)))))
            .string();
    fs::create_directories(folder, ec);
    if (ec) {
        lastError_ = "cannot create " + folder + ": " + ec.message();
        return false;
    }
    lockFd_ = tryLock(folder);
    if (lockFd_ < 0) {
        lastError_ = "cannot lock " + folder;
        return false;
    }
    folder_ = folder;
    return true;
}

// Gives false without writing while autosave is off, no ship is loaded, an edit is under way or
// nothing is unsaved. For example, with minutes = 2 and the first unsaved change at t = 0, a tick
// at t = 119 s gives false and one at t = 120 s writes.
bool RecoverySession::tick(int minutes, Clock::time_point now)
{
    if (minutes <= 0 || !ws_.shipLoaded || ws_.editing() || !ws_.modified())
        return false;
    // The last copy already holds this revision, so the copy is current and the interval starts
    // over.
    if (ws_.history().revision() == writtenRevision_) {
        dirty_ = false;
        return false;
    }
    // Changes that came without a history notice count from now.
    if (!dirty_) {
        dirty_ = true;
        dirtySince_ = now;
    }
    if (now - dirtySince_ < std::chrono::minutes(minutes))
        return false;
    return writeNow();
}

// Writes generation N+1 in full, then the manifest naming it, then removes generation N. Until the
// manifest is replaced, the old manifest still names the complete generation N. On failure, only
// the partial new generation is removed.
bool RecoverySession::writeNow()
{
    // Without a geometry path there is no ship file for a restore to point back to.
    if (!ws_.shipLoaded || ws_.editing() || !ws_.modified() || ws_.currentGeometryPath.empty())
        return false;
    if (!openFolder())
        return false;
    const std::string files = "g" + std::to_string(generation_ + 1);
    const fs::path folder = fs::path(folder_) / files;
    try {
        std::error_code ec;
        // Anything already at gN+1 is cleared first, so the generation holds only this write's
        // files.
        fs::remove_all(folder, ec);
        fs::create_directories(folder, ec);
        if (ec)
            throw SaveError("cannot create " + folder.string() + ": " + ec.message(), folder.string());

        // The files "&All" would write, encoded from copies: preparing a
        // save brings derived values up to date, which is not for autosave
        // to do to the documents themselves. Its traces go nowhere.
        EventLog quiet;
        // Level 0 keeps the traces of the preparation steps out of the user's log.
        quiet.setLogLevel(0);
        ShipModel model = ws_.model;
        NormalsOptions normals;
        normals.creaseAngle = ws_.prefs().CreaseAngle;
        normals.checkExisting = ws_.checkExistingNormals;
        prepareGeometryForSave(model, ws_.saveRiftfall, normals, quiet);
        writeFileAtomically((folder / kGeometryName).string(), encodeGeometryFile(model, ws_.saveRiftfall, quiet).bytes);
        writeFileAtomically((folder / kMexName).string(), encodeMexFile(ws_.mex, ws_.saveRiftfall));
        AnimationSet animations = ws_.animations;
        prepareAnimationsForSave(animations);
        MadWriteOptions madOptions;
        madOptions.invertXRotation = ws_.invertXRotation;
        // When the encoder returns no bytes, no ship.mad is written and haveMad records its
        // absence for restoreRecovery.
        const std::optional<Bytes> mad =
            encodeAnimationFile(animations, linkedObjectNames(animations, model), madOptions, quiet);
        if (mad)
            writeFileAtomically((folder / kMadName).string(), *mad);

        Manifest m;
        m.geometryPath = ws_.currentGeometryPath;
        m.lodFolder = ws_.lodFolder;
        m.lodFilePath = ws_.lodFilePath;
        m.madPath = ws_.madPath;
        m.riftfall = ws_.saveRiftfall;
        m.shipDefinition = ws_.panels.controls.shpOnly;
        m.savedAt = localTimeText();
        m.files = files;
        m.haveMad = mad.has_value();
        m.gunCount = ws_.gunCount;
        m.guns = ws_.guns;
        m.lodList = ws_.lodList;
        // Written last and outside the generation folder, so it never names files that are not yet
        // complete.
        writeFileAtomically((fs::path(folder_) / kManifestName).string(), encodeManifest(m));
    } catch (const std::exception&) {
        // The failure is kept in lastError_ and logged; the caller sees only false.
        lastError_ = describeFailure(std::current_exception());
        ws_.log().logLine(1, "Autosave failed: " + lastError_);
        std::error_code ec;
        fs::remove_all(folder, ec);
        return false;
    }
    // The manifest names the new generation: the one before it can go.
    if (generation_ > 0) {
        std::error_code ec;
        fs::remove_all(fs::path(folder_) / ("g" + std::to_string(generation_)), ec);
    }
    ++generation_;
    // Recording the revision makes tick skip writing until the history moves on.
    writtenRevision_ = ws_.history().revision();
    dirty_ = false;
    lastError_.clear();
    return true;
}

void RecoverySession::discard()
{
    // Does nothing when no folder was opened. Otherwise, the reset means the next writeNow opens a
    // new folder with a fresh name and starts again at g1.
    if (lockFd_ < 0)
        return;
    removeTree(folder_);
    unlock(lockFd_);
    lockFd_ = -1;
    folder_.clear();
    generation_ = 0;
    writtenRevision_ = -1;
    dirty_ = false;
}

void RecoverySession::adopt(const RecoveryCopy& restored)
{
    // The result is not checked. The restored copy is removed only when this session now holds a
    // copy of its own or nothing is left unsaved, so a failed write keeps the restored copy on
    // disk.
    writeNow();
    if (hasCopy() || !ws_.modified())
        discardRecovery(restored);
}

void RecoverySession::workspaceChanged(Workspace& ws, const WorkspaceChange& change)
{
    // A save (or an undo back to it) leaves nothing to recover; a new load
    // starts from files on disk.
    if ((change.what == Change::HistoryChanged && !ws.modified()) || change.what == Change::ObjectsLoaded ||
        change.what == Change::Cleared) {
        discard();
        return;
    }
    // The interval runs from the first change the copy lacks, not from the
    // first tick that notices it: otherwise a copy could be a whole tick
    // period older than the interval promises.
    if (change.what == Change::HistoryChanged && !dirty_ && ws.history().revision() != writtenRevision_) {
        dirty_ = true;
        // Notices carry no time, so the session's clock marks when the first uncopied change
        // arrived.
        dirtySince_ = clock_();
    }
}

} // namespace skelvar
