/*
 * Formats log lines and their local time stamps; both functions only return text and leave writing
 * it to the caller.
 */
#include "ConsoleLine.h"

#include <fmt/format.h>

#include <chrono>
#include <ctime>

namespace ombrisonic::detail {

std::string consoleTimeStamp() {
    const auto now = std::chrono::system_clock::now();
    const auto sinceEpoch = now.time_since_epoch();
    const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(sinceEpoch).count() % 1000;
    // Seconds and milliseconds come from the same reading of the clock, so they cannot disagree
    // around a second's turn.
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    // localtime_r fills the local struct instead of a shared static one, so threads do not disturb
    // each other.
    localtime_r(&seconds, &local);
    return fmt::format("{:02}:{:02}:{:02}.{:03}", local.tm_hour, local.tm_min, local.tm_sec, millis);
}

std::string consoleLine(std::string_view timeStamp, AppLogger::Level level, std::string_view category,
                        std::string_view message) {
    return fmt::format("[{}] [{}] [Ombrisonic.{}] {}\n", timeStamp, AppLogger::mirrorWord(level), category,
                       message);
}

}  // namespace ombrisonic::detail
