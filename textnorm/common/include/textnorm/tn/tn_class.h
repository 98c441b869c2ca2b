#pragma once
// A written-to-spoken class as the language chains hold it: the class's
// converter, the priority its matches carry and, where it is known, how far a
// span it can read reaches. Converters are pure: they trim the span themselves
// and return the spoken form or nothing.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace textnorm::tn {

using ClassParse = std::optional<std::string> (*)(std::string_view span);

// The tokens of a sentence as its loop offers spans of them. A token holds no
// white space; one space joins it to the token before it, or nothing (glued).
// A word is a run of glued tokens, so the words of a span are the pieces of
// its text between spaces.
class SpanTokens {
public:
    void add(std::string_view text, bool spaced);

    std::size_t size() const { return texts_.size(); }
    std::string_view text(std::size_t i) const { return texts_[i]; }
    bool spaced(std::size_t i) const { return spaced_[i] != 0; }

    // One past the last token of the first `words` words from `start` (at
    // least one), at most `last`. Words made only of commas are not counted
    // when `commas_free` is set (a date reader skips runs of commas).
    std::size_t after_words(std::size_t start, std::size_t words, std::size_t last, bool commas_free = false) const;
    // The first token from `start` on that fails the test, or `last`.
    std::size_t while_tokens(std::size_t start, std::size_t last, bool (*test)(std::string_view token)) const;
    // Some token of [start, last) holds the byte.
    bool holds(std::size_t start, std::size_t last, char c) const;

private:
    std::vector<std::string_view> texts_;
    std::vector<std::uint8_t> spaced_;
};

// The furthest end worth trying for spans from `start`, at most `last`: the
// class declines every span [start, e) with e past it (`start` when it
// declines them all).
using ClassReach = std::size_t (*)(const SpanTokens& tokens, std::size_t start, std::size_t last);

// Reaches several chains share: one word, and a class that reads only spans
// opening with an ASCII digit, up to `Words` words.
std::size_t one_word(const SpanTokens& tokens, std::size_t start, std::size_t last);
bool starts_with_digit(const SpanTokens& tokens, std::size_t start);
template <std::size_t Words>
std::size_t digit_first_words(const SpanTokens& tokens, std::size_t start, std::size_t last) {
    return starts_with_digit(tokens, start) ? tokens.after_words(start, Words, last) : start;
}

// A number of digit groups, which may stand apart ("1 234", "-5"): a run of
// tokens of digits, signs, marks and no-break spaces.
std::size_t grouped_number(const SpanTokens& tokens, std::size_t start, std::size_t last);
// A number of one word that opens with a digit, a sign or a decimal mark,
// then a scale word of at most two words ("2,5 mil millones").
std::size_t scaled_number(const SpanTokens& tokens, std::size_t start, std::size_t last);

// A telephone number of digit groups (tn::telephone::speak_digit_groups): it
// opens with a digit, "+" or "(", and every token is digits and separators.
std::size_t digit_groups(const SpanTokens& tokens, std::size_t start, std::size_t last);

// A measure of a grouped number and a unit symbol of one word that ends the
// span ("1 234,5 km", "-5km"): the number's tokens, then at most the rest of
// the word the unit starts in and one more.
std::size_t number_then_unit(const SpanTokens& tokens, std::size_t start, std::size_t last);

// Money: a currency sign in front reads an amount whose digit groups may
// stand apart, so any length; otherwise a grouped number and a sign behind it
// of one word (number_then_unit). `signs` are the signs in front (`.text`).
template <class Signs>
std::size_t sign_first_or_number_then_unit(const SpanTokens& tokens, std::size_t start, std::size_t last,
                                           const Signs& signs) {
    const std::string_view first = tokens.text(start);
    for (const auto& sign : signs) {
        const std::string_view text = sign.text;
        if (first.starts_with(text) || text.starts_with(first)) return last;
    }
    return number_then_unit(tokens, start, last);
}

struct TnClass {
    ClassParse parse;
    std::uint8_t priority;
    ClassReach reach = nullptr;  // null: any span may be read
};

}  // namespace textnorm::tn
