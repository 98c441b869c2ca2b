/*
 * Reads clock times such as "7:30 pm EST" and three-part durations such as "1:02:03". parse works
 * on a lower-case copy and peels it from the end: first the zone, then the day period, until only
 * the digits and their colon or dot are left. The number parts are turned into words, then period
 * and zone are added back in that order. Text with no colon counts as a time only when a day
 * period was found.
 */
#include "textnorm/tn/en/time.h"

#include "textnorm/text_util.h"
#include "textnorm/tn/en/number_words.h"
#include "trim_end.h"

#include <array>
#include <vector>

namespace textnorm::tn::en::time {

namespace {

struct Zone {
    std::string_view dotted;  // 5 bytes
    std::string_view plain;   // 3 bytes
    std::string_view spoken;
};

constexpr std::array<Zone, 6> kZones{{
    {"e.s.t", "est", "EST"},
    {"p.s.t", "pst", "PST"},
    {"c.s.t", "cst", "CST"},
    {"m.s.t", "mst", "MST"},
    {"g.m.t", "gmt", "GMT"},
    {"u.t.c", "utc", "UTC"},
}};

// Removes a zone suffix; its spoken form, or empty when there is none.
std::string_view cut_zone(std::string_view& s) {
    for (const Zone& zone : kZones) {
        if (s.ends_with(zone.dotted)) {
            s.remove_suffix(zone.dotted.size());
            return zone.spoken;
        }
    }
    // The plain letters may end an ordinary word as well. That does no harm in parse, because what
    // is left must still read as numbers.
    for (const Zone& zone : kZones) {
        if (s.ends_with(zone.plain)) {
            s.remove_suffix(zone.plain.size());
            return zone.spoken;
        }
    }
    return {};
}

struct Period {
    std::string_view am;
    std::string_view pm;
};

// Longest written form first: "a.m." before "a.m" before "am".
constexpr std::array<Period, 3> kPeriods{{{"a.m.", "p.m."}, {"a.m", "p.m"}, {"am", "pm"}}};

// Removes a day-period suffix; "AM", "PM", or empty when there is none.
std::string_view cut_period(std::string_view& s) {
    for (const Period& period : kPeriods) {
        if (s.ends_with(period.am)) {
            s.remove_suffix(period.am.size());
            return "AM";
        }
        if (s.ends_with(period.pm)) {
            s.remove_suffix(period.pm.size());
            return "PM";
        }
    }
    return {};
}

// Keeps empty pieces, so n colons give n + 1 pieces and "7:" ends with an empty one, which
// parse_component then refuses.
std::vector<std::string_view> split_colons(std::string_view s) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    while (true) {
        const std::size_t colon = s.find(':', start);
        if (colon == std::string_view::npos) {
            pieces.push_back(s.substr(start));
            return pieces;
        }
        pieces.push_back(s.substr(start, colon - start));
        start = colon + 1;
    }
}

std::string words(std::uint32_t n) {
    return number_to_words(static_cast<std::int64_t>(n));
}

std::string unit(std::string_view word, std::uint32_t n) {
    std::string out(word);
    // Zero takes the plural too: "zero minutes", "one minute", "two minutes".
    if (n != 1) out += 's';
    return out;
}

std::optional<std::string> duration(std::uint32_t h, std::uint32_t m, std::uint32_t s) {
    // Hours stop at 23 as on a clock, so "24:00:00" gives nothing.
    if (h > 23 || m > 59 || s > 59) return std::nullopt;
    return words(h) + ' ' + unit("hour", h) + ' ' + words(m) + ' ' + unit("minute", m) + " and " + words(s) +
           ' ' + unit("second", s);
}

bool two_ascii_digits(std::string_view s) {
    return s.size() == 2 && s[0] >= '0' && s[0] <= '9' && s[1] >= '0' && s[1] <= '9';
}

}  // namespace

std::string hour_minute_words(std::uint32_t hour, std::uint32_t minute, bool oclock) {
    std::string out = words(hour);
    // Minutes below ten get an "oh": 7:05 is "seven oh five" and 7:30 is "seven thirty". A full
    // hour is the bare hour, with "o'clock" only if the caller asks for it.
    if (minute >= 10) {
        out += ' ';
        out += words(minute);
    } else if (minute >= 1) {
        out += " oh ";
        out += words(minute);
    } else if (oclock) {
        out += " o'clock";
    }
    return out;
}

std::optional<std::uint32_t> parse_component(std::string_view text) {
    const std::string_view s = text::trim(text);
    if (s.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        // Checked after each digit, so value stays far below the 64-bit limit however long the
        // text is. 4294967295 still passes and 4294967296 gives nothing.
        if (value > UINT32_MAX) return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

std::optional<std::string> parse(std::string_view span) {
    // The views below all point into this string, so it must live until the words are built. zone
    // and period point into the static tables instead, which is why they come out in capitals.
    const std::string lowered = text::to_lower(text::trim(span));
    std::string_view rest = lowered;
    const std::string_view zone = cut_zone(rest);
    // Cutting the zone from "7 pm est" leaves "7 pm " with a space at its end. Without this trim
    // the period would not be found as a suffix.
    rest = detail::trim_end(rest);
    const std::string_view period = cut_period(rest);
    const std::string_view core = text::trim(rest);

    std::string spoken;
    if (core.find(':') != std::string_view::npos) {
        const auto pieces = split_colons(core);
        std::vector<std::uint32_t> values;
        for (const auto piece : pieces) {
            const auto value = parse_component(piece);
            if (!value) return std::nullopt;
            values.push_back(*value);
        }
        if (values.size() == 2) {
            if (values[0] > 23 || values[1] > 59) return std::nullopt;
            // "o'clock" is left out when a period follows: "7:00" is "seven o'clock", but "7:00
            // pm" is "seven PM".
            spoken = hour_minute_words(values[0], values[1], period.empty());
        } else if (values.size() == 3) {
            auto said = duration(values[0], values[1], values[2]);
            if (!said) return std::nullopt;
            spoken = std::move(*said);
        } else {
            return std::nullopt;
        }
    } else {
        // A bare "7" or "7.30" may be any number, so without a colon the period is what marks it
        // as a time.
        if (period.empty()) return std::nullopt;
        const std::size_t dot = core.find('.');
        if (dot != std::string_view::npos) {
            // "7.5 pm" is not five past seven: the minute needs both digits.
            const std::string_view minute_text = core.substr(dot + 1);
            if (!two_ascii_digits(minute_text)) return std::nullopt;
            const auto hour = parse_component(core.substr(0, dot));
            const auto minute = parse_component(minute_text);
            if (!hour || !minute || *hour > 23 || *minute > 59) return std::nullopt;
            spoken = hour_minute_words(*hour, *minute, false);
        } else {
            const auto hour = parse_component(core);
            // The hour may go up to 23 even with a period, the same limit as in the other
            // branches.
            if (!hour || *hour >= 24) return std::nullopt;
            spoken = words(*hour);
        }
    }
    if (!period.empty()) {
        spoken += ' ';
        spoken += period;
    }
    if (!zone.empty()) {
        spoken += ' ';
        spoken += zone;
    }
    return spoken;
}

}  // namespace textnorm::tn::en::time
