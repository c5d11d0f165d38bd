#pragma once
#include <chrono>
#include <cstddef>
#include <string>

namespace skelvar {

// What a folder command tells the one who watches it. Every call comes from
// the thread that started the command, never from a worker.
class BatchProgress {
public:
    virtual ~BatchProgress() = default;
    // More files to handle (a check adds the files a family names that were
    // not given).
    virtual void planned(std::size_t moreFiles) {}
    // One file done; outcome is a short word on it ("ok", "2 problems",
    // "failed").
    virtual void fileDone(const std::string& path, const std::string& outcome) {}
    // About ten times a second while files are handled.
    virtual void tick() {}
    // The run is over (finished or stopped).
    virtual void finished() {}
};

// Counts files done against files planned and reads the clock, for the
// displays built on it.
class ProgressCount {
public:
    ProgressCount() : start_(std::chrono::steady_clock::now()) {}
    void plan(std::size_t more) { total_ += more; }
    void done() { ++done_; }
    std::size_t doneCount() const { return done_; }
    std::size_t total() const { return total_; }
    double elapsedSeconds() const
    {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    }

private:
    std::chrono::steady_clock::time_point start_;
    std::size_t done_ = 0, total_ = 0;
};

// The line of a progress bar on a terminal:
//   "[#########-----------]  45/100 files  12.5 files/s  0:04 left"
// The rate is files done over the time so far; the time left is the files
// still to do at that rate ("--:--" before the first file is done). When
// every file is done the time it took is shown instead.
std::string progressBarLine(std::size_t done, std::size_t total, double elapsedSeconds, int barWidth = 24);

// The line for one file when the output is not a terminal:
//   "[45/100] mod/ships/a.peo: ok"
std::string progressFileLine(std::size_t done, std::size_t total, const std::string& path,
                             const std::string& outcome);

// Seconds as "m:ss" (hours as "h:mm:ss").
std::string clockText(double seconds);

} // namespace skelvar
