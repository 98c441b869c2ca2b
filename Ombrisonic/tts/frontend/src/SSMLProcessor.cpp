/*
 * Replaces SSML tags with the text to be spoken and collects the pronunciations given by phoneme
 * tags. process takes the tags from SSMLTagParser in descending order and edits one UTF-16 string
 * in place. Sub and say-as tags leave only replacement text, while a phoneme tag leaves its
 * content and adds an override with a word index and tokens.
 */
#include "ombrisonic/tts/frontend/SSMLProcessor.h"

#include "FrontendText.h"
#include "ombrisonic/tts/frontend/Graphemes.h"
#include "ombrisonic/tts/frontend/SSMLTagParser.h"
#include "ombrisonic/tts/frontend/SayAsInterpreter.h"

#include <unicode/uchar.h>

#include <algorithm>

namespace ombrisonic::SSMLProcessor {
namespace {

bool isWordJoiningScalar(char32_t c) {
    return c == U'\'' || c == U'\u02BC' || c == U'\u201B' || c == U'\u2035' || c == U'\u2032';
}

bool isEmojiScalar(char32_t c) {
    const auto scalar = static_cast<UChar32>(c);
    return u_hasBinaryProperty(scalar, UCHAR_EMOJI_PRESENTATION) || u_hasBinaryProperty(scalar, UCHAR_EMOJI);
}

// Words that end within the prefix.
std::int64_t wordsEndingIn(const std::vector<std::string>& characters, std::size_t count) {
    std::int64_t words = 0;
    bool inWord = false;
    for (std::size_t i = 0; i < count; ++i) {
        const auto scalars = detail::scalarsOf(characters[i]);
        if (scalars.empty()) continue;
        const auto first = static_cast<UChar32>(scalars.front());
        const bool letterOrNumber = u_hasBinaryProperty(first, UCHAR_ALPHABETIC) || detail::isNumericScalar(scalars.front());
        if (letterOrNumber || (scalars.size() == 1 && isWordJoiningScalar(scalars.front()))) {
            inWord = true;
            continue;
        }
        const bool emoji = std::any_of(scalars.begin(), scalars.end(), isEmojiScalar);
        if (inWord && !emoji) {
            ++words;
            inWord = false;
        } else {
            inWord = emoji;
        }
    }
    return words;
}

}  // namespace

std::int64_t wordIndexBefore(std::string_view text, std::size_t position) {
    const auto characters = graphemeClusters(text);
    // position counts grapheme clusters, not bytes; a value past the end means the whole text.
    return wordsEndingIn(characters, std::min(position, characters.size()));
}

std::vector<std::string> phonemeTokens(std::string_view ph) {
    const auto trimmed = detail::trimInlineWhitespace(ph);
    // Without a space the trimmed string is a single token, even when it is empty.
    if (trimmed.find(' ') == std::string::npos) return {trimmed};
    return detail::spaceSeparatedWords(trimmed);
}

SSMLProcessingResult process(std::string_view text) {
    // Text without '<' can't hold a tag, so it skips parsing and conversion.
    if (text.find('<') == std::string_view::npos) return {std::string(text), {}};
    auto current = detail::toUnicode(text);
    std::vector<TtsPhoneticOverride> overrides;
    // Last element first: every range still to visit lies in unedited text.
    for (const auto& tag : SSMLTagParser::parse(text)) {
        if (const auto* sub = std::get_if<SSMLParsedTag::Sub>(&tag.type)) {
            current.replaceBetween(tag.utf16Start, tag.utf16End, detail::toUnicode(sub->alias));
        } else if (const auto* sayAs = std::get_if<SSMLParsedTag::SayAs>(&tag.type)) {
            const auto spoken = SayAsInterpreter::interpret(sayAs->content, sayAs->interpretAs, sayAs->format);
            current.replaceBetween(tag.utf16Start, tag.utf16End, detail::toUnicode(spoken));
        } else if (const auto* phoneme = std::get_if<SSMLParsedTag::Phoneme>(&tag.type)) {
            const auto prefix = detail::toUtf8(current.tempSubString(0, tag.utf16Start));
            const auto characters = graphemeClusters(prefix);
            TtsPhoneticOverride entry;
            entry.wordIndex = wordsEndingIn(characters, characters.size());
            entry.tokens = phonemeTokens(phoneme->ph);
            // One entry per scalar of the untrimmed value, spaces included, in contrast to the
            // tokens above.
            for (const char32_t c : detail::scalarsOf(phoneme->ph)) entry.scalarTokens.push_back(detail::utf8Of({&c, 1}));
            entry.raw = phoneme->ph;
            entry.word = detail::trimInlineWhitespace(phoneme->content);
            current.replaceBetween(tag.utf16Start, tag.utf16End, detail::toUnicode(phoneme->content));
            overrides.push_back(std::move(entry));
        }
    }
    // Overrides were collected back to front; this puts them in ascending word order.
    std::stable_sort(overrides.begin(), overrides.end(),
                     [](const TtsPhoneticOverride& a, const TtsPhoneticOverride& b) { return a.wordIndex < b.wordIndex; });
    return {detail::toUtf8(current), std::move(overrides)};
}

}  // namespace ombrisonic::SSMLProcessor
