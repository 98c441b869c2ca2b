#pragma once
// Makes the StyleTTS2 models (default and bucket files) and the English front
// end's Kokoro G2P models and lexicon present in the model cache. Stateless;
// every call blocks (run it off the user-interface thread) and may run on any
// thread. Download failures are StyleTTS2Error::downloadFailed; cache-folder
// errors pass through unchanged.

#include "ombrisonic/download/DownloadConfig.h"

#include <filesystem>
#include <optional>

namespace ombrisonic::StyleTTS2ResourceDownloader {

inline constexpr const char* lexiconFileName = "us_lexicon_cache.json";

// TtsCacheDirectory::ensure() + "Models", created when nothing is there.
std::filesystem::path defaultModelsDirectory();
// The models directory: `directory`, else defaultModelsDirectory().
std::filesystem::path modelsDirectory(const std::optional<std::filesystem::path>& directory);

// <models>/styletts2 with the eight default models, downloaded when one is missing.
std::filesystem::path ensureDefaultModels(const std::optional<std::filesystem::path>& directory,
                                          const ProgressHandler& progressHandler = {});
// The two files of bucket 64, 128 or 256 in the StyleTTS2 folder. Throws
// StyleTTS2Error::noBucketAvailable for any other size.
void ensureBucket(int bucket, const std::filesystem::path& repoDirectory);
// The three English G2P files in <models>/kokoro.
void ensureG2PAssets(const std::optional<std::filesystem::path>& directory,
                     const ProgressHandler& progressHandler = {});
// <models>/kokoro (created) holding "us_lexicon_cache.json".
std::filesystem::path ensureLexiconCache(const std::optional<std::filesystem::path>& directory);

}  // namespace ombrisonic::StyleTTS2ResourceDownloader
