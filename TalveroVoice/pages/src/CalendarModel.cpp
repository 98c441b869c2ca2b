/*
 * Derives what a calendar page shows from the calendar service's status, events, error and loading
 * fields, which the constructor tracks. Apart from whether the page has appeared, the model keeps
 * no state of its own about the calendar: content, button and texts are worked out again on each
 * call. Button presses go through perform(), which turns an action into a service call, and the
 * outcome is read back from the service's fields. Day limits and titles follow the date
 * environment given at construction.
 */
#include "talvero/pages/CalendarModel.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>

namespace talvero::pages {

using Status = CalendarService::AuthorizationStatus;

std::vector<DayGroup> groupEventsByDay(const std::vector<CalendarEvent>& events, const CalendarHelper& calendar) {
    // The map's order puts the days in ascending order, while events within a day keep the order
    // they came in. An event over several days is listed only under the day it starts.
    std::map<TimePoint, std::vector<CalendarEvent>> byDay;
    for (const CalendarEvent& event : events) byDay[calendar.startOfDay(event.startDate)].push_back(event);
    std::vector<DayGroup> groups;
    groups.reserve(byDay.size());
    for (auto& [date, dayEvents] : byDay) groups.push_back({date, std::move(dayEvents)});
    return groups;
}

std::string eventDurationText(TimePoint start, TimePoint end) {
    const double minutes = std::chrono::duration<double>(end - start).count() / 60.0;
    // The floor of one minute also covers events that last seconds, have no length or end before
    // they start: all read "1m".
    long long m = 1;
    // Truncated toward zero; the cap keeps the conversion defined.
    if (std::isfinite(minutes) && minutes >= 1) m = static_cast<long long>(std::min(minutes, 9.0e15));
    if (m < 60) return std::to_string(m) + "m";
    // 90 minutes gives 1 and 30, so "1h 30m"; 120 leaves no rest and reads "2h".
    const long long hours = m / 60, rest = m % 60;
    if (rest == 0) return std::to_string(hours) + "h";
    return std::to_string(hours) + "h " + std::to_string(rest) + "m";
}

std::string eventTitleText(const CalendarEvent& event) { return event.title.value_or("Untitled event"); }

CalendarStatusButton calendarStatusButton(Status status) {
    switch (status) {
    case Status::fullAccess: return {"Calendar connected", "checkmark", true, CalendarAction::loadEvents};
    case Status::denied:
    case Status::restricted: return {"Open Calendar Settings", "gearshape", false, CalendarAction::openSettings};
    case Status::notDetermined:
    // Write-only access cannot show events, so it leads to the same access request as an undecided
    // status.
    case Status::writeOnly: break;
    }
    return {"Connect Calendar", "calendar.badge.plus", false, CalendarAction::requestAccess};
}

CalendarModel::CalendarModel(std::shared_ptr<CalendarService> calendar, DateEnvironment dates, QObject* parent)
    : ViewModel(parent),
      calendar_(std::move(calendar)),
      days_(dates),
      dayTitles_(dates, "EEEEMMMd"),
      startTimes_(dates, "jmm") {
    // Must come before the track calls, which dereference the pointer.
    if (!calendar_) throw std::invalid_argument("The calendar page needs the calendar service.");
    track(calendar_->status);
    track(calendar_->events);
    track(calendar_->errorMessage);
    track(calendar_->isLoading);
}

CalendarModel::~CalendarModel() = default;

Status CalendarModel::status() const { return calendar_->status.get(); }

bool CalendarModel::hasFullAccess() const { return status() == Status::fullAccess; }

CalendarModel::Content CalendarModel::content() const {
    // The order decides: without full access the connect card wins even if events are still held,
    // and a running load hides the events already there.
    if (!hasFullAccess()) return Content::connectCard;
    if (calendar_->isLoading.get()) return Content::loading;
    if (calendar_->events.get().empty()) return Content::empty;
    return Content::days;
}

bool CalendarModel::refreshEnabled() const { return hasFullAccess(); }

std::optional<std::string> CalendarModel::errorMessage() const { return calendar_->errorMessage.get(); }

const std::vector<CalendarEvent>& CalendarModel::calendarEvents() const { return calendar_->events.get(); }

std::vector<DayGroup> CalendarModel::dayGroups() const { return groupEventsByDay(calendarEvents(), days_); }

std::string CalendarModel::dayTitle(TimePoint date) const {
    const TimePoint now = days_.environment().currentTime();
    if (days_.isSameDay(date, now)) return "Today";
    // A calendar step, not 24 hours: at 23:30 before a 23-hour day, adding 24 hours would land at
    // 00:30 two dates on and miss tomorrow.
    if (days_.isSameDay(date, days_.addingDays(now, 1))) return "Tomorrow";
    return dayTitles_.format(date);
}

std::string CalendarModel::startTimeText(const CalendarEvent& event) const {
    if (event.isAllDay) return "All day";
    return startTimes_.format(event.startDate);
}

std::string CalendarModel::durationText(const CalendarEvent& event) const {
    if (!event.isAllDay) return eventDurationText(event.startDate, event.endDate);
    // Counted in calendar days, so a day that a clock change makes 23 or 25 hours long is still one.
    long long days = 0;
    // The end is exclusive: Monday 00:00 to Wednesday 00:00 counts Monday and Tuesday, so 2 days.
    for (TimePoint day = days_.startOfDay(event.startDate); day < event.endDate; day = days_.addingDays(day, 1)) {
        // Bounds the loop for a very distant end date; the count then stops at 3661.
        if (++days > 3660) break;
    }
    if (days <= 1) return {};
    return std::to_string(days) + " days";
}

void CalendarModel::refresh() { calendar_->loadEvents(); }

void CalendarModel::statusButtonPressed() { perform(statusButton().action); }

void CalendarModel::connectPressed() {
    const CalendarAction action = statusButton().action;
    // Unlike the status button, this never loads events: any action other than opening the
    // settings becomes an access request.
    perform(action == CalendarAction::openSettings ? action : CalendarAction::requestAccess);
}

void CalendarModel::perform(CalendarAction action) {
    switch (action) {
    case CalendarAction::loadEvents: calendar_->loadEvents(); break;
    case CalendarAction::openSettings: calendar_->openCalendarSettings(); break;
    // Not tied to the page: its outcome arrives through the service's fields.
    case CalendarAction::requestAccess: calendar_->requestAccess(); break;
    }
}

void CalendarModel::syncStatus() { calendar_->refreshStatus(); }

void CalendarModel::appeared() {
    syncStatus();
    if (hasAppeared_) return;
    // Set before access is checked, so a first appearance without access uses up this load; later
    // appearances only refresh the status.
    hasAppeared_ = true;
    if (hasFullAccess()) calendar_->loadEvents();
}

void CalendarModel::applicationBecameActive() {
    // Comes before the access test so that a change made while another application was in front
    // can be noticed.
    syncStatus();
    if (hasFullAccess()) calendar_->loadEvents();
}

}  // namespace talvero::pages
