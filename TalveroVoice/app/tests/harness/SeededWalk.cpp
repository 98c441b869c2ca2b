/*
 * Reads a walk's numbers from the environment and gives the local time of day for the lines that
 * walkSteps prints.
 */
#include "SeededWalk.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace apptest {

unsigned long long walkVariable(const char* name, unsigned long long fallback) {
    const char* value = std::getenv(name);
    return value && *value ? std::strtoull(value, nullptr, 10) : fallback;
}

std::string clockTime() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    // A time_t is taken as whole seconds, so the milliseconds come from the same reading; a second
    // reading could already lie in the next second.
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm local{};
    localtime_r(&seconds, &local);
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d.%03d", local.tm_hour, local.tm_min, local.tm_sec,
                  static_cast<int>(millis));
    return text;
}

}  // namespace apptest
