#pragma once
// The French front end: lexicon and exceptions first, the caller's fallback
// (the multilingual model) for missing words, at most once per word for the
// life of the instance.
//
// Thread-safe: the fallback cache sits behind a mutex that is never held
// while the fallback runs, so requests may overlap.

#include "ombrisonic/g2p/KokoroAneLexicon.h"
#include "ombrisonic/g2p/french/FrenchPhonology.h"

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace ombrisonic {

class FrenchG2P {
public:
    // Word -> its phonemes, or nothing; may throw (the error ends phonemize).
    using Fallback = std::function<std::optional<std::string>(const std::string& word)>;

    FrenchG2P(KokoroAneLexicon lexicon, Fallback fallback);

    // Throws whatever the fallback throws; results stored before the throw stay cached.
    std::string phonemize(std::string_view text);

    // Exceptions table, then the lexicon.
    static std::optional<FrenchPhonology::LookupResult> lookup(const std::string& word, const KokoroAneLexicon& lexicon);
    // The raw phonemes of the exceptions table (est, plus, un...), or null.
    static const std::string* exception(const std::string& word);

    const KokoroAneLexicon& lexicon() const noexcept { return lexicon_; }
    // A copy of the fallback results so far (an empty value: the fallback gave nothing).
    std::unordered_map<std::string, std::string> fallbackCache() const;

private:
    std::optional<FrenchPhonology::LookupResult> lookupWithCache(const std::string& word) const;

    const KokoroAneLexicon lexicon_;
    const Fallback fallback_;
    mutable std::mutex mutex_;
    std::unordered_map<std::string, std::string> fallbackCache_;
};

}  // namespace ombrisonic
