/*
 * Turns spoken German clock times into written ones such as "03:10 Uhr". parse lower-cases the
 * span once and tries six stages in turn; a stage that finds no reading returns nothing and the
 * same text goes to the next. Stages share the splitters that take a day period or spelled zone
 * letters off the end, and with() appends them after "Uhr". Numbers come through read or
 * parse_clock_number, which both refuse values beyond 64 bits.
 */
#include "textnorm/itn/de/time.h"

#include "de_text.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>

namespace textnorm::itn::de::time {

namespace {

// Matched with ends_with, so a longer word such as "nachmittags" also matches "mittags"; the text
// left over must still read as a time for the stage to succeed.
constexpr std::array<std::string_view, 4> kPeriods = {"nachts", "mittags", "morgens", "abends"};
// Codes glued to the minutes, as in "dreiuhrzehnutc". Zones spelled letter by letter do not pass
// through this table, so "m e z" gives "mez" although it is not listed.
constexpr std::array<std::string_view, 7> kZones = {"est", "pst", "cst", "mst", "cet", "gmt", "utc"};

using Number = std::optional<Int128>;

// Clock values are 64-bit; a larger reading is no clock number.
Number clock_range(Number value) {
    // The limit is about 9.2 * 10^18: "eine trillion" (10^18) passes, "zehn trillionen" (10^19)
    // does not.
    if (!value || *value > std::numeric_limits<std::int64_t>::max()) return std::nullopt;
    return value;
}

Number read(std::string_view text) { return clock_range(cardinal::words_to_number(detail::trim(text))); }

// A minute said before "vor"/"nach" is one of 1 to 59.
Number read_minute(std::string_view text) {
    // The word reader gives nothing for "null", so a zero minute is declined here as well and 60
    // minus the result stays within 1 to 59.
    const Number minute = read(text);
    if (!minute || *minute >= 60) return std::nullopt;
    return minute;
}

// Adding 23 instead of subtracting 1 keeps the remainder from going negative: 3 gives 2, 1 gives 0
// and 0 gives 23.
Int128 hour_before(Int128 hour) { return (hour + 23) % 24; }

std::string hh_mm(Int128 hour, Int128 minute) {
    return detail::pad2(hour) + ":" + detail::pad2(minute) + " Uhr";
}

std::string with(std::string time, const std::optional<std::string>& suffix) {
    if (suffix) time += " " + *suffix;
    return time;
}

bool is_single_letter(std::string_view word) {
    // One byte means ASCII letters alone: an umlaut takes two bytes in UTF-8 and fails the size
    // test.
    return word.size() == 1 && ((word[0] >= 'a' && word[0] <= 'z') || (word[0] >= 'A' && word[0] <= 'Z'));
}

// Stage 1: "zehn uhr fünf minuten sieben sekunden" -> "10:05:07 Uhr".
std::optional<std::string> with_seconds(std::string_view t) {
    // Both unit words must occur somewhere before any splitting is done; without them the later
    // stages get their turn.
    if (t.find("minute") == std::string_view::npos || t.find("sekunde") == std::string_view::npos) {
        return std::nullopt;
    }
    // Zone letters come off first, because the seconds word has to be the last thing in what
    // remains.
    const Split zone = split_zone_letters(t);
    const std::string_view r = zone.text;
    const std::size_t uhr = r.find(" uhr ");
    if (uhr == std::string_view::npos) return std::nullopt;
    const std::string_view hour_text = r.substr(0, uhr);
    // Skips the five bytes of " uhr ".
    const std::string_view a = r.substr(uhr + 5);

    std::size_t at = a.find(" minuten");
    if (at == std::string_view::npos) at = a.find(" minute");
    if (at == std::string_view::npos) return std::nullopt;
    const std::string_view minute_text = detail::trim(a.substr(0, at));
    std::string_view b = a.substr(at);
    // The space after the unit is part of the match, so a longer word such as "minutenlang" ends
    // the stage.
    if (b.starts_with(" minuten ")) {
        b.remove_prefix(9);
    } else if (b.starts_with(" minute ")) {
        b.remove_prefix(8);
    } else {
        return std::nullopt;
    }
    std::size_t sec = b.find(" sekunden");
    if (sec == std::string_view::npos) sec = b.find(" sekunde");
    // If no seconds word follows a space, sec is npos and the whole remainder is tried as the
    // number.
    const std::string_view second_text = detail::trim(b.substr(0, sec));
    // The seconds word ends the reading: words after it are no part of the
    // time, and a reading that took them would drop them from the sentence.
    if (sec != std::string_view::npos) {
        const std::string_view seconds_word = detail::trim(b.substr(sec));
        if (seconds_word != "sekunden" && seconds_word != "sekunde") return std::nullopt;
    }

    const Number hour = parse_clock_number(hour_text);
    const Number minute = parse_clock_number(minute_text);
    const Number second = parse_clock_number(second_text);
    if (!hour || !minute || !second) return std::nullopt;
    return with(detail::pad2(*hour) + ":" + detail::pad2(*minute) + ":" + detail::pad2(*second) + " Uhr",
                zone.suffix);
}

// Stage 2: "halb drei" -> "02:30 Uhr".
std::optional<std::string> half(std::string_view t) {
    if (!t.starts_with("halb ")) return std::nullopt;
    // Everything after "halb " has to be one number, so "halb drei nachts" and "halb null" find no
    // reading here.
    const Number hour = read(t.substr(5));
    if (!hour) return std::nullopt;
    // "halb" names the hour to come: "halb eins" is hour (1 + 23) % 24 = 0, written "00:30 Uhr".
    return hh_mm(hour_before(*hour), 30);
}

// Stage 3: "viertel vor sieben morgens" -> "06:45 Uhr morgens".
std::optional<std::string> quarter(std::string_view t) {
    if (t.size() <= 11) return std::nullopt;
    if (t.starts_with("viertel vor ")) {
        // This branch takes off a day period but no zone letters, so "viertel vor drei m e z"
        // leaves text that is not a number.
        const Split period = split_day_period(t.substr(12));
        const Number hour = read(period.text);
        if (!hour) return std::nullopt;
        return with(hh_mm(hour_before(*hour), 45), period.suffix);
    }
    if (t.starts_with("viertel nach ")) {
        const Split period = split_day_period(t.substr(13));
        // The period is split off before the zone, so the letters must stand ahead of it: "drei m
        // e z abends" works, while in "drei abends m e z" the period is not at the end and the
        // hour fails to read.
        const Split zone = split_zone_letters(detail::trim(period.text));
        const Number hour = read(zone.text);
        if (!hour) return std::nullopt;
        return with(with(hh_mm(*hour, 15), period.suffix), zone.suffix);
    }
    return std::nullopt;
}

// Stage 4: "zehn vor drei" -> "02:50 Uhr", "zehn nach drei" -> "03:10 Uhr".
std::optional<std::string> before_after(std::string_view t) {
    if (const std::size_t vor = t.find(" vor "); vor != std::string_view::npos) {
        const Number minute = read_minute(t.substr(0, vor));
        if (!minute) return std::nullopt;
        const Number hour = read(t.substr(vor + 5));
        if (!hour) return std::nullopt;
        // "zehn vor drei" gives hour 2 and minute 60 - 10 = 50.
        return hh_mm(hour_before(*hour), 60 - *minute);
    }
    if (const std::size_t nach = t.find(" nach "); nach != std::string_view::npos) {
        const Number minute = read_minute(t.substr(0, nach));
        if (!minute) return std::nullopt;
        const Split zone = split_zone_letters(detail::trim(t.substr(nach + 6)));
        const Number hour = read(zone.text);
        if (!hour) return std::nullopt;
        return with(hh_mm(*hour, *minute), zone.suffix);
    }
    return std::nullopt;
}

// Stage 5: "uhr" glued to the numbers ("dreiuhrzehn", "dreiuhrzehnutc").
std::optional<std::string> glued(std::string_view t) {
    const Split zone = split_zone_letters(t);
    const std::string_view r = zone.text;
    // A space before "uhr" marks the form with separate words, which belongs to with_uhr.
    if (r.find(" uhr") != std::string_view::npos) return std::nullopt;
    const std::size_t uhr = r.find("uhr");
    if (uhr == std::string_view::npos) return std::nullopt;
    const Number hour = read(r.substr(0, uhr));
    if (!hour) return std::nullopt;
    const std::string_view after = r.substr(uhr + 3);
    if (after.empty()) return with(detail::to_decimal(*hour) + " Uhr", zone.suffix);
    // A minute that does not read, or is 60 or more, falls through to the zone codes below, since
    // the code may still be stuck to it: "zehnutc" becomes "zehn" and "utc".
    if (const Number minute = read(after); minute && *minute < 60) {
        return with(hh_mm(*hour, *minute), zone.suffix);
    }
    if (after.size() >= 3) {
        for (const auto code : kZones) {
            if (!after.ends_with(code)) continue;
            const Number minute = read(after.substr(0, after.size() - code.size()));
            // Once a code has matched, a bad minute ends the stage: "dreiuhrsiebzigutc" leaves 70
            // and is declined.
            if (!minute || *minute >= 60) return std::nullopt;
            return hh_mm(*hour, *minute) + " " + std::string(code);
        }
    }
    return std::nullopt;
}

// Stage 6: "drei uhr", "drei uhr zehn abends m e z".
std::optional<std::string> with_uhr(std::string_view t) {
    // Zone letters stand last in this form, so they are removed before the day period is looked
    // for: "drei uhr abends m e z" becomes "drei uhr abends", then "drei uhr".
    const Split zone = split_zone_letters(t);
    std::string_view rest = zone.text;
    std::optional<std::string> period;
    for (const auto word : kPeriods) {
        if (rest.ends_with(word)) {
            period = std::string(word);
            rest = detail::before_suffix(rest, word);
            break;
        }
    }
    const std::size_t uhr = rest.find(" uhr");
    if (uhr == std::string_view::npos) return std::nullopt;
    const std::string_view hour_text = detail::trim(rest.substr(0, uhr));
    const std::string_view minute_text = detail::trim(rest.substr(uhr + 4));

    const Number hour = hour_text == "null" ? Number(0) : parse_clock_number(hour_text);
    if (!hour) return std::nullopt;
    std::string time;
    if (minute_text.empty()) {
        // A bare hour is written unpadded, "3 Uhr", and has no upper bound of 24; with minutes it
        // takes the padded form "03:10 Uhr".
        time = detail::to_decimal(*hour) + " Uhr";
    } else {
        const Number minute = minute_text == "null" ? Number(0) : parse_clock_number(minute_text);
        if (!minute || *minute >= 60) return std::nullopt;
        time = hh_mm(*hour, *minute);
    }
    return with(with(time, period), zone.suffix);
}

// Every reading holds "uhr" (also glued to the numbers), starts with "halb",
// or holds "vor" or "nach" (after a minute or "viertel").
bool holds_de_time_word(std::string_view token_lower) {
    static const PhraseWords words({"uhr", "halb", "vor", "nach"});
    return words.held_by(token_lower);
}
constexpr TokenFilter kDeTimeWords{.any = holds_de_time_word};

}  // namespace

Number parse_clock_number(std::string_view text) {
    const std::string_view t = detail::trim(text);
    // Inflected forms of one are matched by hand, which covers "eine minute" and "ein uhr".
    if (t == "ein" || t == "eine" || t == "einer" || t == "eins") return 1;
    // The cardinal reader returns nothing for "null", so zero has to be supplied here.
    if (t == "null") return 0;
    return read(t);
}

Split split_day_period(std::string_view text) {
    for (const auto word : kPeriods) {
        if (text.ends_with(word)) return {detail::before_suffix(text, word), std::string(word)};
    }
    return {text, std::nullopt};
}

// Joins two or more single letters at the end into a suffix: "drei uhr m e z" gives "drei uhr" and
// "mez". One letter is not enough, and text made of letters alone is returned whole, because no
// time would be left before them.
Split split_zone_letters(std::string_view text) {
    const auto words = detail::words(text);
    if (words.size() < 3) return {text, std::nullopt};
    std::size_t first = words.size();
    while (first > 0 && is_single_letter(words[first - 1])) --first;
    if (words.size() - first < 2 || first == 0) return {text, std::nullopt};
    std::string letters;
    for (std::size_t i = first; i < words.size(); ++i) letters += words[i];
    // The word views must point into text itself, as the cut is the distance between the two
    // pointers: 9 bytes for "drei uhr m e z".
    const std::size_t cut = static_cast<std::size_t>(words[first].data() - text.data());
    return {detail::trim(text.substr(0, cut)), letters};
}

std::optional<std::string> parse(const SpanText& span) {
    if (!span.passes(kDeTimeWords)) return std::nullopt;
    const std::string lowered = detail::lowered(span);
    // The stages work on views into lowered, which must outlive them; what they return owns its
    // characters.
    const std::string_view t = lowered;
    if (auto result = with_seconds(t)) return result;
    if (auto result = half(t)) return result;
    if (auto result = quarter(t)) return result;
    if (auto result = before_after(t)) return result;
    if (auto result = glued(t)) return result;
    return with_uhr(t);
}

std::size_t reach(const SentenceText& sentence, std::size_t start, std::size_t limit) {
    // Shares its word test with the check that opens parse, so a new kind of time word is added in
    // holds_de_time_word for both.
    return detail::number_phrase_reach(sentence, start, limit, holds_de_time_word);
}

}  // namespace textnorm::itn::de::time
