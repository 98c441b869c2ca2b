/*
 * Wraps the C interface in std::string calls and shields symbol words, such as "period", where
 * they serve as ordinary words. Sentence calls pass through protectedCall: protectSpans replaces
 * such words with private-use characters, the C function converts the rest, and the words are then
 * put back. The tagger decides which occurrences to shield. The other calls forward directly, and
 * returned strings are copied and released in one place.
 */
#include "textnorm/TextNormalizer.h"

#include "textnorm/ruvo.h"
#include "textnorm/text_util.h"

#include <unordered_set>

namespace textnorm {

namespace {

// Private-use range of the Basic Multilingual Plane, which leaves 6400 possible placeholders per
// text.
constexpr char32_t kFirstPlaceholder = U'\uE000';
constexpr char32_t kLastPlaceholder = U'\uF8FF';

// Takes ownership of a flat-interface result; the input when it is null.
std::string adopt(char* result, const std::string& fallback) {
    if (result == nullptr) return fallback;
    // Copy first: the pointer is dead once ruvo_free_string has run.
    std::string copy(result);
    ruvo_free_string(result);
    return copy;
}

void replaceAll(std::string& s, std::string_view from, std::string_view to) {
    // An empty pattern is found at any position, so the loop below would not end.
    if (from.empty()) return;
    std::size_t pos = 0;
    while ((pos = s.find(from, pos)) != std::string::npos) {
        s.replace(pos, from.size(), to);
        // Stepping past the inserted text keeps a replacement that contains the pattern from being
        // replaced again.
        pos += to.size();
    }
}

// Classes that mark a symbol word as ordinary prose. A word the tagger cannot classify is not
// content and stays open to conversion.
bool isContentClass(std::optional<LexicalClass> cls) {
    return cls == LexicalClass::noun || cls == LexicalClass::verb || cls == LexicalClass::adjective ||
           cls == LexicalClass::adverb;
}

}  // namespace

TextNormalizer::TextNormalizer() : TextNormalizer(std::make_shared<LexiconTagger>()) {}

// A null tagger is replaced by the built-in one, so protectSpans can use tagger_ without a check.
TextNormalizer::TextNormalizer(std::shared_ptr<const LexicalTagger> tagger)
    : tagger_(tagger ? std::move(tagger) : std::make_shared<LexiconTagger>()) {}

TextNormalizer& TextNormalizer::shared() {
    // Built on first use; the language guarantees that concurrent first calls construct it once.
    static TextNormalizer instance;
    return instance;
}

const std::set<std::string, std::less<>>& TextNormalizer::symbolWords() {
    static const std::set<std::string, std::less<>> words = {
        "period", "dash", "colon", "pipe", "slash", "dot", "plus", "hash", "percent"};
    return words;
}

// The C interface receives no length, so text after an embedded NUL is not seen.
std::string TextNormalizer::normalize(const std::string& text) const {
    return adopt(ruvo_normalize(text.c_str()), text);
}

std::string TextNormalizer::tnNormalize(const std::string& text) const {
    return adopt(ruvo_tn_normalize(text.c_str()), text);
}

std::string TextNormalizer::tnNormalizeSentence(const std::string& text) const {
    return adopt(ruvo_tn_normalize_sentence(text.c_str()), text);
}

template <class Call>
std::string TextNormalizer::protectedCall(const std::string& text, Call&& call) const {
    const Protection protection = protectSpans(text);
    char* raw = call(protection.text.c_str());
    // On failure the original text is returned, not the one holding placeholders.
    if (raw == nullptr) return text;
    std::string result = adopt(raw, text);
    // A placeholder is a single code point used for one word, so the order of restoring does not
    // matter.
    for (const auto& [placeholder, word] : protection.placeholders) replaceAll(result, placeholder, word);
    return result;
}

std::string TextNormalizer::normalizeSentence(const std::string& text) const {
    return protectedCall(text, [](const char* t) { return ruvo_normalize_sentence(t); });
}

std::string TextNormalizer::normalizeSentence(const std::string& text, std::uint32_t maxSpanTokens) const {
    return protectedCall(text, [&](const char* t) {
        return ruvo_normalize_sentence_with_options(t, 0, maxSpanTokens, 0);
    });
}

std::string TextNormalizer::normalizeSentence(const std::string& text, std::uint32_t maxSpanTokens,
                                              bool smallNumbersAsWords) const {
    return protectedCall(text, [&](const char* t) {
        return ruvo_normalize_sentence_lang_with_options(t, "en", 0, maxSpanTokens, 0,
                                                         smallNumbersAsWords ? 1 : 0);
    });
}

// No instance is passed along, so rules are not kept per TextNormalizer; a const method still
// changes what other instances see.
void TextNormalizer::addRule(const std::string& spoken, const std::string& written) const {
    ruvo_add_rule(spoken.c_str(), written.c_str());
}

bool TextNormalizer::removeRule(const std::string& spoken) const {
    return ruvo_remove_rule(spoken.c_str()) != 0;
}

void TextNormalizer::clearRules() const {
    ruvo_clear_rules();
}

std::size_t TextNormalizer::ruleCount() const {
    return ruvo_rule_count();
}

// The string is copied but not freed, unlike the conversion results.
std::optional<std::string> TextNormalizer::version() const {
    const char* v = ruvo_version();
    if (v == nullptr) return std::nullopt;
    return std::string(v);
}

TextNormalizer::Protection TextNormalizer::protectSpans(std::string_view text) const {
    std::vector<std::string_view> words;
    // Only the space character separates words; a tab or a comma stays attached, so "dot," does
    // not match a symbol word.
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t space = text.find(' ', pos);
        const std::size_t end = space == std::string_view::npos ? text.size() : space;
        if (end > pos) words.push_back(text.substr(pos, end - pos));
        pos = end + 1;
    }

    const auto& symbols = symbolWords();
    bool anySymbol = false;
    for (const auto word : words) {
        if (symbols.contains(text::to_lower(word))) {
            anySymbol = true;
            break;
        }
    }
    // Without a symbol word the text is passed on byte for byte, its spacing included.
    if (!anySymbol) return Protection{std::string(text), {}};

    // Placeholders must not collide with private-use characters already present.
    std::unordered_set<char32_t> present;
    for (const auto& c : text::code_points(text)) {
        if (c.cp >= kFirstPlaceholder && c.cp <= kLastPlaceholder) present.insert(c.cp);
    }
    char32_t next = kFirstPlaceholder;

    Protection protection;
    for (const auto word : words) {
        std::string piece(word);
        // A text of one word is never shielded, so a lone "period" reaches the converter. In "the
        // period" the determiner makes it a noun and it is shielded, while "percent" in "five
        // percent" gets no class and stays convertible.
        if (symbols.contains(text::to_lower(word)) && words.size() >= 2) {
            const std::size_t at = text.find(word);
            if (at != std::string_view::npos && isContentClass(tagger_->tag(text, at))) {
                while (next <= kLastPlaceholder && present.contains(next)) ++next;
                // When the range is used up, the word stays in the text unshielded.
                if (next <= kLastPlaceholder) {
                    std::string placeholder;
                    text::append_utf8(placeholder, next);
                    ++next;
                    protection.placeholders.emplace_back(placeholder, piece);
                    piece = placeholder;
                }
            }
        }
        // Words are rejoined with single spaces, so on this path runs of spaces shrink and outer
        // ones vanish.
        if (!protection.text.empty()) protection.text += ' ';
        protection.text += piece;
    }
    return protection;
}

}  // namespace textnorm
