/*
 * Turns spoken Spanish clock times into figures, such as "las ocho y veinte" into "las 8:20".
 * parse tries two fixed shapes first, then requires a leading "la" or "las" and peels the time
 * zone and the part of the day off the end. What remains is matched against the ways of joining
 * hour and minutes, from the most specific to plain words in a row. The order of these steps
 * matters, since each one works on the text the earlier ones left.
 */
#include "textnorm/itn/es/time.h"

#include "span_text.h"

#include "textnorm/itn/es/cardinal.h"
#include "textnorm/text_util.h"

#include <limits>

namespace textnorm::itn::es::time {

namespace {

using cardinal::Int128;
using textnorm::text::trim;

std::optional<std::uint64_t> to_u64(std::optional<Int128> value) {
    // The upper bound is that of the signed type, so the later casts to int64_t can't turn a value
    // negative.
    if (!value || *value < 0 || *value > std::numeric_limits<std::int64_t>::max()) return std::nullopt;
    return static_cast<std::uint64_t>(*value);
}

// Hours and minutes kept in the signed 64-bit range of the clock arithmetic.
std::optional<std::uint64_t> read(std::string_view text) {
    return to_u64(cardinal::words_to_number(text));
}

struct Clock {
    std::int64_t hour;
    std::int64_t minutes;
    std::string_view article;
};

// m minutes before hour h, on a 24-hour clock; a negative total wraps to the
// previous day. Nothing when the arithmetic would overflow.
std::optional<Clock> minutes_before(std::uint64_t hour, std::uint64_t minutes) {
    // Ten minutes before 2 is 120 - 10 = 110, which gives 1:50 with "la". Ten before 0 is -10: the
    // minutes wrap to 50 and the hour to 23.
    std::int64_t total = 0;
    if (__builtin_mul_overflow(static_cast<std::int64_t>(hour), std::int64_t{60}, &total) ||
        __builtin_sub_overflow(total, static_cast<std::int64_t>(minutes), &total)) {
        return std::nullopt;
    }
    const auto floor_mod = [](std::int64_t a, std::int64_t b) { return ((a % b) + b) % b; };
    // C++ division rounds towards zero, so -10 / 60 is 0; the correction makes it -1, the previous
    // hour.
    const auto floor_div = [](std::int64_t a, std::int64_t b) {
        const std::int64_t q = a / b;
        return (a % b != 0 && a < 0) ? q - 1 : q;
    };
    const std::int64_t new_minutes = floor_mod(total, 60);
    const std::int64_t new_hour = floor_mod(floor_div(total, 60), 24);
    return Clock{new_hour, new_minutes, new_hour == 1 ? "la" : "las"};
}

// Unlike format_time, this writes the minutes even when they are zero.
std::string clock_text(const Clock& clock) {
    return std::string(clock.article) + " " + std::to_string(clock.hour) + ":" +
           detail::two_digits(clock.minutes);
}

// "... u t c más dos": the zone and the text in front of it.
std::optional<std::string> cut_zone(std::string_view& rest) {
    struct Zone {
        std::string_view spoken;
        std::string_view written;
    };
    static constexpr Zone kZones[] = {{" u t c más ", "UTC+"}, {" u t c menos ", "UTC-"}};
    for (const auto& zone : kZones) {
        const auto parts = detail::split_first(rest, zone.spoken);
        if (!parts) continue;
        // An offset that can't be read leaves rest untouched, so the words stay in the time and
        // may make it fail later. "u t c más dos" gives "UTC+2".
        const auto offset = cardinal::words_to_number(parts->after);
        if (!offset) continue;
        rest = parts->before;
        return std::string(zone.written) + detail::to_decimal(*offset);
    }
    return std::nullopt;
}

std::optional<std::string_view> cut_period(std::string_view& rest) {
    struct Period {
        std::string_view spoken;
        std::string_view written;
    };
    static constexpr Period kFirst[] = {{" a eme", "a.m."}, {" pe eme", "p.m."}};
    static constexpr Period kSecond[] = {{" de la tarde", "p.m."}, {" de la mañana", "a.m."}};
    // The written form points to a literal in a static table, so it stays valid after rest is
    // shortened or gone.
    const auto cut = [&rest](const Period* begin, const Period* end) -> std::optional<std::string_view> {
        for (const Period* p = begin; p != end; ++p) {
            if (const auto front = detail::strip_suffix(rest, p->spoken)) {
                rest = trim(*front);
                return p->written;
            }
        }
        return std::nullopt;
    };
    rest = trim(rest);
    // Both passes run, so "ocho de la mañana a eme" loses both endings; the "a eme" or "pe eme"
    // form then decides.
    const auto first = cut(std::begin(kFirst), std::end(kFirst));
    const auto second = cut(std::begin(kSecond), std::end(kSecond));
    return first ? first : second;
}

}  // namespace

// The forms of one and zero are settled here without the cardinal reader.
std::optional<std::uint64_t> parse_hour(std::string_view text) {
    const std::string_view t = trim(text);
    if (t == "un" || t == "una" || t == "uno") return 1;
    if (t == "cero") return 0;
    return read(t);
}

// "media" and "cuarto" mean 30 and 15 as minutes, though neither would do as an hour.
std::optional<std::uint64_t> parse_minutes(std::string_view text) {
    const std::string_view t = trim(text);
    if (t == "media") return 30;
    if (t == "cuarto" || t == "un cuarto") return 15;
    return read(t);
}

std::string format_time(std::string_view article, std::int64_t hour, std::int64_t minutes,
                        std::optional<std::string_view> period, std::optional<std::string> zone) {
    std::string out = std::string(article) + " " + std::to_string(hour);
    // Zero minutes appear only beside a period: 8 with "a.m." gives "8:00 a.m.", while 8 without
    // one gives just "8".
    if (minutes > 0 || (minutes == 0 && period)) out += ":" + detail::two_digits(minutes);
    if (period) out += " " + std::string(*period);
    if (zone) out += " " + *zone;
    return out;
}

std::optional<std::string> parse(const SpanText& span) {
    // The views used below point into this string, so it has to live until the result is built.
    const std::string lowered = detail::lowered(span);
    const std::string_view t = lowered;

    // "cuarto para las ocho" is 480 - 15 = 465 minutes, so "las 7:45". If either side can't be
    // read, the later shapes still get their turn.
    if (const auto parts = detail::split_first(t, " para las ")) {
        const auto minutes = parse_minutes(parts->before);
        const auto hour = parse_hour(parts->after);
        if (minutes && hour) {
            if (const auto clock = minutes_before(*hour, *minutes)) return clock_text(*clock);
        }
    }

    // This shape has no article, and none is added: "tres y media de la tarde" gives "3:30 p.m.".
    if (const auto front = detail::strip_suffix(t, " de la tarde")) {
        if (const auto hour_text = detail::strip_suffix(trim(*front), " y media")) {
            if (const auto hour = parse_hour(trim(*hour_text))) return std::to_string(*hour) + ":30 p.m.";
        }
    }

    std::string_view article;
    std::string_view rest;
    if (t.starts_with("la ")) {
        article = "la";
        rest = trim(t.substr(3));
    } else if (t.starts_with("las ")) {
        article = "las";
        rest = trim(t.substr(4));
    } else {
        return std::nullopt;
    }

    // The zone goes first because it stands last in the text and the period is matched as an
    // ending. Removing it also keeps the "menos" of "u t c menos dos" away from the subtraction
    // below.
    std::optional<std::string> zone = cut_zone(rest);
    const std::optional<std::string_view> period = cut_period(rest);
    // Hour 1 takes "la" even when "las" was spoken; other hours keep the spoken article.
    const auto spoken_article = [&](std::uint64_t hour) -> std::string_view {
        return hour == 1 ? "la" : article;
    };

    if (const auto parts = detail::split_first(rest, " menos ")) {
        const auto hour = parse_hour(parts->before);
        const auto minutes = parse_minutes(parts->after);
        if (hour && minutes) {
            if (const auto clock = minutes_before(*hour, *minutes)) {
                // The article comes from the computed hour, since subtracting can change it: "las
                // dos menos diez" gives "la 1:50".
                return format_time(clock->article, clock->hour, clock->minutes, period, std::move(zone));
            }
        }
    }

    struct Fixed {
        std::string_view ending;
        std::int64_t minutes;
    };
    static constexpr Fixed kFixed[] = {{" y cuarto", 15}, {" y media", 30}};
    for (const auto& fixed : kFixed) {
        const auto front = detail::strip_suffix(rest, fixed.ending);
        if (!front) continue;
        const auto hour = parse_hour(*front);
        // The ending already fixes the shape, so an unreadable hour ends the attempt here.
        if (!hour) return std::nullopt;
        return format_time(spoken_article(*hour), static_cast<std::int64_t>(*hour), fixed.minutes,
                           period, std::move(zone));
    }

    for (const std::string_view joint : {std::string_view(" y "), std::string_view(" con ")}) {
        // Splitting at the first joint keeps compound minutes whole: "ocho y cuarenta y cinco"
        // gives 8 and 45. If a half can't be read or the minutes reach 60, the next joint is
        // tried.
        const auto parts = detail::split_first(rest, joint);
        if (!parts) continue;
        const auto hour = parse_hour(parts->before);
        const auto minutes = read(parts->after);
        if (hour && minutes && *minutes < 60) {
            return format_time(spoken_article(*hour), static_cast<std::int64_t>(*hour),
                               static_cast<std::int64_t>(*minutes), period, std::move(zone));
        }
    }

    const auto list = detail::words(rest);
    if (list.empty()) return std::nullopt;
    // With no joint, the first word is the hour and all the others are the minutes: "ocho veinte"
    // gives 8:20.
    const auto hour = parse_hour(list.front());
    if (!hour) return std::nullopt;
    if (list.size() >= 2) {
        const auto minutes = read(detail::join(list, 1, list.size()));
        if (!minutes || *minutes < 1 || *minutes > 59) return std::nullopt;
        return format_time(spoken_article(*hour), static_cast<std::int64_t>(*hour),
                           static_cast<std::int64_t>(*minutes), period, std::move(zone));
    }
    // A lone hour counts as a time only with a period: "las ocho" gives nothing, "las ocho a eme"
    // gives "las 8:00 a.m.".
    if (!period) return std::nullopt;
    return format_time(spoken_article(*hour), static_cast<std::int64_t>(*hour), 0, period,
                       std::move(zone));
}

namespace {

// Every reading starts with "la" or "las", or holds " para las " or " de la tarde".
bool is_es_clock_article(std::string_view token_lower) { return token_lower == "la" || token_lower == "las"; }

}  // namespace

std::size_t reach(const SentenceText& sentence, std::size_t start, std::size_t limit) {
    return detail::number_phrase_reach(sentence, start, limit, is_es_clock_article);
}

}  // namespace textnorm::itn::es::time
