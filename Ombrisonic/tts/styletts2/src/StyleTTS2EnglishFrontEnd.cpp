/*
 * Puts the G2P files and the lexicon file on disk, then loads the shared G2P model. Reading the
 * lexicon into maps is a separate second call, which takes the folder the first one returned.
 */
#include "ombrisonic/tts/styletts2/StyleTTS2EnglishFrontEnd.h"

#include "ombrisonic/g2p/G2PModel.h"
#include "ombrisonic/tts/styletts2/StyleTTS2ResourceDownloader.h"

namespace ombrisonic::StyleTTS2EnglishFrontEnd {

Prepared prepare(const std::optional<std::filesystem::path>& directory) {
    StyleTTS2ResourceDownloader::ensureG2PAssets(directory);
    Prepared prepared;
    prepared.lexiconFolder = StyleTTS2ResourceDownloader::ensureLexiconCache(directory);
    // The registry shares one model per canonical models folder.
    prepared.g2p = G2PModel::shared(directory);
    // Last, because the model's files must be on disk first; a throw leaves the caller without a
    // Prepared.
    prepared.g2p->loadModels();
    return prepared;
}

LexiconAssetCache::Lexicons loadLexicon(const std::filesystem::path& folder,
                                        const std::unordered_set<std::string>& allowedTokens) {
    LexiconAssetCache cache;
    cache.ensureLoaded(folder, allowedTokens, StyleTTS2ResourceDownloader::lexiconFileName);
    return cache.lexicons();
}

}  // namespace ombrisonic::StyleTTS2EnglishFrontEnd
