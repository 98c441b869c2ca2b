#pragma once
// What the voices' sign steps (SpokenSigns, GrammarSymbolWords,
// EnglishSymbolWords) read alike: the patterns of the signs written among
// numbers, a tag's words, and the Spanish and French names of fractions'
// denominators. Each step says them in its own words. Thread-safe.

#include "ombrisonic/tts/frontend/RuvoTextNormalizer.h"

#include <unicode/regex.h>

#include <array>
#include <memory>
#include <string>
#include <string_view>

namespace ombrisonic::detail::signs {

// What counts as a letter beside a sign: ASCII letters (where text in other
// scripts may be glued to a sign, as Mandarin and Japanese write it), or
// letters of every script.
enum class Letters { ascii, any };

struct Patterns {
    // "192.168.0.1:8080": the address (1) and the port (2).
    std::unique_ptr<icu::RegexPattern> hostPort;
    // "v2.1.3": the number (1), only with its "v", as points group thousands
    // in some languages.
    std::unique_ptr<icu::RegexPattern> version;
    // A whole number (1) glued to a vulgar fraction (2), or one alone.
    std::unique_ptr<icu::RegexPattern> fraction;
    // "2/5", "7/4", "11/8": numerator (1) and denominator (2), tenths at most;
    // dates are no fractions.
    std::unique_ptr<icu::RegexPattern> slashFraction;
    std::unique_ptr<icu::RegexPattern> hashtag;     // "#TalveroVoice": the tag (1)
    std::unique_ptr<icu::RegexPattern> numberSign;  // "#1": the number (1)
    std::unique_ptr<icu::RegexPattern> mention;     // "@anna_k": the name (1)
    // A sum's "+" and an equation's "=", glued or between spaces.
    std::unique_ptr<icu::RegexPattern> plus;
    std::unique_ptr<icu::RegexPattern> equals;
    // "&" after a digit, or alone between spaces.
    std::unique_ptr<icu::RegexPattern> ampersand;
    // Two numbers of up to three digits around a colon ("98:95", "3:10"), or a
    // hyphen or en dash ("2-1", "2 – 0"), no part of a longer run of
    // numbers; their numbers (1) and (2). In a game's sentence: its score.
    std::unique_ptr<icu::RegexPattern> colonPair;
    std::unique_ptr<icu::RegexPattern> dashPair;
};

const Patterns& patterns(Letters letters);

// Whether the text speaks of a game (a match, a win, a final...) in the
// language's words, where two numbers joined by a dash or a colon are a score.
bool aboutAGame(std::string_view text, RuvoTextNormalizer::Language language);

// Hours to 24 and two digits of minutes below 60: a clock time, in a game too.
bool clockTime(const std::string& hours, const std::string& minutes);

// "TalveroVoice" -> "Talvero Voice", "Day1" -> "Day 1", "my_tag" -> "my tag".
std::string tagWords(std::string_view tag);

// "2.1.3" with `point` " punto " -> "2 punto 1 punto 3".
std::string pointed(std::string_view number, std::string_view point);

// An IPv6 address one character at a time, so each digit is read alone: the
// colons as `colon`, letters in capitals, `gap` between ("db8:" -> "D B 8 colon").
std::string spelledAddress(std::string_view address, std::string_view colon, std::string_view gap);

// Halves to tenths (index 2 to 10), for one and for more.
using Denominators = std::array<std::array<std::string_view, 2>, 11>;

inline constexpr Denominators kSpanishDenominators{
    {{}, {}, {"medio", "medios"}, {"tercio", "tercios"}, {"cuarto", "cuartos"}, {"quinto", "quintos"},
     {"sexto", "sextos"}, {"s\u00E9ptimo", "s\u00E9ptimos"}, {"octavo", "octavos"}, {"noveno", "novenos"},
     {"d\u00E9cimo", "d\u00E9cimos"}}};

inline constexpr Denominators kFrenchDenominators{
    {{}, {}, {"demi", "demis"}, {"tiers", "tiers"}, {"quart", "quarts"}, {"cinqui\u00E8me", "cinqui\u00E8mes"},
     {"sixi\u00E8me", "sixi\u00E8mes"}, {"septi\u00E8me", "septi\u00E8mes"}, {"huiti\u00E8me", "huiti\u00E8mes"},
     {"neuvi\u00E8me", "neuvi\u00E8mes"}, {"dixi\u00E8me", "dixi\u00E8mes"}}};

}  // namespace ombrisonic::detail::signs
