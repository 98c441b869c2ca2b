/*
 * Finds amounts with a unit after a slash, such as "5-8/l", inside running text and replaces them
 * with spoken words. The text is cut into words, and for each word with a slash the amount is
 * taken from that word or from the one or two words before it. The rate is rebuilt as one compact
 * string and read by the measure or range parser. All else is copied unchanged, and a rate that no
 * parser accepts stays as written.
 */
#include "textnorm/tn/en/unit_rates.h"

#include "textnorm/tn/en/measure.h"
#include "textnorm/tn/en/range.h"

#include <optional>
#include <vector>

namespace textnorm::tn::en {

namespace {

constexpr std::string_view kRangeEnDash = "\u2013";

bool rate_digit(char c) { return c >= '0' && c <= '9'; }
// Only these ASCII characters part words; a no-break space stays inside its word.
bool rate_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool rate_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Byte offsets into the text, with end one past the last byte.
struct Word {
    std::size_t start;
    std::size_t end;
};

// The text's runs between white space.
std::vector<Word> words_of(std::string_view text) {
    std::vector<Word> out;
    for (std::size_t at = 0; at < text.size();) {
        while (at < text.size() && rate_space(text[at])) ++at;
        const std::size_t start = at;
        while (at < text.size() && !rate_space(text[at])) ++at;
        if (at > start) out.push_back({start, at});
    }
    return out;
}

// A number: digits, commas among them, and a decimal point with digits after it.
bool is_number(std::string_view s) {
    // Both ends must be digits, so ".5" and "5." fail while "1,234.5" passes.
    if (s.empty() || !rate_digit(s.front()) || !rate_digit(s.back())) return false;
    bool point = false;
    for (const char c : s) {
        if (c == '.') {
            if (point) return false;
            point = true;
        } else if (!rate_digit(c) && c != ',') {
            return false;
        }
    }
    return true;
}

// The dash between two numbers of a range, or npos.
std::size_t range_dash(std::string_view s, std::size_t& dash_size) {
    // Starts at 1 because a number must stand before the dash. The first dash found decides:
    // "5-8-9" gives npos, since "8-9" is no number. dash_size may be set even then, so it means
    // something only when a position is returned.
    for (std::size_t at = 1; at < s.size(); ++at) {
        const std::string_view rest = s.substr(at);
        dash_size = rest.starts_with('-') ? 1 : rest.starts_with(kRangeEnDash) ? kRangeEnDash.size() : 0;
        if (dash_size != 0) return is_number(s.substr(0, at)) && is_number(s.substr(at + dash_size)) ? at : std::string_view::npos;
    }
    return std::string_view::npos;
}

// A number or a range of two.
bool is_amount(std::string_view s) {
    std::size_t dash_size = 0;
    return is_number(s) || range_dash(s, dash_size) != std::string_view::npos;
}

bool is_dash(std::string_view s) { return s == "-" || s == kRangeEnDash; }

// "5-1108/l" read as the rule path reads it.
std::optional<std::string> rate_words(const std::string& rate) {
    std::size_t dash_size = 0;
    const std::size_t slash = rate.find('/');
    // Only the part before the slash is searched. "5-1108/l" has its dash at 1 and goes to the
    // range parser, "5/l" has none and goes to the measure parser.
    const std::size_t dash = range_dash(std::string_view(rate).substr(0, slash), dash_size);
    return dash == std::string_view::npos ? measure::parse(rate) : range::parse(rate);
}

}  // namespace

std::string speak_unit_rates(std::string_view text) {
    if (text.find('/') == std::string_view::npos) return std::string(text);
    const std::vector<Word> words = words_of(text);
    std::string out;
    // Everything in text before this offset is already in out, rewritten or copied. It moves only
    // when a rate is replaced.
    std::size_t copied = 0;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string_view word = text.substr(words[i].start, words[i].end - words[i].start);
        const std::size_t slash = word.find('/');
        if (slash == std::string_view::npos) continue;
        // The unit's letters, then marks after it ("/l?").
        std::size_t unit_end = slash + 1;
        while (unit_end < word.size() && rate_letter(word[unit_end])) ++unit_end;
        // No letter follows the slash, so "1/2" or a date with slashes is left alone.
        if (unit_end == slash + 1) continue;
        // Anything but closing marks after the unit, such as a digit or a second slash, means this
        // is not a plain rate, and the word is skipped.
        if (unit_end < word.size() && word.substr(unit_end).find_first_not_of(".,;:!?)]\"'") != std::string_view::npos) continue;
        // The amount opens after marks before it ("(5-8/l").
        std::size_t open = 0;
        while (open < slash && (word[open] == '(' || word[open] == '[' || word[open] == '"' || word[open] == '\'')) ++open;
        std::string_view amount = word.substr(open, slash - open);
        std::size_t first = i;
        std::size_t start = words[i].start + open;
        std::string rate;
        // The word before is used only when the slash opens this word, so "(/l" does not reach
        // back across its bracket.
        if (amount.empty() && open == 0 && i > 0 &&
            is_amount(text.substr(words[i - 1].start, words[i - 1].end - words[i - 1].start))) {
            // "5-8 /l": the amount is the word before.
            first = i - 1;
            start = words[first].start;
            rate = std::string(text.substr(start, words[first].end - start));
        } else if (is_number(amount) && open == 0 && i > 1 &&
                   is_dash(text.substr(words[i - 1].start, words[i - 1].end - words[i - 1].start)) &&
                   is_number(text.substr(words[i - 2].start, words[i - 2].end - words[i - 2].start))) {
            // "5 - 8/l": a range set apart by spaces.
            first = i - 2;
            start = words[first].start;
            // The parts are joined with a plain hyphen whichever dash was written, so "5 - 8/l"
            // becomes "5-8/l". i > 1 above makes the index i - 2 valid.
            rate = std::string(text.substr(start, words[first].end - start)) + "-" + std::string(amount);
        } else if (is_amount(amount)) {
            rate = std::string(amount);
        } else {
            continue;
        }
        // An amount taken from an earlier word must not lie in text already written. It would be
        // said twice, and start - copied below would wrap.
        if (first < i && start < copied) continue;
        rate += std::string(word.substr(slash, unit_end - slash));
        const auto said = rate_words(rate);
        // copied has not moved, so the text of a refused rate goes out later as it stands.
        if (!said) continue;
        out.append(text.substr(copied, start - copied));
        out += *said;
        // Stops right after the unit, so closing marks remain to be copied: "(5/l)?" keeps its
        // opening bracket before the words and ")?" after them.
        copied = words[i].start + unit_end;
    }
    // A replacement leaves copied above zero, so zero means nothing was changed.
    if (copied == 0) return std::string(text);
    out.append(text.substr(copied));
    return out;
}

}  // namespace textnorm::tn::en
