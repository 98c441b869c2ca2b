/*
 * Assembles the Mandarin front end from a pinyin dictionary it must have and two parts it can do
 * without, the jieba HMM tables and the g2pW model. The store has to be loaded first, because the
 * parts are looked up through its repo folder. They are read with mutex_ released, and the
 * finished front end is cached until cleanup. A custom lexicon may be set before or after the
 * build and applies in both cases.
 */
#include "ombrisonic/g2p/KokoroAneError.h"
#include "ombrisonic/g2p/mandarin/MandarinG2P.h"
#include "ombrisonic/g2p/mandarin/MandarinG2pwModel.h"
#include "ombrisonic/g2p/mandarin/MandarinJiebaHmm.h"
#include "ombrisonic/g2p/mandarin/MandarinPinyinDict.h"
#include "ombrisonic/tts/kokoro/KokoroAneG2PAssets.h"
#include "ombrisonic/tts/kokoro/KokoroAneModelStore.h"

namespace ombrisonic {
namespace fs = std::filesystem;

std::shared_ptr<const MandarinG2P> KokoroAneModelStore::mandarinG2PPipeline() {
    fs::path repo;
    {
        std::lock_guard lock(mutex_);
        if (mandarinG2P_) return mandarinG2P_;
        if (variant_.value() != KokoroAneVariant::Case::mandarin) {
            throw KokoroAneError::inputProcessingFailed("Mandarin G2P requested on a non-mandarin store");
        }
        if (!repoDirectory_) throw KokoroAneError::modelNotLoaded("Mandarin G2P (repo not initialized)");
        repo = *repoDirectory_;
    }
    const auto assets = KokoroAneResourceDownloader::ensureMandarinG2P(repo);
    auto dict = std::make_shared<const MandarinPinyinDict>(
        MandarinPinyinDict::load(assets / "pinyin_single.bin", assets / "pinyin_phrases.bin"));

    // Stays null when the tables are absent or do not parse; the front end is built either way.
    std::shared_ptr<const MandarinJiebaHmm> hmm;
    if (const auto jieba = KokoroAneResourceDownloader::ensureMandarinJiebaHmm(repo)) {
        try {
            auto tables = MandarinJiebaHmmTables::load(*jieba);
            const auto emitted = tables.emit().size();
            hmm = std::make_shared<const MandarinJiebaHmm>(std::move(tables));
            logger_.info("Loaded jieba HMM tables (emit chars=" + std::to_string(emitted) + ")");
        } catch (const std::exception& e) {
            logger_.warning(std::string("Jieba HMM tables failed to parse (") + e.what() +
                            "); HMM segmentation disabled.");
        }
    }
    auto g2pw = loadMandarinG2pw(repo);
    const bool hasG2pw = g2pw != nullptr;

    std::lock_guard lock(mutex_);
    // Built under the lock so that a lexicon change cannot get lost: setMandarinCustomLexicon runs
    // either before and is read here, or after and finds the cached front end to update.
    auto g2p = std::make_shared<MandarinG2P>(dict, hmm, std::move(g2pw));
    g2p->setCustomLexicon(mandarinCustomLexicon_);
    // A cleanup meanwhile leaves nothing cached for a store that is no longer loaded.
    if (repoDirectory_ == repo) mandarinG2P_ = g2p;
    logger_.info("Loaded Mandarin G2P (phrases=" + std::to_string(dict->phrases().size()) +
                 ", singles=" + std::to_string(dict->singles().size()) + ", jieba=" + (hmm ? "true" : "false") +
                 ", g2pw=" + (hasG2pw ? "on" : "off") + ")");
    return g2p;
}

// Null means that g2pW is unavailable, because there is no folder or the load failed, and the
// caller carries on without it.
std::shared_ptr<MandarinG2pwModel> KokoroAneModelStore::loadMandarinG2pw(const fs::path& repoDirectory) {
    const auto folder = KokoroAneResourceDownloader::ensureMandarinG2pw(repoDirectory);
    if (!folder) return nullptr;
    try {
        // Tokenizer, catalogue, then the model on the CPU; the model's inputs are checked against the catalogue.
        return MandarinG2pwModel::load(*folder);
    } catch (const std::exception& e) {
        logger_.warning(std::string("g2pW load failed (") + e.what() + ") \u2014 Mandarin G2P will run dict-only");
        return nullptr;
    }
}

// Later builds use the stored lexicon. A cached front end is replaced by an updated copy, not
// changed in place, since other threads may be using it without mutex_.
void KokoroAneModelStore::setMandarinCustomLexicon(MandarinCustomLexicon lexicon) {
    std::lock_guard lock(mutex_);
    mandarinCustomLexicon_ = std::move(lexicon);
    if (mandarinG2P_) {
        // A copy shares the tables; passes already holding the old front end finish with it.
        auto updated = std::make_shared<MandarinG2P>(*mandarinG2P_);
        updated->setCustomLexicon(mandarinCustomLexicon_);
        mandarinG2P_ = std::move(updated);
    }
}

}  // namespace ombrisonic
