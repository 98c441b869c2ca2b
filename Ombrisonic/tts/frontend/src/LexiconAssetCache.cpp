/*
 * Loads a word-to-phoneme lexicon once and hands out its two maps under a mutex. ensureLoaded
 * tries a derived cache, keyed by the lexicon's bytes and the allowed tokens, before it parses the
 * JSON; after a parse it stores the derived form for later runs. New maps are built apart and then
 * swapped in by pointer. Call ensureLoaded before lexicons, which otherwise gives empty maps.
 */
#include "ombrisonic/tts/frontend/LexiconAssetCache.h"

#include "ombrisonic/foundation/AppLogger.h"
#include "ombrisonic/foundation/MappedData.h"
#include "ombrisonic/tts/frontend/TTSError.h"

#include <nlohmann/json.hpp>

namespace fs = std::filesystem;

namespace ombrisonic {
namespace {

const AppLogger& lexiconAssetLogger() {
    static const AppLogger logger("LexiconAssetCache");
    return logger;
}

// One of the payload's two required maps, keeping only allowed tokens.
PhonemeMap filteredLexiconMap(const nlohmann::json& payload, const char* key,
                              const std::unordered_set<std::string>& allowedTokens) {
    // A missing key throws here, and a token that is not a string throws in get_ref; ensureLoaded
    // turns both into a TTSError.
    const auto& object = payload.at(key);
    if (!object.is_object()) {
        throw std::runtime_error(std::string("\"") + key + "\" is not an object of token lists");
    }
    PhonemeMap map;
    map.reserve(object.size());
    for (const auto& [word, tokens] : object.items()) {
        if (!tokens.is_array()) throw std::runtime_error("the entry of \"" + word + "\" is not a list of tokens");
        std::vector<std::string> kept;
        kept.reserve(tokens.size());
        for (const auto& token : tokens) {
            const auto& text = token.get_ref<const std::string&>();
            // Tokens keep their order; those outside the allowed set are dropped.
            if (allowedTokens.contains(text)) kept.push_back(text);
        }
        map.emplace(word, std::move(kept));
    }
    return map;
}

}  // namespace

// Starts with empty maps rather than null pointers, so readers need no null check before the first
// load.
LexiconAssetCache::LexiconAssetCache()
    : wordToPhonemes_(std::make_shared<PhonemeMap>()), caseSensitiveWordToPhonemes_(std::make_shared<PhonemeMap>()) {}

std::string LexiconAssetCache::englishFileName(bool british) {
    return british ? "gb_lexicon_cache.json" : "us_lexicon_cache.json";
}

void LexiconAssetCache::ensureLoaded(const fs::path& kokoroDirectory,
                                     const std::unordered_set<std::string>& allowedTokens, const std::string& fileName) {
    // Held for the whole load, so concurrent callers wait and then find the work done; the getters
    // wait too.
    std::lock_guard lock(mutex_);
    // The arguments are not compared with those of the earlier load: once both conditions hold, a
    // call naming another file keeps the current maps. A load that left the case-sensitive map
    // empty is repeated.
    if (isLoaded_ && !caseSensitiveWordToPhonemes_->empty()) return;

    const fs::path url = kokoroDirectory / fileName;
    std::error_code ec;
    // With the error code, a failed check reads as a missing file instead of throwing a filesystem
    // error.
    if (!fs::exists(url, ec)) throw TTSError::processingFailed("Missing lexicon cache (expected " + fileName + ")");

    try {
        const auto data = MappedData::mapFile(url);
        const auto keys = LexiconDerivedCache::computeKeys(data->bytes(), allowedTokens);
        const fs::path derivedURL = LexiconDerivedCache::cacheURL(url, keys.source, keys.filter);
        // A derived cache that is absent or has an empty lower map falls through to the JSON.
        if (auto derived = LexiconDerivedCache::load(derivedURL, keys.source, keys.filter);
            derived && !derived->lower.empty()) {
            wordToPhonemes_ = std::make_shared<const PhonemeMap>(std::move(derived->lower));
            caseSensitiveWordToPhonemes_ = std::make_shared<const PhonemeMap>(std::move(derived->caseSensitive));
            isLoaded_ = true;
            lastSource_ = Source::derivedCache;
            lexiconAssetLogger().info("Loaded lexicon cache: " + std::to_string(wordToPhonemes_->size()) +
                                      " entries (derived " + derivedURL.filename().string() + ")");
            return;
        }

        const auto bytes = data->bytes();
        const auto payload = nlohmann::json::parse(bytes.begin(), bytes.end());
        // Both maps are built in locals, so an error in the second cannot leave a new map paired
        // with an old one.
        auto lower = filteredLexiconMap(payload, "lower", allowedTokens);
        auto caseSensitive = filteredLexiconMap(payload, "caseSensitive", allowedTokens);
        if (lower.empty()) throw TTSError::processingFailed(fileName + " had no entries within the allowed token set");

        wordToPhonemes_ = std::make_shared<const PhonemeMap>(std::move(lower));
        caseSensitiveWordToPhonemes_ = std::make_shared<const PhonemeMap>(std::move(caseSensitive));
        isLoaded_ = true;
        lastSource_ = Source::json;
        lexiconAssetLogger().info("Loaded lexicon cache: " + std::to_string(wordToPhonemes_->size()) + " entries");
        LexiconDerivedCache::store(*wordToPhonemes_, *caseSensitiveWordToPhonemes_, keys.source, keys.filter,
                                   derivedURL);
    } catch (const TTSError&) {
        // Passed on with its own message, and the maps are not touched.
        throw;
    } catch (const std::exception& error) {
        // Any other failure resets to empty maps, not null, and clears isLoaded_, so the next call
        // tries again.
        wordToPhonemes_ = std::make_shared<const PhonemeMap>();
        caseSensitiveWordToPhonemes_ = std::make_shared<const PhonemeMap>();
        isLoaded_ = false;
        throw TTSError::processingFailed(std::string("Failed to load lexicon cache: ") + error.what());
    }
}

LexiconAssetCache::Lexicons LexiconAssetCache::lexicons() const {
    std::lock_guard lock(mutex_);
    // Both pointers are read under one lock, so the pair comes from the same load.
    return {wordToPhonemes_, caseSensitiveWordToPhonemes_};
}

bool LexiconAssetCache::isLoaded() const {
    std::lock_guard lock(mutex_);
    return isLoaded_;
}

std::optional<LexiconAssetCache::Source> LexiconAssetCache::lastSource() const {
    std::lock_guard lock(mutex_);
    // Set only when a load succeeds, and tells whether the maps came from the derived cache or the
    // JSON.
    return lastSource_;
}

}  // namespace ombrisonic
