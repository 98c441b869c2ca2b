/*
 * Computes the insights figures directly from lists of records, one function per figure. The
 * caller first narrows a list with recordsInRange() and passes the result to the functions that
 * take inRange; the streakless heat map instead takes the full list and selects its own 28 days.
 * Days and hours are read in the calendar's own zone. The row builders for applications, heat days
 * and languages work on totals already added up, so other code that has such totals can share
 * their sorting and scaling.
 */
#include "talvero/pages/InsightsFigures.h"

#include "talvero/LanguageOption.h"
#include "talvero/pages/HistoryFilter.h"
#include "talvero/pages/WordCount.h"

#include "DayLocator.h"
#include "IcuDates.h"
#include "InsightsHours.h"

#include <unicode/calendar.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <unordered_map>

namespace talvero::pages {

// Shows whole seconds below a minute, whole minutes below an hour and then hours with one decimal.
// Parts are cut off, not rounded, up to the minute: 59.9 gives "59s", 3599 gives "59m" and 5400
// gives 90 minutes, so "1.5h". Negative or non-finite input gives "0s".
std::string formatInsightsDuration(double seconds) {
    if (!std::isfinite(seconds) || seconds < 0) return "0s";
    if (seconds < 60) return std::to_string(static_cast<long long>(seconds)) + "s";
    // The cap keeps the conversion within long long, since converting a double that does not fit
    // is undefined.
    const auto minutes = static_cast<long long>(std::min(seconds / 60.0, 9.0e15));
    if (minutes <= 59) return std::to_string(minutes) + "m";
    char text[64];
    std::snprintf(text, sizeof text, "%.1fh", static_cast<double>(minutes) / 60.0);
    return text;
}

// Returns a span that starts at midnight of the first day and ends before tomorrow. A rangeDays of
// 7 starts six days before today; 0 or less is treated as 1. If the calendar gives no later day,
// the end falls back to 24 hours after today, so the span is never empty.
InsightsRange insightsRange(const CalendarHelper& calendar, TimePoint today, int rangeDays) {
    const TimePoint tomorrow = calendar.startOfDay(calendar.addingDays(today, 1));
    return {calendar.startOfDay(calendar.addingDays(today, -(std::max(rangeDays, 1) - 1))),
            tomorrow > today ? tomorrow : today + std::chrono::hours(24)};
}

RecordList recordsInRange(const RecordList& records, const CalendarHelper& calendar, int rangeDays) {
    const auto range =
        insightsRange(calendar, calendar.startOfDay(calendar.environment().currentTime()), rangeDays);
    RecordList kept;
    for (const auto& record : records) {
        if (range.contains(record->createdAt.get())) kept.push_back(record);
    }
    return kept;
}

std::int64_t totalWords(const RecordList& records) {
    std::int64_t words = 0;
    for (const auto& record : records) words += countWords(record->text.get());
    return words;
}

double totalDuration(const RecordList& records) {
    double seconds = 0;
    for (const auto& record : records) seconds += record->duration.get();
    return seconds;
}

// Counts distinct days that have a record, so idle days do not lower the average: 300 words on 2
// days of a 7-day range give 150. The remainder is dropped.
std::int64_t wordsPerActiveDay(const RecordList& inRange, const CalendarHelper& calendar) {
    std::set<TimePoint> days;
    DayLocator locator(calendar);
    for (const auto& record : inRange) days.insert(locator.startOfDay(record->createdAt.get()));
    if (days.empty()) return 0;
    return totalWords(inRange) / static_cast<std::int64_t>(days.size());
}

std::int64_t wordsPerSession(const RecordList& inRange) {
    if (inRange.empty()) return 0;
    return totalWords(inRange) / static_cast<std::int64_t>(inRange.size());
}

// The floor is applied to each record, so text that grew does not cancel words removed elsewhere:
// 10 to 7 and 5 to 8 give 3, not 0.
std::int64_t wordsCleanedOut(const RecordList& inRange) {
    std::int64_t removed = 0;
    for (const auto& record : inRange) {
        removed += std::max<std::int64_t>(0, countWords(record->rawText.get()) - countWords(record->text.get()));
    }
    return removed;
}

// Builds an ICU calendar on every call; a loop should hold one InsightsHourReader instead, as
// mostProductiveTime() does.
int hourOfDay(const CalendarHelper& calendar, TimePoint time) {
    return InsightsHourReader(calendar.environment()).hour(time);
}

std::string mostProductiveTime(const RecordList& inRange, const CalendarHelper& calendar) {
    if (inRange.empty()) return "—";
    static const char* const slotNames[] = {"Morning", "Afternoon", "Evening", "Night"};
    std::int64_t totals[4] = {0, 0, 0, 0};
    // Tells a slot with records but no words from an unused one, which must not be picked.
    bool present[4] = {false, false, false, false};
    InsightsHourReader hours(calendar.environment());
    DayLocator locator(calendar);
    for (const auto& record : inRange) {
        const TimePoint created = record->createdAt.get();
        int hour = locator.plainHour(created);
        if (hour < 0) hour = hours.hour(created);
        const int slot = insightsSlot(hour);
        totals[slot] += countWords(record->text.get());
        present[slot] = true;
    }
    int best = -1;
    for (int slot = 0; slot < 4; ++slot) {
        // On equal totals the earlier slot stays. The list is not empty here, so at least one slot
        // is present and best ends up a valid index.
        if (present[slot] && (best < 0 || totals[slot] > totals[best])) best = slot;
    }
    return slotNames[best];
}

std::vector<DayWords> dailyBuckets(const RecordList& inRange, const CalendarHelper& calendar, int rangeDays) {
    std::map<TimePoint, std::int64_t> days;
    const TimePoint today = calendar.startOfDay(calendar.environment().currentTime());
    for (int i = 0; i < rangeDays; ++i) days[calendar.startOfDay(calendar.addingDays(today, -i))] = 0;
    DayLocator locator(calendar);
    for (const auto& record : inRange) {
        // A record outside the days entered above would create a bucket of its own, so the list
        // should already be limited to the same range.
        days[locator.startOfDay(record->createdAt.get())] += countWords(record->text.get());
    }
    std::vector<DayWords> buckets;
    buckets.reserve(days.size());
    for (const auto& [date, words] : days) buckets.push_back({date, words});
    return buckets;
}

// Aims at about seven labels: 30 days give a stride of 4. Short ranges give 1, so the stride is
// never 0.
int xAxisStride(int rangeDays) { return rangeDays < 7 ? 1 : rangeDays / 7; }

// Picks the smallest step from 1, 2, 5, 10, 20, 50 and so on that covers the maximum in at most
// five intervals. For 120, a step of 20 would need 6 intervals and 50 needs 3, so the marks are 0,
// 50, 100 and 150. The last mark is at or above the maximum.
std::vector<std::int64_t> yAxisMarks(std::int64_t maximum) {
    if (maximum <= 0) return {0};
    std::int64_t step = 1;
    for (std::int64_t magnitude = 1;; magnitude *= 10) {
        bool found = false;
        for (const std::int64_t factor : {1, 2, 5}) {
            // Adding the step less one before dividing rounds the number of intervals up: 120 at
            // step 50 is 169 / 50, which is 3.
            if ((maximum + factor * magnitude - 1) / (factor * magnitude) <= 5) {
                step = factor * magnitude;
                found = true;
                break;
            }
        }
        if (found) break;
    }
    std::vector<std::int64_t> marks;
    for (std::int64_t value = 0;; value += step) {
        marks.push_back(value);
        if (value >= maximum) break;
    }
    return marks;
}

namespace {

bool insightsContains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

}  // namespace

// Matches on the folded name but returns an unmatched name as it was given. The phone test comes
// first, so it wins for a name that also contains an audio file ending.
std::string appLabel(const std::string& name) {
    const std::string lowered = searchFolded(name);
    if (insightsContains(lowered, "iphone")) return "iPhone";
    if (insightsContains(lowered, ".wav") || insightsContains(lowered, ".m4a")) return "Imported audio";
    return name;
}

std::string appSymbol(const std::string& label) {
    const std::string l = searchFolded(label);
    // The label records without an application get is this application's own name.
    if (l == "talvero vurer" || l == "talvero voice") return "waveform";
    if (l == "iphone") return "iphone";
    if (l == "imported audio") return "doc";
    if (insightsContains(l, "slack")) return "number";
    if (insightsContains(l, "mail")) return "envelope";
    if (insightsContains(l, "notes")) return "note.text";
    // Has to come before the test for "code", which every name containing "xcode" also passes.
    if (insightsContains(l, "xcode")) return "hammer";
    if (insightsContains(l, "cursor") || insightsContains(l, "code")) return "chevron.left.forwardslash.chevron.right";
    if (insightsContains(l, "terminal")) return "terminal";
    if (insightsContains(l, "safari")) return "safari";
    if (insightsContains(l, "chrome")) return "globe";
    return "macwindow";
}

// Expects the exact slot names that mostProductiveTime() returns; its dash for no records falls
// through to the clock.
std::string timeOfDaySymbol(const std::string& slot) {
    if (slot == "Morning") return "sunrise";
    if (slot == "Afternoon") return "sun.max";
    if (slot == "Evening") return "sunset";
    if (slot == "Night") return "moon";
    return "clock";
}

std::vector<AppUsage> topApps(const RecordList& inRange) {
    std::unordered_map<std::string, std::int64_t> totals;
    for (const auto& record : inRange) {
        const TranscriptSource source = record->source();
        if (source != TranscriptSource::dictation && source != TranscriptSource::live) continue;
        const auto& appName = record->appName.get();
        const std::string name = appName && !appName->empty() ? *appName : std::string("Talvero Vurer");
        // Added up by label, not by name, so imported files or phones with different names share
        // one row.
        totals[appLabel(name)] += countWords(record->text.get());
    }
    std::vector<AppUsage> rows;
    rows.reserve(totals.size());
    for (const auto& [name, words] : totals) rows.push_back({name, words, 0});
    return topAppRows(std::move(rows));
}

// Orders by words and then by name, because rows taken from a hash map arrive in no fixed order.
// Fractions are relative to the largest row kept: 200 and 50 words become 1.0 and 0.25. The
// divisor starts at 1, so rows without words do not divide by zero.
std::vector<AppUsage> topAppRows(std::vector<AppUsage> rows) {
    std::sort(rows.begin(), rows.end(), [](const AppUsage& a, const AppUsage& b) {
        return a.words != b.words ? a.words > b.words : a.name < b.name;
    });
    if (rows.size() > 5) rows.resize(5);
    std::int64_t divisor = 1;
    for (const auto& row : rows) divisor = std::max(divisor, row.words);
    for (auto& row : rows) row.fraction = static_cast<double>(row.words) / static_cast<double>(divisor);
    return rows;
}

// Rows come out oldest first, following the map's order, and are scaled against the busiest day,
// again with a divisor of at least 1.
std::vector<HeatDay> heatDayRows(const std::map<TimePoint, std::int64_t>& days) {
    std::int64_t divisor = 1;
    for (const auto& [date, words] : days) divisor = std::max(divisor, words);
    std::vector<HeatDay> heat;
    heat.reserve(days.size());
    for (const auto& [date, words] : days) {
        heat.push_back({date, words, static_cast<double>(words) / static_cast<double>(divisor)});
    }
    return heat;
}

std::vector<HeatDay> heatDays(const RecordList& records, const CalendarHelper& calendar) {
    std::map<TimePoint, std::int64_t> days;
    const TimePoint today = calendar.startOfDay(calendar.environment().currentTime());
    for (int k = 0; k < 28; ++k) days[calendar.startOfDay(calendar.addingDays(today, -k))] = 0;
    // Only records inside the 28 days are placed; the rest are skipped by time.
    const TimePoint first = days.begin()->first;
    const TimePoint end = calendar.startOfDay(calendar.addingDays(today, 1));
    DayLocator locator(calendar);
    for (const auto& record : records) {
        const TimePoint created = record->createdAt.get();
        if (created < first || created >= end) continue;
        const auto day = days.find(locator.startOfDay(created));
        // find() keeps the result at the days entered above, where operator[] could add another.
        if (day != days.end()) day->second += countWords(record->text.get());
    }
    return heatDayRows(days);
}

std::string languageName(const std::string& code) {
    for (const auto& option : LanguageOption::all()) {
        if (option.code() == code) return option.name();
    }
    icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(code);
    // The root locale keeps the result independent of the user's settings; under Turkish rules
    // "it" would get a dotted capital I.
    unicode.toUpper(icu::Locale::getRoot());
    std::string upper;
    unicode.toUTF8String(upper);
    return upper;
}

std::vector<LanguageCount> languageCounts(const RecordList& inRange) {
    std::unordered_map<std::string, std::int64_t> counts;
    for (const auto& record : inRange) counts[record->language.get()] += 1;
    std::vector<LanguageCount> list;
    list.reserve(counts.size());
    for (const auto& [code, count] : counts) list.push_back({code, count});
    return sortedLanguageCounts(std::move(list));
}

// The code breaks ties, so equal counts keep the same order from one run to the next.
std::vector<LanguageCount> sortedLanguageCounts(std::vector<LanguageCount> counts) {
    std::sort(counts.begin(), counts.end(), [](const LanguageCount& a, const LanguageCount& b) {
        return a.count != b.count ? a.count > b.count : a.code < b.code;
    });
    return counts;
}

}  // namespace talvero::pages
