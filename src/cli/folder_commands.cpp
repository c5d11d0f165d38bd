// The folder commands: check, convert PATH... --out DIR, export. The work
// is in src/batch; here the arguments are read and the results printed.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include <unistd.h>

#include <nlohmann/json.hpp>

#include "base/format_error.h"
#include "batch/batch_progress.h"
#include "batch/folder_check.h"
#include "batch/folder_convert.h"
#include "batch/folder_export.h"
#include "cli/commands.h"
#include "cli/folder_commands.h"

namespace skelvar::cli {

namespace {

// 128 + SIGINT: what a shell reports for a program stopped by Ctrl+C.
constexpr int kExitStopped = 130;

// The signal handler sets this flag and the batch run polls it through BatchRunOptions::stop;
// StopOnSignal clears it at the start of each run.
std::atomic<bool> stopRequested{false};

// Declared extern "C" because it is handed to sigaction as a plain handler; it does nothing but
// store true.
extern "C" void requestStop(int)
{
    stopRequested.store(true);
}

// Ctrl+C (or a TERM) asks the run to stop after the files being handled;
// a second one ends the program at once (the handler resets itself), and
// even then no file is left half-written, since every write is atomic.
class StopOnSignal {
public:
    StopOnSignal()
    {
        // The handler's store must not depend on a lock, so the atomic is required to be lock-free
        // at compile time.
        static_assert(std::atomic<bool>::is_always_lock_free);
        // Clearing the flag means a stop request left from an earlier run in the same process does
        // not end this one.
        stopRequested = false;
        struct sigaction action {};
        action.sa_handler = requestStop;
        sigemptyset(&action.sa_mask);
        // SA_RESETHAND restores the default action once the handler has run, so a second SIGINT or
        // SIGTERM ends the process.
        action.sa_flags = SA_RESETHAND;
        // The previous actions are saved so the destructor can put them back.
        sigaction(SIGINT, &action, &oldInt_);
        sigaction(SIGTERM, &action, &oldTerm_);
    }
    // When the command's body leaves scope, the handlers that were installed before it are
    // reinstated.
    ~StopOnSignal()
    {
        sigaction(SIGINT, &oldInt_, nullptr);
        sigaction(SIGTERM, &oldTerm_, nullptr);
    }
    // Copying is deleted: a copy would restore the saved actions a second time.
    StopOnSignal(const StopOnSignal&) = delete;
    StopOnSignal& operator=(const StopOnSignal&) = delete;

private:
    struct sigaction oldInt_ {};
    struct sigaction oldTerm_ {};
};

// On a terminal a bar redrawn in place; otherwise one line per file; nothing
// with --quiet. All of it on stderr, so stdout holds the results alone.
class ConsoleProgress : public BatchProgress {
public:
    // The mode is fixed once: Silent with --quiet, Bar when stderr is a terminal, and Lines
    // otherwise.
    explicit ConsoleProgress(bool quiet)
        : mode_(quiet ? Mode::Silent : (::isatty(STDERR_FILENO) ? Mode::Bar : Mode::Lines))
    {
    }

    // planned may be called repeatedly; each call adds to the total and redraws the bar at once.
    void planned(std::size_t more) override
    {
        count_.plan(more);
        draw(true);
    }
    // The count is advanced before the line is printed, so the first file done shows as 1 of the
    // total.
    void fileDone(const std::string& path, const std::string& outcome) override
    {
        count_.done();
        if (mode_ == Mode::Lines)
            std::cerr << progressFileLine(count_.doneCount(), count_.total(), path, outcome) << "\n";
        draw(false);
    }
    void tick() override { draw(false); }
    // This runs only if a bar was drawn. It draws the final state and ends the line so that later
    // stderr text starts on a fresh line; resetting drawn_ makes a second call do nothing.
    void finished() override
    {
        if (mode_ != Mode::Bar || !drawn_)
            return;
        draw(true);
        std::cerr << "\n";
        drawn_ = false;
    }
    std::size_t total() const { return count_.total(); }

private:
    enum class Mode { Bar, Lines, Silent };

    // Unless now is true, redraws come at most every 0.1 seconds of elapsed time. "\r" returns to
    // the line start and "\x1b[K" erases the rest of the line, so a shorter bar leaves no leftover
    // characters.
    void draw(bool now)
    {
        if (mode_ != Mode::Bar)
            return;
        const double elapsed = count_.elapsedSeconds();
        if (!now && elapsed - lastDrawn_ < 0.1)
            return;
        lastDrawn_ = elapsed;
        drawn_ = true;
        std::cerr << "\r" << progressBarLine(count_.doneCount(), count_.total(), elapsed) << "\x1b[K" << std::flush;
    }

    Mode mode_;
    ProgressCount count_;
    // Starting at -1 means the first draw passes the throttle: at 0.05 seconds elapsed, 0.05 -
    // (-1) = 1.05 is at least 0.1.
    double lastDrawn_ = -1;
    bool drawn_ = false;
};

// The options every folder command takes.
struct RunArguments {
    int jobs = defaultJobCount();
    bool quiet = false;

    void addTo(CLI::App& app)
    {
        // While commands are being described, this machine's core count is left out of the help
        // text; otherwise it reads, for example, ", here 8".
        const std::string here = describingCommands() ? "" : ", here " + std::to_string(defaultJobCount());
        // The CLI11 Range check limits --jobs to 1 through 1024; other values are usage errors.
        app.add_option("--jobs,-j", jobs, "Files handled at once (default: the number of cores" + here + ")")
            ->check(CLI::Range(1, 1024));
        app.add_flag("--quiet,-q", quiet, "Show no progress");
        app.footer("Progress goes to stderr: a bar on a terminal, one line per file otherwise. Ctrl+C stops the "
                   "run after the files being handled, writing none of them; every file written stays whole "
                   "(exit status 130).");
    }

    // The options keep the address of progress and of the flag, so progress must outlive the batch
    // run; each command keeps it on the stack of its guarded body.
    BatchRunOptions options(ConsoleProgress& progress) const
    {
        BatchRunOptions o;
        o.jobs = jobs;
        o.progress = &progress;
        o.stop = &stopRequested;
        // Tests stop a run in its middle; this lets them be sure it has one.
        if (const char* delay = std::getenv("SKELVAR_TEST_WRITE_DELAY_MS"))
            o.delayBeforeWrite = std::chrono::milliseconds(std::atoi(delay));
        return o;
    }
};

void printStopped(std::size_t done, std::size_t total, const char* what)
{
    // The done and total counts are passed in by the caller; the stop handling in checkCommand and
    // finishWriting uses this line.
    std::cerr << "Stopped: " << done << " of " << total << " files " << what
              << "; the others are left as they were\n";
}

void printPassedOver(const std::vector<PassedOverPath>& paths)
{
    // Paths passed over as failures are printed bare, and the others are prefixed with "note: ".
    for (const PassedOverPath& p : paths)
        std::cerr << (p.failure ? "" : "note: ") << p.path << ": " << p.reason << "\n";
}

// ---- check ----

nlohmann::ordered_json checkJson(const FolderCheckReport& report)
{
    nlohmann::ordered_json out;
    out["files"] = report.files;
    out["ships"] = report.ships;
    out["problemCount"] = report.problems.size();
    out["problems"] = nlohmann::ordered_json::array();
    // The JSON keeps its key order because it uses ordered_json.
    for (const CheckProblem& p : report.problems)
        out["problems"].push_back(
            {{"file", p.file},
             {"offset", p.offset ? nlohmann::ordered_json(*p.offset) : nlohmann::ordered_json(nullptr)},
             {"message", p.message}});
    out["notes"] = nlohmann::ordered_json::array();
    for (const PassedOverPath& n : report.notes)
        out["notes"].push_back({{"path", n.path}, {"reason", n.reason}});
    out["stopped"] = report.stopped;
    return out;
}

// The count is written with the matching word, for example plural(1, "file", "files") gives "1
// file" and plural(0, ...) gives "0 files".
std::string plural(std::size_t n, const char* one, const char* many)
{
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

int checkCommand(const std::vector<std::string>& args)
{
    CLI::App app{"Reads every ship file under the given files and folders (.peo, .geo, .mex, .mad, .lif, .shp, "
                 ".lod; folders to the bottom) with its reader, and checks each ship as the editor would load it: "
                 "files a ship definition or level-of-detail file names that are missing, animation tracks naming "
                 "objects the geometry lacks, textures that are missing or damaged (\"3dex\"), geometry the "
                 "repair tool's inspection finds fault with. One line per problem, then a summary; exit status "
                 "1 when a problem is found.",
                 "skelvar-cli check"};
    std::vector<std::string> paths;
    bool json = false;
    RunArguments run;
    app.add_option("PATH", paths, "Files and folders to check")->required();
    app.add_flag("--json", json, "Print JSON: files, ships, problems (file, offset, message), notes");
    run.addTo(app);
    int code = 0;
    if (!parseArgs(app, args, code))
        return code;
    return guarded([&] {
        const StopOnSignal signals;
        ConsoleProgress progress(run.quiet);
        const FolderCheckReport report = checkFolders(paths, run.options(progress));
        if (json) {
            printJson(checkJson(report));
        } else {
            for (const CheckProblem& p : report.problems)
                std::cout << problemLine(p) << "\n";
            std::cout << (report.stopped ? "Stopped after " : "Checked ") << plural(report.files, "file", "files")
                      << ", " << plural(report.ships, "ship", "ships") << ": "
                      << plural(report.problems.size(), "problem", "problems") << "\n";
            printPassedOver(report.notes);
        }
        // A stop takes precedence over problems: the exit status is 130 even when problems were
        // found, and report.files is shown as the number read.
        if (report.stopped) {
            printStopped(report.files, progress.total(), "read");
            return kExitStopped;
        }
        // Any problem found gives exit status 1.
        return report.problems.empty() ? kExitOk : kExitBadInput;
    });
}

const Registration checkRegistration{"check", "Check every ship file and ship under folders (in parallel)",
                                     checkCommand};

// ---- what convert and export print ----

int finishWriting(const BatchWriteReport& report, const std::string& summary)
{
    printPassedOver(report.passedOver);
    for (const FileResult& r : report.results) {
        if (r.outcome == FileOutcome::Failed)
            std::cerr << r.input << ": " << r.message << "\n";
        for (const std::string& note : r.notes)
            std::cerr << "note: " << r.input << ": " << note << "\n";
    }
    std::cout << summary << "\n";
    if (report.stopped) {
        // The number done counts every result except NotWritten; for example 10 results with 4 not
        // written gives "Stopped: 6 of 10 files done".
        printStopped(report.results.size() - report.count(FileOutcome::NotWritten), report.results.size(), "done");
        return kExitStopped;
    }
    // Without a stop, any failure in the report makes the exit status 1.
    return report.anyFailure() ? kExitBadInput : kExitOk;
}

std::string failedText(const BatchWriteReport& report)
{
    // Failed outcomes and passed-over paths marked as failures are counted together; 2 and 1 give
    // ", 3 failed", and 0 gives an empty text.
    const std::size_t failed = report.count(FileOutcome::Failed) +
                               static_cast<std::size_t>(std::count_if(
                                   report.passedOver.begin(), report.passedOver.end(),
                                   [](const PassedOverPath& p) { return p.failure; }));
    return failed == 0 ? std::string() : ", " + std::to_string(failed) + " failed";
}

// ---- convert PATH... --out DIR | --in-place ----

int folderConvertCommand(const std::vector<std::string>& args)
{
    CLI::App app{"Converts every geometry, extension and animation file under the given files and folders to "
                 "the chosen game's variant, as 'convert IN OUT' does for one file. With --out the converted mod "
                 "goes to DIR with the same folder layout (every other file copied); with --in-place each file is "
                 "replaced where it is, after its backup \"Backup of NAME\" beside it. Every file is written "
                 "atomically; a file that cannot be read or written is reported and the rest still converted.",
                 "skelvar-cli convert"};
    std::vector<std::string> paths;
    std::string variant, out;
    bool force = false, inPlace = false;
    FolderConvertRequest request;
    RunArguments run;
    app.add_option("PATH", paths, "Files and folders to convert")->required();
    app.add_option("--variant", variant, "FS (Farstead) or FSR (Farstead:Riftfall)")
        ->required()
        ->check(CLI::IsMember({"FS", "FSR", "FS:R"}));
    auto* outOption = takesFolder(
        app.add_option("--out", out, "The folder to write the converted mod into (must not exist)")->type_name("DIR"));
    auto* inPlaceOption =
        app.add_flag("--in-place", inPlace, "Convert where the files are, each after its backup \"Backup of NAME\"");
    // Giving both --out and --in-place is a usage error from CLI11; giving neither is caught after
    // parsing.
    outOption->excludes(inPlaceOption);
    // --force without --out is also a usage error.
    app.add_flag("--force", force, "Write into an output folder that exists")->needs(outOption);
    // The default crease angle is whatever request.normals already holds, and the check allows
    // values from 0 to 180.
    app.add_option("--crease", request.normals.creaseAngle,
                   "Crease angle of the vertex normals in degrees (default 90)")
        ->check(CLI::Range(0, 180));
    app.add_flag("--check-existing", request.normals.checkExisting,
                 "Count each face normal of a vertex once and apply the crease angle");
    run.addTo(app);
    int code = 0;
    if (!parseArgs(app, args, code))
        return code;
    // Neither --out nor --in-place was given, so the command stops with kExitUsage before any file
    // is touched.
    if (out.empty() && !inPlace) {
        std::cerr << "skelvar-cli convert: give --out DIR (a new folder) or --in-place\n";
        return kExitUsage;
    }
    return guarded([&] {
        request.paths = paths;
        // This uses the same rule as import-model: anything other than "FS" means Riftfall.
        request.riftfall = variant != "FS";
        request.outFolder = out;
        request.force = force;
        request.inPlace = inPlace;
        const StopOnSignal signals;
        ConsoleProgress progress(run.quiet);
        const BatchWriteReport report = convertFolders(request, run.options(progress));
        const std::string summary =
            "Converted " + plural(report.count(FileOutcome::Converted), "file", "files") + " to " +
            (request.riftfall ? "FS:R" : "FS") +
            (inPlace ? " in place" : ", copied " + std::to_string(report.count(FileOutcome::Copied))) +
            failedText(report) +
            // No folder is made when none of the paths was there.
            (inPlace || !std::filesystem::exists(out) ? "" : ": " + out);
        return finishWriting(report, summary);
    });
}

// ---- export ----

int exportCommand(const std::vector<std::string>& args)
{
    CLI::App app{"Exports every texture under the given files and folders as a PNG picture (composed as the "
                 "editor composes it at load time), or every ship as a binary glTF file (as export-gltf does), "
                 "into DIR with the same folder layout.",
                 "skelvar-cli export"};
    std::vector<std::string> paths;
    std::string to;
    FolderExportRequest request;
    RunArguments run;
    app.add_option("PATH", paths, "Files and folders to export")->required();
    app.add_option("--to", to, "png (every texture) or gltf (every ship)")
        ->required()
        ->check(CLI::IsMember({"png", "gltf"}));
    // --out is required here, so --force needs no link to it, unlike in convert.
    takesFolder(app.add_option("--out", request.outFolder, "The folder to write into (must not exist)")
                    ->required()
                    ->type_name("DIR"));
    app.add_flag("--force", request.force, "Write into an output folder that exists");
    app.add_flag("--team-colours", request.teamColours, "Draw the team colour layers in");
    run.addTo(app);
    int code = 0;
    if (!parseArgs(app, args, code))
        return code;
    return guarded([&] {
        request.paths = paths;
        // IsMember allows only "png" and "gltf", so any value other than "png" means glTF.
        request.format = to == "png" ? ExportFormat::Png : ExportFormat::Gltf;
        const StopOnSignal signals;
        ConsoleProgress progress(run.quiet);
        const BatchWriteReport report = exportFolders(request, run.options(progress));
        const std::size_t exported = report.count(FileOutcome::Exported);
        const std::string summary =
            "Exported " +
            (request.format == ExportFormat::Png ? plural(exported, "texture", "textures") + " as PNG"
                                                 : plural(exported, "ship", "ships") + " as glTF") +
            failedText(report) + ": " + request.outFolder;
        return finishWriting(report, summary);
    });
}

const Registration folderExportRegistration{"export", "Export every texture (PNG) or ship (glTF) under folders",
                                      exportCommand};

} // namespace

bool isFolderConvert(const std::vector<std::string>& args)
{
    for (const std::string& arg : args) {
        std::error_code ec;
        if (arg == "--out" || arg.starts_with("--out=") || arg == "--in-place" ||
            (!arg.starts_with('-') && std::filesystem::is_directory(arg, ec)))
            return true;
    }
    return false;
}

// This gives code outside the file access to the convert command, which otherwise lives in an
// unnamed namespace.
int runFolderConvert(const std::vector<std::string>& args)
{
    return folderConvertCommand(args);
}

} // namespace skelvar::cli
