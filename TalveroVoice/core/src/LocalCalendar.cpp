/*
 * Answers calendar questions with a single ICU Gregorian calendar whose zone is fixed at
 * construction. Each query first overwrites that calendar's time or fields and then reads the
 * result back, so even the const methods change shared state, and nothing carries over from one
 * call to the next. The start of a day is found by splitting an instant into local year, month and
 * day and putting these together again at midnight.
 */
#include "LocalCalendar.h"

#include <unicode/calendar.h>
#include <unicode/gregocal.h>
#include <unicode/timezone.h>

#include <cmath>
#include <stdexcept>

namespace talvero {

struct LocalCalendar::Impl {
    std::unique_ptr<icu::Calendar> calendar;
};

namespace {

// ICU counts milliseconds since 1970 in a double. Finer parts are cut off: 1.9996 s becomes 1999.
UDate udateOf(WallTime time) {
    return static_cast<UDate>(
        std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count());
}

WallTime wallTimeOf(UDate date) {
    return WallTime(std::chrono::duration_cast<WallTime::duration>(
        std::chrono::milliseconds(static_cast<std::int64_t>(std::llround(date)))));
}

}  // namespace

LocalCalendar::LocalCalendar(const std::string& zoneID) : impl_(std::make_unique<Impl>()) {
    UErrorCode status = U_ZERO_ERROR;
    icu::TimeZone* zone = nullptr;
    if (!zoneID.empty()) {
        zone = icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zoneID));
        // For an id it does not know ICU returns its "unknown" zone, not null. That zone behaves
        // like GMT, so without this check a mistyped id would silently give GMT times.
        if (*zone == icu::TimeZone::getUnknown()) {
            delete zone;
            zone = nullptr;
        }
    }
    if (!zone) zone = icu::TimeZone::createDefault();
    // The Gregorian calendar whatever the locale says: iCalendar dates are Gregorian.
    impl_->calendar = std::make_unique<icu::GregorianCalendar>(zone, status);  // adopts the zone
    if (U_FAILURE(status)) throw std::runtime_error("The calendar's time zone could not be set up.");
    // A reading that occurs twice (clocks going back) is its first instant.
    impl_->calendar->setRepeatedWallTimeOption(UCAL_WALLTIME_FIRST);
}

LocalCalendar::~LocalCalendar() = default;

WallTime LocalCalendar::startOfDay(WallTime time) const {
    UErrorCode status = U_ZERO_ERROR;
    icu::Calendar& calendar = *impl_->calendar;
    calendar.setTime(udateOf(time), status);
    const int year = calendar.get(UCAL_EXTENDED_YEAR, status);
    // ICU months start at 0: January is read as 0, becomes 1 here, and instant() takes the 1 off
    // again.
    const int month = calendar.get(UCAL_MONTH, status) + 1;
    const int day = calendar.get(UCAL_DATE, status);
    return instant(year, month, day, 0, 0, 0);
}

WallTime LocalCalendar::addingDays(WallTime time, int days) const {
    UErrorCode status = U_ZERO_ERROR;
    icu::Calendar& calendar = *impl_->calendar;
    calendar.setTime(udateOf(time), status);
    // Steps the date field, not 24-hour blocks: 09:00 plus one day stays 09:00 even when the
    // clocks change and 23 or 25 hours pass. Negative values go back.
    calendar.add(UCAL_DATE, days, status);
    return wallTimeOf(calendar.getTime(status));
}

WallTime LocalCalendar::instant(int year, int month, int day, int hour, int minute, int second) const {
    UErrorCode status = U_ZERO_ERROR;
    icu::Calendar& calendar = *impl_->calendar;
    // Drops what the last call left behind, above all the milliseconds, which are not set below
    // and would otherwise end up in the result.
    calendar.clear();
    calendar.set(UCAL_EXTENDED_YEAR, year);
    calendar.set(UCAL_MONTH, month - 1);
    calendar.set(UCAL_DATE, day);
    calendar.set(UCAL_HOUR_OF_DAY, hour);
    calendar.set(UCAL_MINUTE, minute);
    calendar.set(UCAL_SECOND, second);
    return wallTimeOf(calendar.getTime(status));
}

}  // namespace talvero
