#include "base/event_log.h"

#include <chrono>
#include <cstdio>
#include <ctime>

#include "base/app_identity.h"
#include "base/text.h"

namespace skelvar {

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
    if (programLog_.is_open())
        programLog_.close();
    programLogPath_ = path;
    std::remove(path.c_str());
    programLog_.open(path, std::ios::out | std::ios::trunc);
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
    std::remove(shipLogPath_.c_str());
    shipLog_.open(shipLogPath_, std::ios::out | std::ios::trunc);
    logLine(0, std::string(kAppFullTitle) + " log opened: " + currentDateTime());
    logLine(0, std::string(30, '-'));
    flush();
}

void EventLog::closeShipLog()
{
    if (shipLog_.is_open())
        shipLog_.close();
}

void EventLog::logLine(int level, std::string_view text)
{
    if (level > logLevel_ || !shipLog_.is_open())
        return;
    // Written as plain bytes: the stream's formatted output costs more than
    // the line itself at the debug level's million lines.
    if (level >= 0 && level <= 9) {
        const char prefix[4] = {'[', static_cast<char>('0' + level), ']', ' '};
        shipLog_.write(prefix, sizeof prefix);
    } else {
        shipLog_ << '[' << level << "] ";
    }
    shipLog_.write(text.data(), static_cast<std::streamsize>(text.size()));
    shipLog_.put('\n');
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
    if (programLog_.is_open())
        programLog_ << text << '\n';
}

void EventLog::clearInfo()
{
    if (clearSink_)
        clearSink_();
}

void EventLog::flush()
{
    if (shipLog_.is_open())
        shipLog_.flush();
    if (programLog_.is_open())
        programLog_.flush();
}

} // namespace skelvar
