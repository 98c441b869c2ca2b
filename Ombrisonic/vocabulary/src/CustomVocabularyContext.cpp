/*
 * Builds the vocabulary used for keyword biasing from a JSON file or a plain text list, and fills
 * in CTC token ids. Whichever format is read, each term passes through the same sanitizing step
 * before it is stored, and terms left empty are dropped. The JSON route logs the sanitizer's
 * warnings and takes thresholds from the file, whereas the text route discards the warnings and
 * gives every term one fixed weight. Tokenizing is a separate later step that returns a new
 * context and leaves its input unchanged.
 */
#include "ombrisonic/vocabulary/CustomVocabularyContext.h"

#include "Utf8Text.h"

#include "ombrisonic/foundation/AppLogger.h"
#include "ombrisonic/vocabulary/CtcTokenizer.h"
#include "ombrisonic/vocabulary/CustomVocabularyConfig.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <cerrno>
#include <fstream>
#include <sstream>
#include <system_error>

namespace ombrisonic {

namespace {

std::string readVocabularyFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    // Opening a directory can succeed on some platforms, so it is ruled out explicitly rather than
    // left to the stream state.
    if (!in || std::filesystem::is_directory(file))
        throw std::system_error(errno ? errno : ENOENT, std::generic_category(), "Cannot read " + file.string());
    std::ostringstream bytes;
    // For an empty file this sets the fail bit on `bytes`, not on `in`, so the result is an empty
    // string and not an error.
    bytes << in.rdbuf();
    if (in.bad()) throw std::system_error(EIO, std::generic_category(), "Cannot read " + file.string());
    return bytes.str();
}

std::vector<UChar32> codePointsOf(const std::string& text) {
    std::vector<UChar32> points;
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    for (int32_t i = 0; i < length;) {
        UChar32 c;
        U8_NEXT(bytes, i, length, c);
        // U8_NEXT yields a negative value for an ill-formed sequence but still advances, so bad
        // bytes become U+FFFD and the loop ends.
        points.push_back(c < 0 ? 0xFFFD : c);
    }
    return points;
}

bool inCategories(UChar32 c, uint32_t mask) { return (U_GET_GC_MASK(c) & mask) != 0; }

// Decomposes to NFD, drops the non-spacing marks and recomposes: "é" splits into "e" and U+0301,
// and "e" remains. Letters with no decomposition, such as "ø", come through unchanged.
std::string withoutDiacritics(const std::string& text) {
    UErrorCode status = U_ZERO_ERROR;
    const auto* nfd = icu::Normalizer2::getNFDInstance(status);
    const auto* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status)) return text;
    const auto decomposed = nfd->normalize(icu::UnicodeString::fromUTF8(text), status);
    icu::UnicodeString kept;
    for (int32_t i = 0; i < decomposed.length();) {
        const UChar32 c = decomposed.char32At(i);
        if (u_charType(c) != U_NON_SPACING_MARK) kept.append(c);
        // Advances by one or two UTF-16 units, so a surrogate pair is never split.
        i += U16_LENGTH(c);
    }
    std::string out;
    nfc->normalize(kept, status).toUTF8String(out);
    return out;
}

// The comparison partner for withoutDiacritics. Both results are in NFC, so a difference between
// them comes from removed marks and not from how the input was composed.
std::string nfcOf(const std::string& text) {
    UErrorCode status = U_ZERO_ERROR;
    const auto* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status)) return text;
    std::string out;
    nfc->normalize(icu::UnicodeString::fromUTF8(text), status).toUTF8String(out);
    return out;
}

std::optional<std::vector<std::string>> sanitizedAliases(const std::optional<std::vector<std::string>>& aliases) {
    if (!aliases) return std::nullopt;
    std::vector<std::string> kept;
    for (const auto& alias : *aliases) {
        auto cleaned = CustomVocabularyContext::sanitizeTermText(alias).first;
        // A blank alias would match every gap between words.
        if (!vocabtext::trimWhitespace(cleaned).empty()) kept.push_back(std::move(cleaned));
    }
    // A list with nothing left becomes unset, so later code has one form of "no aliases" to deal
    // with.
    if (kept.empty()) return std::nullopt;
    return kept;
}

bool isLineBreak(UChar32 c) {
    return c == 0x0A || c == 0x0B || c == 0x0C || c == 0x0D || c == 0x85 || c == 0x2028 || c == 0x2029;
}

// Cuts at the line breaks above and omits empty lines. Positions are byte offsets, and `at` is
// where the break begins, so multi-byte breaks such as U+2028 are left out whole.
std::vector<std::string> splitVocabularyLines(const std::string& text) {
    std::vector<std::string> lines;
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    int32_t start = 0;
    for (int32_t i = 0; i < length;) {
        const int32_t at = i;
        UChar32 c;
        U8_NEXT(bytes, i, length, c);
        if (!isLineBreak(c)) continue;
        if (at > start) lines.push_back(text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(at - start)));
        // Takes CR LF as one break: in "a\r\nb" the break starts at 1, `start` moves to 3, and the
        // lines are "a" and "b".
        if (c == 0x0D && i < length && bytes[i] == 0x0A) ++i;
        start = i;
    }
    if (length > start) lines.push_back(text.substr(static_cast<std::size_t>(start)));
    return lines;
}

}  // namespace

// Returns the text to store together with its warnings. Without a control or format character the
// text comes back byte for byte; diacritics, digits and unusual characters are reported but not
// changed.
std::pair<std::string, std::vector<std::string>> CustomVocabularyContext::sanitizeTermText(const std::string& text) {
    std::vector<std::string> warnings;
    std::string cleaned = text;
    auto points = codePointsOf(text);
    const bool hasControl = std::any_of(points.begin(), points.end(),
                                        [](UChar32 c) { return inCategories(c, U_GC_CC_MASK | U_GC_CF_MASK); });
    if (hasControl) {
        warnings.emplace_back("contains control characters");
        icu::UnicodeString rebuilt;
        for (const auto c : points) {
            // Whitespace other than the plain space is dropped, not replaced, so "a\tb" becomes
            // "ab".
            if (c == 0x20 || !u_isUWhiteSpace(c)) rebuilt.append(c);
        }
        cleaned.clear();
        rebuilt.toUTF8String(cleaned);
        // The checks below must judge the text that is returned, not the raw input.
        points = codePointsOf(cleaned);
    }
    if (withoutDiacritics(cleaned) != nfcOf(cleaned)) warnings.emplace_back("contains diacritics - consider adding ASCII alias");
    if (std::any_of(points.begin(), points.end(), [](UChar32 c) { return u_charType(c) == U_DECIMAL_DIGIT_NUMBER; }))
        warnings.emplace_back("contains numbers");
    const bool unusual = std::any_of(points.begin(), points.end(), [](UChar32 c) {
        // Digits are outside this set, so "gpt4" gets both the number warning and this one.
        return !(inCategories(c, U_GC_L_MASK | U_GC_M_MASK | U_GC_ZS_MASK) || c == 0x09 || c == '-' || c == '\'');
    });
    if (unusual) warnings.emplace_back("contains unusual characters");
    return {cleaned, warnings};
}

CustomVocabularyContext CustomVocabularyContext::load(const std::filesystem::path& file) {
    const AppLogger logger("CustomVocabulary");
    const auto config = CustomVocabularyConfig::decode(readVocabularyFile(file));
    std::vector<CustomVocabularyTerm> terms;
    for (const auto& term : config.terms) {
        auto [text, warnings] = sanitizeTermText(term.text());
        if (!warnings.empty()) {
            std::string joined;
            for (const auto& warning : warnings) joined += (joined.empty() ? "" : ", ") + warning;
            logger.warning("Term '" + term.text() + "': " + joined);
        }
        // Tested after cleaning, since a term made up of nothing but tabs becomes empty only at
        // that point.
        if (text.empty()) {
            logger.warning("Term '" + term.text() + "' is empty after sanitization, skipping");
            continue;
        }
        terms.emplace_back(std::move(text), term.weight(), sanitizedAliases(term.aliases()), term.tokenIds(),
                           term.ctcTokenIds(), term.minSimilarity());
    }
    // Settings absent from the file fall back to the shared constants here, which keeps the
    // decoded config able to tell unset from set.
    return CustomVocabularyContext(std::move(terms), config.alpha.value_or(ContextBiasingConstants::defaultAlpha),
                                   config.minCtcScore.value_or(ContextBiasingConstants::defaultMinVocabCtcScore),
                                   config.minSimilarity.value_or(ContextBiasingConstants::defaultMinSimilarity),
                                   config.minCombinedConfidence.value_or(
                                       ContextBiasingConstants::defaultMinCombinedConfidence),
                                   config.minTermLength.value_or(ContextBiasingConstants::defaultMinTermLength));
}

// Reads one term per line, either "term" or "term: alias, alias". "Kubernetes: k8s, kube" gives
// the term "Kubernetes" with the aliases "k8s" and "kube".
CustomVocabularyContext CustomVocabularyContext::loadFromSimpleFormat(const std::filesystem::path& file) {
    const auto text = readVocabularyFile(file);
    if (!vocabtext::isValidUtf8(text))
        throw std::system_error(EILSEQ, std::generic_category(), "Not UTF-8 text: " + file.string());
    constexpr float simpleWeight = 10.0f;
    std::vector<CustomVocabularyTerm> terms;
    for (const auto& rawLine : splitVocabularyLines(text)) {
        const auto line = vocabtext::trimWhitespace(rawLine);
        // The line is already trimmed, so an indented "#" also starts a comment.
        if (line.empty() || line.front() == '#') continue;
        // The first colon splits the line, and later ones belong to the aliases. Searching by byte
        // is sound because an ASCII byte never occurs inside a multi-byte UTF-8 character.
        const auto colon = line.find(':');
        if (colon == std::string::npos) {
            auto cleaned = sanitizeTermText(line).first;
            if (!cleaned.empty()) terms.emplace_back(std::move(cleaned), simpleWeight);
            continue;
        }
        auto canonical = sanitizeTermText(vocabtext::trimSpacesAndTabs(line.substr(0, colon))).first;
        // With no canonical text the whole line is skipped, aliases included.
        if (canonical.empty()) continue;
        std::vector<std::string> aliases;
        const auto rest = line.substr(colon + 1);
        std::size_t start = 0;
        while (start <= rest.size()) {
            // Without a further comma the piece runs to the end and `start` becomes size + 1,
            // which ends the loop. A trailing comma yields one more, empty piece, which is
            // discarded.
            const auto comma = std::min(rest.find(',', start), rest.size());
            auto piece = sanitizeTermText(vocabtext::trimSpacesAndTabs(rest.substr(start, comma - start))).first;
            if (!piece.empty()) aliases.push_back(std::move(piece));
            start = comma + 1;
        }
        terms.emplace_back(std::move(canonical), simpleWeight,
                           aliases.empty() ? std::nullopt : std::optional<std::vector<std::string>>(aliases));
    }
    return CustomVocabularyContext(std::move(terms));
}

CustomVocabularyContext CustomVocabularyContext::loadVocabularyFile(const std::filesystem::path& file) {
    const auto bytes = readVocabularyFile(file);
    // The first byte that is not blank decides the format: "{" means JSON, anything else the line
    // format. The chosen loader then reads the file again.
    const auto first = bytes.find_first_not_of(" \t\n\r");
    if (first != std::string::npos && bytes[first] == '{') return load(file);
    return loadFromSimpleFormat(file);
}

// Fills in missing CTC ids and keeps the order of the terms. Given one term that has ids, one that
// can be encoded and one that encodes to nothing, the result holds two terms, a count of 1 and one
// dropped text.
CustomVocabularyContext::TokenizedContext CustomVocabularyContext::withCtcTokens(const CustomVocabularyContext& context,
                                                                               const CtcTokenizer& tokenizer) {
    std::vector<CustomVocabularyTerm> terms;
    std::int64_t tokenized = 0;
    std::vector<std::string> dropped;
    for (const auto& term : context.terms()) {
        // Existing ids are kept as they are and not counted as tokenized. An empty list is treated
        // like a missing one.
        if (term.ctcTokenIds() && !term.ctcTokenIds()->empty()) {
            terms.push_back(term);
            continue;
        }
        auto ids = tokenizer.encode(term.text());
        if (ids.empty()) {
            dropped.push_back(term.text());
            continue;
        }
        terms.emplace_back(term.text(), term.weight(), term.aliases(), term.tokenIds(), std::move(ids),
                           term.minSimilarity());
        ++tokenized;
    }
    return {CustomVocabularyContext(std::move(terms), context.alpha(), context.minCtcScore(), context.minSimilarity(),
                                    context.minCombinedConfidence(), context.minTermLength()),
            tokenized, std::move(dropped)};
}

}  // namespace ombrisonic
