#pragma once
// Fetching one language-and-latency variant of the multilingual Nemotron set:
// its folder without packages, the v2 encoder moved in beside it, and a fresh
// tokenizer.json in place of a cached one with a second "<blank>".

#include "ombrisonic/download/DownloadConfig.h"

#include <filesystem>
#include <optional>
#include <string>

namespace ombrisonic {

// <directory or the models directory>/nemotron-multilingual/<latin|multilingual>/<chunkMs>ms.
// Download errors pass through; a failed v2 encoder is tolerated when
// encoder.onnx is cached, a failed tokenizer repair restores the old file.
std::filesystem::path downloadNemotronMultilingualVariant(const std::string& languageCode, int chunkMs,
                                                          const std::optional<std::filesystem::path>& directory,
                                                          bool includeEncoder,
                                                          const ProgressHandler& progressHandler = {});

// <directory or the models directory>/nemotron-multilingual/encoder-split/2240ms,
// fetched unless its three models are there. Download errors pass through.
std::filesystem::path downloadNemotronMultilingualSplitEncoder(const std::optional<std::filesystem::path>& directory,
                                                               const ProgressHandler& progressHandler = {});

// directory/compiledName when present, else directory/packageName (a package is
// already loadable here); ASRError(processingFailed) "Could not find ..." otherwise.
std::filesystem::path nemotronMultilingualCompiledModel(const std::filesystem::path& directory,
                                                        const std::string& compiledName,
                                                        const std::string& packageName);

}  // namespace ombrisonic
