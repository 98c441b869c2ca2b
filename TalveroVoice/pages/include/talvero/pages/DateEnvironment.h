#pragma once
// What every date on the pages depends on: the locale, the time zone and the
// clock. Injected so tests pin all three.

#include <chrono>
#include <functional>
#include <string>

namespace talvero::pages {

using TimePoint = std::chrono::system_clock::time_point;

struct DateEnvironment {
    std::string locale;    // an ICU locale id ("en_US"); empty: the process's default
    std::string timeZone;  // an IANA zone id ("Europe/Berlin"); empty: the system's zone
    std::function<TimePoint()> now;  // empty: the system clock

    TimePoint currentTime() const { return now ? now() : std::chrono::system_clock::now(); }
};

}  // namespace talvero::pages
