#include "tn_glued_numbers.h"

#include "textnorm/text_util.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace textnorm {

namespace {

bool is_ascii_digit(char32_t cp) { return cp >= '0' && cp <= '9'; }

bool is_ascii_letter(char32_t cp) { return (cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z'); }

// Where a class may open: a digit, a sign before an amount or a number, or
// "第" before an ordinal's digits.
bool opens_class(const std::vector<text::CodePoint>& cps, std::size_t i) {
    const char32_t cp = cps[i].cp;
    if (is_ascii_digit(cp)) return true;
    const bool next_digit = i + 1 < cps.size() && is_ascii_digit(cps[i + 1].cp);
    if (cp == U'第') return next_digit;
    return next_digit && (cp == '$' || cp == '+' || cp == '-' || cp == U'¥' || cp == U'€' || cp == U'£' ||
                          cp == U'￥' || cp == U'−');
}

// The longest span a glued number is offered: a date with its clock time
// ("2024年1月5日14:30") fits.
constexpr std::size_t kMostCodePoints = 32;

std::optional<std::string> first_reading(std::span<const tn::TnClass> chain, std::string_view span) {
    for (const tn::TnClass& entry : chain) {
        if (std::optional<std::string> spoken = entry.parse(span)) return spoken;
    }
    return std::nullopt;
}

bool is_word_part(char32_t cp) { return is_ascii_digit(cp) || is_ascii_letter(cp); }

// Whether a span may end before code point `j`: never inside a run of digits
// or Latin letters, nor inside a number ("10:39", "8.6", "1,234").
bool may_end_at(const std::vector<text::CodePoint>& cps, std::size_t j) {
    if (j == 0 || j >= cps.size()) return true;
    if (is_word_part(cps[j].cp) && is_word_part(cps[j - 1].cp)) return false;
    const char32_t mark = cps[j].cp;
    const bool joins = mark == ':' || mark == '.' || mark == ',' || mark == '/' || mark == '-';
    return !(joins && is_ascii_digit(cps[j - 1].cp) && j + 1 < cps.size() && is_ascii_digit(cps[j + 1].cp));
}

struct Reading {
    std::size_t end;  // one past the last code point read
    std::string spoken;
};

// The longest span from `i` the chain changes.
std::optional<Reading> longest_reading(std::string_view run, const std::vector<text::CodePoint>& cps, std::size_t i,
                                       std::span<const tn::TnClass> chain) {
    const auto end_of = [&](std::size_t j) { return j < cps.size() ? cps[j].offset : run.size(); };
    for (std::size_t j = std::min(cps.size(), i + kMostCodePoints); j > i; --j) {
        if (!may_end_at(cps, j)) continue;
        const std::string_view span = run.substr(cps[i].offset, end_of(j) - cps[i].offset);
        std::optional<std::string> spoken = first_reading(chain, span);
        if (spoken && !text::trim(*spoken).empty() && *spoken != span) return Reading{j, std::move(*spoken)};
    }
    return std::nullopt;
}

// One run of text without white space that holds a CJK character and a digit.
void read_run(std::string_view run, std::span<const tn::TnClass> chain, std::string& out) {
    const std::vector<text::CodePoint> cps = text::code_points(run);
    std::size_t i = 0;
    while (i < cps.size()) {
        // A number glued to Latin letters or other digits before it is part of that word.
        const bool after_word = i > 0 && (is_word_part(cps[i - 1].cp) || cps[i - 1].cp == '.' || cps[i - 1].cp == '_');
        if (!after_word && opens_class(cps, i)) {
            std::optional<Reading> reading = longest_reading(run, cps, i, chain);
            // "第" opens an ordinal only where the number after it reads no further alone.
            if (reading && cps[i].cp == U'第') {
                const std::optional<Reading> alone = longest_reading(run, cps, i + 1, chain);
                if (alone && alone->end > reading->end) reading.reset();
            }
            if (reading) {
                if (!out.empty() && out.back() != ' ') out += ' ';
                out += reading->spoken;
                if (reading->end < cps.size()) out += ' ';
                i = reading->end;
                continue;
            }
        }
        out += run.substr(cps[i].offset, cps[i].length);
        ++i;
    }
}

bool mixes_cjk_and_digits(std::string_view run) {
    bool digit = false;
    bool cjk = false;
    for (const text::CodePoint& cp : text::code_points(run)) {
        digit = digit || is_ascii_digit(cp.cp);
        cjk = cjk || text::is_cjk(cp.cp);
    }
    return digit && cjk;
}

bool is_digit_byte(char c) { return c >= '0' && c <= '9'; }

std::size_t leading_digits(std::string_view run) {
    std::size_t n = 0;
    while (n < run.size() && is_digit_byte(run[n])) ++n;
    return n;
}

std::size_t trailing_digits(std::string_view run) {
    std::size_t n = 0;
    while (n < run.size() && is_digit_byte(run[run.size() - 1 - n])) ++n;
    return n;
}

}  // namespace

std::string read_glued_numbers(std::string_view text, std::span<const tn::TnClass> chain) {
    if (!text::is_valid_utf8(text)) return std::string(text);
    constexpr std::string_view kSpaces = " \t\n\r\f\v";
    std::string out;
    out.reserve(text.size() + text.size() / 2);
    std::size_t at = 0;
    bool after_digits = false;  // the run before ended with a digit
    while (at < text.size()) {
        const std::size_t start = text.find_first_not_of(kSpaces, at);
        if (start == std::string_view::npos) {
            out += text.substr(at);
            break;
        }
        out += text.substr(at, start - at);
        std::size_t stop = text.find_first_of(kSpaces, start);
        if (stop == std::string_view::npos) stop = text.size();
        std::string_view run = text.substr(start, stop - start);
        const std::size_t next = text.find_first_not_of(kSpaces, stop);
        const bool before_digits = next != std::string_view::npos && is_digit_byte(text[next]);
        const bool ends_in_digits = trailing_digits(run) > 0;
        if (mixes_cjk_and_digits(run)) {
            // Groups of digits apart ("是139 1234 5678。") are one telephone
            // number: the groups glued to characters stand apart for the loop.
            std::string_view head;
            std::string_view tail;
            if (after_digits && leading_digits(run) < run.size()) {
                head = run.substr(0, leading_digits(run));
                run.remove_prefix(head.size());
            }
            if (before_digits && trailing_digits(run) < run.size()) {
                tail = run.substr(run.size() - trailing_digits(run));
                run.remove_suffix(tail.size());
            }
            if (!head.empty()) out += std::string(head) + " ";
            if (mixes_cjk_and_digits(run)) {
                read_run(run, chain, out);
            } else {
                out += run;
            }
            if (!tail.empty()) out += " " + std::string(tail);
        } else {
            out += run;
        }
        after_digits = ends_in_digits;
        at = stop;
    }
    return out;
}

}  // namespace textnorm
