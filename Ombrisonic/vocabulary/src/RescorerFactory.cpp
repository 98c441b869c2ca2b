/*
 * Builds the rescorer and prepares the data its searches rely on: normalised spellings of each
 * term, an optional BK-tree and a tokenizer. It also merges recogniser tokens into timed words,
 * which is the form the entry calls pass on to runPass. The spellings are computed once at
 * construction, and a lookup falls back to the same calculation when a term is not in the cache.
 */
#include "ombrisonic/vocabulary/VocabularyRescorer.h"

#include "RescorerText.h"
#include "Utf8Text.h"

#include <cmath>
#include <limits>

namespace ombrisonic {

namespace rt = rescorertext;

// Members are initialised in the order the class declares them, whatever the order here.
// vocabulary_ must therefore be declared before normalizedTermForms_ and bkTree_, which read the
// member because the parameter has been moved from.
VocabularyRescorer::VocabularyRescorer(std::int64_t spotterBlankId, CustomVocabularyContext vocabulary, Config config,
                                       std::shared_ptr<const CtcTokenizer> tokenizer, Options options)
    : logger_("VocabularyRescorer"),
      spotterBlankId_(spotterBlankId),
      vocabulary_(std::move(vocabulary)),
      ctcTokenizer_(std::move(tokenizer)),
      debugMode_(options.debugMode),
      normalizedTermForms_(buildNormalizedTermForms(vocabulary_.terms())),
      useBKTree_(options.useBKTree),
      bkTree_(options.useBKTree ? std::make_shared<const BKTree>(vocabulary_.terms()) : nullptr),
      bkTreeMaxDistance_(options.bkTreeMaxDistance),
      config_(config) {
    for (const auto& [key, forms] : normalizedTermForms_)
        for (const auto& form : forms) vocabularyNormalizedSet_.insert(form.normalized);
}

// Delegates with the spotter's blank ID and then stores a copy of the spotter, so the caller's
// object need not be kept alive.
VocabularyRescorer::VocabularyRescorer(const CtcKeywordSpotter& spotter, CustomVocabularyContext vocabulary,
                                       Config config, std::shared_ptr<const CtcTokenizer> tokenizer, Options options)
    : VocabularyRescorer(spotter.blankId(), std::move(vocabulary), config, std::move(tokenizer), options) {
    spotter_ = std::make_shared<const CtcKeywordSpotter>(spotter);
}

VocabularyRescorer VocabularyRescorer::create(const CtcKeywordSpotter& spotter, const CustomVocabularyContext& vocabulary,
                                              const Config& config,
                                              const std::optional<std::filesystem::path>& ctcModelDirectory) {
    const auto folder = ctcModelDirectory ? *ctcModelDirectory : CtcTokenizer::defaultModelDirectory();
    auto tokenizer = std::make_shared<const CtcTokenizer>(CtcTokenizer::load(folder));
    return VocabularyRescorer(spotter, vocabulary, config, std::move(tokenizer), Options{});
}

// Same loading steps as the overload above, but for callers who have just a blank ID and no
// spotter to store.
VocabularyRescorer VocabularyRescorer::create(std::int64_t spotterBlankId, const CustomVocabularyContext& vocabulary,
                                              const Config& config,
                                              const std::optional<std::filesystem::path>& ctcModelDirectory) {
    const auto folder = ctcModelDirectory ? *ctcModelDirectory : CtcTokenizer::defaultModelDirectory();
    auto tokenizer = std::make_shared<const CtcTokenizer>(CtcTokenizer::load(folder));
    return VocabularyRescorer(spotterBlankId, vocabulary, config, std::move(tokenizer), Options{});
}

void VocabularyRescorer::debugLine(const std::string& line) const { logger_.debug(line); }

// Gives an empty list without a tokenizer, which comparisonScoreWindow reads as nothing to score.
std::vector<std::int64_t> VocabularyRescorer::encode(const std::string& text, bool prependWordBoundary) const {
    if (!ctcTokenizer_) return {};
    return ctcTokenizer_->bpeTokenizer().encode(text, false, prependWordBoundary);
}

// Lists the term's own spelling first, then its aliases. The first entry wins among equal
// normalised forms, so an alias that normalises to the term itself adds nothing and the form stays
// marked as having no alias.
std::vector<VocabularyRescorer::NormalizedForm> VocabularyRescorer::buildNormalizedForms(
    const std::string& text, const std::vector<std::string>& aliases) {
    std::vector<NormalizedForm> forms;
    const auto add = [&forms](const std::string& surface, std::optional<std::string> alias) {
        auto normalized = normalizeForMatching(surface);
        if (normalized.empty()) return;
        for (const auto& form : forms)
            if (form.normalized == normalized) return;
        const auto words = static_cast<std::int64_t>(rt::splitOnSpaces(normalized).size());
        forms.push_back({std::move(normalized), words, std::move(alias)});
    };
    add(text, std::nullopt);
    for (const auto& alias : aliases) add(alias, alias);
    return forms;
}

// Terms that differ only in case share their aliases, which takes two passes: gather all, then
// build. If "Zebra" has the alias "zeebra" and "ZEBRA" has none, both end up with it. Own aliases
// appear twice in merged, and buildNormalizedForms removes the repeats.
VocabularyRescorer::TermForms VocabularyRescorer::buildNormalizedTermForms(const std::vector<CustomVocabularyTerm>& terms) {
    std::unordered_map<std::string, std::vector<std::string>> aliasesByLowercase;
    for (const auto& term : terms) {
        auto& list = aliasesByLowercase[term.textLowercased()];
        if (term.aliases()) list.insert(list.end(), term.aliases()->begin(), term.aliases()->end());
    }
    TermForms out;
    for (const auto& term : terms) {
        const auto own = term.aliases().value_or(std::vector<std::string>{});
        auto merged = aliasesByLowercase[term.textLowercased()];
        merged.insert(merged.end(), own.begin(), own.end());
        out[TermFormKey{term.text(), own}] = buildNormalizedForms(term.text(), merged);
    }
    return out;
}

// The key includes the term's own aliases, so a term with the same text but another alias list
// misses the cache and is worked out afresh by the same merging rule.
std::vector<VocabularyRescorer::NormalizedForm> VocabularyRescorer::normalizedForms(const CustomVocabularyTerm& term) const {
    const auto own = term.aliases().value_or(std::vector<std::string>{});
    if (!normalizedTermForms_.empty()) {
        if (const auto found = normalizedTermForms_.find(TermFormKey{term.text(), own}); found != normalizedTermForms_.end())
            return found->second;
    }
    std::vector<std::string> merged;
    for (const auto& other : vocabulary_.terms())
        if (other.textLowercased() == term.textLowercased() && other.aliases())
            merged.insert(merged.end(), other.aliases()->begin(), other.aliases()->end());
    merged.insert(merged.end(), own.begin(), own.end());
    return buildNormalizedForms(term.text(), merged);
}

// Joins token pieces into words, starting a new word at each boundary piece. Words that are blank
// after trimming are dropped.
std::vector<VocabularyRescorer::WordTiming> VocabularyRescorer::wordTimingsFromTokens(const std::vector<TokenTiming>& tokens) {
    std::vector<WordTiming> words;
    std::string text;
    std::int64_t firstIndex = 0, lastIndex = 0;
    double start = 0, end = 0;
    bool contiguous = true;
    float minConfidence = std::numeric_limits<float>::infinity();
    std::int64_t skippedSinceLast = 0;

    const auto close = [&] {
        auto trimmed = vocabtext::trimSpacesAndTabs(text);
        if (trimmed.empty()) return;
        WordTiming word{std::move(trimmed), start, end, std::nullopt, std::nullopt};
        // A token range is given only when no skipped token lies inside the word. Two pieces at 0
        // and 1 give [0, 2); with a blank between them the word is still joined but has no range.
        if (contiguous) word.tokenRange = IndexRange{firstIndex, lastIndex + 1};
        // Infinity means no piece with letters or digits had a usable confidence, so the field
        // stays unset and spanWordsAreConfident will not count the word as confident.
        if (!std::isinf(minConfidence)) word.minConfidence = minConfidence;
        words.push_back(std::move(word));
    };

    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const auto& token = tokens[i];
        const auto& piece = token.token;
        if (piece.empty() || piece == "<blank>" || piece == "<pad>") {
            ++skippedSinceLast;
            continue;
        }
        const auto index = static_cast<std::int64_t>(i);
        // If a boundary piece strips down to nothing, text is still empty and the next piece
        // starts the word afresh with its own index and start time.
        if (isWordBoundary(piece) || text.empty()) {
            if (!text.empty()) close();
            text = isWordBoundary(piece) ? stripWordBoundaryPrefix(piece) : piece;
            firstIndex = index;
            start = token.startTime;
            contiguous = true;
            minConfidence = std::numeric_limits<float>::infinity();
        } else {
            text += piece;
            if (skippedSinceLast > 0) contiguous = false;
        }
        // Punctuation pieces do not lower the word's confidence, and NaN values are ignored.
        if (containsAlphanumeric(piece) && !std::isnan(token.confidence))
            minConfidence = std::min(minConfidence, token.confidence);
        end = token.endTime;
        lastIndex = index;
        skippedSinceLast = 0;
    }
    // The last word has no following boundary to close it.
    if (!text.empty()) close();
    return words;
}

}  // namespace ombrisonic
