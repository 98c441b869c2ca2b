/*
 * Installs a sink that copies each log record into a list under a mutex, with console mirroring
 * off meanwhile. The destructor clears the sink and turns mirroring on, whatever was set before.
 * Every query works on a snapshot taken through records(), so it searches without the lock and
 * misses whatever is logged after the copy.
 */
#pragma once
// Collects the package's log records for the lifetime of the object.

#include "ombrisonic/foundation/AppLogger.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

namespace dltest {

struct LogRecord {
    ombrisonic::AppLogger::Level level;
    std::string category;
    std::string message;
};

class LogCapture {
public:
    LogCapture() {
        ombrisonic::AppLogger::setMirrorsToConsole(false);
        ombrisonic::AppLogger::setRecordSink([this](ombrisonic::AppLogger::Level level, std::string_view,
                                                    std::string_view category, std::string_view message) {
            std::lock_guard lock(mutex_);
            // The string views own no text, so the strings are copied to outlast the call.
            records_.push_back({level, std::string(category), std::string(message)});
        });
    }
    ~LogCapture() {
        ombrisonic::AppLogger::setRecordSink(nullptr);
        ombrisonic::AppLogger::setMirrorsToConsole(true);
    }
    // The sink holds this object's address, so it must stay where it was built.
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<LogRecord> records() const {
        std::lock_guard lock(mutex_);
        return records_;
    }
    std::vector<std::string> messages() const {
        std::vector<std::string> out;
        for (const auto& record : records()) out.push_back(record.message);
        return out;
    }
    bool contains(const std::string& text) const {
        const auto all = messages();
        return std::any_of(all.begin(), all.end(), [&](const std::string& m) { return m == text; });
    }
    size_t countStartingWith(const std::string& prefix) const {
        const auto all = messages();
        // rfind from position 0 matches only at the start: "load" counts "loaded" but not
        // "reload".
        return static_cast<size_t>(
            std::count_if(all.begin(), all.end(), [&](const std::string& m) { return m.rfind(prefix, 0) == 0; }));
    }
    std::optional<LogRecord> find(const std::string& prefix) const {
        // The snapshot lives until the loop ends, and the match is returned by value.
        for (const auto& record : records()) {
            if (record.message.rfind(prefix, 0) == 0) return record;
        }
        return std::nullopt;
    }

private:
    mutable std::mutex mutex_;
    std::vector<LogRecord> records_;
};

}  // namespace dltest
