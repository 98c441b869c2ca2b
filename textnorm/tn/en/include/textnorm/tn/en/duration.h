#pragma once
// English spans of time written with unit letters, and numbers that a word
// about time makes seconds: "2h 30m", "1h30m15s", "5m 30s" (minutes only
// beside hours or seconds; "30m" alone is metres), and "wait 30s", where the
// thirties would otherwise be a decade. Pure, thread-safe.

#include "textnorm/tn/tn_class.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace textnorm::tn::en::duration {

// Words after which "N0s" are seconds ("wait 30s"), lower case; a capital
// first letter is read too.
extern const std::span<const std::string_view> TIME_WORDS;
// Those of them that also stand before a decade ("known for 80s hits"): after
// them "N0s" are seconds only at the end of the span or before one of
// `SECONDS_FOLLOWERS` ("for 30s then").
extern const std::span<const std::string_view> SHARED_TIME_WORDS;
extern const std::span<const std::string_view> SECONDS_FOLLOWERS;
// Words after "N0s" that make them seconds whatever stands before ("30s
// between sets", "a 30s break", "30s ago"); lower case, marks glued after
// them are read too.
extern const std::span<const std::string_view> SECONDS_AFTER;
// Words before "N0s" that make them a decade or an age ("the 30s", "in her
// 30s"), whatever follows; lower case, a capital first letter is read too.
extern const std::span<const std::string_view> DECADE_MARKERS;

struct Unit {
    std::string_view symbol;
    std::string_view singular;
    std::string_view plural;
};
// The symbols of each part of a span of time, longest first.
extern const std::span<const Unit> HOURS;
extern const std::span<const Unit> MINUTES;
extern const std::span<const Unit> SECONDS;

// "2h 30m" -> "two hours thirty minutes".
std::optional<std::string> parse(std::string_view span);

// The sentence chain's class: "wait 30s" -> "wait thirty seconds", "known for
// 80s hits" -> "known for eighties hits" (the span from the time word to the
// word after the number), "30s between" -> "thirty seconds between", "the
// 30s" -> "the thirties", else a span of time as `parse` reads it. A span
// opens with a word for some and a number for others, so the reach is
// whichever of theirs applies.
std::optional<std::string> parse_in_sentence(std::string_view span);
std::size_t sentence_reach(const SpanTokens& tokens, std::size_t start, std::size_t last);

}  // namespace textnorm::tn::en::duration
