#include "talvero/pages/HomeMetrics.h"

#include "talvero/pages/WordCount.h"

#include "DayLocator.h"

#include <cstdio>
#include <set>

namespace talvero::pages {

std::int64_t dayStreak(const RecordList& records, const CalendarHelper& calendar, TimePoint now) {
    std::set<TimePoint> days;
    DayLocator locator(calendar);
    for (const auto& record : records) days.insert(locator.startOfDay(record->createdAt.get()));
    std::int64_t streak = 0;
    // Day steps go through the calendar: a day across a clock change is not 24 h.
    for (TimePoint day = calendar.startOfDay(now); days.count(day) != 0;
         day = calendar.startOfDay(calendar.addingDays(day, -1))) {
        ++streak;
    }
    return streak;
}

HomeMetrics computeHomeMetrics(const RecordList& records, const CalendarHelper& calendar) {
    const TimePoint now = calendar.environment().currentTime();
    const TimePoint today = calendar.startOfDay(now);
    const TimePoint tomorrow = calendar.startOfDay(calendar.addingDays(today, 1));
    HomeMetrics metrics;
    double seconds = 0;
    for (const auto& record : records) {
        const TimePoint created = record->createdAt.get();
        if (created < today || created >= tomorrow) continue;
        metrics.wordCount += countWords(record->text.get());
        metrics.sessionCount += 1;
        seconds += record->duration.get();
    }
    metrics.minutes = seconds / 60.0;
    metrics.streakDays = dayStreak(records, calendar, now);
    return metrics;
}

std::vector<std::string> homeMetricTexts(const HomeMetrics& metrics) {
    char minutes[64];
    std::snprintf(minutes, sizeof minutes, "%.0f", metrics.minutes);
    return {std::to_string(metrics.wordCount), std::to_string(metrics.sessionCount), minutes,
            std::to_string(metrics.streakDays)};
}

}  // namespace talvero::pages
