#pragma once
// Puts Supertonic-3's files into the model cache: the models and companion
// files of one estimator variant, and single voice-style files. Stateless;
// calls may run at once (overlapping downloads are the hub layer's concern).

#include "ombrisonic/download/DownloadConfig.h"
#include "ombrisonic/tts/supertonic3/Supertonic3Types.h"

#include <filesystem>
#include <optional>
#include <string>

namespace ombrisonic::Supertonic3ResourceDownloader {

// The cache's "Models" folder, made when missing; its errors pass through.
std::filesystem::path modelsDirectory();

// <models>/supertonic-3 holding every file of the variant ("dyn-q", "ane-q" or
// none), downloaded when one is missing (downloadFailed).
std::filesystem::path ensureModels(const std::optional<std::filesystem::path>& directory,
                                   const std::optional<std::string>& veVariant,
                                   const ProgressHandler& progressHandler = {});

// The voice's style file, fetched alone when missing (downloadFailed, also
// when the download leaves no file).
std::filesystem::path downloadVoiceStyle(Supertonic3Voice voice, const std::optional<std::filesystem::path>& directory,
                                         const ProgressHandler& progressHandler = {});

// downloadVoiceStyle, then Supertonic3VoiceStyle::load.
Supertonic3VoiceStyle loadVoiceStyle(Supertonic3Voice voice, const std::optional<std::filesystem::path>& directory,
                                     const ProgressHandler& progressHandler = {});

}  // namespace ombrisonic::Supertonic3ResourceDownloader
