#pragma once
// Reads hours in a calendar's zone, for the insights figures; hours from
// midnight would be off by one on a daylight-saving day. One ICU calendar per
// reader: make one per computation.

#include "talvero/pages/DateEnvironment.h"

#include "IcuDates.h"

#include <unicode/calendar.h>

#include <memory>

namespace talvero::pages {

class InsightsHourReader {
public:
    explicit InsightsHourReader(const DateEnvironment& environment) {
        UErrorCode status = U_ZERO_ERROR;
        calendar_.reset(icu::Calendar::createInstance(icudates::makeZone(environment.timeZone).release(),
                                                      icudates::makeLocale(environment.locale), status));
        icudates::checkStatus(status, "Could not make a calendar");
    }
    int hour(TimePoint time) {
        UErrorCode status = U_ZERO_ERROR;
        calendar_->setTime(icudates::toUDate(time), status);
        const int32_t hour = calendar_->get(UCAL_HOUR_OF_DAY, status);
        icudates::checkStatus(status, "Could not read the hour");
        return hour;
    }

private:
    std::unique_ptr<icu::Calendar> calendar_;
};

// The time-of-day slot of an hour: 0 "Morning" (5-11), 1 "Afternoon" (12-16),
// 2 "Evening" (17-21), 3 "Night".
inline int insightsSlot(int hour) {
    return hour >= 5 && hour <= 11 ? 0 : hour >= 12 && hour <= 16 ? 1 : hour >= 17 && hour <= 21 ? 2 : 3;
}

}  // namespace talvero::pages
