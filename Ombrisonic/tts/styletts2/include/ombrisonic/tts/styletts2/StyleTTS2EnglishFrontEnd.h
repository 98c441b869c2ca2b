#pragma once
// The English front end StyleTTS2 and Cobrant share: G2P files, lexicon file,
// the registry's G2P model for the models directory and the lexicon maps.

#include "ombrisonic/tts/frontend/LexiconAssetCache.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>

namespace ombrisonic {

class G2PModel;

namespace StyleTTS2EnglishFrontEnd {

struct Prepared {
    std::filesystem::path lexiconFolder;
    std::shared_ptr<G2PModel> g2p;
};

// ensureG2PAssets, ensureLexiconCache, then the registry's model for the
// directory, loaded. Every error passes through.
Prepared prepare(const std::optional<std::filesystem::path>& directory);

// The lexicon maps of "us_lexicon_cache.json" in the folder, filtered to the tokens.
LexiconAssetCache::Lexicons loadLexicon(const std::filesystem::path& folder,
                                        const std::unordered_set<std::string>& allowedTokens);

}  // namespace StyleTTS2EnglishFrontEnd
}  // namespace ombrisonic
