/*
 * Builds the Japanese and French front ends and the Spanish exception lexicon on first use and
 * keeps them for later calls. Each method looks at its cached field under mutex_, releases the
 * lock for download and parsing, then takes it again to store the result. Callers that arrive
 * together can therefore each build one, and the last one stored stays. A Japanese or French
 * failure reaches the caller, while Spanish falls back to an empty lexicon.
 */
#include "ombrisonic/g2p/KokoroAneError.h"
#include "ombrisonic/g2p/MultilingualG2PModel.h"
#include "ombrisonic/g2p/french/FrenchG2P.h"
#include "ombrisonic/g2p/japanese/JapaneseG2P.h"
#include "ombrisonic/tts/kokoro/KokoroAneConstants.h"
#include "ombrisonic/tts/kokoro/KokoroAneG2PAssets.h"
#include "ombrisonic/tts/kokoro/KokoroAneModelStore.h"
#include "ombrisonic/tts/kokoro/KokoroAneResourceDownloader.h"

namespace ombrisonic {
namespace fs = std::filesystem;

std::shared_ptr<JapaneseG2P> KokoroAneModelStore::ensureJapaneseG2P() {
    fs::path root;
    {
        std::lock_guard lock(mutex_);
        if (japaneseG2P_) return japaneseG2P_;
        if (variant_.value() != KokoroAneVariant::Case::japanese) {
            throw KokoroAneError::inputProcessingFailed("Japanese G2P requested on a non-japanese store");
        }
        if (repoDirectory_) root = *repoDirectory_;
    }
    // Before a load there is no repo folder yet, so the downloader's own location is used and the
    // front end does not depend on loadIfNeeded.
    if (root.empty()) root = KokoroAneResourceDownloader::repoDirectory(variant_, directory_);
    const auto folder = KokoroAneResourceDownloader::ensureJapaneseG2P(root);
    auto g2p = std::make_shared<JapaneseG2P>(folder);
    std::lock_guard lock(mutex_);
    japaneseG2P_ = g2p;
    logger_.info("Loaded Japanese G2P (MeCab + Cutlet)");
    return g2p;
}

std::shared_ptr<FrenchG2P> KokoroAneModelStore::ensureFrenchG2P() {
    {
        std::lock_guard lock(mutex_);
        if (frenchG2P_) return frenchG2P_;
        if (variant_.value() != KokoroAneVariant::Case::french) {
            throw KokoroAneError::inputProcessingFailed("French G2P requested on a non-french store");
        }
    }
    const auto file = KokoroAneResourceDownloader::ensureLexiconCache(
        std::string(KokoroAneConstants::frenchLexiconCacheFile), directory_);
    auto lexicon = KokoroAneLexicon::load(file);
    const auto entries = lexicon.lower.size();
    auto model = MultilingualG2PModel::shared(directory_);
    // Holds copies instead of the store, so a front end may outlive it. The assets are ensured
    // when a word needs the fallback, not during the build. Pieces are joined without a separator:
    // "b" and "o" give "bo".
    FrenchG2P::Fallback fallback = [directory = directory_, model](const std::string& word) -> std::optional<std::string> {
        KokoroAneResourceDownloader::ensureMultilingualG2PAssets(directory);
        const auto pieces = model->phonemize(word, MultilingualG2PLanguage::french);
        if (!pieces) return std::nullopt;
        std::string joined;
        for (const auto& piece : *pieces) joined += piece;
        return joined;
    };
    auto g2p = std::make_shared<FrenchG2P>(std::move(lexicon), std::move(fallback));
    std::lock_guard lock(mutex_);
    frenchG2P_ = g2p;
    logger_.info("Loaded French G2P (" + std::to_string(entries) + " lexicon entries)");
    return g2p;
}

// A failed download or parse is logged, not thrown, and starts a pause of 300 seconds. After a
// failure at second 1000, calls return an empty lexicon until 1300, when the comparison no longer
// holds and a new attempt starts.
KokoroAneLexicon KokoroAneModelStore::spanishLexicon() {
    RetryClock clock;
    {
        std::lock_guard lock(mutex_);
        if (spanishLexiconCache_) return *spanishLexiconCache_;
        clock = retryClock_;
        if (spanishLexiconRetryAfter_ && clock() < *spanishLexiconRetryAfter_) return KokoroAneLexicon::empty();
    }
    try {
        const auto file = KokoroAneResourceDownloader::ensureLexiconCache(
            std::string(KokoroAneConstants::spanishLexiconCacheFile), directory_);
        auto lexicon = KokoroAneLexicon::load(file);
        std::lock_guard lock(mutex_);
        spanishLexiconCache_ = lexicon;
        logger_.info("Loaded Spanish lexicon (" + std::to_string(lexicon.lower.size()) + " exceptions)");
        return lexicon;
    } catch (const std::exception& e) {
        std::lock_guard lock(mutex_);
        logger_.warning(std::string("Spanish lexicon unavailable (") + e.what() + "); using spelling rules only");
        spanishLexiconRetryAfter_ = clock() + std::chrono::seconds(300);
        return KokoroAneLexicon::empty();
    }
}

// The clock is called with mutex_ held, so it must not call back into the store.
void KokoroAneModelStore::setRetryClock(RetryClock clock) {
    std::lock_guard lock(mutex_);
    retryClock_ = std::move(clock);
}

}  // namespace ombrisonic
