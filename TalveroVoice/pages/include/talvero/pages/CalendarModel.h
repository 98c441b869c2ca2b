#pragma once
// The calendar page's state and operations over the calendar service: which
// content shows (connect card, spinner, empty state or the day list) and the
// service's message above it,
// the header's status button, the events grouped by the day they start, and
// the status kept in step with the chosen files when the page appears and
// when the application becomes active. Access and events belong to the
// service; this keeps only whether the page has appeared. Main thread only.

#include "talvero/CalendarEvent.h"
#include "talvero/CalendarService.h"
#include "talvero/pages/CalendarHelper.h"
#include "talvero/pages/DateFormatter.h"
#include "talvero/pages/ViewModel.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace talvero::pages {

// One day of the list: its midnight and the events that start on it, in the
// service's order.
struct DayGroup {
    TimePoint date;
    std::vector<CalendarEvent> events;
};

// The events grouped by the start of their start's day, earliest day first.
std::vector<DayGroup> groupEventsByDay(const std::vector<CalendarEvent>& events, const CalendarHelper& calendar);
// Whole minutes from start to end (truncated; under one counts as one):
// "45m", "1h 30m", "2h".
std::string eventDurationText(TimePoint start, TimePoint end);
// The event's title, or "Untitled event" when it has none (an empty one stays empty).
std::string eventTitleText(const CalendarEvent& event);

// What the status button (and the connect card's button) does.
enum class CalendarAction { loadEvents, openSettings, requestAccess };

struct CalendarStatusButton {
    std::string text;    // "Calendar connected", "Open Calendar Settings", "Connect Calendar"
    std::string symbol;  // the header's symbol
    bool quiet = false;  // full access: the quiet style; otherwise the accent
    CalendarAction action = CalendarAction::requestAccess;
    bool operator==(const CalendarStatusButton&) const = default;
};

CalendarStatusButton calendarStatusButton(CalendarService::AuthorizationStatus status);

class CalendarModel : public ViewModel {
    Q_OBJECT
public:
    enum class Content { connectCard, loading, empty, days };

    // `calendar` is required.
    CalendarModel(std::shared_ptr<CalendarService> calendar, DateEnvironment dates, QObject* parent = nullptr);
    ~CalendarModel() override;

    CalendarService::AuthorizationStatus status() const;
    Content content() const;
    CalendarStatusButton statusButton() const { return calendarStatusButton(status()); }
    bool refreshEnabled() const;
    // The service's message, shown above the content whatever it is: with the
    // connect card it says why the chosen files gave no access, with the
    // events which chosen file was left out.
    std::optional<std::string> errorMessage() const;

    // The service's events, in its order (ascending start).
    const std::vector<CalendarEvent>& calendarEvents() const;
    std::vector<DayGroup> dayGroups() const;
    // "Today", "Tomorrow", else the locale's weekday, month and day ("Wednesday, Dec 17").
    std::string dayTitle(TimePoint date) const;
    // The start as a time of day only, in the locale's short style; "All day"
    // for an all-day event, whose midnight start is no time the user set.
    std::string startTimeText(const CalendarEvent& event) const;
    // eventDurationText, but whole days for an all-day event: empty for one
    // day (its start says "All day"), "3 days" for three.
    std::string durationText(const CalendarEvent& event) const;

    // "Refresh".
    void refresh();
    // The status button, and the connect card's button (which never loads:
    // it is not shown with full access).
    void statusButtonPressed();
    void connectPressed();
    // The page appeared: the status sync, and the first appearance loads.
    void appeared();
    // The application became active while the page shows: sync, then load.
    void applicationBecameActive();
    bool hasAppeared() const { return hasAppeared_; }

private:
    void perform(CalendarAction action);
    void syncStatus();
    bool hasFullAccess() const;

    std::shared_ptr<CalendarService> calendar_;
    CalendarHelper days_;
    DateFormatter dayTitles_;
    DateFormatter startTimes_;
    bool hasAppeared_ = false;
};

}  // namespace talvero::pages
