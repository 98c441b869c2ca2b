/*
 * Sends records at or above a minimum level to an installed sink or else the system log, and can
 * mirror them to a console descriptor. The process-wide state sits in one Settings object behind
 * its mutex, while a logger carries only its subsystem and category. log() copies what it needs
 * under the lock and writes after releasing it, so a sink may itself log or change settings
 * without deadlock.
 */
#include "ombrisonic/foundation/AppLogger.h"

#include "ConsoleLine.h"

#include "platform/log/SystemLog.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>

#include <unistd.h>

namespace ombrisonic {
namespace {

using platform::log::Priority;

// Indexed by the numeric level, as is kPriorities, so the order and length of both tables must
// follow the Level enumerators.
constexpr std::array<std::string_view, 6> kMirrorWords{"DEBUG", "INFO", "NOTICE", "WARN", "ERROR", "FAULT"};
// debug, info, default, error, error, fault.
constexpr std::array<Priority, 6> kPriorities{Priority::debug,  Priority::info,  Priority::notice,
                                              Priority::error, Priority::error, Priority::critical};

std::size_t indexOf(AppLogger::Level level) { return static_cast<std::size_t>(level); }

struct Settings {
    std::mutex mutex;
    AppLogger::Configuration configuration;
    std::string defaultSubsystem = "com.glimmerstrands";
    std::shared_ptr<const AppLogger::RecordSink> sink;
    int consoleFd = STDERR_FILENO;
};

// Created on first use and never destroyed, so logging from static destructors stays safe.
Settings& settings() {
    static Settings* const shared = new Settings();
    return *shared;
}

void writeSystemLog(AppLogger::Level level, std::string_view subsystem, std::string_view category,
                    std::string_view message) {
    std::string record;
    // The extra 4 bytes are the opening bracket, the colon, and the closing bracket with its
    // space.
    record.reserve(subsystem.size() + category.size() + message.size() + 4);
    record.append("[").append(subsystem).append(":").append(category).append("] ").append(message);
    platform::log::writeSystemLog(kPriorities[indexOf(level)], record);
}

void writeLine(int fd, AppLogger::Level level, std::string_view category, std::string_view message) {
    const std::string line = detail::consoleLine(detail::consoleTimeStamp(), level, category, message);
    if (const int failure = platform::log::writeAll(fd, line); failure != 0) {
        // The failure goes to stdout because the console descriptor has just failed, and logging
        // it could lead back into this function.
        std::printf("Failed to write to stderr: %s\n", std::strerror(failure));
        std::fflush(stdout);
    }
}

}  // namespace

std::optional<AppLogger::Level> AppLogger::levelFromRawValue(int rawValue) {
    // The bounds match the six table entries; a level outside 0 to 5 would index past them.
    if (rawValue < 0 || rawValue > 5) return std::nullopt;
    return static_cast<Level>(rawValue);
}

std::string_view AppLogger::mirrorWord(Level level) { return kMirrorWords[indexOf(level)]; }

// The default subsystem is read once, at construction, so a later setDefaultSubsystem does not
// reach loggers that already exist.
AppLogger::AppLogger(std::string category) : AppLogger(defaultSubsystem(), std::move(category)) {}

AppLogger::AppLogger(std::string subsystem, std::string category)
    : subsystem_(std::move(subsystem)), category_(std::move(category)) {}

void AppLogger::log(Level level, const std::string& message) const {
    Configuration current;
    std::shared_ptr<const RecordSink> sink;
    int consoleFd = STDERR_FILENO;
    {
        Settings& shared = settings();
        std::lock_guard lock(shared.mutex);
        current = shared.configuration;
        // Records below the minimum leave before the sink is copied or anything is written.
        if (level < current.minimumLevel) return;
        // The shared pointer keeps this sink alive through the call below even if setRecordSink
        // replaces it meanwhile.
        sink = shared.sink;
        consoleFd = shared.consoleFd;
    }
    // A sink takes the place of the system log only; console mirroring below still applies.
    if (sink) {
        (*sink)(level, subsystem_, category_, message);
    } else {
        writeSystemLog(level, subsystem_, category_, message);
    }
    // A terminal shows every record, as the journal keeps it; elsewhere only
    // warnings and worse are mirrored. Either way once, in the mirror's shape.
    if (current.mirrorsToConsole && (level >= Level::warning || platform::log::isTerminal(consoleFd))) {
        writeLine(consoleFd, level, category_, message);
    }
}

AppLogger::Level AppLogger::minimumLevel() { return configuration().minimumLevel; }

void AppLogger::setMinimumLevel(Level level) {
    std::lock_guard lock(settings().mutex);
    settings().configuration.minimumLevel = level;
}

bool AppLogger::mirrorsToConsole() { return configuration().mirrorsToConsole; }

void AppLogger::setMirrorsToConsole(bool mirrors) {
    std::lock_guard lock(settings().mutex);
    settings().configuration.mirrorsToConsole = mirrors;
}

// Returns a copy taken under the lock, so both settings come from the same moment.
AppLogger::Configuration AppLogger::configuration() {
    std::lock_guard lock(settings().mutex);
    return settings().configuration;
}

std::string AppLogger::defaultSubsystem() {
    std::lock_guard lock(settings().mutex);
    return settings().defaultSubsystem;
}

void AppLogger::setDefaultSubsystem(std::string subsystem) {
    std::lock_guard lock(settings().mutex);
    settings().defaultSubsystem = std::move(subsystem);
}

// Writes regardless of the minimum level, the mirroring switch and the sink. The lock covers only
// reading the descriptor, so slow output does not block other loggers.
void AppLogger::writeConsoleLine(Level level, std::string_view category, std::string_view message) {
    int fd = STDERR_FILENO;
    {
        std::lock_guard lock(settings().mutex);
        fd = settings().consoleFd;
    }
    writeLine(fd, level, category, message);
}

void AppLogger::setRecordSink(RecordSink sink) {
    // An empty function becomes a null pointer, which sends log() back to the system log. The
    // allocation happens before the lock is taken.
    auto shared = sink ? std::make_shared<const RecordSink>(std::move(sink)) : nullptr;
    std::lock_guard lock(settings().mutex);
    settings().sink = std::move(shared);
}

void AppLogger::setConsoleDescriptor(int fd) {
    std::lock_guard lock(settings().mutex);
    // Only the number is stored; nothing here opens, duplicates or closes the descriptor, so it
    // must stay open while records may be written to it.
    settings().consoleFd = fd;
}

}  // namespace ombrisonic
