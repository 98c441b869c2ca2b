#include "textnorm/tn/en/duration.h"

#include "textnorm/text_util.h"
#include "textnorm/tn/en/date.h"
#include "textnorm/tn/en/number_words.h"
#include "textnorm/tn/integer_text.h"
#include "textnorm/tn/packed_words.h"

#include <algorithm>
#include <array>
#include <vector>

namespace textnorm::tn::en::duration {

namespace {

constexpr std::array<std::string_view, 50> kTimeWords{
    "wait",    "waits",   "waited",  "waiting", "after",   "for",     "in",      "within",  "every",  "each",
    "took",    "takes",   "take",    "lasted",  "lasts",   "sleep",   "pause",   "delay",   "timeout", "another",
    "retry",   "rest",    "rests",   "rested",  "resting", "hold",    "holds",   "held",    "holding", "sprint",
    "sprints", "plank",   "boil",    "bake",    "cook",    "heat",    "microwave", "simmer", "stir",   "blend",
    "soak",    "steep",   "whisk",   "countdown", "lasting", "it",    "me",      "us",      "them",   "him",
};
// These also stand before a decade ("every 90s kid", "give me 80s music"), so
// the word after the number decides.
constexpr std::array<std::string_view, 9> kSharedTimeWords{"for", "in", "every", "another", "it", "me", "us", "them", "him"};
// A word that cannot follow a decade used as a modifier: the number ended a
// phrase, so it was seconds ("for 30s nothing happened").
constexpr auto kSecondsFollowers = std::to_array<std::string_view>({
    "then",  "and",      "or",      "but",       "before", "after",  "until",   "to",      "so",     "while",
    "when",  "if",       "at",      "each",      "more",   "later",  "nothing", "everything", "something", "nobody",
    "no",    "the",      "a",       "an",        "i",      "we",     "he",      "she",     "they",   "you",
    "it",    "there",    "this",    "that",      "of",     "with",   "on",      "in",      "by",     "from",
    "into",  "now",      "again",   "without",   "during", "as",     "is",      "was",     "will",   "please",
    "longer", "straight", "flat",   "too",       "per",    "max",
});
// After "N0s" these make them seconds whatever stands before ("30s between
// sets", "a 30s break", "30s ago"), unless a word of kDecadeMarkers does.
constexpr std::array<std::string_view, 22> kSecondsAfter{
    "between", "break",   "breaks", "rest",  "pause",     "pauses",  "interval", "intervals",
    "apart",   "later",   "ago",    "long",  "left",      "remaining", "timeout", "delay",
    "countdown", "timer", "cooldown", "max", "maximum",   "then",
};
// Before "N0s" these make them a decade or an age ("the 30s", "in her 30s").
constexpr std::array<std::string_view, 12> kDecadeMarkers{
    "the", "early", "late", "mid", "her", "his", "their", "my", "our", "your", "its", "whose",
};

// Longest symbol first within each kind.
constexpr std::array<Unit, 3> kHours{{{"hrs", "hour", "hours"}, {"hr", "hour", "hours"}, {"h", "hour", "hours"}}};
constexpr std::array<Unit, 2> kMinutes{{{"min", "minute", "minutes"}, {"m", "minute", "minutes"}}};
constexpr std::array<Unit, 2> kSeconds{{{"sec", "second", "seconds"}, {"s", "second", "seconds"}}};

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

bool in(std::span<const std::string_view> words, std::string_view word) {
    return std::find(words.begin(), words.end(), word) != words.end();
}

constexpr auto kPackedTimeWords = packed_words(kTimeWords, [](std::string_view word) { return word; });

// A word of TIME_WORDS, its first letter in either case.
bool is_time_word(std::string_view word) {
    return find_packed(kPackedTimeWords, word) < kPackedTimeWords.size();
}

// The word in lower case when only its first letter may be a capital.
std::string lower_first(std::string_view word) {
    std::string out(word);
    if (!out.empty() && out.front() >= 'A' && out.front() <= 'Z') out.front() = static_cast<char>(out.front() - 'A' + 'a');
    return out;
}

// Reads digits and one of `units` from the front of `rest` (a space may stand
// between them); appends "<number> <unit>" to `out`.
bool take(std::string_view& rest, std::span<const Unit> units, std::string& out) {
    std::size_t digits = 0;
    while (digits < rest.size() && is_digit(rest[digits])) ++digits;
    if (digits == 0 || digits > 4) return false;
    std::string_view after = rest.substr(digits);
    if (after.starts_with(' ')) after.remove_prefix(1);
    for (const Unit& unit : units) {
        if (!after.starts_with(unit.symbol)) continue;
        const std::string_view tail = after.substr(unit.symbol.size());
        if (!tail.empty() && !is_digit(tail.front()) && tail.front() != ' ') continue;
        const auto value = parse_u32(rest.substr(0, digits));
        if (!value) return false;
        if (!out.empty()) out += ' ';
        out += number_to_words_and(*value);
        out += ' ';
        out += *value == 1 ? unit.singular : unit.plural;
        rest = tail;
        if (rest.starts_with(' ')) rest.remove_prefix(1);
        return true;
    }
    return false;
}

// "30s" as the decade's digits: two digits, the second 0.
bool tens_with_s(std::string_view word) {
    return word.size() == 3 && is_digit(word[0]) && word[0] != '0' && word[1] == '0' && word[2] == 's';
}

}  // namespace

const std::span<const Unit> HOURS{kHours};
const std::span<const Unit> MINUTES{kMinutes};
const std::span<const Unit> SECONDS{kSeconds};
const std::span<const std::string_view> TIME_WORDS{kTimeWords};
const std::span<const std::string_view> SHARED_TIME_WORDS{kSharedTimeWords};
const std::span<const std::string_view> SECONDS_FOLLOWERS{kSecondsFollowers};
const std::span<const std::string_view> SECONDS_AFTER{kSecondsAfter};
const std::span<const std::string_view> DECADE_MARKERS{kDecadeMarkers};

std::optional<std::string> parse(std::string_view span) {
    std::string_view rest = text::trim(span);
    std::string out;
    const bool hours = take(rest, HOURS, out);
    const bool minutes = take(rest, MINUTES, out);
    const bool seconds = take(rest, SECONDS, out);
    // Minutes need hours or seconds beside them; a single unit is a measure.
    if (!rest.empty() || !minutes || (!hours && !seconds)) return std::nullopt;
    return out;
}

namespace {

std::size_t span_reach(const SpanTokens& tokens, std::size_t start, std::size_t last) {
    // Three units of two words at most, opening with a number whose hours or
    // minutes follow it, glued ("2h") or as the next word ("2 hrs").
    const std::string_view first = tokens.text(start);
    if (!is_digit(first.front())) return start;
    std::size_t digits = 1;
    while (digits < first.size() && is_digit(first[digits])) ++digits;
    char unit = digits < first.size() ? first[digits] : 0;
    if (unit == 0 && start + 1 < last && tokens.spaced(start + 1)) unit = tokens.text(start + 1).front();
    if (unit != 'h' && unit != 'm') return start;
    return tokens.after_words(start, 6, last);
}

std::optional<std::string> parse_after_time_word(std::string_view span) {
    const std::vector<std::string_view> words = text::split_white_space(text::trim(span));
    if (words.size() < 2 || words.size() > 3 || !tens_with_s(words[1])) return std::nullopt;
    if (!is_time_word(words[0])) return std::nullopt;
    const std::string word = lower_first(words[0]);
    const std::string tens = number_to_words_and(static_cast<Uint128>((words[1][0] - '0') * 10));
    const std::string said = std::string(words[0]) + ' ' + tens + " seconds";
    if (words.size() == 2) return said;
    // A third word decides only after a word that also stands before decades.
    if (!in(SHARED_TIME_WORDS, word)) return std::nullopt;
    const std::string_view next = words[2];
    std::size_t letters = 0;
    while (letters < next.size() && ((next[letters] | 0x20) >= 'a' && (next[letters] | 0x20) <= 'z')) ++letters;
    if (letters == 0) return std::nullopt;
    // A word that makes "N0s" seconds whatever stands before does so here too ("for 30s between sets").
    const std::string follower = text::ascii_lower(next.substr(0, letters));
    if (in(SECONDS_FOLLOWERS, follower) || in(SECONDS_AFTER, follower)) return said + ' ' + std::string(next);
    const auto decade = date::parse(words[1]);
    if (!decade) return std::nullopt;
    return std::string(words[0]) + ' ' + *decade + ' ' + std::string(next);
}

// The letters a word opens with, in lower case ("between," gives "between").
std::string leading_letters(std::string_view word) {
    std::size_t letters = 0;
    while (letters < word.size() && ((word[letters] | 0x20) >= 'a' && (word[letters] | 0x20) <= 'z')) ++letters;
    return text::ascii_lower(word.substr(0, letters));
}

// "30s between sets", "30s ago": the digits of a decade, then a word that
// makes them seconds; the word as written.
std::optional<std::string> parse_before_word(std::string_view span) {
    const std::vector<std::string_view> words = text::split_white_space(text::trim(span));
    if (words.size() != 2 || !tens_with_s(words[0]) || !in(SECONDS_AFTER, leading_letters(words[1]))) {
        return std::nullopt;
    }
    const std::string tens = number_to_words_and(static_cast<Uint128>((words[0][0] - '0') * 10));
    return tens + " seconds " + std::string(words[1]);
}

// "the 30s", "her 30s": a decade or an age, whatever follows.
std::optional<std::string> parse_after_marker(std::string_view span) {
    const std::vector<std::string_view> words = text::split_white_space(text::trim(span));
    if (words.size() != 2 || !tens_with_s(words[1]) || !in(DECADE_MARKERS, lower_first(words[0]))) {
        return std::nullopt;
    }
    const auto decade = date::parse(words[1]);
    if (!decade) return std::nullopt;
    return std::string(words[0]) + ' ' + *decade;
}

std::size_t after_time_word_reach(const SpanTokens& tokens, std::size_t start, std::size_t last) {
    // A time word or a decade's marker of its own, then a word that opens with a digit.
    const std::string_view first = tokens.text(start);
    if (first.size() < 2 || first.size() > 9 || start + 1 >= last || !tokens.spaced(start + 1)) return start;
    if (!is_digit(tokens.text(start + 1).front())) return start;
    if (is_time_word(first)) return tokens.after_words(start, 3, last);
    return in(DECADE_MARKERS, lower_first(first)) ? tokens.after_words(start, 2, last) : start;
}

}  // namespace

std::optional<std::string> parse_in_sentence(std::string_view span) {
    if (auto said = parse_after_marker(span)) return said;
    if (auto said = parse_after_time_word(span)) return said;
    if (auto said = parse_before_word(span)) return said;
    return parse(span);
}

std::size_t sentence_reach(const SpanTokens& tokens, std::size_t start, std::size_t last) {
    const std::string_view first = tokens.text(start);
    if (is_digit(first.front())) {
        // "30s between": the decade's digits and the word after them.
        const std::size_t before_word = tens_with_s(first) ? tokens.after_words(start, 2, last) : start;
        return std::max(span_reach(tokens, start, last), before_word);
    }
    return after_time_word_reach(tokens, start, last);
}

}  // namespace textnorm::tn::en::duration
