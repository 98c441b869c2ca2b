#pragma once
// Makes the Kokoro stage models, vocabulary and voice packs present on disk
// before the model store loads them. Stateless; every call blocks (run it off
// the user-interface thread) and may run on any thread. Two calls for the same
// file may both download; atomic writes leave a complete file either way.

#include "ombrisonic/download/DownloadConfig.h"
#include "ombrisonic/tts/kokoro/KokoroAneVariant.h"

#include <filesystem>
#include <optional>
#include <set>
#include <string>

namespace ombrisonic::KokoroAneResourceDownloader {

inline constexpr const char* modelsSubdirectory = "Models";

// `directory` (the models base), else the synthesis cache's "Models" folder.
std::filesystem::path modelsBase(const std::optional<std::filesystem::path>& directory);
// The models base joined with the variant's repository folder.
std::filesystem::path repoDirectory(KokoroAneVariant variant, const std::optional<std::filesystem::path>& directory);
// Seven stage models, "vocab.json" and the variant's default voice (and, for
// Mandarin, the polyphone model), relative to the repository directory.
std::set<std::string> requiredFiles(KokoroAneVariant variant);

// Runs the cache migration, then downloads the variant's repository folder
// when any required or additional file is missing. Returns the repository
// directory. Errors of the cache folder, migration and download pass through.
std::filesystem::path ensureModels(KokoroAneVariant variant, const std::optional<std::filesystem::path>& directory,
                                   const std::set<std::string>& additionalModelNames = {},
                                   const ProgressHandler& progress = {});

// Letters, numbers and "_" of the name, in order.
std::string cleanVoiceName(const std::string& voice);

// The voice's raw pack, fetched as a table or (English, Spanish, French)
// converted from the JSON form. Throws KokoroAneError downloadFailed
// ("Invalid voice name: ...") or voiceNotFound; file-system errors pass through.
std::filesystem::path ensureVoicePack(const std::string& voice, const std::filesystem::path& repoDirectory,
                                      KokoroAneVariant variant);

}  // namespace ombrisonic::KokoroAneResourceDownloader
