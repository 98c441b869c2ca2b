#include "textnorm/tn/zh/listed_places.h"

#include "textnorm/tn/zh/number_words.h"

#include <array>
#include <cstdint>
#include <optional>

namespace textnorm::tn::zh {

namespace {

constexpr std::string_view kOrdinalPrefix = "\xe7\xac\xac";  // 第

struct Separator {
    std::string_view written;
    std::string_view said;
    bool list;  // a list mark, whose pieces are places of one or two digits
};

// The written list marks stay as marks; a dash or tilde is "dao", 到 and 至 stay.
constexpr std::array<Separator, 9> kSeparators{{
    {",", ", ", true},
    {"\xef\xbc\x8c", " \xef\xbc\x8c ", true},  // ，
    {"\xe3\x80\x81", " \xe3\x80\x81 ", true},  // 、
    {"-", " dao ", false},
    {"\xe2\x80\x93", " dao ", false},          // –
    {"~", " dao ", false},
    {"\xef\xbd\x9e", " dao ", false},          // ～
    {"\xe5\x88\xb0", " \xe5\x88\xb0 ", false},  // 到
    {"\xe8\x87\xb3", " \xe8\x87\xb3 ", false},  // 至
}};

// Marks between the numbers of a date or a clock time ("2024年1月").
constexpr std::array<std::string_view, 5> kDateAndTimeMarks{
    "\xe5\xb9\xb4", "\xe6\x9c\x88", "\xe6\x97\xa5", "\xe7\x82\xb9", "\xe6\x97\xb6",  // 年 月 日 点 时
};
constexpr std::string_view kFullWidthPercent = "\xef\xbc\x85";  // ％

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Spaces, tabs and the ideographic space.
std::size_t skip_space(std::string_view text, std::size_t at) {
    for (;;) {
        if (at < text.size() && (text[at] == ' ' || text[at] == '\t')) {
            ++at;
        } else if (text.substr(at).starts_with("\xe3\x80\x80")) {
            at += 3;
        } else {
            return at;
        }
    }
}

std::size_t digits_end(std::string_view text, std::size_t at) {
    while (at < text.size() && is_digit(text[at])) ++at;
    return at;
}

// A place: up to 15 digits, no leading zero, or one to three digits and
// groups of a comma and three more ("2,139").
std::size_t place_end(std::string_view text, std::size_t at) {
    if (at >= text.size() || text[at] < '1' || text[at] > '9') return at;
    std::size_t end = digits_end(text, at);
    if (end - at > 15) return at;
    if (end - at > 3) return end;
    for (;;) {
        if (end >= text.size() || text[end] != ',') return end;
        const std::size_t group = digits_end(text, end + 1);
        if (group - end - 1 != 3) return end;
        end = group;
    }
}

std::string digits_of(std::string_view written) {
    std::string out;
    for (const char c : written) {
        if (c != ',') out += c;
    }
    return out;
}

std::string place_words(std::string_view written) { return number_to_words(std::stoll(digits_of(written))); }

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

struct Places {
    std::size_t end;
    std::string said;
};

// The places from `at`, just after 第; nothing where the classes read the
// text alone: one number without thousands glued to 第, a decimal, a list
// with no number after its last mark. A place in thousands ("第 2,139") is
// read here, as the classes read no ordinal in it.
std::optional<Places> places_at(std::string_view text, std::size_t at) {
    const std::size_t first = skip_space(text, at);
    std::size_t end = place_end(text, first);
    if (end == first) return std::nullopt;
    const bool grouped = text.substr(first, end - first).find(',') != std::string_view::npos;
    std::string said = "di " + place_words(text.substr(first, end - first));
    std::size_t count = 1;
    for (;;) {
        const std::size_t mark = skip_space(text, end);
        const Separator* found = nullptr;
        for (const Separator& separator : kSeparators) {
            if (text.substr(mark).starts_with(separator.written)) found = &separator;
        }
        if (found == nullptr) break;
        const std::size_t next = skip_space(text, mark + found->written.size());
        const std::size_t next_end = place_end(text, next);
        if (next_end == next) break;
        // "3 -3%": a sign before a number, not a range.
        if (found->written == "-" && mark > end && next == mark + 1) break;
        said += std::string(found->said) + place_words(text.substr(next, next_end - next));
        end = next_end;
        ++count;
    }
    if (count == 1 && first == at && !grouped) return std::nullopt;
    // A number that goes on ("3.5", "3:1", "3%", "3rd", a date's "2024年1月") is for the classes.
    if (end < text.size()) {
        const char c = text[end];
        if (is_ascii_letter(c) || c == '%' || c == '/' || ((c == '.' || c == ':' || c == ',') && end + 1 < text.size() && is_digit(text[end + 1]))) {
            return std::nullopt;
        }
        if (text.substr(end).starts_with(kFullWidthPercent)) return std::nullopt;
        for (const std::string_view mark : kDateAndTimeMarks) {
            const std::size_t after = end + mark.size();
            if (text.substr(end).starts_with(mark) && after < text.size() && is_digit(text[after])) return std::nullopt;
        }
    }
    // The spaces after the last place too: the words bring their own.
    return Places{skip_space(text, end), said};
}

}  // namespace

std::string speak_listed_places(std::string_view text) {
    std::string out;
    std::size_t copied = 0;
    for (std::size_t at = text.find(kOrdinalPrefix); at != std::string_view::npos; at = text.find(kOrdinalPrefix, at)) {
        const std::size_t after = at + kOrdinalPrefix.size();
        const auto places = places_at(text, after);
        if (!places) {
            at = after;
            continue;
        }
        out.append(text.substr(copied, at - copied));
        out += " " + places->said + " ";
        copied = places->end;
        at = places->end;
    }
    if (copied == 0) return std::string(text);
    out.append(text.substr(copied));
    return out;
}

}  // namespace textnorm::tn::zh
