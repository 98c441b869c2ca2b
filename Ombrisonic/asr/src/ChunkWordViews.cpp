// Word views of the model vocabulary used to cut and join windows at word
// boundaries, and the pass that drops a word repeated in another letter case.
#include "ombrisonic/asr/ChunkProcessor.h"
#include "ombrisonic/asr/WordPieces.h"

#include "PieceText.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cmath>
#include <map>

namespace ombrisonic {

namespace {

// Derives id sets and a case map from the vocabulary text, so that the seam merge can work on
// token ids without reading any text. Once merging is done, removeCaseVariantRepeats groups the
// tokens into words again and drops one of two neighbours that differ only in letter case. wordKey
// and bareWordText reduce words to a plain form in which spelling details no longer matter. An
// empty vocabulary gives no sets, which the merge takes as having no word information.
constexpr std::string_view kWordMarker = "\xe2\x96\x81";  // U+2581

icu::UnicodeString unicode(const std::string& text) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
}

std::string utf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

bool isPunctuationOrSymbol(UChar32 c) {
    return (U_GET_GC_MASK(c) & (U_GC_P_MASK | U_GC_S_MASK)) != 0;
}

// Symbols count as well as punctuation, and the word marker U+2581 is itself a symbol, so a comma
// with the marker in front also passes. Empty text does not, which keeps pieces without text out
// of the id sets.
bool isPurePunctuation(const std::string& text) {
    if (text.empty()) return false;
    const icu::UnicodeString u = unicode(text);
    // moveIndex32 steps by whole code points, so characters stored as surrogate pairs are
    // classified once and not as two halves.
    for (std::int32_t i = 0; i < u.length(); i = u.moveIndex32(i, 1)) {
        if (!isPunctuationOrSymbol(u.char32At(i))) return false;
    }
    return true;
}

// Returns a reference into the vocabulary, so it must not outlive it. Unknown ids share one static
// empty string.
const std::string& pieceOf(const ChunkProcessor::Vocabulary& vocabulary, int id) {
    static const std::string empty;
    const auto it = vocabulary.find(id);
    return it == vocabulary.end() ? empty : it->second;
}

// core is the text used for comparison, without outer punctuation. endsSentence has to be stored
// separately because it depends on a mark that core no longer has.
struct Word {
    std::vector<WindowToken> tokens;
    std::string core;
    std::int64_t startTimestamp = 0;
    bool endsSentence = false;
};

// Raw word text with punctuation (P*) and white space trimmed from both ends.
std::string trimCore(const std::string& raw) {
    const auto trimmable = [](char32_t c) { return detail::isWhiteSpaceScalar(c) || detail::isPunctuationScalar(c); };
    // ASCII: each byte is its own scalar, so the word is trimmed in place.
    if (std::all_of(raw.begin(), raw.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        std::size_t first = 0;
        std::size_t last = raw.size();
        while (first != last && trimmable(static_cast<unsigned char>(raw[first]))) ++first;
        while (last != first && trimmable(static_cast<unsigned char>(raw[last - 1]))) --last;
        // A word made up entirely of trimmed characters yields an empty core, which the repeat
        // filter leaves alone.
        return raw.substr(first, last - first);
    }
    // Working on decoded scalars keeps the trimming from cutting through a multi-byte character.
    const std::vector<char32_t> scalars = detail::scalarsOf(raw);
    auto begin = scalars.begin();
    auto end = scalars.end();
    while (begin != end && trimmable(*begin)) ++begin;
    while (end != begin && trimmable(*(end - 1))) --end;
    return detail::utf8Of(std::vector<char32_t>(begin, end));
}

bool startsWithLetter(const std::string& text) {
    const icu::UnicodeString u = unicode(text);
    return !u.isEmpty() && u_isalpha(u.char32At(0));
}

}  // namespace

std::optional<ChunkProcessor::TokenIdSet> ChunkProcessor::wordBoundaryTokenIds(const Vocabulary& vocabulary) {
    if (vocabulary.empty()) return std::nullopt;
    TokenIdSet ids;
    for (const auto& [id, text] : vocabulary) {
        // Punctuation counts as a boundary even without a word prefix, so a cut may fall directly
        // before a mark.
        if (!text.empty() && (isPrefixedPiece(text) || isPurePunctuation(text))) ids.insert(id);
    }
    return ids;
}

std::optional<ChunkProcessor::TokenIdSet> ChunkProcessor::punctuationOnlyTokenIds(const Vocabulary& vocabulary) {
    if (vocabulary.empty()) return std::nullopt;
    TokenIdSet ids;
    for (const auto& [id, text] : vocabulary) {
        if (isPurePunctuation(text)) ids.insert(id);
    }
    return ids;
}

std::optional<ChunkProcessor::CaseFoldMap> ChunkProcessor::caseFoldedTokenMap(const Vocabulary& vocabulary) {
    // Ordered by id so the canonical choice is deterministic.
    std::map<std::string, std::vector<int>> groups;
    // Ids are sorted before grouping so that every group lists them in rising order, whatever the
    // iteration order of the vocabulary.
    for (const int id : [&] {
             std::vector<int> ids;
             for (const auto& entry : vocabulary) ids.push_back(entry.first);
             std::sort(ids.begin(), ids.end());
             return ids;
         }()) {
        groups[detail::lowercased(pieceOf(vocabulary, id))].push_back(id);
    }
    CaseFoldMap map;
    for (const auto& [lower, ids] : groups) {
        // A piece without a case variant gets no entry. overlapTokensMatch still pairs it with
        // itself by id.
        if (ids.size() < 2) continue;
        int canonical = ids.front();  // the smallest id when none is lower case already
        for (const int id : ids) {
            // The piece that is already lower case represents its group. With 5 for "▁The" and 9
            // for "▁the" both map to 9; with 5 for "▁The" and 7 for "▁THE" alone, both map to 5.
            if (pieceOf(vocabulary, id) == lower) {
                canonical = id;
                break;
            }
        }
        // The canonical id maps to itself, because a comparison needs to find both ids in the map.
        for (const int id : ids) map[id] = canonical;
    }
    if (map.empty()) return std::nullopt;
    return map;
}

std::vector<WindowToken> ChunkProcessor::removeCaseVariantRepeats(const std::vector<WindowToken>& tokens,
                                                                  const Vocabulary& vocabulary) const {
    if (vocabulary.empty() || tokens.size() < 2) return tokens;
    // The overlap in whole frames: 2 s gives 25. Rounding guards against a quotient just below the
    // whole number being cut down by one.
    const auto overlapFrames = static_cast<std::int64_t>(std::llround(overlapSeconds / 0.08));

    std::vector<Word> words;
    std::vector<std::string> raws;
    for (const WindowToken& token : tokens) {
        const std::string& text = pieceOf(vocabulary, token.tokenId);
        // The first token opens a word even when it has no prefix, so words.back() is valid below.
        // Later pieces without a prefix join the current word.
        if (words.empty() || isPrefixedPiece(text)) {
            words.push_back({{}, {}, token.timestamp, false});
            raws.emplace_back();
        }
        words.back().tokens.push_back(token);
        if (text.starts_with(kWordMarker)) {
            raws.back() += text.substr(kWordMarker.size());
        } else if (text.starts_with(' ')) {
            raws.back() += text.substr(1);
        } else {
            raws.back() += text;
        }
    }
    for (std::size_t i = 0; i < words.size(); ++i) {
        words[i].core = trimCore(raws[i]);
        // Reads the raw text, since trimming has removed the mark from core. Looking at the last
        // byte is enough: these marks are ASCII, and no byte of a multi-byte UTF-8 character can
        // equal one.
        words[i].endsSentence = !raws[i].empty() && std::string_view(".?!:").find(raws[i].back()) != std::string_view::npos;
    }

    // Each word is lower-cased at most once, and only when the cheap tests pass.
    std::vector<std::optional<std::string>> lowered(words.size());
    const auto lower = [&](std::size_t i) -> const std::string& {
        if (!lowered[i]) lowered[i] = detail::lowercased(words[i].core);
        return *lowered[i];
    };
    std::vector<bool> kept(words.size(), true);
    std::optional<std::size_t> reference;
    for (std::size_t c = 0; c < words.size(); ++c) {
        const Word& word = words[c];
        // A repeat must be spelled differently but equal in lower case, so "no no" stays. It must
        // start within one overlap of the reference word, and the reference must not end a
        // sentence, so "Yes. yes" stays as well. The lower-casing comes late in the chain because
        // it costs the most.
        const bool variants = reference && !word.core.empty() && !words[*reference].core.empty() &&
                              word.core != words[*reference].core && !words[*reference].endsSentence &&
                              word.startTimestamp - words[*reference].startTimestamp <= overlapFrames &&
                              lower(c) == lower(*reference) && startsWithLetter(word.core);
        if (!variants) {
            // Any other word becomes the new reference, so only neighbours are compared, apart
            // from repeats already dropped between them.
            reference = c;
            continue;
        }
        const Word& earlier = words[*reference];
        const bool wordLower = lower(c) == word.core;
        const bool earlierLower = lower(*reference) == earlier.core;
        // The lower-case form is preferred: "The the" keeps the second word and "the The" the
        // first. When neither is lower case, as in "THE The", the earlier one stays. The reference
        // is always the surviving word, so a third variant is compared with that one.
        if (wordLower && !earlierLower) {
            kept[*reference] = false;
            reference = c;
        } else {
            kept[c] = false;
        }
    }
    std::vector<WindowToken> out;
    for (std::size_t i = 0; i < words.size(); ++i) {
        // A dropped word goes with all its tokens, including punctuation pieces attached to it.
        if (kept[i]) out.insert(out.end(), words[i].tokens.begin(), words[i].tokens.end());
    }
    return out;
}

// Removes the word marker, punctuation and symbols wherever they stand, not just at the ends, so
// "▁don't" becomes "dont".
std::string ChunkProcessor::bareWordText(const std::string& text) {
    const icu::UnicodeString u = unicode(text);
    icu::UnicodeString kept;
    for (std::int32_t i = 0; i < u.length(); i = u.moveIndex32(i, 1)) {
        const UChar32 c = u.char32At(i);
        if (c != 0x2581 && !isPunctuationOrSymbol(c)) kept.append(c);
    }
    return utf8(kept);
}

std::string ChunkProcessor::wordKey(const std::vector<int>& tokenIds, const Vocabulary& vocabulary) {
    std::string joined;
    for (const int id : tokenIds) {
        const auto it = vocabulary.find(id);
        // An unknown id is spelled as its number, such as "#512", so two different unknown tokens
        // do not end up with the same key.
        joined += it == vocabulary.end() ? "#" + std::to_string(id) : bareWordText(it->second);
    }
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfkd = icu::Normalizer2::getNFKDInstance(status);
    // If ICU cannot supply the normalizer, the joined text serves as the key, with its accents and
    // letter case intact.
    if (U_FAILURE(status)) return joined;
    const icu::UnicodeString decomposed = nfkd->normalize(unicode(joined), status);
    if (U_FAILURE(status)) return joined;
    icu::UnicodeString folded;
    for (std::int32_t i = 0; i < decomposed.length(); i = decomposed.moveIndex32(i, 1)) {
        const UChar32 c = decomposed.char32At(i);
        // The decomposition has split accented letters into a base letter and combining marks, and
        // dropping the marks leaves the base. After case folding "Café" and "cafe" share the key
        // "cafe".
        if (u_charType(c) != U_NON_SPACING_MARK) folded.append(c);
    }
    folded.foldCase();
    return utf8(folded);
}

}  // namespace ombrisonic
