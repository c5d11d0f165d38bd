// skelvar-thumbnailer: the pictures file managers show of ship files and
// textures, through its freedesktop entry (data/skelvar.thumbnailer):
//   skelvar-thumbnailer -s SIZE INPUT OUTPUT

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <iostream>
#include <string>

#include <CLI/CLI.hpp>

#include "app/thumbnail.h"
#include "base/atomic_file.h"
#include "base/format_error.h"
#include "exchange/png_writer.h"
#include "skelvar_version.h"

#if defined(__SANITIZE_ADDRESS__)
#define SKELVAR_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SKELVAR_ADDRESS_SANITIZER 1
#endif
#endif

namespace {

constexpr int kExitOk = 0;
constexpr int kExitNoThumbnail = 1;
constexpr int kExitUsage = 2;

// A file manager asks for the thumbnails of whole folders in the background:
// no file may hold the program longer than this, nor make it take more
// memory. Processor time bounds the work (a busy machine does not count
// against a file); the clock bounds a read that never ends (a pipe, a lost
// network share). Either ends the program without a thumbnail; an
// allocation beyond the memory limit fails like any other and gives none
// either.
constexpr unsigned kProcessorSeconds = 10;
constexpr unsigned kClockSeconds = 60;
constexpr rlim_t kMemoryLimitBytes = rlim_t{1} << 30;

// Made before the limits are set: a handler may only write what exists.
std::string processorMessage, clockMessage;

void sayAndEnd(const std::string& message)
{
    const ssize_t ignored = ::write(STDERR_FILENO, message.data(), message.size());
    (void)ignored;
    ::_exit(kExitNoThumbnail);
}

extern "C" void onProcessorLimit(int) { sayAndEnd(processorMessage); }
extern "C" void onClockLimit(int) { sayAndEnd(clockMessage); }

// Lowers a limit to value; one the caller set lower stays.
void lowerLimit(int resource, rlim_t value)
{
    rlimit limit{};
    if (::getrlimit(resource, &limit) == 0) {
        limit.rlim_cur = std::min(limit.rlim_cur, value);
        ::setrlimit(resource, &limit);
    }
}

void limitTimeAndMemory(const std::string& input)
{
    const std::string start = "skelvar-thumbnailer: " + input + ": no thumbnail, the file took more than ";
    processorMessage = start + std::to_string(kProcessorSeconds) + " seconds of processor time\n";
    clockMessage = start + std::to_string(kClockSeconds) + " seconds\n";
    std::signal(SIGXCPU, onProcessorLimit);
    std::signal(SIGALRM, onClockLimit);
    lowerLimit(RLIMIT_CPU, kProcessorSeconds);
    ::alarm(kClockSeconds);
#ifndef SKELVAR_ADDRESS_SANITIZER
    // The address sanitizer reserves terabytes of address space up front; its
    // builds go without the limit.
    lowerLimit(RLIMIT_AS, kMemoryLimitBytes);
#endif
}

} // namespace

int main(int argc, char** argv)
{
    using namespace skelvar;
    ignoreFileSizeSignal();
    CLI::App app{"Writes a small picture of a Skelvar file as PNG, for file managers: a ship (a geometry file .peo "
                 "or .geo, or a ship definition file .shp, with the files of its family beside it) drawn as the "
                 "editor's preview draws it, seen from above one side and filling the picture, on a transparent "
                 "background; a texture (.lif) as its picture, scaled down. It draws on the processor: no display and no OpenGL are needed. A file "
                 "that gives no picture (damaged, missing, another type, or one that takes more than " +
                     std::to_string(kProcessorSeconds) + " seconds of processor time, " +
                     std::to_string(kClockSeconds) + " seconds in all or " + std::to_string(kMemoryLimitBytes >> 20) +
                     " MB) writes nothing and ends with status 1.",
                 "skelvar-thumbnailer"};
    int size = 128;
    std::string input, output;
    bool version = false; // answered before the arguments are checked
    app.add_option("-s,--size", size, "The longer side of the picture in pixels, 1 to " +
                                          std::to_string(kMaxThumbnailSize) + " (default 128)")
        ->check(CLI::Range(1, kMaxThumbnailSize));
    app.add_option("INPUT", input, "The ship file or texture")->required();
    app.add_option("OUTPUT", output, "The PNG file to write")->required();
    app.add_flag("--version", version, "Print the version and exit");
    if (std::find(argv + 1, argv + argc, std::string("--version")) != argv + argc) {
        std::cout << "skelvar-thumbnailer " << SKELVAR_VERSION << "\n";
        return kExitOk;
    }
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        std::cout << app.help();
        return kExitOk;
    } catch (const CLI::ParseError& e) {
        std::cerr << "skelvar-thumbnailer: " << e.what() << "\n";
        return kExitUsage;
    }
    limitTimeAndMemory(input);
    try {
        const Bytes png = encodePng(makeThumbnail(input, size));
        // The picture is made: nothing can hang now, and a write cut short
        // by a limit would leave its temporary file behind.
        ::alarm(0);
        std::signal(SIGXCPU, SIG_IGN);
        writeFileAtomically(output, png);
    } catch (const std::exception&) {
        std::cerr << "skelvar-thumbnailer: " << describeFailure(std::current_exception()) << "\n";
        return kExitNoThumbnail;
    }
    return kExitOk;
}
