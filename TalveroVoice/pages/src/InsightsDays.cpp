/*
 * Keeps running totals for each calendar day and builds the insights summary from them, without
 * going back to the records. A background build fills a fresh set of totals from a store snapshot,
 * and the main thread then swaps it in. Changes reported while the build runs are queued and
 * applied after the swap; later ones are applied at once by subtracting the old tally and adding
 * the new one. This only works if each tally is taken away with the same values it was added with.
 */
#include "talvero/pages/InsightsDays.h"

#include "talvero/StoreError.h"
#include "talvero/TranscriptSource.h"

#include "BackgroundBuild.h"
#include "DayLocator.h"
#include "InsightsHours.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

namespace talvero::pages {

namespace {

// Audio is added up in whole microseconds, so taking a record away again
// leaves the sum exactly as it was.
std::int64_t wholeMicroseconds(double seconds) {
    // A NaN or infinity has no integer to round to. The clamp below caps the product at 1e18,
    // which fits the signed 64-bit maximum of about 9.2e18; 1.5 seconds becomes 1500000.
    if (!std::isfinite(seconds)) return 0;
    return std::llround(std::clamp(seconds, -1e12, 1e12) * 1e6);
}

// A value per key (an application label, a language), with the records behind it.
struct KeyedCount {
    std::uint32_t key = 0;
    std::int64_t value = 0;
    std::int64_t records = 0;
};

// Finds the key by linear search and adds to it, appending an entry at zero first if there is
// none. An entry lives as long as records stand behind it, not words: an application whose records
// hold no words stays listed, and taking its last record away removes it.
void addCount(std::vector<KeyedCount>& counts, std::uint32_t key, std::int64_t value, std::int64_t records) {
    auto found = std::find_if(counts.begin(), counts.end(), [key](const KeyedCount& count) { return count.key == key; });
    if (found == counts.end()) found = counts.insert(counts.end(), KeyedCount{key});
    found->value += value;
    found->records += records;
    if (found->records <= 0) counts.erase(found);
}

// Names kept once, as small numbers.
class NameTable {
public:
    // The key is the name's position in names_, taken before the push: the first name gets 0, the
    // second 1. Names are never removed, so a key handed out stays valid for the table's lifetime.
    std::uint32_t intern(const std::string& name) {
        const auto [found, added] = index_.try_emplace(name, static_cast<std::uint32_t>(names_.size()));
        if (added) names_.push_back(name);
        return found->second;
    }
    // There is no bounds check; the key must come from intern() on this same table.
    const std::string& operator[](std::uint32_t key) const { return names_[key]; }

private:
    std::vector<std::string> names_;
    std::unordered_map<std::string, std::uint32_t> index_;
};

}  // namespace

// All the totals of one reading, with the calendar, locator and hour reader used to place records
// in days and slots. Keys in a day's lists mean something only together with the two name tables
// here, so the whole object is replaced as one.
struct InsightsDays::Days {
    // What the records of one calendar day add up to.
    struct Day {
        std::int64_t records = 0;
        std::int64_t words = 0;
        std::int64_t cleanedOut = 0;
        std::int64_t microseconds = 0;
        std::array<std::int64_t, 4> slotWords{};
        // Kept beside the words so that a slot whose records have no words can be told from a slot
        // without records.
        std::array<std::int64_t, 4> slotRecords{};
        std::vector<KeyedCount> apps;       // label: words, records
        std::vector<KeyedCount> languages;  // language: records
    };

    // Made and filled on the reading thread, then used on the main thread
    // only; never moved (the locator holds its calendar).
    explicit Days(DateEnvironment dates) : calendar(std::move(dates)), locator(calendar), hours(calendar.environment()) {}

    // Remembers the label key for each application name, so appLabel() runs once per distinct
    // name. A missing or empty name is counted under the untitled label.
    std::uint32_t labelOf(const std::optional<std::string>& appName) {
        const std::string& name = appName && !appName->empty() ? *appName : untitled;
        auto found = labelOfApp.find(name);
        if (found == labelOfApp.end()) found = labelOfApp.emplace(name, labels.intern(appLabel(name))).first;
        return found->second;
    }

    // Asks the locator first and goes to the ICU reader only when the locator answers with a
    // negative hour.
    int hourOf(TimePoint time) {
        const int hour = locator.plainHour(time);
        return hour >= 0 ? hour : hours.hour(time);
    }

    // Adds a record's tally (sign 1) or takes it away (sign -1).
    void add(const TranscriptTally& tally, int sign) {
        const TimePoint start = locator.startOfDay(tally.createdAt);
        auto found = days.find(start);
        if (found == days.end()) {
            if (sign < 0) return;  // never counted
            found = days.emplace(start, Day{}).first;
        }
        Day& day = found->second;
        const std::int64_t words = sign * tally.textWords;
        day.records += sign;
        day.words += words;
        // The floor of zero is applied before the sign, so removal mirrors addition: 12 raw words
        // and 9 final ones add 3 and later take 3 away, while 5 raw and 8 final give 0 both times.
        day.cleanedOut += sign * std::max<std::int64_t>(0, tally.rawWords - tally.textWords);
        day.microseconds += sign * wholeMicroseconds(tally.duration);
        const int slot = insightsSlot(hourOf(tally.createdAt));
        day.slotWords[static_cast<std::size_t>(slot)] += words;
        day.slotRecords[static_cast<std::size_t>(slot)] += sign;
        // A source value that is not recognised is counted as dictation, and so appears among the
        // applications.
        const auto source = transcriptSourceFromRawValue(tally.sourceRaw).value_or(TranscriptSource::dictation);
        if (source == TranscriptSource::dictation || source == TranscriptSource::live) {
            addCount(day.apps, labelOf(tally.appName), words, sign);
        }
        addCount(day.languages, languages.intern(tally.language), sign, sign);
        // A day is dropped with its last record, so being in the map means having records.
        // empty(), the count of active days and the streak rely on that.
        if (day.records <= 0) days.erase(found);
    }

    // Being a member lets labelOf() bind a reference to either string without copying.
    const std::string untitled = "Talvero Vurer";
    CalendarHelper calendar;
    std::map<TimePoint, Day> days;
    NameTable labels;
    NameTable languages;
    std::unordered_map<std::string, std::uint32_t> labelOfApp;  // application name: label
    // Must stay declared after calendar: members are built in declaration order, and this one and
    // the hour reader are built from it.
    DayLocator locator;
    InsightsHourReader hours;
};

namespace {

// Thrown inside a snapshot's read when the reading is asked to stop.
struct InsightsReadStopped {};

}  // namespace

InsightsDays::InsightsDays(ModelContext& context, DateEnvironment dates, QObject* parent)
    : ViewModel(parent),
      context_(context),
      calendar_(dates),
      days_(std::make_unique<Days>(std::move(dates))),
      build_(std::make_unique<BackgroundBuild>(this)) {
    // After a clear or a failed read the totals are no basis for adjustment, so everything is read
    // again. During a build the change is only queued, because days_ is about to be replaced and
    // the change would be lost with it.
    keep(context.observeTranscriptChanges([this](const ModelContext::TranscriptChanges& changes) {
        if (changes.cleared || unreadable_) {
            read();
        } else if (build_->running()) {
            if (!changes.changes.empty()) waiting_.push_back(changes);
        } else {
            apply(changes);
        }
        Q_EMIT changed();
    }));
    // Counts written since these were read (an older file brought up to date).
    keep(context.observeRecount([this] {
        read();
        Q_EMIT changed();
    }));
    read();
}

InsightsDays::~InsightsDays() = default;

void InsightsDays::read() {
    ready_ = false;
    unreadable_ = false;
    // The snapshot taken next already holds these changes; applying them after the build would
    // count them twice.
    waiting_.clear();
    // Taken here: the saves after this moment are exactly those the
    // observer hears of.
    std::shared_ptr<ModelContext::Snapshot> snapshot;
    try {
        snapshot = context_.snapshot();
    } catch (const StoreError&) {
        // Stops any build still under way and leaves empty totals marked unreadable. ready_ is
        // still set, so nobody waits for a result, and the next reported change tries the read
        // again.
        build_->stop();
        days_->days.clear();
        unreadable_ = true;
        ready_ = true;
        return;
    }
    build_->start([this, snapshot = std::move(snapshot),
                   dates = calendar_.environment()](std::stop_token stop) mutable -> BackgroundBuild::Done {
        auto made = std::make_shared<std::unique_ptr<Days>>(std::make_unique<Days>(std::move(dates)));
        bool readable = true;
        try {
            snapshot->forEachStoredTally([&](const TranscriptTally& tally) {
                // Throwing is how the loop inside forEachStoredTally() is left early; the catch
                // below then returns an empty result, so nothing is published.
                if (stop.stop_requested()) throw InsightsReadStopped{};
                (*made)->add(tally, 1);
            });
        } catch (const InsightsReadStopped&) {
            return {};
        } catch (const StoreError&) {
            (*made)->days.clear();
            readable = false;
        }
        // Has to be asked before the snapshot is released on the next line.
        const bool counted = snapshot->storesWordCounts();
        snapshot.reset();  // ends its read on this thread
        // Runs on the main thread.
        return [this, made, readable, counted] {
            // The swap comes first, so that the queued changes land on the new totals. The queue
            // is emptied as it is taken, and its entries are applied in the order they arrived.
            days_ = std::move(*made);
            unreadable_ = !readable;
            for (const auto& changes : std::exchange(waiting_, {})) apply(changes);
            // Without the word counts the figures wait for the recount.
            ready_ = counted || !readable;
            Q_EMIT changed();
        };
    });
}

void InsightsDays::apply(const ModelContext::TranscriptChanges& changes) {
    for (const auto& change : changes.changes) {
        // Old before new: editing the only record of a day from 10 to 12 words removes the day and
        // then creates it again with 12.
        if (change.before) days_->add(*change.before, -1);
        if (change.after) days_->add(*change.after, 1);
    }
}

bool InsightsDays::ready() const { return ready_; }

bool InsightsDays::empty() const { return days_->days.empty(); }

// Adds up the day totals inside the range. The streak and the heat days look at the stored days
// directly, so they do not depend on rangeDays.
InsightsSummary InsightsDays::summary(int rangeDays) const {
    const auto& days = days_->days;
    const TimePoint today = calendar_.startOfDay(calendar_.environment().currentTime());
    // Steps by calendar day, not by 24 hours, which would miss midnight around a daylight-saving
    // change.
    const auto previousDay = [this](TimePoint day) { return calendar_.startOfDay(calendar_.addingDays(day, -1)); };
    InsightsSummary summary;

    std::map<TimePoint, std::int64_t> buckets;
    // Days are entered at zero first, so days without records still get a bucket. With rangeDays 7
    // these are today and the six days before it.
    for (int i = 0; i < rangeDays; ++i) buckets[calendar_.startOfDay(calendar_.addingDays(today, -i))] = 0;
    const InsightsRange range = insightsRange(calendar_, today, rangeDays);
    std::int64_t microseconds = 0;
    std::int64_t activeDays = 0;
    std::array<std::int64_t, 4> slotWords{}, slotRecords{};
    std::map<std::uint32_t, std::int64_t> appWords;
    std::map<std::uint32_t, std::int64_t> languageRecords;
    for (auto day = days.lower_bound(range.first); day != days.end() && day->first < range.end; ++day) {
        const auto& figures = day->second;
        ++activeDays;
        summary.sessions += figures.records;
        summary.totalWords += figures.words;
        summary.wordsCleanedOut += figures.cleanedOut;
        microseconds += figures.microseconds;
        buckets[day->first] += figures.words;
        for (std::size_t slot = 0; slot < 4; ++slot) {
            slotWords[slot] += figures.slotWords[slot];
            slotRecords[slot] += figures.slotRecords[slot];
        }
        for (const auto& app : figures.apps) appWords[app.key] += app.value;
        for (const auto& language : figures.languages) languageRecords[language.key] += language.records;
    }
    summary.totalDuration = static_cast<double>(microseconds) / 1e6;
    // Divides by days that have records, not by the range, and drops the remainder: 100 words over
    // 3 such days give 33.
    if (activeDays > 0) summary.wordsPerDay = summary.totalWords / activeDays;
    if (summary.sessions > 0) summary.wordsPerSession = summary.totalWords / summary.sessions;
    // Stops at the first day without records, so the streak is 0 until today has one.
    for (TimePoint day = today; days.contains(day); day = previousDay(day)) ++summary.dayStreak;

    summary.dailyBuckets.reserve(buckets.size());
    for (const auto& [date, words] : buckets) summary.dailyBuckets.push_back({date, words});

    static const char* const slotNames[] = {"Morning", "Afternoon", "Evening", "Night"};
    int best = -1;
    for (int slot = 0; slot < 4; ++slot) {
        const auto index = static_cast<std::size_t>(slot);
        // The strict comparison keeps the earlier slot on a tie: 40 words each in Morning and
        // Evening give Morning. A slot with records but no words can win if no other slot has
        // words.
        if (slotRecords[index] > 0 && (best < 0 || slotWords[index] > slotWords[static_cast<std::size_t>(best)]))
            best = slot;
    }
    summary.mostProductiveTime = best < 0 ? "—" : slotNames[best];

    std::vector<AppUsage> apps;
    for (const auto& [label, words] : appWords) apps.push_back({days_->labels[label], words, 0});
    summary.topApps = topAppRows(std::move(apps));

    std::map<TimePoint, std::int64_t> heat;
    for (int k = 0; k < 28; ++k) {
        const TimePoint day = calendar_.startOfDay(calendar_.addingDays(today, -k));
        const auto found = days.find(day);
        // Looked up with find() because the stored totals must not gain empty days from a query.
        heat[day] = found == days.end() ? 0 : found->second.words;
    }
    summary.heatDays = heatDayRows(heat);

    std::vector<LanguageCount> languages;
    for (const auto& [language, records] : languageRecords) languages.push_back({days_->languages[language], records});
    summary.languageCounts = sortedLanguageCounts(std::move(languages));
    return summary;
}

}  // namespace talvero::pages
