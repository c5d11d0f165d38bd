/*
 * Builds the lines a folder command prints while it runs: a terminal bar with counts, rate and
 * time left, or one line per finished file, with clockText giving durations. Every function works
 * only from its arguments; the caller passes the counts and the elapsed time.
 */
#include "batch/batch_progress.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace skelvar {

std::string clockText(double seconds)
{
    // Negative time counts as 0, and seconds round to the nearest: 59.6 gives "1:00", 3725 gives
    // "1:02:05".
    const long long whole = seconds > 0 ? static_cast<long long>(std::llround(seconds)) : 0;
    char buf[32];
    if (whole >= 3600)
        std::snprintf(buf, sizeof buf, "%lld:%02lld:%02lld", whole / 3600, whole / 60 % 60, whole % 60);
    else
        std::snprintf(buf, sizeof buf, "%lld:%02lld", whole / 60, whole % 60);
    return buf;
}

std::string progressBarLine(std::size_t done, std::size_t total, double elapsedSeconds, int barWidth)
{
    const std::size_t width = barWidth > 0 ? static_cast<std::size_t>(barWidth) : 1;
    // A total of 0 shows a full bar, and min keeps done above total from overfilling it. Done 45
    // of 100 at width 24 fills 1080 / 100 = 10 cells.
    const std::size_t filled = total == 0 ? width : std::min(width, done * width / total);
    std::string line;
    line += '[';
    line.append(filled, '#');
    line.append(width - filled, '-');
    line += ']';

    const std::string totalText = std::to_string(total);
    std::string doneText = std::to_string(done);
    if (doneText.size() < totalText.size())
        doneText.insert(0, totalText.size() - doneText.size(), ' ');
    line += " " + doneText + "/" + totalText + " files";

    // Until a file is done and 0.05 s have passed, rate and time left show as dashes; this also
    // keeps the time-left division off a zero rate.
    const bool measured = done > 0 && elapsedSeconds > 0.05;
    const double rate = measured ? static_cast<double>(done) / elapsedSeconds : 0;
    char buf[64];
    if (measured)
        std::snprintf(buf, sizeof buf, "  %.1f files/s", rate);
    else
        std::snprintf(buf, sizeof buf, "  -- files/s");
    line += buf;
    // done >= total includes an empty run, which shows the time taken.
    if (done >= total)
        line += "  took " + clockText(elapsedSeconds);
    else if (measured)
        line += "  " + clockText(static_cast<double>(total - done) / rate) + " left";
    else
        line += "  --:-- left";
    return line;
}

std::string progressFileLine(std::size_t done, std::size_t total, const std::string& path, const std::string& outcome)
{
    std::string line;
    line += '[';
    line += std::to_string(done);
    line += '/';
    line += std::to_string(total);
    line += "] ";
    line += path;
    line += ": ";
    line += outcome;
    return line;
}

} // namespace skelvar
