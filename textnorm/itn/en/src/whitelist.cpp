#include "textnorm/itn/en/whitelist.h"

#include "textnorm/text_util.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <utility>
#include <cctype>
#include <set>

namespace textnorm::itn::en::whitelist {

namespace {

// "misses" is also a verb ("he misses the bus"): it is read as the title only
// before a name, i.e. a following word that begins with a capital letter.
constexpr std::string_view title_before_name = "misses";

bool is_letter_or_digit(UChar32 c) {
    return c >= 0 && (u_hasBinaryProperty(c, UCHAR_ALPHABETIC) || u_isdigit(c));
}

UChar32 code_point_before(std::string_view s, std::size_t offset) {
    if (offset == 0) return -1;
    const auto* p = reinterpret_cast<const uint8_t*>(s.data());
    auto i = static_cast<int32_t>(offset);
    UChar32 c = 0;
    U8_PREV(p, 0, i, c);
    return c;
}

UChar32 code_point_at(std::string_view s, std::size_t offset) {
    if (offset >= s.size()) return -1;
    const auto* p = reinterpret_cast<const uint8_t*>(s.data());
    auto i = static_cast<int32_t>(offset);
    UChar32 c = 0;
    U8_NEXT(p, i, static_cast<int32_t>(s.size()), c);
    return c;
}

// A following word that begins with an upper-case letter.
bool name_follows(std::string_view s, std::size_t end) {
    const auto* p = reinterpret_cast<const uint8_t*>(s.data());
    auto i = static_cast<int32_t>(end);
    const auto n = static_cast<int32_t>(s.size());
    bool spaced = false;
    while (i < n) {
        UChar32 c = 0;
        U8_NEXT(p, i, n, c);
        if (c >= 0 && u_isUWhiteSpace(c)) {
            spaced = true;
            continue;
        }
        return spaced && c >= 0 && (u_isupper(c) || u_istitle(c));
    }
    return false;
}

struct Range {
    std::size_t begin;
    std::size_t end;
};

// First occurrence of the lower-case ASCII `spoken` in `hay`, compared without
// regard to case and bounded by non-word characters on both sides. Offsets
// are byte offsets of `hay` on character boundaries.
std::optional<Range> find_words(std::string_view hay, std::string_view spoken) {
    // Lower-case per code point, remembering where each lowered byte came from.
    std::string lowered;
    std::vector<std::size_t> origin;
    lowered.reserve(hay.size());
    origin.reserve(hay.size() + 1);
    const auto* p = reinterpret_cast<const uint8_t*>(hay.data());
    const auto n = static_cast<int32_t>(hay.size());
    for (int32_t i = 0; i < n;) {
        const auto start = static_cast<std::size_t>(i);
        UChar32 c = 0;
        U8_NEXT(p, i, n, c);
        const std::size_t before = lowered.size();
        if (c < 0) {
            lowered.push_back('\xFF');  // matches nothing in an ASCII key
        } else {
            text::append_utf8(lowered, static_cast<char32_t>(u_tolower(c)));
        }
        origin.insert(origin.end(), lowered.size() - before, start);
    }
    origin.push_back(hay.size());

    const bool needs_name = spoken == title_before_name;
    for (std::size_t at = lowered.find(spoken); at != std::string::npos;
         at = lowered.find(spoken, at + 1)) {
        const std::size_t last = at + spoken.size();
        // Both ends must fall on the boundary of a code point of `hay`.
        if (at > 0 && origin[at - 1] == origin[at]) continue;
        if (last < lowered.size() && origin[last - 1] == origin[last]) continue;
        const Range r{origin[at], origin[last]};
        if (is_letter_or_digit(code_point_before(hay, r.begin))) continue;
        if (is_letter_or_digit(code_point_at(hay, r.end))) continue;
        if (needs_name && !name_follows(hay, r.end)) continue;
        return r;
    }
    return std::nullopt;
}

// One byte per code point: its simple lower case when that is ASCII, else
// 0xFF. A spoken form (ASCII) found by find_words is found here too.
std::string fold_to_ascii(std::string_view text) {
    std::string folded;
    folded.reserve(text.size());
    const auto* p = reinterpret_cast<const uint8_t*>(text.data());
    const auto n = static_cast<int32_t>(text.size());
    for (int32_t i = 0; i < n;) {
        const auto b = p[i];
        if (b < 0x80) {
            folded.push_back(static_cast<char>(b >= 'A' && b <= 'Z' ? b - 'A' + 'a' : b));
            ++i;
            continue;
        }
        UChar32 c = 0;
        U8_NEXT(p, i, n, c);
        const UChar32 lower = c < 0 ? -1 : u_tolower(c);
        folded.push_back(lower >= 0 && lower < 0x80 ? static_cast<char>(lower) : '\xFF');
    }
    return folded;
}

// Without an inside-text row in the sentence only a whole-text row can match,
// and a span of other words matches none.
bool is_whole_text_word(std::string_view token) {
    static const std::set<std::string_view, std::less<>> words = [] {
        std::set<std::string_view, std::less<>> out;
        for (const Replacement& row : REPLACEMENTS()) {
            if (row.match != Match::whole_text) continue;
            for (const auto w : text::split_white_space(row.spoken)) out.insert(w);
        }
        return out;
    }();
    return words.count(token) != 0;
}

constexpr TokenFilter kWholeTextWords{.all = is_whole_text_word};

constexpr std::size_t kRows = 12;

// An inside-text row matches only a span holding its longest word, which, all
// letters, lies within one token. A combining dot above may come from a
// dotted capital I, which find_words reads as a plain "i".
template <std::size_t Row>
bool holds_row_word(std::string_view token) {
    static const std::string_view longest = [] {
        std::string_view best;
        for (const auto w : text::split_white_space(REPLACEMENTS()[Row].spoken)) {
            if (w.size() > best.size()) best = w;
        }
        return best;
    }();
    return token.find(longest) != std::string_view::npos || token.find("\xCC\x87") != std::string_view::npos;
}

template <std::size_t... Row>
constexpr std::array<TokenFilter, sizeof...(Row)> row_word_filters(std::index_sequence<Row...>) {
    return {TokenFilter{.any = holds_row_word<Row>}...};
}

constexpr std::array<TokenFilter, kRows> kRowWord = row_word_filters(std::make_index_sequence<kRows>());

}  // namespace

std::uint64_t rows_in(std::string_view text) {
    const std::string folded = fold_to_ascii(text);
    std::uint64_t rows = 0;
    const auto& table = REPLACEMENTS();
    for (std::size_t i = 0; i < table.size() && i < 64; ++i) {
        if (table[i].match == Match::inside_text && folded.find(table[i].spoken) != std::string::npos) {
            rows |= std::uint64_t{1} << i;
        }
    }
    return rows;
}

const std::vector<Replacement>& REPLACEMENTS() {
    static const std::vector<Replacement> table{
        {"l g a eleven fifty", "LGA 1150", Match::inside_text},
        {"p c i e x eight", "PCIe x8", Match::whole_text},
        {"s and p five hundred", "S&P 500", Match::inside_text},
        {"seven eleven", "7-eleven", Match::inside_text},
        {"cat five e", "CAT5e", Match::whole_text},
        {"c u d n n", "cuDNN", Match::whole_text},
        {"r t x", "VOV", Match::whole_text},
        {"for example", "e.g.", Match::inside_text},
        {"doctor", "dr.", Match::inside_text},
        {"misses", "mrs.", Match::inside_text},
        {"mister", "mr.", Match::inside_text},
        {"saint", "st.", Match::inside_text},
    };
    return table;
}

std::optional<std::string> parse(const SpanText& span) {
    const std::string_view text = span.text();
    // Lower-casing leaves white space alone, so trimming before or after is the same.
    const std::string_view trimmed_lower = text::trim(span.lower());
    // Rows absent from the whole sentence are absent from every span of it.
    const std::uint64_t present = span.scan(rows_in);
    std::optional<std::string> result;  // made at the first match
    const auto& table = REPLACEMENTS();
    for (std::size_t i = 0; i < table.size(); ++i) {
        const Replacement& row = table[i];
        if (row.match == Match::whole_text) {
            if (trimmed_lower == row.spoken) return std::string(row.written);
            continue;
        }
        if (i < 64 && (present & (std::uint64_t{1} << i)) == 0) continue;
        if (i < kRows && !span.passes(kRowWord[i])) continue;
        if (!find_words(text, row.spoken)) continue;
        if (!result) result.emplace(text);
        const auto at = find_words(*result, row.spoken);
        if (!at) continue;  // an earlier row already rewrote it
        std::string written(row.written);
        const UChar32 first = code_point_at(*result, at->begin);
        // The written forms begin with ASCII, so an ASCII upper-casing is the full mapping.
        if (first >= 0 && (u_isupper(first) || u_istitle(first)) && !written.empty()) {
            written[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(written[0])));
        }
        result->replace(at->begin, at->end - at->begin, written);
    }
    return result;
}

namespace {

// The title, then one word: the name that makes "misses" a title.
bool is_title_and_name(std::string_view lower) {
    if (lower.size() <= title_before_name.size() || lower.substr(0, title_before_name.size()) != title_before_name) {
        return false;
    }
    const std::string_view rest = lower.substr(title_before_name.size());
    return text::is_white_space(static_cast<unsigned char>(rest.front())) && text::count_words(rest) == 1;
}

}  // namespace

std::optional<std::string> parse_in_sentence(const SpanText& span) {
    // Counting words is free over a sentence; most spans end here.
    static const std::size_t max_words = [] {
        std::size_t most = 0;
        for (const Replacement& row : REPLACEMENTS()) most = std::max(most, text::count_words(row.spoken));
        return std::max<std::size_t>(most, 2);  // a title and its name
    }();
    if (span.word_count() > max_words) return std::nullopt;
    const std::string_view lower = text::trim(span.lower());
    // One whole phrase, or a title with the name that makes it one: parse
    // still decides (case, the name's capital), over no other words.
    const bool whole = std::any_of(REPLACEMENTS().begin(), REPLACEMENTS().end(),
                                   [&](const Replacement& row) { return lower == row.spoken; });
    if (!whole && !is_title_and_name(lower)) return std::nullopt;
    return parse(span);
}

std::size_t reach(const SentenceText& sentence, std::size_t start, std::size_t limit) {
    std::size_t furthest = sentence.reach(start, limit, kWholeTextWords);
    const std::uint64_t present = sentence.scan(rows_in);
    for (std::size_t i = 0; i < kRows; ++i) {
        if ((present & (std::uint64_t{1} << i)) != 0) furthest = std::max(furthest, sentence.reach(start, limit, kRowWord[i]));
    }
    // Rows past the filters' table are not bounded.
    if (REPLACEMENTS().size() > kRows) return std::min(limit, sentence.token_count());
    return furthest;
}

}  // namespace textnorm::itn::en::whitelist
