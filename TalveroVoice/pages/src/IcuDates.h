/*
 * Turns identifier strings and time points into the ICU objects and values a calendar needs, and
 * reports a bad identifier or a failed status as std::invalid_argument.
 */
#pragma once
// ICU pieces the date helpers share: locale, zone and time conversions.

#include "talvero/pages/DateEnvironment.h"

#include <unicode/calendar.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace talvero::pages::icudates {

inline icu::Locale makeLocale(const std::string& id) {
    if (id.empty()) return icu::Locale::getDefault();
    icu::Locale locale(id.c_str());
    if (locale.isBogus()) throw std::invalid_argument("Unknown locale \"" + id + "\"");
    return locale;
}

// The caller owns the zone. An ICU call that adopts it, such as Calendar::createInstance, must be
// handed release(), or the zone would be deleted twice.
inline std::unique_ptr<icu::TimeZone> makeZone(const std::string& id) {
    if (id.empty()) return std::unique_ptr<icu::TimeZone>(icu::TimeZone::createDefault());
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(id)));
    // ICU answers an unknown id with the "Etc/Unknown" zone rather than an error.
    if (!zone || *zone == icu::TimeZone::getUnknown()) throw std::invalid_argument("Unknown time zone \"" + id + "\"");
    return zone;
}

// UDate counts milliseconds since 1970 as a double. The cast cuts toward zero, so 1.9 ms becomes 1
// and -1.9 ms becomes -1.
inline UDate toUDate(TimePoint time) {
    return static_cast<UDate>(
        std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count());
}

inline TimePoint fromUDate(UDate date) {
    return TimePoint(std::chrono::duration_cast<TimePoint::duration>(
        std::chrono::milliseconds(static_cast<long long>(date))));
}

// ICU warnings pass; only error codes throw.
inline void checkStatus(UErrorCode status, const std::string& what) {
    if (U_FAILURE(status)) throw std::invalid_argument(what + ": " + u_errorName(status));
}

}  // namespace talvero::pages::icudates
