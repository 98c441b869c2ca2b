/*
 * Recognises a number led in by an announcing word and at most kMaxLinkingWords linking words.
 * split_announced works on text and cuts it just before the number; announced_reach applies like
 * rules to tokens and leaves the extent of the number itself to number_reach. Both compare words
 * through is_listed_word and give up at the first word that is neither linking nor the start of a
 * number.
 */
#include "textnorm/tn/announced_number.h"

#include "textnorm/text_util.h"

#include <algorithm>

namespace textnorm::tn {

namespace {

bool opens_number(char c) {
    return (c >= '0' && c <= '9') || c == '+' || c == '(';
}

bool opens_with_letter(std::string_view word) {
    if (word.empty()) return false;
    const auto c = static_cast<unsigned char>(word.front());
    // Setting bit 0x20 folds ASCII capitals onto small letters; any non-ASCII byte passes, so "É"
    // does too.
    return ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') || c >= 0x80;
}

// A linking word, or a colon standing alone ("Téléphone : 06 ...").
bool is_linking(std::string_view word, const AnnouncingWords& words) {
    // A lone colon needs its own test, since is_listed_word strips it to nothing and says no.
    return word == ":" || is_listed_word(word, words.linking);
}

}  // namespace

bool is_listed_word(std::string_view word, std::span<const std::string_view> words) {
    while (!word.empty() && (word.back() == ':' || word.back() == '.' || word.back() == ',')) word.remove_suffix(1);
    if (word.empty()) return false;
    // Only an ASCII first letter is folded: "Tel.:" matches a listed "tel", "TEL" does not. Listed
    // words must therefore begin in lower case and carry no closing marks.
    const char first = word.front() >= 'A' && word.front() <= 'Z' ? static_cast<char>(word.front() - 'A' + 'a') : word.front();
    return std::any_of(words.begin(), words.end(), [&](std::string_view listed) {
        return listed.size() == word.size() && listed.front() == first && listed.substr(1) == word.substr(1);
    });
}

std::optional<Announced> split_announced(std::string_view span, const AnnouncingWords& words) {
    const std::string_view t = text::trim(span);
    // Every announcing word opens with a letter; most spans offered open with a digit.
    if (!opens_with_letter(t)) return std::nullopt;
    std::size_t at = t.find(' ');
    if (at == std::string_view::npos || !is_listed_word(t.substr(0, at), words.announcing)) return std::nullopt;
    for (std::size_t linking = 0;; ++linking) {
        while (at < t.size() && t[at] == ' ') ++at;
        if (at == t.size()) return std::nullopt;
        // The first part keeps its closing space: "Tel. 030 12" splits into "Tel. " and "030 12".
        if (opens_number(t[at])) return Announced{t.substr(0, at), t.substr(at)};
        const std::size_t end = std::min(t.find(' ', at), t.size());
        // The number is tested for first, so it may still follow the last linking word allowed.
        if (linking == kMaxLinkingWords || !is_linking(t.substr(at, end - at), words)) return std::nullopt;
        at = end;
    }
}

// Returns `start` when nothing is announced; `last` is exclusive.
std::size_t detail::announced_reach(const SpanTokens& tokens, std::size_t start, std::size_t last,
                                    const AnnouncingWords& words, ClassReach number_reach) {
    // A word is its first token when the tokens glued to it are marks it may
    // carry ("Tel.:"); `end` is one past them.
    const auto word_at = [&](std::size_t begin, std::size_t& end) {
        end = begin + 1;
        while (end < last && !tokens.spaced(end)) {
            const std::string_view mark = tokens.text(end++);
            // Anything else glued on makes the word empty, which no list matches. "Tel.:030" thus
            // fails here, as it does in split_announced for want of a space.
            if (mark != "." && mark != ":" && mark != ",") return std::string_view();
        }
        return tokens.text(begin);
    };
    std::size_t at = start;
    if (!is_listed_word(word_at(start, at), words.announcing)) return start;
    for (std::size_t linking = 0; at < last; ++linking) {
        // front() needs a token that is not empty.
        if (opens_number(tokens.text(at).front())) return number_reach(tokens, at, last);
        std::size_t end = at;
        if (linking == kMaxLinkingWords || !is_linking(word_at(at, end), words)) return start;
        at = end;
    }
    return start;
}

}  // namespace textnorm::tn
