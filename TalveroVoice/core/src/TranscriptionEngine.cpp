/*
 * Keeps at most one speech model loaded and runs audio files through it. The mutex guards the
 * recognizer and the id of its model, which are set and cleared together; the slow work of
 * checking, loading and transcribing happens outside the lock. Callers work on their own shared
 * pointer, so a recognizer let go in the middle of a run lives until that run ends.
 */
#include "talvero/TranscriptionEngine.h"

#include "ombrisonic/asr/AsrManager.h"
#include "ombrisonic/asr/AsrModels.h"
#include "ombrisonic/asr/LocalModelCheck.h"
#include "ombrisonic/asr/TdtDecoderState.h"
#include "ombrisonic/download/DownloadConfig.h"
#include "ombrisonic/foundation/Language.h"

#include <sys/stat.h>

#include <variant>

namespace talvero {

namespace fs = std::filesystem;

namespace {

std::string trimWhitespaceAndNewlines(const std::string& text) {
    // Compares plain ASCII characters, so bytes of multi-byte UTF-8 characters are never cut off.
    // Text of nothing but whitespace gives an empty string.
    const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && isSpace(text[begin])) ++begin;
    while (end > begin && isSpace(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

std::string progressMessage(const ombrisonic::DownloadPhase& phase) {
    struct Message {
        std::string operator()(const ombrisonic::DownloadPhase::Listing&) const { return "Checking model files"; }
        std::string operator()(const ombrisonic::DownloadPhase::Downloading&) const { return "Loading from disk"; }
        std::string operator()(const ombrisonic::DownloadPhase::Compiling& compiling) const {
            return "Compiling " + compiling.modelName;
        }
        std::string operator()(const ombrisonic::DownloadPhase::Verifying&) const { return "Checking model files"; }
    };
    return std::visit(Message{}, phase.value);
}

}  // namespace

TranscriptionEngine::TranscriptionEngine() = default;
TranscriptionEngine::~TranscriptionEngine() = default;

std::shared_ptr<ombrisonic::AsrManager> TranscriptionEngine::manager() const {
    std::lock_guard lock(mutex_);
    return manager_;
}

std::optional<std::string> TranscriptionEngine::loadedID() const {
    std::lock_guard lock(mutex_);
    return loadedID_;
}

// Id and recognizer are read under one lock, so the pair always belongs together. With nothing
// loaded, the empty optional equals no id and the result is null.
std::shared_ptr<ombrisonic::AsrManager> TranscriptionEngine::loadedManagerFor(const ModelDescriptor& model) const {
    std::lock_guard lock(mutex_);
    return loadedID_ == model.id ? manager_ : nullptr;
}

// Checks the files on disk, then replaces the loaded model. The check comes first even when this
// model is already loaded, so damaged files are reported in that case too.
void TranscriptionEngine::loadModel(const ModelDescriptor& model, const Progress& progress) {
    if (!model.version) throw TranscriptionError::modelNotInstalled(model.name);
    const auto version = *model.version;
    // Judged on disk alone, the same way the model store judges "installed":
    // a folder whose files match is loaded with no network.
    using Kind = ombrisonic::LocalModelState::Kind;
    const fs::path folder = ombrisonic::AsrModels::defaultCacheDirectory(version);
    ombrisonic::LocalModelState local = ombrisonic::LocalModelCheck::inspect(folder, version);
    if (local.kind == Kind::unverified) {
        if (progress) progress("Checking model files", 0);
        local = ombrisonic::LocalModelCheck::verify(folder, version);
    }
    // Tested before the general case because this error also carries the list of damaged files.
    if (local.kind == Kind::damaged) throw TranscriptionError::modelDamaged(model.name, local.files);
    if (local.kind != Kind::complete) throw TranscriptionError::modelNotInstalled(model.name);
    {
        std::lock_guard lock(mutex_);
        if (loadedID_ == model.id && manager_) return;
        // The previous recognizer goes before the new models are read.
        manager_.reset();
        loadedID_.reset();
    }
    const ombrisonic::ProgressHandler handler = [progress](const ombrisonic::DownloadProgress& report) {
        if (progress) progress(progressMessage(report.phase), report.fractionCompleted);
    };
    std::optional<ombrisonic::AsrModels> models;
    try {
        models = ombrisonic::AsrModels::loadFromCache(std::nullopt, version, std::nullopt, handler);
    } catch (const std::exception&) {
        // The files passed their checks, yet do not load: one may have been
        // changed with its identity kept. Every hash tells.
        local = ombrisonic::LocalModelCheck::recheck(folder, version);
        if (local.kind == Kind::damaged) throw TranscriptionError::modelDamaged(model.name, local.files);
        // Passes on the original load error when the recheck finds no damage.
        throw;
    }
    auto manager = std::make_shared<ombrisonic::AsrManager>(ombrisonic::ASRConfig::defaultConfig(), models);
    // Locked only to publish the result, so loadedID() and manager() do not wait for the load.
    std::lock_guard lock(mutex_);
    manager_ = std::move(manager);
    loadedID_ = model.id;
}

// Loads the model on demand. For a recording cut into pieces, the first piece may pay for the load
// and later ones find the recognizer ready.
TranscriptionOutput TranscriptionEngine::transcribe(const fs::path& audio, const ModelDescriptor& model,
                                                    const std::string& languageCode) {
    if (auto manager = loadedManagerFor(model)) return runTranscription(audio, manager, model, languageCode);
    loadModel(model);
    auto manager = this->manager();
    // The lock is free between loading and this read, so an unload() in between can leave nothing
    // to run.
    if (!manager) throw TranscriptionError::notLoaded();
    return runTranscription(audio, manager, model, languageCode);
}

// Never starts a load. Nothing comes back both when another model or none is loaded and when the
// transcription fails, so the caller cannot tell these apart.
std::optional<TranscriptionOutput> TranscriptionEngine::transcribeIfLoaded(const fs::path& audio,
                                                                           const ModelDescriptor& model,
                                                                           const std::string& languageCode) {
    auto manager = loadedManagerFor(model);
    if (!manager) return std::nullopt;
    try {
        return runTranscription(audio, manager, model, languageCode);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

TranscriptionOutput TranscriptionEngine::runTranscription(const fs::path& audio,
                                                          const std::shared_ptr<ombrisonic::AsrManager>& manager,
                                                          const ModelDescriptor& model,
                                                          const std::string& languageCode) {
    struct stat info {};
    // A file that is missing or under the minimum size is reported as empty audio before the
    // recognizer sees it. The size is read only if stat succeeded.
    if (::stat(audio.c_str(), &info) != 0 || static_cast<std::uintmax_t>(info.st_size) < smallestAudioBytes) {
        throw TranscriptionError::emptyAudio();
    }
    // A new decoder state for each call keeps one recording from influencing the next.
    ombrisonic::TdtDecoderState decoderState(manager->decoderLayerCount());
    // "auto", also the value TranscriptHistory records when no language is set, passes no language
    // to the recognizer.
    const std::optional<ombrisonic::Language> language =
        languageCode == "auto" ? std::nullopt : ombrisonic::languageFromRawValue(languageCode);
    const auto result = manager->transcribe(audio, decoderState, language);
    return TranscriptionOutput{trimWhitespaceAndNewlines(result.text), result.confidence, result.duration, result.processingTime,
                               model.id};
}

// A transcription already running holds its own pointer, so the memory is released only when it
// ends.
void TranscriptionEngine::unload() {
    std::lock_guard lock(mutex_);
    manager_.reset();
    loadedID_.reset();
}

}  // namespace talvero
