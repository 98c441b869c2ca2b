#pragma once
// One engine's pronunciation lexicon: the JSON file of its model folder,
// filtered to the tokens its model knows, loaded once and kept in memory.
// Loads prefer the derived binary file beside the JSON (LexiconDerivedCache.h).
// Thread-safe: every call is serialized; a second caller waits for a running load.

#include "ombrisonic/tts/frontend/LexiconDerivedCache.h"

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_set>

namespace ombrisonic {

class LexiconAssetCache {
public:
    enum class Source { json, derivedCache };

    // Shared, read-only snapshots of the two maps.
    struct Lexicons {
        std::shared_ptr<const PhonemeMap> word;
        std::shared_ptr<const PhonemeMap> caseSensitive;
    };

    LexiconAssetCache();

    // "gb_lexicon_cache.json" or "us_lexicon_cache.json".
    static std::string englishFileName(bool british);

    // Loads kokoroDirectory/fileName unless a load already filled a non-empty
    // case-sensitive map (the arguments are not compared then). Throws
    // TTSError::processingFailed when the file is missing, unreadable or not the
    // expected JSON, or when no word keeps a place within the allowed tokens.
    void ensureLoaded(const std::filesystem::path& kokoroDirectory, const std::unordered_set<std::string>& allowedTokens,
                      const std::string& fileName);

    // Empty maps before a load.
    Lexicons lexicons() const;
    bool isLoaded() const;
    // Where the last successful load came from; none before one.
    std::optional<Source> lastSource() const;

private:
    mutable std::mutex mutex_;
    std::shared_ptr<const PhonemeMap> wordToPhonemes_;
    std::shared_ptr<const PhonemeMap> caseSensitiveWordToPhonemes_;
    bool isLoaded_ = false;
    std::optional<Source> lastSource_;
};

}  // namespace ombrisonic
