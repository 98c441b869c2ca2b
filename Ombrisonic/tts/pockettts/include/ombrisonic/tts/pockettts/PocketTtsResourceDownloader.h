#pragma once
// Puts a PocketTTS language pack, the Mimi encoders and built-in voices on
// disk, fetching what is missing from the PocketTTS repository, and repairs
// older cached packs file by file. Stateless; the file system is the only
// state. Every call blocks (network) and may run on any thread.

#include "ombrisonic/download/DownloadConfig.h"
#include "ombrisonic/tts/pockettts/PocketTtsTypes.h"
#include "ombrisonic/tts/pockettts/PocketTtsVoiceData.h"

#include <filesystem>
#include <optional>
#include <set>
#include <string>

namespace ombrisonic::PocketTtsResourceDownloader {

// directory, or the synthesis cache + "Models"; then "pocket-tts".
std::filesystem::path repositoryFolder(const std::optional<std::filesystem::path>& directory);
// The pack's required names for the placement and precision.
std::set<std::string> requiredNames(PocketTtsPrecision precision, PocketTtsModelPlacement placement);

// The pack folder: cached (repaired: unused variant removed, missing
// begin-of-voice row and projections fetched) or downloaded.
std::filesystem::path ensureModels(PocketTtsLanguage language, const std::optional<std::filesystem::path>& directory,
                                   PocketTtsPrecision precision, PocketTtsModelPlacement placement,
                                   const ProgressHandler& progressHandler = {});
// The shared encoder "mimi_encoderv2.onnx" of the repository folder.
std::filesystem::path ensureMimiEncoder(const std::optional<std::filesystem::path>& directory);
// The pack's own "mimi_encoderv3.onnx", or nothing (shared encoder instead);
// throws only on cancellation.
std::optional<std::filesystem::path> ensurePackMimiEncoder(PocketTtsLanguage language,
                                                           const std::optional<std::filesystem::path>& directory);
// A built-in voice of the pack, fetched when its file is missing.
PocketTtsVoiceData ensureVoice(const std::string& voice, PocketTtsLanguage language,
                               const std::filesystem::path& languageRoot);

// True for listing entries the pack download leaves out.
bool shouldSkipRemoteFile(const std::string& path, const std::set<std::string>& required);
void removeUnusedVariants(const std::filesystem::path& pack, PocketTtsPrecision precision);

}  // namespace ombrisonic::PocketTtsResourceDownloader
