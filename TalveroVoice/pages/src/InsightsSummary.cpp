/*
 * Computes the whole insights summary in one pass over the records and remembers what it derived
 * from each, so that a repeated computation redoes little. compute() first drops the remembered
 * facts if the locale or zone changed, then lines them up with the new list, and then walks the
 * records. Each record's facts are reused or derived again, and its words flow into the range
 * totals, the heat days and the streak's set of days. Sorting, averages and fractions follow once
 * the walk is over.
 */
#include "talvero/pages/InsightsSummary.h"

#include "talvero/pages/WordCount.h"

#include "DayLocator.h"
#include "InsightsHours.h"
#include "TextMemo.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <unordered_map>

namespace talvero::pages {

namespace {

// These two give the memos below plain functions with exactly the signature their function
// pointers take.
std::int64_t wordsOf(const std::string& text) { return countWords(text); }
std::string labelOf(const std::string& name) { return appLabel(name); }

}  // namespace

// What one record contributes, with the values it was derived from: a record
// whose values all still match needs no ICU work. Kept in the order of the
// records last computed over; a new record at a reused address is checked
// like any other.
struct InsightsRecordFacts {
    std::string text, rawText, sourceRaw;
    std::optional<std::string> appName;
    TimePoint createdAt;
    TimePoint day;
    int hour = -1;                // in the calendar's zone; -1: not read yet
    std::int64_t textWords = -1;  // -1: not counted yet
    std::int64_t rawWords = -1;
    bool countsForApps = false;   // a dictation or live record
    std::string label;            // its application label, when it counts
    // False in a newly made entry, so that its default values are never taken for facts that
    // happen to match a record.
    bool derived = false;

    // Compares every record value the stored facts depend on, the cheap time first. Duration and
    // language are left out because compute() reads them from the record each time. A fact derived
    // from a further field needs that field stored and compared here too.
    bool matches(const TranscriptRecord& record) const {
        return record.createdAt.get() == createdAt && record.text.get() == text && record.rawText.get() == rawText &&
               record.sourceRaw.get() == sourceRaw && record.appName.get() == appName;
    }
};

struct InsightsCalculator::Memos {
    TextMemo<std::int64_t, std::int64_t (*)(const std::string&)> words{&wordsOf};
    TextMemo<std::string, std::string (*)(const std::string&)> labels{&labelOf};
    // The records of the last computation, in order, and their facts.
    std::vector<const TranscriptRecord*> order;
    // facts[i] belongs to order[i]; the two are replaced or cleared together and have the same
    // length.
    std::vector<InsightsRecordFacts> facts;
    // The calendar the days and hours were read in.
    std::string locale, timeZone;

    // Lines the facts up with `records`, carrying over those of records seen before.
    void follow(const RecordList& records) {
        // If the same records come in the same order, the facts already line up and nothing is
        // rebuilt. Only addresses are compared here; changed contents are caught later by
        // matches().
        bool same = records.size() == order.size();
        for (std::size_t i = 0; same && i < records.size(); ++i) same = records[i].get() == order[i];
        if (same) return;
        std::unordered_map<const TranscriptRecord*, std::size_t> previous;
        previous.reserve(order.size());
        for (std::size_t i = 0; i < order.size(); ++i) previous.emplace(order[i], i);
        // Starts with underived entries, so records not seen before are filled in by factsAt().
        // Facts of records no longer listed go away with the old vector.
        std::vector<InsightsRecordFacts> carried(records.size());
        std::vector<const TranscriptRecord*> newOrder(records.size());
        for (std::size_t i = 0; i < records.size(); ++i) {
            newOrder[i] = records[i].get();
            if (const auto found = previous.find(newOrder[i]); found != previous.end()) {
                carried[i] = std::move(facts[found->second]);
            }
        }
        order = std::move(newOrder);
        facts = std::move(carried);
    }

    // Returns the facts for one position, deriving them again if the record changed. follow() must
    // have run for this list first, since the index goes straight into facts. The reference holds
    // until facts is next replaced or cleared.
    InsightsRecordFacts& factsAt(std::size_t index, const TranscriptRecord& record, DayLocator& locator) {
        auto& entry = facts[index];
        if (!entry.derived || !entry.matches(record)) {
            // Resets the whole entry, so that an hour or a word count read from the old values
            // cannot survive.
            entry = InsightsRecordFacts{};
            entry.text = record.text.get();
            entry.rawText = record.rawText.get();
            entry.sourceRaw = record.sourceRaw.get();
            entry.appName = record.appName.get();
            entry.createdAt = record.createdAt.get();
            entry.day = locator.startOfDay(entry.createdAt);
            const TranscriptSource source = record.source();
            entry.countsForApps = source == TranscriptSource::dictation || source == TranscriptSource::live;
            if (entry.countsForApps) {
                const auto& appName = entry.appName;
                entry.label = labels(appName && !appName->empty() ? *appName : std::string("Talvero Vurer"));
            }
            entry.derived = true;
        }
        return entry;
    }
    // Counts on first use and keeps the result in the entry, so records outside both the range and
    // the heat days are never counted. The marker is -1 because 0 is a real count.
    std::int64_t textWords(InsightsRecordFacts& entry) {
        if (entry.textWords < 0) entry.textWords = words(entry.text);
        return entry.textWords;
    }
    std::int64_t rawWords(InsightsRecordFacts& entry) {
        if (entry.rawWords < 0) entry.rawWords = words(entry.rawText);
        return entry.rawWords;
    }
    void endPass() {
        words.endPass();
        labels.endPass();
    }
};

InsightsCalculator::InsightsCalculator() : memos_(std::make_unique<Memos>()) {}
InsightsCalculator::~InsightsCalculator() = default;

// The same steps, in the same order and over the same containers, as the
// functions of InsightsFigures.cpp, so ties and sums come out alike.
InsightsSummary InsightsCalculator::compute(const RecordList& records, const CalendarHelper& calendar, int rangeDays) {
    auto& memos = *memos_;
    // Days and hours belong to one zone: another one reads them again.
    const auto& environment = calendar.environment();
    // Clearing both vectors makes follow() start with underived entries. The word and label memos
    // stay, since they depend on text alone.
    if (environment.locale != memos.locale || environment.timeZone != memos.timeZone) {
        memos.facts.clear();
        memos.order.clear();
        memos.locale = environment.locale;
        memos.timeZone = environment.timeZone;
    }
    InsightsSummary summary;
    const TimePoint cutoff = insightsCutoff(calendar, rangeDays);
    const TimePoint now = calendar.environment().currentTime();
    const TimePoint today = calendar.startOfDay(now);

    std::map<TimePoint, std::int64_t> buckets;
    for (int i = 0; i < rangeDays; ++i) buckets[calendar.startOfDay(calendar.addingDays(today, -i))] = 0;
    std::map<TimePoint, std::int64_t> heat;
    // The 28 heat days are fixed and do not follow rangeDays.
    for (int k = 0; k < 28; ++k) heat[calendar.startOfDay(calendar.addingDays(today, -k))] = 0;
    const TimePoint heatFirst = heat.begin()->first;
    const TimePoint heatEnd = calendar.startOfDay(calendar.addingDays(today, 1));

    // The streak looks at allDays, which takes in records older than the range, while the daily
    // average divides by activeDays, which does not.
    std::set<TimePoint> allDays, activeDays;
    std::int64_t slotTotals[4] = {0, 0, 0, 0};
    bool slotPresent[4] = {false, false, false, false};
    std::unordered_map<std::string, std::int64_t> apps;
    std::unordered_map<std::string, std::int64_t> languages;
    InsightsHourReader hours(calendar.environment());
    DayLocator locator(calendar);

    // Records are newest first: consecutive ones mostly share a day, so the
    // per-day containers are updated once per run of one day.
    struct DayRun {
        TimePoint day{};
        bool started = false;
        // Set by any record in the range, even one without words, so that its day still counts as
        // active.
        bool inRange = false;
        std::int64_t inRangeWords = 0;
        bool inHeat = false;
        std::int64_t heatWords = 0;
    } run;
    // Writes the finished run into the per-day containers. They are added to, not overwritten, so
    // a day that turns up again in a later run still sums correctly; the order of the records
    // affects only speed.
    const auto flush = [&] {
        if (!run.started) return;
        allDays.insert(run.day);
        if (run.inRange) {
            activeDays.insert(run.day);
            buckets[run.day] += run.inRangeWords;
        }
        if (run.inHeat) {
            if (const auto found = heat.find(run.day); found != heat.end()) found->second += run.heatWords;
        }
    };
    memos.follow(records);
    for (std::size_t index = 0; index < records.size(); ++index) {
        const auto& record = records[index];
        auto& facts = memos.factsAt(index, *record, locator);
        const TimePoint created = facts.createdAt;
        // A change of day closes the run. With Monday records of 10 and 5 words followed by a
        // Sunday one of 7, Monday's 15 is written when the Sunday record arrives.
        if (!run.started || facts.day != run.day) {
            flush();
            run = DayRun{facts.day, true};
        }
        if (created >= heatFirst && created < heatEnd) {
            run.inHeat = true;
            run.heatWords += memos.textWords(facts);
        }
        // Older records leave only here, after the heat days and the run have seen them, since
        // both the heat map and the streak reach beyond the range.
        if (!(created >= cutoff)) continue;
        const std::int64_t textWords = memos.textWords(facts);
        ++summary.sessions;
        summary.totalWords += textWords;
        summary.totalDuration += record->duration.get();
        run.inRange = true;
        run.inRangeWords += textWords;
        // The hour is needed only for records in the range, so it is read here and not in
        // factsAt(). It is kept in the facts for the next computation, with ICU asked only when
        // the locator gives a negative hour.
        if (facts.hour < 0) {
            facts.hour = locator.plainHour(created);
            if (facts.hour < 0) facts.hour = hours.hour(created);
        }
        const int slot = insightsSlot(facts.hour);
        slotTotals[slot] += textWords;
        slotPresent[slot] = true;
        // The floor per record keeps a text longer than its raw form from lowering the sum.
        summary.wordsCleanedOut += std::max<std::int64_t>(0, memos.rawWords(facts) - textWords);
        if (facts.countsForApps) apps[facts.label] += textWords;
        languages[record->language.get()] += 1;
    }
    // The last run has no following record to close it; without this call its day would be missing
    // from the totals and the streak.
    flush();
    memos.endPass();

    // Walks back a calendar day at a time until a day has no record; without one today the streak
    // is 0.
    for (TimePoint day = today; allDays.count(day) != 0; day = calendar.startOfDay(calendar.addingDays(day, -1))) {
        ++summary.dayStreak;
    }
    if (!activeDays.empty()) summary.wordsPerDay = summary.totalWords / static_cast<std::int64_t>(activeDays.size());
    if (summary.sessions > 0) summary.wordsPerSession = summary.totalWords / summary.sessions;

    summary.dailyBuckets.reserve(buckets.size());
    for (const auto& [date, total] : buckets) summary.dailyBuckets.push_back({date, total});

    static const char* const slotNames[] = {"Morning", "Afternoon", "Evening", "Night"};
    int best = -1;
    for (int slot = 0; slot < 4; ++slot) {
        // A tie keeps the earlier slot, and a slot without records is never chosen.
        if (slotPresent[slot] && (best < 0 || slotTotals[slot] > slotTotals[best])) best = slot;
    }
    summary.mostProductiveTime = best < 0 ? "—" : slotNames[best];

    summary.topApps.reserve(apps.size());
    for (const auto& [name, total] : apps) summary.topApps.push_back({name, total, 0});
    std::sort(summary.topApps.begin(), summary.topApps.end(),
              [](const AppUsage& a, const AppUsage& b) { return a.words > b.words; });
    if (summary.topApps.size() > 5) summary.topApps.resize(5);
    // Starting at 1 avoids a division by zero when no row has words. It is taken after the cut to
    // five, so the fractions compare the rows shown.
    std::int64_t appDivisor = 1;
    for (const auto& row : summary.topApps) appDivisor = std::max(appDivisor, row.words);
    for (auto& row : summary.topApps) row.fraction = static_cast<double>(row.words) / static_cast<double>(appDivisor);

    // Scales each day against the busiest of the 28: with a peak of 400 words, a day of 100 gets
    // 0.25. If all are empty, each gets 0.
    std::int64_t heatDivisor = 1;
    for (const auto& [date, total] : heat) heatDivisor = std::max(heatDivisor, total);
    summary.heatDays.reserve(heat.size());
    for (const auto& [date, total] : heat) {
        summary.heatDays.push_back({date, total, static_cast<double>(total) / static_cast<double>(heatDivisor)});
    }

    summary.languageCounts.reserve(languages.size());
    for (const auto& [code, count] : languages) summary.languageCounts.push_back({code, count});
    std::sort(summary.languageCounts.begin(), summary.languageCounts.end(),
              [](const LanguageCount& a, const LanguageCount& b) { return a.count > b.count; });
    return summary;
}

}  // namespace talvero::pages
