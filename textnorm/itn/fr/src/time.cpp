/*
 * Writes spoken French clock times in the form "15 h 30". After a word filter, parse tries three
 * readers in order: times counted back from an hour, then noon and midnight, then plain hours with
 * an optional part of the day. An empty result from the first lets the next one try, while the
 * noon reader can also stop the search outright. Number words go through the cardinal reader, and
 * reach shares the word test with the filter.
 */
#include "textnorm/itn/fr/time.h"

#include "fr_text.h"
#include "textnorm/itn/fr/cardinal.h"
#include "textnorm/text_util.h"

namespace textnorm::itn::fr::time {

namespace {

std::string hour_text(Int128 hour) {
    return detail::to_decimal(hour);
}

std::string minute_text(Int128 minute) {
    return detail::pad2(detail::to_decimal(minute));
}

// The hour before h: h - 1, or 23 for 1 and below.
Int128 hour_before(Int128 hour) {
    return hour <= 1 ? 23 : hour - 1;
}

std::optional<Int128> read(std::string_view words) {
    return cardinal::words_to_number(text::trim(words));
}

// Minutes before the hour: "moins soixante-dix" would give a negative minute.
std::optional<Int128> minutes_to(std::string_view words) {
    // "dix" gives 60 - 10 = 50, which the callers pair with the preceding hour.
    const auto minutes = read(words);
    if (!minutes || *minutes >= 60) return std::nullopt;
    return 60 - *minutes;
}

std::optional<std::string> quarter_or_minutes_to(std::string_view t) {
    static constexpr std::string_view kQuarterTo = " heures moins le quart";
    // Tested before the general form, because " heures moins le quart" also contains " heures
    // moins " and "le quart" would then be read as a number. "trois heures moins le quart" gives 2
    // h 45.
    if (t.ends_with(kQuarterTo)) {
        const auto hour = read(t.substr(0, t.size() - kQuarterTo.size()));
        if (!hour) return std::nullopt;
        return hour_text(hour_before(*hour)) + " h 45";
    }
    static constexpr std::string_view kMinutesTo = " heures moins ";
    const std::size_t at = t.find(kMinutesTo);
    if (at == std::string_view::npos) return std::nullopt;
    const auto hour = read(t.substr(0, at));
    const auto minute = minutes_to(t.substr(at + kMinutesTo.size()));
    if (!hour || !minute) return std::nullopt;
    // "trois heures moins dix" steps back to 2 and writes 2 h 50.
    return hour_text(hour_before(*hour)) + " h " + minute_text(*minute);
}

enum class Stop { no, yes };

// Separates two kinds of empty result. Stop::yes without text means the words begin with "midi" or
// "minuit" but do not read, and parse must give up; Stop::no lets it go on to with_day_part.
struct NoonMidnight {
    Stop stop;
    std::optional<std::string> written;
};

NoonMidnight noon_or_midnight(std::string_view t) {
    if (t.starts_with("midi")) {
        // Needs its own case, since "le quart" is not a number that minutes_to could read.
        if (t == "midi moins le quart") return {Stop::yes, std::string("11 h 45")};
        if (t == "midi") return {Stop::yes, std::string("12 h")};
        static constexpr std::string_view kMinus = "midi moins ";
        if (t.starts_with(kMinus)) {
            if (const auto minute = minutes_to(t.substr(kMinus.size()))) {
                return {Stop::yes, "11 h " + minute_text(*minute)};
            }
        }
        return {Stop::yes, std::nullopt};
    }
    if (t.starts_with("minuit")) {
        if (t == "minuit") return {Stop::yes, std::string("0 h")};
        static constexpr std::string_view kAfter = "minuit ";
        if (t.starts_with(kAfter)) {
            const auto minute = read(t.substr(kAfter.size()));
            // Minutes after midnight are written as spoken, so "minuit dix" gives 0 h 10. Sixty or
            // more falls through to the refusal below.
            if (minute && *minute < 60) return {Stop::yes, "0 h " + minute_text(*minute)};
        }
        return {Stop::yes, std::nullopt};
    }
    return {Stop::no, std::nullopt};
}

// Removes the day part first, so that the tests on the end of the text can match: "trois heures et
// demie du soir" is read as "trois heures et demie", and the hour becomes 3 + 12 = 15.
std::optional<std::string> with_day_part(std::string_view t) {
    std::string r = detail::replace_all(t, " du matin", "");
    r = detail::replace_all(r, " du soir", "");
    r = detail::replace_all(r, " de l'après-midi", "");
    // Looks in t rather than r, because the markers have already been cut out of r.
    const bool afternoon = t.find(" du soir") != std::string_view::npos ||
                           t.find(" de l'après-midi") != std::string_view::npos;
    const auto clock = [afternoon](std::string_view words) -> std::optional<Int128> {
        auto hour = read(words);
        if (!hour) return std::nullopt;
        // Hours from 12 up are left alone, so "vingt heures du soir" stays 20 and "douze heures du
        // soir" stays 12. The limit of 24 below applies with or without a day part.
        if (afternoon && *hour <= 11) *hour += 12;
        if (*hour >= 24) return std::nullopt;
        return hour;
    };
    // The view points into r, so r must not change from here on.
    const std::string_view rv = r;

    static constexpr std::string_view kHalf = " heures et demie";
    static constexpr std::string_view kThreeQuarters = " heures et trois quarts";
    // The half and three-quarter forms must come before the search for " heures ", which they also
    // contain. That branch would take "et demie" for minutes and decline.
    if (rv.ends_with(kHalf)) {
        const auto hour = clock(rv.substr(0, rv.size() - kHalf.size()));
        if (!hour) return std::nullopt;
        return hour_text(*hour) + " h 30";
    }
    if (rv.ends_with(kThreeQuarters)) {
        const auto hour = clock(rv.substr(0, rv.size() - kThreeQuarters.size()));
        if (!hour) return std::nullopt;
        return hour_text(*hour) + " h 45";
    }
    static constexpr std::string_view kHours = " heures ";
    // The trailing space in the pattern means something follows the hour. "vingt heures trente"
    // splits into 20 and 30, while "vingt heures" does not match and goes on to the next test.
    if (const std::size_t at = rv.find(kHours); at != std::string_view::npos) {
        const auto hour = clock(rv.substr(0, at));
        const auto minute = read(rv.substr(at + kHours.size()));
        if (!hour || !minute || *minute >= 60) return std::nullopt;
        return hour_text(*hour) + " h " + minute_text(*minute);
    }
    static constexpr std::string_view kWholeHours = " heures";
    if (rv.ends_with(kWholeHours)) {
        const auto hour = clock(rv.substr(0, rv.size() - kWholeHours.size()));
        if (!hour) return std::nullopt;
        return hour_text(*hour) + " h";
    }
    static constexpr std::string_view kOneHour = " heure";
    if (rv.ends_with(kOneHour)) {
        // "une heure": the reader takes "une" as 1.
        const auto hour = clock(rv.substr(0, rv.size() - kOneHour.size()));
        if (!hour) return std::nullopt;
        return hour_text(*hour) + " h";
    }
    return std::nullopt;
}

// Every reading needs "heure", "midi" or "minuit"; the day parts removed
// before reading hold "matin", "soir" or "midi", so without any of these
// words nothing is removed and nothing reads.
bool holds_fr_time_word(std::string_view token_lower) {
    static const PhraseWords words({"heure", "midi", "minuit", "matin", "soir"});
    return words.held_by(token_lower);
}
constexpr TokenFilter kFrTimeWords{.any = holds_fr_time_word};

}  // namespace

std::optional<std::string> parse(const SpanText& span) {
    // Spans without a time word leave before the text is lowered and copied.
    if (!span.passes(kFrTimeWords)) return std::nullopt;
    const std::string t = detail::lowered(span);
    if (auto written = quarter_or_minutes_to(t)) return written;
    NoonMidnight noon = noon_or_midnight(t);
    // Returns even when the text is empty, which is how a refusal by the noon reader becomes
    // final. A member of a local is not moved implicitly on return, hence the explicit move.
    if (noon.stop == Stop::yes) return std::move(noon.written);
    return with_day_part(t);
}

std::size_t reach(const SentenceText& sentence, std::size_t start, std::size_t limit) {
    return detail::number_phrase_reach(sentence, start, limit, holds_fr_time_word);
}

}  // namespace textnorm::itn::fr::time
