#pragma once
// The package logger: each message goes to the journal (through syslog) and,
// for warnings and worse, as one line to standard error; when standard error
// is a terminal, every message goes there as that line.

#include <compare>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace ombrisonic {

// A small value, copied freely. Log calls are safe from any thread; the
// process-wide settings may be changed from any thread at any time and apply
// to the next call.
class AppLogger {
public:
    enum class Level : int { debug = 0, info = 1, notice = 2, warning = 3, error = 4, fault = 5 };

    // 0...5 give a level; anything else gives none.
    static std::optional<Level> levelFromRawValue(int rawValue);
    // "DEBUG", "INFO", "NOTICE", "WARN", "ERROR", "FAULT".
    static std::string_view mirrorWord(Level level);

    struct Configuration {
        Level minimumLevel = Level::debug;
        bool mirrorsToConsole = true;
        bool operator==(const Configuration&) const = default;
    };

    // Uses the current defaultSubsystem().
    explicit AppLogger(std::string category);
    AppLogger(std::string subsystem, std::string category);

    const std::string& subsystem() const { return subsystem_; }
    const std::string& category() const { return category_; }

    void debug(const std::string& message) const { log(Level::debug, message); }
    void info(const std::string& message) const { log(Level::info, message); }
    void notice(const std::string& message) const { log(Level::notice, message); }
    void warning(const std::string& message) const { log(Level::warning, message); }
    void error(const std::string& message) const { log(Level::error, message); }
    void fault(const std::string& message) const { log(Level::fault, message); }

    // Never fails: records that cannot be written are dropped.
    void log(Level level, const std::string& message) const;

    static Level minimumLevel();
    static void setMinimumLevel(Level level);
    static bool mirrorsToConsole();
    static void setMirrorsToConsole(bool mirrors);
    static Configuration configuration();

    // Initially "com.glimmerstrands"; read when a logger is made from a category alone.
    static std::string defaultSubsystem();
    static void setDefaultSubsystem(std::string subsystem);

    // "[HH:mm:ss.SSS] [LEVEL] [Ombrisonic.<category>] <message>\n" in local time,
    // written to the console descriptor in one write. On a failed write one line
    // goes to standard output instead.
    static void writeConsoleLine(Level level, std::string_view category, std::string_view message);

    // Receives the records in place of the journal (an empty function restores it).
    using RecordSink = std::function<void(Level level, std::string_view subsystem,
                                          std::string_view category, std::string_view message)>;
    static void setRecordSink(RecordSink sink);
    // Where mirror lines go; standard error (2) by default. Not owned. When it
    // is a terminal, records of every level are shown there.
    static void setConsoleDescriptor(int fd);

private:
    std::string subsystem_;
    std::string category_;
};

}  // namespace ombrisonic
