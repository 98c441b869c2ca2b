/*
 * Turns spoken English times such as "half past five p m" into written ones such as "05:30 p.m.",
 * or yields nothing when the words do not read as a time. parse_with_options rejects unlikely
 * spans with token filters, peels a zone and then a day part off the end through Tail, and tries
 * the remaining words against one pattern after another. The peeled parts travel in Found, as
 * output text and as evidence that ambiguous numbers mean a time. reach applies the same filters
 * to a sentence to bound how far a span can extend, so filters and patterns must change together.
 */
#include "textnorm/itn/en/time.h"

#include "affix.h"
#include "textnorm/itn/en/cardinal.h"
#include "textnorm/int128.h"
#include "textnorm/text_util.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <limits>
#include <vector>

namespace textnorm::itn::en::time {

namespace {

using affix::char_count;
using affix::in_range;
using affix::strip_prefix_all;
using affix::strip_suffix_all;

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

// Both forms are lower-case keys compared with the lowered text. The zone that gets written comes
// from the speaker's own letters, not from this table.
struct Zone {
    std::string_view spelled;
    std::string_view compact;
};

constexpr std::array<Zone, 5> kZones = {{
    {"g m t", "gmt"}, {"e s t", "est"}, {"p s t", "pst"}, {"c s t", "cst"}, {"m s t", "mst"}}};

struct DayPart {
    std::string_view pattern;
    std::string_view lower;
    std::string_view upper;  // empty: always lower case
    // Compared with a count of characters, not bytes.
    std::size_t min_chars;
};

// The first matching row wins. Each pattern starts with a space and the tail is kept trimmed, so a
// match leaves at least one word in front: "pm" alone is no day part. A new row also needs its
// words in kWords of is_time_word and its last word in kEnds, or the filters drop the span before
// this table is consulted.
constexpr std::array<DayPart, 7> kDayParts = {{
    {" a m", "a.m.", "A.M.", 4},
    {" am", "a.m.", "A.M.", 4},
    {" p m", "p.m.", "P.M.", 4},
    {" pm", "p.m.", "P.M.", 4},
    {" in the morning", "a.m.", "", 15},
    {" in the afternoon", "p.m.", "", 17},
    {" in the evening", "p.m.", "", 15},
}};

constexpr std::array<std::string_view, 12> kHourWords = {
    "one", "two", "three", "four", "five", "six", "seven", "eight", "nine", "ten", "eleven", "twelve"};
constexpr std::array<std::string_view, 4> kMinuteTens = {"twenty", "thirty", "forty", "fifty"};
constexpr std::array<std::string_view, 9> kUnits = {
    "one", "two", "three", "four", "five", "six", "seven", "eight", "nine"};

// Gives the position rather than a plain yes, because hour_and_minutes turns it into the hour:
// "three" is at index 2 of kHourWords, hence hour 3. Other callers only test for membership.
template <std::size_t N>
std::optional<std::size_t> index_of(const std::array<std::string_view, N>& set, std::string_view word) {
    for (std::size_t i = 0; i < N; ++i) {
        if (set[i] == word) return i;
    }
    return std::nullopt;
}

std::optional<Int128> read(std::string_view words) { return cardinal::words_to_number(words); }

// An unlimited hour still has to fit the formatter's integer.
std::optional<std::int64_t> read_hour(std::string_view words) { return in_range(read(words), 0, kMax); }

bool has_lower_case_letter(std::string_view s) {
    for (const char c : s) {
        if (c >= 'a' && c <= 'z') return true;
    }
    return false;
}

// The span s and its lower-cased copy t shrink together from the end: every
// pattern taken off the end is ASCII, which lower-casing leaves byte for byte.
struct Tail {
    std::string_view s;
    std::string_view t;

    // Counts bytes from the end, since s and t may differ in length further left. The clamp keeps
    // the subtraction from wrapping around. What is returned is a view of s, so callers see the
    // speaker's letter case even though they matched on t.
    std::string_view drop(std::size_t bytes) {
        bytes = std::min({bytes, s.size(), t.size()});
        const std::string_view taken = s.substr(s.size() - bytes);
        s = text::trim(s.substr(0, s.size() - bytes));
        t = text::trim(t.substr(0, t.size() - bytes));
        return taken;
    }
};

// Takes at most one zone and needs no space before it. The written form keeps the speaker's case
// and loses the spaces: "five G M T" gives "GMT" and leaves "five".
std::optional<std::string> find_zone(Tail& tail) {
    const std::size_t chars = char_count(tail.t);
    if (chars < 3) return std::nullopt;
    for (const auto& zone : kZones) {
        for (const auto form : {zone.spelled, zone.compact}) {
            // A spelled zone is five characters long, so a shorter tail can only hold the compact
            // form.
            if (form == zone.spelled && chars <= 4) continue;
            if (!tail.t.ends_with(form)) continue;
            std::string written;
            for (const char c : tail.drop(form.size())) {
                if (c != ' ') written += c;
            }
            return written;
        }
    }
    return std::nullopt;
}

// Must run after find_zone, because a day part is matched only at the very end: in "five p m e s
// t" the " p m" is exposed once "e s t" is gone.
std::optional<std::string> find_day_part(Tail& tail) {
    const std::size_t chars = char_count(tail.t);
    for (const auto& part : kDayParts) {
        if (chars < part.min_chars || !tail.t.ends_with(part.pattern)) continue;
        std::string_view spoken;
        while (tail.t.ends_with(part.pattern)) spoken = tail.drop(part.pattern.size());
        if (part.upper.empty() || has_lower_case_letter(spoken)) return std::string(part.lower);
        return std::string(part.upper);
    }
    return std::nullopt;
}

// Returns at least one piece, the whole text when there is no " to ". Pieces are views into r and
// hold no separator.
std::vector<std::string_view> split_to(std::string_view r) {
    static constexpr std::string_view kTo = " to ";
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    for (std::size_t pos = r.find(kTo); pos != std::string_view::npos; pos = r.find(kTo, start)) {
        pieces.push_back(r.substr(start, pos - start));
        start = pos + kTo.size();
    }
    pieces.push_back(r.substr(start));
    return pieces;
}

struct Found {
    std::optional<std::string> meridiem;
    std::optional<std::string> zone;

    // Several patterns accept bare numbers only when this holds, since a zone or day part shows
    // that a time is meant.
    bool any() const { return meridiem || zone; }

    std::string format(std::int64_t hour, std::int64_t minute) const {
        // The stored strings are passed as views, which stay valid for the call because this
        // object owns them.
        return format_time(hour, minute, meridiem, zone);
    }
};

// Needs h of at least 1. One wraps to 12, while 13 gives 12 and 24 gives 23.
std::int64_t hour_before(std::int64_t h) { return h == 1 ? 12 : h - 1; }

// Words that set a time, before "five to three": "at five to three" is a
// time, "won five to three" a score and "five to ten people" a count.
constexpr std::array<std::string_view, 9> kTimeLeads = {"at",     "by",    "until", "till", "before",
                                                        "after",  "around", "about", "since"};

// Reads "M to H" as 60 - M minutes past the hour before H: "at five to three" has lead "at", M = 5
// and H = 3, giving "at 02:55". r is the lowered text used for matching and s the same span in the
// speaker's case.
std::optional<std::string> minutes_to(std::string_view r, std::string_view s, const Found& found) {
    if (r.find(" to ") == std::string_view::npos) return std::nullopt;  // one piece only
    const auto pieces = split_to(r);
    if (pieces.size() != 2) return std::nullopt;
    std::string_view minute_words = pieces[0];
    std::string_view lead;
    if (const std::size_t space = minute_words.find(' '); space != std::string_view::npos &&
                                                          index_of(kTimeLeads, minute_words.substr(0, space))) {
        lead = s.substr(0, space);  // as the speaker wrote it
        minute_words = text::trim(minute_words.substr(space + 1));
    }
    const std::size_t before_units = minute_words.size();
    for (const auto unit : {" min", " mins", " minute", " minutes"}) {
        minute_words = strip_suffix_all(minute_words, unit);
    }
    // Compares lengths to learn whether a unit was stripped; "five minutes to three" then counts
    // as a time without a lead, zone or day part.
    const bool said_minutes = minute_words.size() != before_units;
    const auto h = in_range(read(pieces[1]), 1, 24);
    if (!h) return std::nullopt;
    const std::int64_t hour = hour_before(*h);
    // This branch is for minute words that form one number. A number outside 1 to 59 ends the
    // attempt here instead of falling through to the search for a number in the last word.
    if (const auto m = read(minute_words)) {
        if (*m < 1 || *m > 59) return std::nullopt;
        if (lead.empty() && !said_minutes && !found.any()) return std::nullopt;
        const std::string written = found.format(hour, 60 - static_cast<std::int64_t>(*m));
        return lead.empty() ? written : std::string(lead) + ' ' + written;
    }
    if (!lead.empty()) return std::nullopt;
    if (!found.any()) return std::nullopt;
    // Here only the last word before "to" is the minutes and the rest is carried over: "meet ten
    // to five pm" becomes "meet 04:50 p.m.".
    const auto words = text::split_white_space(minute_words);
    if (words.size() < 2) return std::nullopt;
    const auto m = in_range(read(words.back()), 1, 59);
    if (!m) return std::nullopt;
    // The words before the minutes keep the speaker's letter case.
    const auto spoken = text::split_white_space(s);
    // Word positions found in the lowered text are reused on s, which works because lower-casing
    // does not change the white space between words.
    return affix::join(spoken, 0, words.size() - 1) + ' ' + found.format(hour, 60 - *m);
}

// One word is a full hour, as in "five pm". Two are hour and minutes from 10 to 59, as in "five
// thirty". Three are either "five oh five" or tens and units, as in "five twenty five".
std::optional<std::string> hour_and_minutes(std::string_view r, const Found& found) {
    // One to three words; counting first spares splitting longer spans.
    if (text::count_words(r) > 3) return std::nullopt;
    const auto words = text::split_white_space(r);
    if (words.empty()) return std::nullopt;
    if (words.size() == 1) {
        if (!found.any()) return std::nullopt;
        const auto h = in_range(read(words[0]), 1, 24);
        if (!h) return std::nullopt;
        return found.format(*h, 0);
    }
    const auto hour_index = index_of(kHourWords, words[0]);
    if (!hour_index) return std::nullopt;
    const auto hour = static_cast<std::int64_t>(*hour_index) + 1;
    std::optional<std::int64_t> m;
    if (words.size() == 2) {
        // Starts at 10, so "five five" is not taken for a time; single-digit minutes need "o" or
        // "oh" before them.
        m = in_range(read(words[1]), 10, 59);
    } else if (words.size() == 3) {
        if (words[1] == "o" || words[1] == "oh") {
            m = in_range(read(words[2]), 0, 9);
        } else if (index_of(kMinuteTens, words[1]) && index_of(kUnits, words[2])) {
            m = in_range(read(affix::join(words, 1)), 0, 59);
        }
    }
    if (!m) return std::nullopt;
    // Without a zone or day part, "ten thirty" is refused, since it may be a plain number pair;
    // "nine thirty" and "ten oh five" still pass.
    if (!found.any() && hour >= 10 && *m >= 10) return std::nullopt;
    return found.format(hour, *m);
}

// Number words and the words of the time patterns, zones and day parts.
bool is_time_word(std::string_view word) {
    static constexpr std::array<std::string_view, 31> kWords = {
        "quarter", "past", "half",  "to",  "o",   "'",   "clock", "oclock",    "min",       "mins",    "minute",
        "minutes", "g",    "m",     "t",   "e",   "s",   "p",     "c",         "gmt",       "est",     "pst",
        "cst",     "mst",  "a",     "am",  "pm",  "in",  "the",   "afternoon", "evening"};
    if (cardinal::is_number_word(word) || word == "morning" || index_of(kWords, word).has_value() ||
        index_of(kTimeLeads, word).has_value()) {
        return true;
    }
    // A zone is read off the end of the text, so it may be glued to the word
    // before it ("fivegmt", and the first letter of "e s t" in "fivee s t").
    static constexpr std::array<std::string_view, 10> kZoneEnds = {"gmt", "est", "pst", "cst", "mst",
                                                                   "g",   "e",   "p",   "c",   "m"};
    for (const auto end : kZoneEnds) {
        if (word.size() <= end.size() || !word.ends_with(end)) continue;
        const std::string_view before = word.substr(0, word.size() - end.size());
        if (cardinal::is_number_word(before) || before == "morning" || index_of(kWords, before)) return true;
    }
    return false;
}

bool is_time_token(std::string_view token) { return cardinal::pieces_pass(token, is_time_word); }

// "ten to five p m" keeps any words before the minutes, so it needs only "to"
// and a zone or day part at its end.
bool is_to(std::string_view token) { return token == "to"; }

// Lone "t" and "m" are the last tokens of spelled forms such as "e s t" and "p m". Compact zones
// are tested as endings so that a glued "fivegmt" passes too.
bool ends_zone_or_day_part(std::string_view token) {
    static constexpr std::array<std::string_view, 7> kEnds = {"t", "m", "am", "pm", "morning", "afternoon", "evening"};
    static constexpr std::array<std::string_view, 5> kCompactZones = {"gmt", "est", "pst", "cst", "mst"};
    if (index_of(kEnds, token)) return true;
    for (const auto zone : kCompactZones) {
        if (token.ends_with(zone)) return true;
    }
    return false;
}

constexpr TokenFilter kTimeWords{.all = is_time_token};
constexpr TokenFilter kHasTo{.any = is_to};
constexpr TokenFilter kHasZoneOrDayPart{.any = ends_zone_or_day_part};

}  // namespace

// Pads to two digits but never cuts, so hour 5 gives "05" and hour 100 stays "100". The day part
// comes before the zone: "05:07 p.m. est".
std::string format_time(std::int64_t hour, std::int64_t minute, std::optional<std::string_view> meridiem,
                        std::optional<std::string_view> zone) {
    const auto two_digits = [](std::int64_t v) {
        std::string s = std::to_string(v);
        if (v >= 0 && s.size() < 2) s.insert(0, 1, '0');
        return s;
    };
    std::string out = two_digits(hour) + ':' + two_digits(minute);
    if (meridiem) {
        out += ' ';
        out += *meridiem;
    }
    if (zone) {
        out += ' ';
        out += *zone;
    }
    return out;
}

std::optional<std::string> parse(const SpanText& span) { return parse_with_options(span, false); }

// With small_numbers_as_words set and no day part found, the general "to" pattern is skipped, even
// if a zone was found. "quarter to" is still read.
std::optional<std::string> parse_with_options(const SpanText& span, bool small_numbers_as_words) {
    // A cheap gate before any number is read: either every token is a time word, or there is a
    // "to" together with a token that can end a zone or day part.
    if (!span.passes(kTimeWords) && !(span.passes(kHasTo) && span.passes(kHasZoneOrDayPart))) return std::nullopt;
    const std::string_view s = text::trim(span.text());
    Tail tail{s, text::trim(span.lower())};

    Found found;
    found.zone = find_zone(tail);
    found.meridiem = find_day_part(tail);
    const std::string_view r = tail.t;

    // The length tests equal the lengths of the literals. When the hour cannot be read, control
    // falls through to the later patterns rather than returning nothing at once.
    if (char_count(r) >= 13 && r.starts_with("quarter past ")) {
        if (const auto h = read_hour(strip_prefix_all(r, "quarter past "))) return found.format(*h, 15);
    } else if (char_count(r) >= 10 && r.starts_with("half past ")) {
        if (const auto h = read_hour(strip_prefix_all(r, "half past "))) return found.format(*h, 30);
    }
    if ((char_count(r) >= 8 && r.ends_with(" o'clock")) || (char_count(r) >= 7 && r.ends_with(" oclock"))) {
        const std::string_view hour_words = strip_suffix_all(strip_suffix_all(r, " o'clock"), " oclock");
        if (const auto h = read_hour(hour_words)) return found.format(*h, 0);
    }
    if (char_count(r) >= 11 && r.starts_with("quarter to ")) {
        // An hour of zero has no hour before it.
        if (const auto h = in_range(read(strip_prefix_all(r, "quarter to ")), 1, kMax)) {
            // The hour before is written with 45 minutes: "quarter to one" gives "12:45".
            return found.format(hour_before(*h), 45);
        }
    } else if (!(small_numbers_as_words && !found.meridiem)) {
        if (auto written = minutes_to(r, tail.s, found)) return written;
    }
    return hour_and_minutes(r, found);
}

// Returns an end index, one past the last token a span from start may include.
std::size_t reach(const SentenceText& sentence, std::size_t start, std::size_t limit) {
    std::size_t furthest = sentence.reach(start, limit, kTimeWords);
    // Other words need a "to" and a zone or day part as the last token.
    limit = std::min(limit, sentence.token_count());
    // Walks back from the limit to the last token that can end a zone or day part, stopping once
    // the time-word run already reaches as far.
    for (std::size_t end = limit; end > furthest; --end) {
        if (sentence.tokens_passing(end - 1, end, ends_zone_or_day_part) == 1) {
            if (sentence.tokens_passing(start, end - 1, is_to) > 0) furthest = end;
            // One candidate is enough: an earlier end covers fewer tokens, so if no "to" was found
            // before this one, none would be found before that.
            break;
        }
    }
    return furthest;
}

}  // namespace textnorm::itn::en::time
