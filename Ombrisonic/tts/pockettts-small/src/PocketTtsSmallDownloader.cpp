/*
 * Decides where a model's pack lives on disk and whether it is complete, and fetches it when it is
 * not. ensurePack ties the rest together: it takes the folder from packFolder, looks there for the
 * names from requiredFiles, and if one is missing runs a repository download with shouldSkip as
 * the filter. Apart from the logger and a fixed name list, no state is kept here between calls.
 */
#include "ombrisonic/tts/pockettts-small/PocketTtsSmallDownloader.h"

#include "ombrisonic/download/CacheInspection.h"
#include "ombrisonic/download/ModelHub.h"
#include "ombrisonic/foundation/AppLogger.h"
#include "ombrisonic/foundation/Repo.h"
#include "ombrisonic/tts/frontend/TtsCacheDirectory.h"
#include "ombrisonic/tts/pockettts/PocketTtsTypes.h"

#include <algorithm>

namespace ombrisonic::PocketTtsSmallDownloader {

namespace {

const AppLogger& smallDownloaderLogger() {
    static const AppLogger logger("PocketTtsSmallDownloader");
    return logger;
}

bool smallDownloaderEndsWith(const std::string& text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// The state model's functions ("pocket_state.<F>.onnx") and the Mimi decoder.
bool smallDownloaderWantedModel(const std::string& component) {
    if (component == "pocket_state.mlmodelc" || component == "mimi_decoder.mlmodelc" ||
        component == "mimi_decoder.onnx") {
        return true;
    }
    // The length test demands a non-empty function name. "pocket_state.onnx" passes both the
    // prefix and the suffix test because they share its dot, yet its 17 characters don't exceed
    // the 18 of "pocket_state..onnx", so it is refused; "pocket_state.prefill.onnx" passes.
    return component.rfind("pocket_state.", 0) == 0 && smallDownloaderEndsWith(component, ".onnx") &&
           component.size() > std::string_view("pocket_state..onnx").size();
}

}  // namespace

std::filesystem::path packFolder(PocketTtsSmallModel model, const std::optional<std::filesystem::path>& directory) {
    const auto base = directory ? *directory : TtsCacheDirectory::ensure();
    return base / std::string(PocketTtsConstants::defaultModelsSubdirectory) / Repo::pocketTts.folderName() /
           repoSubdirectory(model);
}

std::vector<std::string> requiredFiles(PocketTtsSmallModel model) {
    static const std::vector<std::string> fixed{"pocket_state.prefill.onnx",      "mimi_decoder.onnx",
                                                "arch.json",                      "pocket_state.json",
                                                "constants_bin/tokenizer.model", "constants_bin/text_embed_table.bin"};
    auto files = fixed;
    // Added to a copy, so the shared list stays the same for the next model. Voices other than the
    // default are not listed, so their absence alone starts no download.
    files.push_back("constants_bin/" + std::string(defaultVoice(model)) + ".safetensors");
    return files;
}

bool shouldSkip(const std::string& repositoryPath) {
    std::vector<std::string> components;
    for (std::size_t start = 0; start <= repositoryPath.size();) {
        const auto end = repositoryPath.find('/', start);
        auto piece = repositoryPath.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // Empty pieces are dropped, so a leading or doubled slash does not change the outcome.
        if (!piece.empty()) components.push_back(std::move(piece));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    const auto name = components.empty() ? repositoryPath : components.back();
    if (name == ".DS_Store" || smallDownloaderEndsWith(name, ".wav")) return true;
    if (std::any_of(components.begin(), components.end(),
                    [](const std::string& c) { return smallDownloaderEndsWith(c, ".mlpackage"); })) {
        return true;
    }
    // The first model component decides for whatever lies inside it: a file within
    // mimi_decoder.mlmodelc passes this test, while one within an .mlmodelc folder of an unlisted
    // name is skipped.
    const auto model = std::find_if(components.begin(), components.end(), [](const std::string& c) {
        return smallDownloaderEndsWith(c, ".mlmodelc") || smallDownloaderEndsWith(c, ".onnx");
    });
    if (model != components.end() && !smallDownloaderWantedModel(*model)) return true;
    // Compared as a whole component, so constants_bin is not caught.
    if (std::find(components.begin(), components.end(), "constants") != components.end()) return true;
    return name == "manifest.json";
}

std::filesystem::path ensurePack(PocketTtsSmallModel model, const std::optional<std::filesystem::path>& directory,
                                 const ProgressHandler& progressHandler) {
    const auto pack = packFolder(model, directory);
    const auto repository = pack.parent_path().parent_path();  // both kinds of folder are two deep
    const std::string raw(rawValue(model));
    const auto files = requiredFiles(model);
    const bool complete = std::all_of(files.begin(), files.end(), [&](const std::string& file) {
        // Files are tested one by one and the first gap ends the search, since one missing file is
        // enough to start the download.
        return DownloadUtils::missingRequiredFiles(pack, {file}).empty();
    });
    if (complete) {
        smallDownloaderLogger().info("PocketTTS " + raw + " pack found in cache");
        return pack;
    }
    const auto subdirectory = repoSubdirectory(model);
    smallDownloaderLogger().info("Downloading PocketTTS " + raw + " pack (" + subdirectory + ")...");
    ModelHub::download(Repo::pocketTts, subdirectory, repository, DownloadConfig::defaultConfig(), progressHandler,
                       &shouldSkip);
    return pack;
}

}  // namespace ombrisonic::PocketTtsSmallDownloader
