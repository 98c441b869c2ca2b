#pragma once
// The phonemizer data the Kokoro front ends need beside the models. Required
// data throws when it cannot be made present; optional refinements (jieba
// segmentation, the polyphone model, the English lexicon) give nothing and log
// why, so the front end degrades. Stateless; calls block and may run anywhere.

#include "ombrisonic/download/DownloadConfig.h"

#include <filesystem>
#include <optional>
#include <string>

namespace ombrisonic::KokoroAneResourceDownloader {

// <repo>/g2p with the two pinyin tables. The progress handler is never called.
std::filesystem::path ensureMandarinG2P(const std::filesystem::path& repoDirectory,
                                        const ProgressHandler& progress = {});
// <repo>/g2p with the five dictionary files; cached files failing validation are fetched again.
std::filesystem::path ensureJapaneseG2P(const std::filesystem::path& repoDirectory);
// <repo>/g2p with the three segmentation tables, or nothing.
std::optional<std::filesystem::path> ensureMandarinJiebaHmm(const std::filesystem::path& repoDirectory);
// <repo>/g2pw with the tokenizer files and the model, or nothing.
std::optional<std::filesystem::path> ensureMandarinG2pw(const std::filesystem::path& repoDirectory);
// <models>/kokoro/<fileName>.
std::filesystem::path ensureLexiconCache(const std::string& fileName,
                                         const std::optional<std::filesystem::path>& directory);
// <models>/kokoro/us_lexicon_cache.json (gb_ when british), or nothing.
std::optional<std::filesystem::path> ensureEnglishLexicon(const std::optional<std::filesystem::path>& directory,
                                                          bool british);
// The shared English neural G2P models in <models>/kokoro.
void ensureG2PAssets(const std::optional<std::filesystem::path>& directory, const ProgressHandler& progress = {});
// The multilingual G2P models in <models>/kokoro, one file each.
void ensureMultilingualG2PAssets(const std::optional<std::filesystem::path>& directory,
                                 const ProgressHandler& progress = {});

}  // namespace ombrisonic::KokoroAneResourceDownloader
