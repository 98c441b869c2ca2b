#include "talvero/pages/HomeMetrics.h"

#include "talvero/pages/CountText.h"
#include "talvero/pages/WordCount.h"

#include "DayLocator.h"

#include <chrono>
#include <cmath>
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

namespace {

TimePoint previousDay(const CalendarHelper& calendar, TimePoint day) {
    return calendar.startOfDay(calendar.addingDays(day, -1));
}

// The next day's first moment, as DayLocator bounds a day.
TimePoint nextDay(const CalendarHelper& calendar, TimePoint day) {
    const TimePoint next = calendar.startOfDay(calendar.addingDays(day, 1));
    return next > day ? next : day + std::chrono::hours(24);
}

// Today's words, sessions and minutes over records that hold today's.
HomeMetrics todaysFigures(const RecordList& records, const CalendarHelper& calendar, TimePoint now) {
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
    return metrics;
}

}  // namespace

HomeMetrics computeHomeMetrics(const RecordList& records, const CalendarHelper& calendar) {
    const TimePoint now = calendar.environment().currentTime();
    HomeMetrics metrics = todaysFigures(records, calendar, now);
    metrics.streakDays = dayStreak(records, calendar, now);
    return metrics;
}

HomeSnapshot readHomeSnapshot(ModelContext& context, const CalendarHelper& calendar, std::size_t newestLimit) {
    HomeSnapshot snapshot;
    snapshot.since = calendar.startOfDay(calendar.environment().currentTime());
    snapshot.dayBefore = previousDay(calendar, snapshot.since);
    snapshot.recordsSince = context.transcriptsCreatedSince(snapshot.since);
    // Walks back one day per probe: the latest record before a day's end
    // falls inside that day exactly when the day holds one.
    for (TimePoint day = snapshot.dayBefore;;) {
        const auto latest = context.latestTranscriptTimeBefore(nextDay(calendar, day));
        if (!latest || *latest < day) break;
        ++snapshot.streakBefore;
        const TimePoint earlier = previousDay(calendar, day);
        if (earlier >= day) break;
        day = earlier;
    }
    snapshot.newest = context.newestTranscripts(newestLimit);
    snapshot.count = context.transcriptCount();
    return snapshot;
}

HomeMetrics computeHomeMetrics(const HomeSnapshot& snapshot, const CalendarHelper& calendar) {
    const TimePoint now = calendar.environment().currentTime();
    HomeMetrics metrics = todaysFigures(snapshot.recordsSince, calendar, now);
    // The days from the read's on are in the records; the streak before them is counted.
    std::set<TimePoint> days;
    DayLocator locator(calendar);
    for (const auto& record : snapshot.recordsSince) days.insert(locator.startOfDay(record->createdAt.get()));
    for (TimePoint day = calendar.startOfDay(now);; day = previousDay(calendar, day)) {
        if (day < snapshot.since) {
            if (day == snapshot.dayBefore) metrics.streakDays += snapshot.streakBefore;
            break;
        }
        if (days.count(day) == 0) break;
        ++metrics.streakDays;
    }
    return metrics;
}

std::vector<std::string> homeMetricTexts(const HomeMetrics& metrics, const std::string& locale) {
    // Whole minutes, halves to even.
    const auto minutes = std::isfinite(metrics.minutes) ? static_cast<std::int64_t>(std::nearbyint(metrics.minutes)) : 0;
    return {countText(metrics.wordCount, locale), countText(metrics.sessionCount, locale), countText(minutes, locale),
            countText(metrics.streakDays, locale)};
}

}  // namespace talvero::pages
