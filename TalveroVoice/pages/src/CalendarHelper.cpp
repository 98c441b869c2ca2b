/*
 * Answers questions about calendar days, such as where a day starts or how many days lie between
 * two times, with one ICU calendar made for the environment's zone and locale. Each calculation
 * sets that calendar through at(), reads or changes its fields, and takes a moment back out with
 * read(). The const methods therefore still move shared state: calls on one helper must not
 * overlap between threads, and the reference from at() holds its time only until the next such
 * call.
 */
#include "talvero/pages/CalendarHelper.h"

#include "IcuDates.h"

#include <utility>

namespace talvero::pages {

struct CalendarHelper::Impl {
    DateEnvironment environment;
    std::unique_ptr<icu::Calendar> calendar;

    // The calendar set to `time`; ICU's calendars are stateful, so each
    // question starts by setting the time.
    icu::Calendar& at(TimePoint time) {
        UErrorCode status = U_ZERO_ERROR;
        calendar->setTime(icudates::toUDate(time), status);
        icudates::checkStatus(status, "Could not set the calendar's time");
        return *calendar;
    }

    TimePoint read() const {
        UErrorCode status = U_ZERO_ERROR;
        const UDate date = calendar->getTime(status);
        icudates::checkStatus(status, "Could not read the calendar's time");
        return icudates::fromUDate(date);
    }
};

CalendarHelper::CalendarHelper(DateEnvironment environment) : impl_(std::make_unique<Impl>()) {
    impl_->environment = std::move(environment);
    UErrorCode status = U_ZERO_ERROR;
    // createInstance takes ownership of the zone, hence release().
    impl_->calendar.reset(icu::Calendar::createInstance(icudates::makeZone(impl_->environment.timeZone).release(),
                                                        icudates::makeLocale(impl_->environment.locale), status));
    icudates::checkStatus(status, "Could not make a calendar");
    // Where midnight does not exist (a daylight-saving jump at 00:00) the day
    // starts at the first valid moment.
    impl_->calendar->setSkippedWallTimeOption(UCAL_WALLTIME_NEXT_VALID);
}

CalendarHelper::~CalendarHelper() = default;
CalendarHelper::CalendarHelper(CalendarHelper&&) noexcept = default;
CalendarHelper& CalendarHelper::operator=(CalendarHelper&&) noexcept = default;

const DateEnvironment& CalendarHelper::environment() const { return impl_->environment; }

TimePoint CalendarHelper::startOfDay(TimePoint time) const {
    icu::Calendar& calendar = impl_->at(time);
    UErrorCode status = U_ZERO_ERROR;
    // ICU calls do nothing once the status holds a failure, so one check after the four reads
    // covers them all.
    const int32_t era = calendar.get(UCAL_ERA, status);
    const int32_t year = calendar.get(UCAL_YEAR, status);
    const int32_t month = calendar.get(UCAL_MONTH, status);
    const int32_t day = calendar.get(UCAL_DATE, status);
    icudates::checkStatus(status, "Could not read the calendar's date");
    // set() below leaves the milliseconds alone, so without clear() 14:30:05.250 would become
    // 00:00:00.250. Clearing also drops the era, which is put back because some calendars count
    // years within an era.
    calendar.clear();
    calendar.set(UCAL_ERA, era);
    calendar.set(year, month, day, 0, 0, 0);
    return impl_->read();
}

TimePoint CalendarHelper::addingDays(TimePoint time, int days) const {
    icu::Calendar& calendar = impl_->at(time);
    UErrorCode status = U_ZERO_ERROR;
    // Steps the date field, not 24 hours, so the wall-clock time is kept where it exists on the
    // new day.
    calendar.add(UCAL_DATE, days, status);
    icudates::checkStatus(status, "Could not step the calendar");
    return impl_->read();
}

bool CalendarHelper::isSameDay(TimePoint a, TimePoint b) const { return startOfDay(a) == startOfDay(b); }

bool CalendarHelper::isToday(TimePoint time) const {
    return isSameDay(time, impl_->environment.currentTime());
}

int CalendarHelper::daysBetween(TimePoint from, TimePoint to) const {
    // Worked out before at() because startOfDay moves the same calendar.
    const TimePoint end = startOfDay(to);
    icu::Calendar& calendar = impl_->at(startOfDay(from));
    UErrorCode status = U_ZERO_ERROR;
    // Counts from day start to day start: Monday 23:00 to Tuesday 01:00 is 1, and the result is
    // negative when `to` is on an earlier day.
    const int32_t days = calendar.fieldDifference(icudates::toUDate(end), UCAL_DATE, status);
    icudates::checkStatus(status, "Could not count calendar days");
    return days;
}

}  // namespace talvero::pages
