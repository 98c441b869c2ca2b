/*
 * Replaces fixed German phrases and titles with abbreviations, such as "zum beispiel" with "z.B.".
 * One static table feeds two ways of reading: parse_span runs a token check and then parse, which
 * finds a phrase amid other words and keeps those words, while parse_in_sentence and
 * reach_in_sentence use WholePhrases built from the table. Keys are lower-case because they meet
 * lower-cased text; the words around a phrase are cut from the original, so their capitals
 * survive.
 */
#include "textnorm/itn/de/whitelist.h"

#include "de_text.h"
#include "textnorm/text_util.h"

namespace textnorm::itn::de::whitelist {

namespace {

// Byte positions found in the lower-cased text are only valid in the original
// when every character keeps its UTF-8 length under lower-casing.
bool lowering_keeps_offsets(std::string_view text) {
    for (const auto& cp : textnorm::text::code_points(text)) {
        if (cp.cp < 0x80) continue;  // ASCII lower-cases to one byte
        // For example, capital "ẞ" takes three bytes in UTF-8 and small "ß" two, which would shift
        // each later position by one.
        if (textnorm::text::to_lower(text.substr(cp.offset, cp.length)).size() != cp.length) {
            return false;
        }
    }
    return true;
}

// Puts one space on each side that has text, and none where a side is empty.
std::string joined(std::string_view before, std::string_view written, std::string_view after) {
    std::string out(before);
    if (!before.empty()) out += ' ';
    out += written;
    if (!after.empty()) {
        out += ' ';
        out += after;
    }
    return out;
}

}  // namespace

const Pairs& WHITELIST() {
    static const Pairs table = {
        {"zum beispiel", "z.B."},   {"das heißt", "d.h."},   {"das heisst", "d.h."},
        {"und so weiter", "usw."},  {"beziehungsweise", "bzw."}, {"doktor", "Dr."},
        {"professor", "Prof."},     {"mister", "Mr."},       {"miss", "Ms."},
        {"misses", "Mrs."},         {"nummer", "Nr."}};
    return table;
}

std::optional<std::string> parse(std::string_view span) {
    const std::string_view t = detail::trim(span);
    const std::string lowered = textnorm::text::to_lower(t);
    const std::string_view lower = lowered;

    // Without matching offsets the original cannot be cut, so a phrase is accepted here just when
    // it fills the whole span.
    if (!lowering_keeps_offsets(t)) {
        for (const auto& [spoken, written] : WHITELIST()) {
            if (lower == spoken) return std::string(written);
        }
        return std::nullopt;
    }

    // The first table entry that matches wins, wherever it stands, and one phrase is replaced per
    // call: "Professor Doktor Meier" gives "Professor Dr. Meier", as "doktor" precedes "professor"
    // in the table.
    for (const auto& [spoken, written] : WHITELIST()) {
        if (lower == spoken) return std::string(written);
        // The space after the phrase marks a word boundary; without it "misses" would match
        // "miss".
        if (lower.starts_with(spoken) && lower.size() > spoken.size() && lower[spoken.size()] == ' ') {
            std::string out(written);
            out += ' ';
            out += detail::trim(t.substr(spoken.size()));
            return out;
        }
        const std::string inner = " " + std::string(spoken) + " ";
        if (const std::size_t at = lower.find(inner); at != std::string_view::npos) {
            return joined(t.substr(0, at), written, t.substr(at + inner.size()));
        }
        if (lower.size() > spoken.size() && lower.ends_with(spoken) &&
            lower[lower.size() - spoken.size() - 1] == ' ') {
            // The extra 1 drops the space before the phrase: "das ist zum beispiel" has 20 bytes,
            // and 20 - 12 - 1 leaves the 7 of "das ist".
            return joined(t.substr(0, lower.size() - spoken.size() - 1), written, {});
        }
    }
    return std::nullopt;
}

namespace {

// Each reading finds a whole phrase in the span, so some token holds its
// last word.
bool holds_de_whitelist_word(std::string_view token_lower) {
    static const PhraseWords words = [] {
        std::vector<std::string_view> last_words;
        for (const auto& [spoken, written] : WHITELIST()) {
            const std::size_t space = spoken.rfind(' ');
            last_words.push_back(space == std::string_view::npos ? spoken : spoken.substr(space + 1));
        }
        return PhraseWords(last_words);
    }();
    return words.held_by(token_lower);
}
constexpr TokenFilter kDeWhitelistWords{.any = holds_de_whitelist_word};

}  // namespace

std::optional<std::string> parse_span(const SpanText& span) {
    if (!span.passes(kDeWhitelistWords)) return std::nullopt;
    // parse gets the text with its capitals, since it does its own lowering and copies the
    // surrounding words through.
    return parse(span.text());
}

std::optional<std::string> parse_in_sentence(const SpanText& span) {
    static const WholePhrases phrases(WHITELIST());
    return phrases.read(span);
}

namespace {

bool de_whitelist_phrase_holds(std::string_view token_lower) {
    static const WholePhrases phrases(WHITELIST());
    return phrases.holds(token_lower);
}

}  // namespace

std::size_t reach_in_sentence(const SentenceText& sentence, std::size_t start, std::size_t limit) {
    return sentence.reach(start, limit, TokenFilter{.all = de_whitelist_phrase_holds});
}

}  // namespace textnorm::itn::de::whitelist
