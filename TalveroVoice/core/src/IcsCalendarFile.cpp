/*
 * Turns the bytes of a calendar file into a libical component tree and answers window queries by
 * walking that tree. read() checks the file, decodes it to UTF-8, parses it and notes each
 * VCALENDAR with its title and colour; open() takes the same path and drops the reason for a
 * failure. occurrences() expands the events anew on each call and keeps no results. libical's
 * iterators live inside the shared tree, so even this const query changes state there. read() has
 * to come first, because it loads the library inside a try and makes its errors non-fatal.
 */
#include "IcsCalendarFile.h"

#include "IcsText.h"
#include "LibIcal.h"
#include "LocalCalendar.h"

#include "platform/log/SystemLog.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cctype>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <set>
#include <string>

namespace talvero {

namespace fs = std::filesystem;

// The component pointers in `calendars` point into the tree under `root` and are valid only as
// long as it is. For a file with one VCALENDAR the entry is the root itself, so freeing entries as
// well would free it twice.
struct IcsCalendarFile::Impl {
    struct CalendarOfFile {
        icalcomponent* component = nullptr;  // owned by root
        std::string title;
        std::string color;
    };
    icalcomponent* root = nullptr;
    std::vector<CalendarOfFile> calendars;

    ~Impl() {
        // The root is null when the parser returned nothing; read() then refuses the file and
        // destroys the Impl in that state.
        if (root) libical().icalcomponent_free(root);
    }
};

namespace {

// Stops a rule that recurs every second from running for ever over old years.
constexpr int kMaxRuleSteps = 200000;

// Must run after libical() has succeeded, since the lambda calls into the library. The setting
// belongs to the whole process, so one call serves every file.
void makeIcalErrorsNonFatal() {
    static std::once_flag once;
    // libical's default may abort the process on a malformed file.
    std::call_once(once, [] { libical().icalerror_set_errors_are_fatal(0); });
}

// Decides which zone a time is read in. A null time gives nothing, and a date becomes midnight in
// `local`. 20240305T090000Z is 09:00 UTC whatever `local` is, while the same text without the Z
// and without a zone is 09:00 in `local`.
std::optional<WallTime> icsInstant(const icaltimetype& time, const LocalCalendar& local) {
    if (libical().icaltime_is_null_time(time)) return std::nullopt;
    if (time.is_date) return local.instant(time.year, time.month, time.day, 0, 0, 0);
    if (!libical().icaltime_is_utc(time) && !time.zone) {
        return local.instant(time.year, time.month, time.day, time.hour, time.minute, time.second);  // floating
    }
    const LibIcal& ical = libical();
    const icaltimezone* zone = ical.icaltime_is_utc(time) ? ical.icaltimezone_get_utc_timezone() : time.zone;
    const time_t seconds = ical.icaltime_as_timet_with_zone(time, const_cast<icaltimezone*>(zone));
    return WallTime(std::chrono::seconds(seconds));
}

// Fractions of a second are dropped: 09:00:00.7 UTC on 5 March 2024 gives "20240305T090000Z".
// Because the stamp is in UTC, the two passes through an hour repeated in autumn still get
// different stamps.
std::string utcStamp(WallTime time) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
    std::tm parts{};
    gmtime_r(&seconds, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &parts);
    return text;
}

// Collected before any other call on the component: libical keeps one
// iterator per component, and most getters restart it.
template <typename Item, typename Kind>
std::vector<Item*> icsCollect(icalcomponent* owner, Kind kind, Item* (*first)(icalcomponent*, Kind),
                              Item* (*next)(icalcomponent*, Kind)) {
    std::vector<Item*> items;
    for (Item* item = first(owner, kind); item; item = next(owner, kind)) items.push_back(item);
    return items;
}

// Finds direct children only, not components nested deeper. The pointers remain the property of
// the tree.
std::vector<icalcomponent*> childrenOf(icalcomponent* parent, icalcomponent_kind kind) {
    return icsCollect(parent, kind, libical().icalcomponent_get_first_component,
                      libical().icalcomponent_get_next_component);
}

std::vector<icalproperty*> propertiesOf(icalcomponent* component, icalproperty_kind kind) {
    return icsCollect(component, kind, libical().icalcomponent_get_first_property,
                      libical().icalcomponent_get_next_property);
}

// "#rrggbb" from "#rrggbb" or "#rrggbbaa"; empty for anything else.
std::string icsColor(std::string value) {
    // Seven characters are '#' and six digits, nine add the alpha pair, which is cut off below:
    // "#FF2D55FF" becomes "#ff2d55". The size test comes first so that front() is not called on an
    // empty string.
    if ((value.size() != 7 && value.size() != 9) || value.front() != '#') return {};
    if (!std::all_of(value.begin() + 1, value.end(), [](unsigned char c) { return std::isxdigit(c); })) return {};
    std::transform(value.begin(), value.end(), value.begin(), [](unsigned char c) { return std::tolower(c); });
    return value.substr(0, 7);
}

// The calendar's name (the file's name when it has none) and colour.
void describeCalendar(icalcomponent* component, const fs::path& file, std::string& title, std::string& color) {
    title = file.stem().string();
    // All properties are walked and compared by name, because X- properties have no kind of their
    // own to ask for.
    for (icalproperty* property : propertiesOf(component, ICAL_ANY_PROPERTY)) {
        const char* name = libical().icalproperty_get_property_name(property);
        const char* value = libical().icalproperty_get_value_as_string(property);
        if (!name || !value) continue;
        const std::string key(name);
        if (key == "X-WR-CALNAME" && *value) {
            title = value;
        } else if (key == "X-APPLE-CALENDAR-COLOR" || key == "COLOR") {
            // A colour that is not in hex, such as "red", comes back empty and leaves an earlier
            // one in place. Among several readable colours the last one wins.
            if (std::string read = icsColor(value); !read.empty()) color = std::move(read);
        }
    }
}

// A missing UID becomes an empty string, as a std::string must not be built from a null pointer.
std::string uidOf(icalcomponent* event) {
    const char* uid = libical().icalcomponent_get_uid(event);
    return uid ? uid : "";
}

// `end` is never before `start`, so their difference can serve as the length of each occurrence.
// `days` is filled in only when allDay is set.
struct EventTimes {
    WallTime start;
    WallTime end;
    bool allDay = false;
    int days = 0;  // calendar days an all-day event spans
};

// Gives nothing when DTSTART is missing, and occurrences() then skips the event. An end that is
// missing or not later than the start is replaced by the start, which makes it an instant event.
std::optional<EventTimes> eventTimes(icalcomponent* event, const LocalCalendar& local) {
    const icaltimetype dtstart = libical().icalcomponent_get_dtstart(event);
    const auto start = icsInstant(dtstart, local);
    if (!start) return std::nullopt;
    EventTimes times{*start, *start, dtstart.is_date != 0, 0};
    if (const auto end = icsInstant(libical().icalcomponent_get_dtend(event), local); end && *end > *start) {
        times.end = *end;
    }
    if (times.allDay) {
        const auto hours = std::chrono::duration_cast<std::chrono::hours>(times.end - times.start).count();
        // Adding 12 before dividing rounds to the nearest day: 23 hours give 35 / 24 = 1, 25 hours
        // give 37 / 24 = 1, and two days that lose an hour give 59 / 24 = 2.
        times.days = static_cast<int>((hours + 12) / 24);  // DST days are 23 or 25 hours long
    }
    return times;
}

}  // namespace

IcsCalendarFile::IcsCalendarFile(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// The moves and the destructor are defaulted here and not in the header, because unique_ptr needs
// the complete Impl to delete it.
IcsCalendarFile::IcsCalendarFile(IcsCalendarFile&&) noexcept = default;
IcsCalendarFile& IcsCalendarFile::operator=(IcsCalendarFile&&) noexcept = default;
IcsCalendarFile::~IcsCalendarFile() = default;

// The answer holds only for the moment it is asked, so read() opens the file itself and tests its
// own stream again.
std::optional<std::string> IcsCalendarFile::precheck(const fs::path& file) {
    std::error_code error;
    // status() follows symbolic links, so a link to a regular file passes. The error_code overload
    // reports a failure without throwing.
    const fs::file_status status = fs::status(file, error);
    if (!fs::exists(status)) return "it is not there any more";
    // Tested before the open further down, since opening a pipe for reading would wait for a
    // writer.
    if (!fs::is_regular_file(status)) return "it is not a file";
    const std::uintmax_t bytes = fs::file_size(file, error);
    if (error) return "it cannot be opened (" + error.message() + ")";
    // The limit itself is allowed: 67108864 bytes pass, one more is refused.
    if (bytes > maxFileBytes) return "it is larger than 64 MB";
    if (bytes == 0) return "it is empty";
    // The stream need not set errno, so an old value is cleared first; if it is still 0 after a
    // failed open, the message falls back to EACCES.
    errno = 0;
    std::ifstream in(file, std::ios::binary);
    if (!in) return "it cannot be opened (" + std::string(std::strerror(errno != 0 ? errno : EACCES)) + ")";
    return std::nullopt;
}

// The result holds either a file and an empty problem, or no file and a reason. Every refusal goes
// through `refused`, which keeps the two in step.
IcsCalendarFile::Reading IcsCalendarFile::read(const fs::path& file) {
    const auto refused = [](std::string problem) { return Reading{std::nullopt, std::move(problem)}; };
    if (auto problem = precheck(file)) return refused(std::move(*problem));
    errno = 0;
    std::ifstream in(file, std::ios::binary);
    if (!in) return refused("it cannot be opened (" + std::string(std::strerror(errno != 0 ? errno : EACCES)) + ")");
    // The extra parentheses around the first argument keep this from being read as a function
    // declaration.
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return refused("it cannot be read to its end");
    const std::string text = icsTextAsUtf8(std::move(bytes)).utf8;
    // Catches a file of blanks and line ends, which has a size above zero and so got past
    // precheck().
    if (text.find_first_not_of(" \t\r\n") == std::string::npos) return refused("it is empty");

    try {
        libical();
    } catch (const std::exception& failure) {
        // Without the library no calendar file can be read; flood-limited.
        platform::log::writeSystemLog(platform::log::Priority::error, failure.what());
        return refused("the calendar library libical is not installed on this computer");
    }
    makeIcalErrorsNonFatal();
    auto impl = std::make_unique<Impl>();
    // The Impl owns the tree from here on, so a refusal below frees it too.
    impl->root = libical().icalparser_parse_string(text.c_str());
    if (impl->root) {
        if (libical().icalcomponent_isa(impl->root) == ICAL_VCALENDAR_COMPONENT) {
            impl->calendars.push_back({impl->root, {}, {}});
        } else {
            // Several VCALENDAR blocks in one file arrive under a root of another kind, so they
            // are collected from its children.
            for (icalcomponent* child : childrenOf(impl->root, ICAL_VCALENDAR_COMPONENT)) {
                impl->calendars.push_back({child, {}, {}});
            }
        }
    }
    // Both a null root and a tree without a VCALENDAR end up here.
    if (impl->calendars.empty()) return refused("it holds no calendar data (an .ics file begins with BEGIN:VCALENDAR)");
    for (auto& calendar : impl->calendars) describeCalendar(calendar.component, file, calendar.title, calendar.color);
    return Reading{IcsCalendarFile(std::move(impl)), {}};
}

std::optional<IcsCalendarFile> IcsCalendarFile::open(const fs::path& file) { return std::move(read(file).file); }

std::vector<CalendarEvent> IcsCalendarFile::occurrences(WallTime from, WallTime to, const LocalCalendar& local) const {
    const LibIcal& ical = libical();  // loaded by open
    std::vector<CalendarEvent> found;
    for (const auto& calendar : impl_->calendars) {
        const std::vector<icalcomponent*> events = childrenOf(calendar.component, ICAL_VEVENT_COMPONENT);
        // Instances replaced by an event of their own (same UID, RECURRENCE-ID).
        std::map<std::string, std::set<WallTime>> overridden;
        // A pass of its own, because a replacement may stand before or after its series in the
        // file. The map is made per calendar, so the same UID in another calendar is not affected.
        for (icalcomponent* event : events) {
            if (const auto id = icsInstant(ical.icalcomponent_get_recurrenceid(event), local)) {
                overridden[uidOf(event)].insert(*id);
            }
        }

        for (icalcomponent* event : events) {
            const std::vector<icalproperty*> rules = propertiesOf(event, ICAL_RRULE_PROPERTY);
            const std::vector<icalproperty*> dates = propertiesOf(event, ICAL_RDATE_PROPERTY);
            const std::vector<icalproperty*> exceptions = propertiesOf(event, ICAL_EXDATE_PROPERTY);
            const auto times = eventTimes(event, local);
            if (!times) continue;
            const std::string uid = uidOf(event);
            const char* summary = ical.icalcomponent_get_summary(event);
            const bool isOverride = !ical.icaltime_is_null_time(ical.icalcomponent_get_recurrenceid(event));
            // An event with a RECURRENCE-ID stands for one instance and is not expanded, even if
            // it carries a rule.
            const bool recurs = !isOverride && (!rules.empty() || !dates.empty());

            // The set sorts the starts and merges duplicates: a time given by DTSTART, a rule and
            // an RDATE yields one occurrence.
            std::set<WallTime> starts;
            if (!recurs) {
                starts.insert(times->start);
            } else {
                const icaltimetype dtstart = ical.icalcomponent_get_dtstart(event);
                starts.insert(times->start);
                for (icalproperty* rule : rules) {
                    icalrecur_iterator* steps = ical.icalrecur_iterator_new(ical.icalproperty_get_rrule(rule), dtstart);
                    // Steps begin at DTSTART and not at `from`, so a daily event ten years old
                    // takes about 3650 steps to reach today. `steps` is null when libical could
                    // not make an iterator for the rule.
                    for (int step = 0; steps && step < kMaxRuleSteps; ++step) {
                        const auto next = icsInstant(ical.icalrecur_iterator_next(steps), local);
                        // A null time marks the end of the rule. Starts come in ascending order,
                        // so the first one at or after `to` ends the search.
                        if (!next || *next >= to) break;
                        starts.insert(*next);
                    }
                    if (steps) ical.icalrecur_iterator_free(steps);
                }
                for (icalproperty* date : dates) {
                    const icaldatetimeperiodtype value = ical.icalproperty_get_rdate(date);
                    // An RDATE written as a period leaves `time` null. Its start is used, and the
                    // event's own length still applies.
                    const icaltimetype when = ical.icaltime_is_null_time(value.time) ? value.period.start : value.time;
                    if (const auto start = icsInstant(when, local); start && *start < to) starts.insert(*start);
                }
                // Exceptions come after rules and dates so that they can remove a start from any
                // source, DTSTART included. They match by exact instant.
                for (icalproperty* date : exceptions) {
                    const auto excluded = icsInstant(ical.icalproperty_get_exdate(date), local);
                    if (excluded) starts.erase(*excluded);
                }
                // Removes the original slot only; the replacement is added at its own DTSTART when
                // the loop reaches that event.
                if (const auto replaced = overridden.find(uid); replaced != overridden.end()) {
                    for (const WallTime& start : replaced->second) starts.erase(start);
                }
            }

            for (const WallTime& start : starts) {
                const WallTime end =
                    times->allDay ? local.addingDays(start, times->days) : start + (times->end - times->start);
                // For a window from 10:00 to 11:00, an event from 09:00 to 10:00 is out, an
                // instant event at 10:00 is in and one at 11:00 is out.
                const bool overlaps = start < to && (end > from || (end == start && start >= from));
                if (!overlaps) continue;
                CalendarEvent occurrence;
                // Occurrences of a series share a UID, so the start tells them apart, as in
                // "abc@20240305T090000Z". A moved instance is stamped with its new start, not with
                // its RECURRENCE-ID.
                occurrence.identifier = recurs || isOverride ? uid + "@" + utcStamp(start) : uid;
                if (summary) occurrence.title = std::string(summary);
                occurrence.startDate = start;
                occurrence.endDate = end;
                occurrence.isAllDay = times->allDay;
                occurrence.calendarTitle = calendar.title;
                occurrence.calendarColor = calendar.color;
                found.push_back(std::move(occurrence));
            }
        }
    }
    return found;
}

}  // namespace talvero
