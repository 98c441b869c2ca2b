/*
 * Turns French text into phonemes in two passes over the same text. The first pass runs the
 * phonology with a lookup that notes which words it can't find, and its output is dropped. Those
 * words then go to the fallback unless the cache already holds them, and the second pass reads the
 * text again with the cache behind the exceptions and the lexicon. The mutex guards the cache, so
 * concurrent calls share what the fallback has answered.
 */
#include "ombrisonic/g2p/french/FrenchG2P.h"

#include "G2PText.h"

#include <algorithm>

namespace ombrisonic {

namespace {

// Keys are matched exactly, so they must be lowercase like the words phonemizeText looks up.
// Values are raw phonemes and still pass through adaptPhonemes.
const std::unordered_map<std::string, std::string>& frenchExceptions() {
    static const std::unordered_map<std::string, std::string> exceptions = {
        {"est", "ɛ"}, {"fils", "fis"}, {"eu", "y"},  {"plus", "ply"}, {"y", "i"},    {"eus", "y"},
        {"tous", "tu"}, {"os", "ɔs"},   {"eut", "y"}, {"un", "œ̃"},    {"ai", "e"},   {"août", "ut"},
        {"six", "sis"}, {"es", "ɛ"},    {"ces", "se"}, {"dix", "dis"}, {"as", "a"},  {"pays", "pɛi"},
    };
    return exceptions;
}

bool frenchFallbackCandidate(const std::string& word) {
    const auto characters = g2ptext::graphemes(word);
    return std::all_of(characters.begin(), characters.end(),
                       [](const std::string& c) { return g2ptext::isLetterCharacter(c); });
}

}  // namespace

FrenchG2P::FrenchG2P(KokoroAneLexicon lexicon, Fallback fallback)
    : lexicon_(std::move(lexicon)), fallback_(std::move(fallback)) {}

const std::string* FrenchG2P::exception(const std::string& word) {
    const auto found = frenchExceptions().find(word);
    return found == frenchExceptions().end() ? nullptr : &found->second;
}

// Exceptions come first, so they override a lexicon entry for the same spelling.
std::optional<FrenchPhonology::LookupResult> FrenchG2P::lookup(const std::string& word, const KokoroAneLexicon& lexicon) {
    if (const std::string* raw = exception(word)) return FrenchPhonology::LookupResult::rawPhonemes(*raw);
    if (auto phonemes = lexicon.lookup(word)) {
        return FrenchPhonology::LookupResult::lexiconEntry(std::move(*phonemes),
                                                           lexicon.isHAspire(g2ptext::lowercased(word)));
    }
    return std::nullopt;
}

std::optional<FrenchPhonology::LookupResult> FrenchG2P::lookupWithCache(const std::string& word) const {
    if (auto found = lookup(word, lexicon_)) return found;
    std::lock_guard lock(mutex_);
    // An empty cached string records that the fallback had no answer; it counts as not found here.
    if (const auto cached = fallbackCache_.find(word); cached != fallbackCache_.end() && !cached->second.empty()) {
        return FrenchPhonology::LookupResult::rawPhonemes(cached->second);
    }
    return std::nullopt;
}

std::unordered_map<std::string, std::string> FrenchG2P::fallbackCache() const {
    std::lock_guard lock(mutex_);
    return fallbackCache_;
}

std::string FrenchG2P::phonemize(std::string_view text) {
    std::vector<std::string> misses;
    FrenchPhonology::phonemizeText(text, lexicon_, [&](const std::string& word) {
        auto found = lookup(word, lexicon_);
        if (!found) misses.push_back(word);
        return found;
    });

    // A word repeated in the text is listed repeatedly; the cache check stops a second fallback
    // call.
    for (const auto& word : misses) {
        {
            std::lock_guard lock(mutex_);
            if (fallbackCache_.count(word)) continue;
        }
        // Joined words such as "a-b" stop here. Their parts were looked up separately, so unknown
        // parts are in the list themselves.
        if (!frenchFallbackCandidate(word)) continue;
        // The lock is not held here: the fallback runs a model and may take a while.
        std::optional<std::string> phonemes = fallback_ ? fallback_(word) : std::nullopt;
        std::lock_guard lock(mutex_);
        // Failures are stored too, as "", so later calls don't run the fallback again for them.
        fallbackCache_[word] = phonemes.value_or("");
    }

    return FrenchPhonology::phonemizeText(text, lexicon_,
                                          [this](const std::string& word) { return lookupWithCache(word); });
}

}  // namespace ombrisonic
