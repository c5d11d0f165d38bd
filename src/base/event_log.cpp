#include "base/event_log.h"

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <ctime>

#include <fcntl.h>
#include <unistd.h>

#include "base/app_identity.h"
#include "base/text.h"

namespace skelvar {

bool LogFile::open(const std::string& path)
{
    close();
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    return fd_ >= 0;
}

void LogFile::flush()
{
    if (fd_ < 0) {
        buffer_.clear();
        return;
    }
    std::size_t done = 0;
    while (done < buffer_.size()) {
        const ssize_t n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break; // a full disk or a lost file: the log goes on without these lines
        done += static_cast<std::size_t>(n);
    }
    buffer_.clear();
}

void LogFile::close()
{
    if (fd_ < 0)
        return;
    flush();
    ::close(fd_);
    fd_ = -1;
}

EventLog::~EventLog() { flush(); }

std::string EventLog::currentDateTime()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char buf[64];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &local);
    return buf;
}

void EventLog::startProgramLog(const std::string& path)
{
    programLog_.close();
    programLogPath_ = path;
    std::remove(path.c_str());
    programLog_.open(path);
}

std::string EventLog::shipLogPathFor(const std::string& geometryPath)
{
    // Only the file's own name is cut at its last "."; a dot in a folder name
    // must never move the log out of the ship's folder (a name without an
    // extension gets ".log" added).
    const std::string name = fileNameOf(geometryPath);
    const auto dot = name.find_last_of('.');
    const std::string base = dot == std::string::npos ? name + "." : name.substr(0, dot + 1);
    return folderOf(geometryPath) + base + "log";
}

void EventLog::startShipLog(const std::string& geometryPath)
{
    closeShipLog();
    shipLogPath_ = shipLogPathFor(geometryPath);
    // A log that takes no line is neither emptied nor made: a quiet load
    // (an export from the command line) leaves the ship's folder as it was.
    if (logLevel_ < 0)
        return;
    std::remove(shipLogPath_.c_str());
    shipLog_.open(shipLogPath_);
    logLine(0, std::string(kAppFullTitle) + " log opened: " + currentDateTime());
    logLine(0, std::string(30, '-'));
    flush();
}

void EventLog::closeShipLog()
{
    shipLog_.close();
}

void EventLog::logLine(int level, std::string_view text)
{
    if (level > logLevel_ || !shipLog_.isOpen())
        return;
    char prefix[16];
    char* end = prefix;
    *end++ = '[';
    end = std::to_chars(end, prefix + sizeof prefix, level).ptr;
    *end++ = ']';
    *end++ = ' ';
    shipLog_.append(std::string_view(prefix, static_cast<std::size_t>(end - prefix)));
    shipLog_.append(text);
    shipLog_.append("\n");
}

void EventLog::infoLine(std::string_view text, bool processEvents)
{
    if (infoSink_)
        infoSink_(std::string(text));
    logLine(1, text);
    if (processEvents && pump_)
        pump_();
}

void EventLog::programLogLine(std::string_view text)
{
    if (!programLog_.isOpen())
        return;
    programLog_.append(text);
    programLog_.append("\n");
}

void EventLog::clearInfo()
{
    if (clearSink_)
        clearSink_();
}

void EventLog::flush()
{
    shipLog_.flush();
    programLog_.flush();
}

} // namespace skelvar
