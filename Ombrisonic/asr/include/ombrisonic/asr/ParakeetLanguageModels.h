#pragma once
// A Parakeet model set (preprocessor, encoder, decoder, optional joint and
// vocabulary) of a family that a ParakeetLanguageModelConfig type describes,
// with its download, existence check and load. The set is an immutable value
// whose copies share the loaded models; the static operations keep no state,
// block, and may run concurrently from any thread.
#include "ombrisonic/asr/AsrVocabulary.h"
#include "ombrisonic/asr/ParakeetLanguageModelConfig.h"
#include "ombrisonic/download/DownloadConfig.h"
#include "platform/ml/Model.h"
#include "platform/ml/ModelConfiguration.h"
#include <filesystem>
#include <memory>
#include <optional>

namespace ombrisonic {

// The loaded pieces of a family's set; joint is null when the family has none.
struct ParakeetLanguageModelParts {
    std::shared_ptr<platform::ml::Model> preprocessor;
    std::shared_ptr<platform::ml::Model> encoder;
    std::shared_ptr<platform::ml::Model> decoder;
    std::shared_ptr<platform::ml::Model> joint;
    platform::ml::ModelConfiguration configuration;
    AsrVocabulary vocabulary;
    int blankId = 0;
};

// The operations behind ParakeetLanguageModels, on a family description.
namespace ParakeetLanguageModelLoading {
// Loads through ModelHub::loadModels from the repository folder beside `from`;
// the vocabulary is read from `from` itself. Loader errors pass through.
ParakeetLanguageModelParts load(const ParakeetLanguageModelDescription& family, const std::filesystem::path& from,
                                bool useInt8Encoder,
                                const std::optional<platform::ml::ModelConfiguration>& configuration,
                                const ProgressHandler& progressHandler);
// Returns the model folder (`to` or the default one).
std::filesystem::path download(const ParakeetLanguageModelDescription& family,
                               const std::optional<std::filesystem::path>& to, bool useInt8Encoder,
                               bool downloadBothEncoders, bool force, const ProgressHandler& progressHandler);
ParakeetLanguageModelParts downloadAndLoad(const ParakeetLanguageModelDescription& family,
                                           const std::optional<std::filesystem::path>& to, bool useInt8Encoder,
                                           const std::optional<platform::ml::ModelConfiguration>& configuration,
                                           const ProgressHandler& progressHandler);
std::filesystem::path defaultCacheDirectory(const ParakeetLanguageModelDescription& family);
// Presence of the family's names in `folder`; reads no contents. Never throws.
bool modelsExist(const ParakeetLanguageModelDescription& family, const std::filesystem::path& folder);
platform::ml::ModelConfiguration defaultConfiguration();
// A JSON array of strings or an object of strings keyed by decimal ids.
// Throws AsrModelsError modelNotFound ("vocab.json") or loadingFailed.
AsrVocabulary loadVocabulary(const ParakeetLanguageModelDescription& family, const std::filesystem::path& folder);
}  // namespace ParakeetLanguageModelLoading

template <ParakeetLanguageModelConfig Config>
class ParakeetLanguageModels {
public:
    using ModelPointer = std::shared_ptr<platform::ml::Model>;

    ParakeetLanguageModels(ModelPointer preprocessor, ModelPointer encoder, ModelPointer decoder, ModelPointer joint,
                           platform::ml::ModelConfiguration configuration, AsrVocabulary vocabulary, int blankId)
        : preprocessor_(std::move(preprocessor)),
          encoder_(std::move(encoder)),
          decoder_(std::move(decoder)),
          joint_(std::move(joint)),
          configuration_(std::move(configuration)),
          vocabulary_(std::move(vocabulary)),
          blankId_(blankId) {}

    const ModelPointer& preprocessor() const { return preprocessor_; }
    const ModelPointer& encoder() const { return encoder_; }
    const ModelPointer& decoder() const { return decoder_; }
    const ModelPointer& joint() const { return joint_; }  // null when the family has no joint model
    const platform::ml::ModelConfiguration& configuration() const { return configuration_; }
    const AsrVocabulary& vocabulary() const { return vocabulary_; }
    int blankId() const { return blankId_; }

    static ParakeetLanguageModelDescription family() { return ParakeetLanguageModelDescription::of<Config>(); }

    static ParakeetLanguageModels load(const std::filesystem::path& from, bool useInt8Encoder = true,
                                       const std::optional<platform::ml::ModelConfiguration>& configuration = {},
                                       const ProgressHandler& progressHandler = {}) {
        return fromParts(ParakeetLanguageModelLoading::load(family(), from, useInt8Encoder, configuration,
                                                            progressHandler));
    }
    static std::filesystem::path download(const std::optional<std::filesystem::path>& to = std::nullopt,
                                          bool useInt8Encoder = true, bool downloadBothEncoders = false,
                                          bool force = false, const ProgressHandler& progressHandler = {}) {
        return ParakeetLanguageModelLoading::download(family(), to, useInt8Encoder, downloadBothEncoders, force,
                                                      progressHandler);
    }
    static ParakeetLanguageModels downloadAndLoad(
        const std::optional<std::filesystem::path>& to = std::nullopt, bool useInt8Encoder = true,
        const std::optional<platform::ml::ModelConfiguration>& configuration = {},
        const ProgressHandler& progressHandler = {}) {
        return fromParts(ParakeetLanguageModelLoading::downloadAndLoad(family(), to, useInt8Encoder, configuration,
                                                                       progressHandler));
    }
    static std::filesystem::path defaultCacheDirectory() {
        return ParakeetLanguageModelLoading::defaultCacheDirectory(family());
    }
    static bool modelsExist(const std::filesystem::path& at) {
        return ParakeetLanguageModelLoading::modelsExist(family(), at);
    }
    static platform::ml::ModelConfiguration defaultConfiguration() {
        return ParakeetLanguageModelLoading::defaultConfiguration();
    }
    static AsrVocabulary loadVocabulary(const std::filesystem::path& folder) {
        return ParakeetLanguageModelLoading::loadVocabulary(family(), folder);
    }

private:
    static ParakeetLanguageModels fromParts(ParakeetLanguageModelParts parts) {
        return ParakeetLanguageModels(std::move(parts.preprocessor), std::move(parts.encoder),
                                      std::move(parts.decoder), std::move(parts.joint),
                                      std::move(parts.configuration), std::move(parts.vocabulary), parts.blankId);
    }

    ModelPointer preprocessor_;
    ModelPointer encoder_;
    ModelPointer decoder_;
    ModelPointer joint_;
    platform::ml::ModelConfiguration configuration_;
    AsrVocabulary vocabulary_;
    int blankId_;
};

}  // namespace ombrisonic
