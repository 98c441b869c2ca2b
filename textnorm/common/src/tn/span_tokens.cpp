/*
 * Measures how far a stretch of tokens may reach from a start token, either by counting words or
 * by testing the characters of each token. Ends are exclusive, so a result equal to start means an
 * empty stretch. Texts and spacing flags sit in parallel vectors that grow together in add; an
 * unspaced token continues the word before it. The free functions build on these two ways of
 * measuring for numbers, units and telephone digits.
 */
#include "textnorm/tn/tn_class.h"

namespace textnorm::tn {

void SpanTokens::add(std::string_view text, bool spaced) {
    texts_.push_back(text);
    spaced_.push_back(spaced ? 1 : 0);
}

namespace {

bool only_commas(std::string_view token) {
    return token.find_first_not_of(',') == std::string_view::npos;
}

}  // namespace

// For "3", ".", "5" glued together, then spaced "km" and "far", two words from 0 end at index 4,
// before "far".
std::size_t SpanTokens::after_words(std::size_t start, std::size_t words, std::size_t last, bool commas_free) const {
    std::size_t seen = 0;
    bool counted = false;  // the word being read has been counted
    for (std::size_t i = start; i < last; ++i) {
        // The start token opens a word even when it is glued to the token before it.
        if (i == start || spaced_[i] != 0) counted = false;
        // A skipped comma leaves its word uncounted, so a later glued token can still count it; a
        // word of commas alone costs nothing.
        if (counted || (commas_free && only_commas(texts_[i]))) continue;
        // The first token of a word that counts: past the last word allowed?
        if (++seen > words) {
            // Back to where this word began.
            std::size_t begin = i;
            while (begin > start && spaced_[begin] == 0) --begin;
            // The count can trip on a token after a skipped comma. For a word made of "," and "5"
            // it trips at "5", but the stretch ends before the comma, so no word is cut in two.
            return begin;
        }
        counted = true;
    }
    return last;
}

std::size_t SpanTokens::while_tokens(std::size_t start, std::size_t last,
                                     bool (*test)(std::string_view token)) const {
    std::size_t i = start;
    while (i < last && test(texts_[i])) ++i;
    return i;
}

bool SpanTokens::holds(std::size_t start, std::size_t last, char c) const {
    for (std::size_t i = start; i < last; ++i) {
        if (texts_[i].find(c) != std::string_view::npos) return true;
    }
    return false;
}

}  // namespace textnorm::tn

namespace textnorm::tn {

std::size_t one_word(const SpanTokens& tokens, std::size_t start, std::size_t last) {
    return tokens.after_words(start, 1, last);
}

namespace {

// The bytes of digits, "-", ",", ".", and of the no-break spaces U+00A0
// (C2 A0) and U+202F (E2 80 AF) that group digits.
bool number_characters(std::string_view token) {
    for (const char c : token) {
        const bool ascii = (c >= '0' && c <= '9') || c == '-' || c == ',' || c == '.';
        const auto byte = static_cast<unsigned char>(c);
        if (!ascii && byte != 0xC2 && byte != 0xA0 && byte != 0xE2 && byte != 0x80 && byte != 0xAF) return false;
    }
    return true;
}

}  // namespace

std::size_t grouped_number(const SpanTokens& tokens, std::size_t start, std::size_t last) {
    return tokens.while_tokens(start, last, number_characters);
}

// The start token must not be empty, as front() is undefined on empty text. Only its first
// character is tested; the three words may hold anything.
std::size_t scaled_number(const SpanTokens& tokens, std::size_t start, std::size_t last) {
    const char c = tokens.text(start).front();
    const bool number = (c >= '0' && c <= '9') || c == '-' || c == ',' || c == '.';
    return number ? tokens.after_words(start, 3, last) : start;
}

namespace {

bool phone_characters(std::string_view token) {
    for (const char c : token) {
        const bool digit = c >= '0' && c <= '9';
        if (!digit && c != '(' && c != ')' && c != '-' && c != '.' && c != '+') return false;
    }
    return true;
}

}  // namespace

// Fewer characters may open a number than continue it: "-", "." and ")" are accepted inside but
// not first.
std::size_t digit_groups(const SpanTokens& tokens, std::size_t start, std::size_t last) {
    const char c = tokens.text(start).front();
    const bool opens = (c >= '0' && c <= '9') || c == '+' || c == '(';
    return opens ? tokens.while_tokens(start, last, phone_characters) : start;
}

// The number may span several words, so "1 000 km" spends none of the two unit words on "000". In
// "5km" split as "5" and "km", the glued "km" still counts as the first unit word.
std::size_t number_then_unit(const SpanTokens& tokens, std::size_t start, std::size_t last) {
    const char c = tokens.text(start).front();
    if (!((c >= '0' && c <= '9') || c == '-' || c == ',' || c == '.')) return start;
    const std::size_t unit = grouped_number(tokens, start, last);
    return unit == last ? last : tokens.after_words(unit, 2, last);
}

bool starts_with_digit(const SpanTokens& tokens, std::size_t start) {
    const char c = tokens.text(start).front();
    return c >= '0' && c <= '9';
}

}  // namespace textnorm::tn
