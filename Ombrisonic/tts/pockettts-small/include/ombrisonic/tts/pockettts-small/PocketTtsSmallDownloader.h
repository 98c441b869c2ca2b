#pragma once
// Finds a small model's pack in the model cache or fetches its folder from
// the PocketTTS repository, leaving out what a small pack does not use.
// Stateless; the file system is the only state. Blocks on the network; any
// thread.

#include "ombrisonic/download/DownloadConfig.h"
#include "ombrisonic/tts/pockettts-small/PocketTtsSmallModel.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace ombrisonic::PocketTtsSmallDownloader {

// directory (or the synthesis cache + "Models") / "pocket-tts" / the model's
// repository folder. Throws when the cache folder cannot be made.
std::filesystem::path packFolder(PocketTtsSmallModel model, const std::optional<std::filesystem::path>& directory);
// What a complete pack holds, in the order it is checked; a ".onnx" model
// counts only when complete (not empty, no ".partial" companion).
std::vector<std::string> requiredFiles(PocketTtsSmallModel model);
// True for repository files a pack download leaves out: recordings,
// ".DS_Store", packages, models other than the state model's functions and
// the Mimi decoder, anything below a "constants" folder, "manifest.json".
bool shouldSkip(const std::string& repositoryPath);
// The pack folder: found complete (nothing fetched, the handler never
// called) or downloaded. Throws the download's errors.
std::filesystem::path ensurePack(PocketTtsSmallModel model, const std::optional<std::filesystem::path>& directory,
                                 const ProgressHandler& progressHandler = {});

}  // namespace ombrisonic::PocketTtsSmallDownloader
