#pragma once
#include <functional>
#include <string>
#include <string_view>

namespace skelvar {

// A log file written through a buffer of its own: the debug level writes
// millions of lines, and a stream's per-call overhead costs more than a line.
// Write errors are dropped, as for a log file that cannot be opened.
class LogFile {
public:
    LogFile() = default;
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;
    ~LogFile() { close(); }

    // Creates or empties the file; false when it cannot be opened.
    bool open(const std::string& path);
    bool isOpen() const { return fd_ >= 0; }
    void append(std::string_view text)
    {
        buffer_.append(text);
        if (buffer_.size() >= kFlushAt)
            flush();
    }
    void flush();
    void close();

private:
    static constexpr std::size_t kFlushAt = 256 * 1024;
    int fd_ = -1;
    std::string buffer_;
};

// The program's tracing: the ship log (levelled lines beside the loaded
// geometry file), the program log (one run's computations), and the
// information box of the main window, reached through a sink.
//
// Log files are kept open and written through a buffer; flush() (called at
// the end of every operation that writes many lines, and by infoLine) puts
// every line on disk. A log file that cannot be opened is skipped silently:
// the operation that logs must go on.
class EventLog {
public:
    EventLog() = default;
    EventLog(const EventLog&) = delete;
    EventLog& operator=(const EventLog&) = delete;
    ~EventLog();

    // 0 Normal, 1 Extra, 2 Verbose, 3 Debug. A line is written when its level
    // is at most this. Below 0 nothing is written, and no ship log is opened.
    void setLogLevel(int level) { logLevel_ = level; }
    int logLevel() const { return logLevel_; }
    bool wants(int level) const { return level <= logLevel_; }

    // The information box: each infoLine text arrives here. clearInfo empties it.
    void setInfoSink(std::function<void(const std::string&)> sink) { infoSink_ = std::move(sink); }
    void setClearInfoSink(std::function<void()> sink) { clearSink_ = std::move(sink); }
    // Lets the window process pending events (the second form of infoLine).
    void setEventPump(std::function<void()> pump) { pump_ = std::move(pump); }

    // Program log: deleted and restarted by startProgramLog.
    void startProgramLog(const std::string& path);
    const std::string& programLogPath() const { return programLogPath_; }

    // Ship log: the geometry path cut after its last "." + "log"; "log" in
    // the current folder when the path has none. Deleted and restarted,
    // unless the log level is below 0 (no line would be written).
    void startShipLog(const std::string& geometryPath);
    const std::string& shipLogPath() const { return shipLogPath_; }
    static std::string shipLogPathFor(const std::string& geometryPath);
    void closeShipLog();

    void logLine(int level, std::string_view text);
    void infoLine(std::string_view text, bool processEvents = false);
    void programLogLine(std::string_view text);
    void clearInfo();
    void flush();

    // Date and time texts for the log headers.
    static std::string currentDateTime();

private:
    int logLevel_ = 1;
    std::function<void(const std::string&)> infoSink_;
    std::function<void()> clearSink_;
    std::function<void()> pump_;
    std::string programLogPath_;
    std::string shipLogPath_;
    LogFile programLog_;
    LogFile shipLog_;
};

// A line for LOG at LEVEL, for code that may be called without a log.
inline void logAt(EventLog* log, int level, std::string_view text)
{
    if (log && log->wants(level))
        log->logLine(level, text);
}

// Flushes a log when an operation ends, however it ends.
class LogFlushGuard {
public:
    explicit LogFlushGuard(EventLog& log) : log_(log) {}
    ~LogFlushGuard() { log_.flush(); }
    LogFlushGuard(const LogFlushGuard&) = delete;
    LogFlushGuard& operator=(const LogFlushGuard&) = delete;

private:
    EventLog& log_;
};

} // namespace skelvar
