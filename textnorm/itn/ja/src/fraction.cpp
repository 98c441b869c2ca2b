/*
 * Rewrites fractions, which name the denominator first: 三分の一 becomes 1/3, and マイナス二と三分の一 becomes
 * -2 1/3. For each 分の, process reads the numeral runs on both sides, then looks back through the
 * text not yet copied for a whole number and a minus sign. Unless both runs parse, the text
 * through 分の is copied as it stands.
 */
#include "textnorm/itn/ja/fraction.h"

#include "numeral_run.h"

#include "textnorm/itn/ja/cardinal.h"

#include <array>
#include <cstdint>
#include <optional>

namespace textnorm::itn::ja::fraction {

namespace {

constexpr std::string_view kMarker = "分の";
constexpr std::string_view kMinus = "マイナス";
// The usual separator first, then the second choice.
constexpr std::array<std::string_view, 2> kSeparators = {"と", "荷"};

struct Whole {
    std::uint64_t value;
    std::string_view lead;  // the head in front of the whole number
};

// A separator counts only with a numeral that parses directly before it. Otherwise it stays
// ordinary text, so りんごと三分の一 gives りんごと1/3. The returned lead is a view into the caller's text.
std::optional<Whole> whole_number(std::string_view head) {
    for (const auto separator : kSeparators) {
        if (!head.ends_with(separator)) continue;
        const std::string_view before = head.substr(0, head.size() - separator.size());
        const std::size_t start = detail::run_start(before, 0, before.size());
        if (start == before.size()) continue;
        if (const auto value = cardinal::kanji_to_number(before.substr(start))) {
            return Whole{*value, before.substr(0, start)};
        }
    }
    return std::nullopt;
}

}  // namespace

std::string process(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t cursor = 0;
    for (std::size_t at = text.find(kMarker); at != std::string_view::npos;
         at = text.find(kMarker, cursor)) {
        // Stopping at the cursor keeps a numerator from serving again as a denominator: 三分の一分の二
        // gives 1/3分の二.
        const std::size_t denominator_start = detail::run_start(text, cursor, at);
        const std::size_t numerator_start = at + kMarker.size();
        const std::size_t numerator_end = detail::run_end(text, numerator_start);
        std::optional<std::uint64_t> denominator;
        std::optional<std::uint64_t> numerator;
        if (denominator_start < at) {
            denominator = cardinal::kanji_to_number(text.substr(denominator_start, at - denominator_start));
        }
        if (numerator_start < numerator_end) {
            numerator = cardinal::kanji_to_number(
                text.substr(numerator_start, numerator_end - numerator_start));
        }
        if (!denominator || !numerator) {
            out += text.substr(cursor, numerator_start - cursor);
            // The numerals after this 分の are not consumed, so they can be the next denominator:
            // 分の三分の一 gives 分の1/3.
            cursor = numerator_start;
            continue;
        }

        const std::string_view head = text.substr(cursor, denominator_start - cursor);
        const auto whole = whole_number(head);
        std::string_view lead = whole ? whole->lead : head;
        // The sign stands before the whole number if there is one, otherwise right before the
        // denominator.
        const bool negative = lead.ends_with(kMinus);
        if (negative) lead.remove_suffix(kMinus.size());
        out += lead;
        if (negative) out.push_back('-');
        if (whole) {
            out += std::to_string(whole->value);
            out.push_back(' ');
        }
        // The values are written as read, without reducing: 四分の二 gives 2/4.
        out += std::to_string(*numerator);
        out.push_back('/');
        out += std::to_string(*denominator);
        cursor = numerator_end;
    }
    out += text.substr(cursor);
    return out;
}

}  // namespace textnorm::itn::ja::fraction
