#pragma once
// The loaded model set of the batch recognizer (preprocessor, encoder,
// decoder, joint network, optional CTC head and encoder ladder) with the
// operations that locate, check, download and load one.
//
// A set is an immutable value: copies share the loaded models, and a set may
// be used from several threads at once. The static operations keep no state
// and may run concurrently; the download and load operations block (run them
// off the user-interface thread).
#include "ombrisonic/asr/AsrModelVersion.h"
#include "ombrisonic/asr/AsrModelsError.h"
#include "ombrisonic/asr/AsrVocabulary.h"
#include "ombrisonic/asr/EncoderLadderFunction.h"
#include "ombrisonic/download/DownloadConfig.h"
#include "ombrisonic/foundation/AppLogger.h"
#include "ombrisonic/foundation/ModelNameSet.h"
#include "ombrisonic/foundation/ModelVariants.h"
#include "platform/ml/ComputeUnits.h"
#include "platform/ml/Model.h"
#include "platform/ml/ModelConfiguration.h"
#include "platform/ml/PredictionOptions.h"
#include <filesystem>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace ombrisonic {

class AsrModels {
public:
    using ModelPointer = std::shared_ptr<platform::ml::Model>;

    // Memberwise. `encoder` is null for a fused version; `ctcHead` null when
    // there is none. preprocessor, decoder and joint must not be null
    // (std::invalid_argument). The ladder is kept as given (ascending by seconds).
    AsrModels(ModelPointer encoder, ModelPointer preprocessor, ModelPointer decoder, ModelPointer joint,
              ModelPointer ctcHead, std::vector<EncoderLadderFunction> encoderLadder,
              platform::ml::ModelConfiguration configuration, AsrVocabulary vocabulary, AsrModelVersion version);

    const ModelPointer& encoder() const { return encoder_; }
    const ModelPointer& preprocessor() const { return preprocessor_; }
    const ModelPointer& decoder() const { return decoder_; }
    const ModelPointer& joint() const { return joint_; }
    const ModelPointer& ctcHead() const { return ctcHead_; }
    const std::vector<EncoderLadderFunction>& encoderLadder() const { return encoderLadder_; }
    const platform::ml::ModelConfiguration& configuration() const { return configuration_; }
    const AsrVocabulary& vocabulary() const { return vocabulary_; }
    AsrModelVersion version() const { return version_; }

    // True when preprocessor and encoder are separate models (every version but tdtCtc110m).
    bool usesSplitFrontend() const;

    // ---- configurations -------------------------------------------------

    // cpuAndNeuralEngine with low-precision accumulation allowed, and the
    // cores shared out among the default worker pool's recognizers.
    static platform::ml::ModelConfiguration defaultConfiguration();
    // cpuOnly when the environment has CI (any value), else cpuAndNeuralEngine;
    // low-precision accumulation = enableFP16.
    static platform::ml::ModelConfiguration optimizedConfiguration(bool enableFP16 = true);
    // Options with no output backings.
    static platform::ml::PredictionOptions optimizedPredictionOptions();
    // "cpuOnly", "cpuAndGPU", "all", "cpuAndNeuralEngine" or "unknown(<raw>)".
    static std::string computeUnitsLogName(platform::ml::ComputeUnits units);

    // ---- names, folders and checks ---------------------------------------

    // The models directory followed by the version's repository folder.
    static std::filesystem::path defaultCacheDirectory(AsrModelVersion version = AsrModelVersion::v3);
    // The model files a version needs (vocabulary not included; an installed
    // public export's config.json is).
    static ModelNameSet requiredModels(AsrModelVersion version,
                                       ParakeetEncoderPrecision precision = ParakeetEncoderPrecision::int8);
    // The v2 set, built once.
    static const ModelNameSet& requiredModelNames();
    // File names by version (encoder by precision for v3; none for the fused version).
    // While the version's public export is installed in the registry, the
    // export's files (its fused step is both decoder and joint).
    static std::optional<std::string> encoderFileName(AsrModelVersion version, ParakeetEncoderPrecision precision);
    static std::string decoderFileName(AsrModelVersion version);
    static std::string jointFileName(AsrModelVersion version);
    static std::string vocabularyFileName(AsrModelVersion version);
    // The loader variant: the precision's raw value for v3, none otherwise.
    static std::optional<std::string> variant(AsrModelVersion version, ParakeetEncoderPrecision precision);

    // Whether the model files and vocabulary are complete in the parent of
    // `directory` followed by the version's repository folder. Never throws.
    static bool modelsExist(const std::filesystem::path& directory, AsrModelVersion version,
                            ParakeetEncoderPrecision precision = ParakeetEncoderPrecision::int8);
    // The same for the detected version (v3 when none), precision int8.
    static bool modelsExist(const std::filesystem::path& directory);
    // The version whose repository folder names the folder (exact last
    // component first, then any part of the path), case-insensitively.
    static std::optional<AsrModelVersion> detectModelVersion(const std::filesystem::path& directory);
    // The engines run on this platform: true.
    static bool isModelValid(AsrModelVersion version = AsrModelVersion::v3,
                             ParakeetEncoderPrecision precision = ParakeetEncoderPrecision::int8);

    // ---- download and load (through ModelHub::loadModels) -----------------

    // Fetches the version's files into `to` (default: defaultCacheDirectory)
    // unless they are present at the wanted revision; `force` removes the
    // folder first. Returns the model folder. Loader errors pass through.
    // `stop` ends it at the next transfer read, retry wait or hashed block
    // with a cancellation error (isCancellationError), keeping the partial
    // files for a later call to resume.
    static std::filesystem::path download(const std::optional<std::filesystem::path>& to = std::nullopt,
                                          bool force = false, AsrModelVersion version = AsrModelVersion::v3,
                                          ParakeetEncoderPrecision encoderPrecision = ParakeetEncoderPrecision::int8,
                                          std::optional<platform::ml::ComputeUnits> encoderComputeUnits = std::nullopt,
                                          const ProgressHandler& progressHandler = {}, std::stop_token stop = {});
    // Loads the set of the model folder `from` with per-file repair, the
    // encoder ladder and (tdtCtc110m) an optional CTC head.
    static AsrModels load(const std::filesystem::path& from,
                          const std::optional<platform::ml::ModelConfiguration>& configuration = std::nullopt,
                          AsrModelVersion version = AsrModelVersion::v3,
                          ParakeetEncoderPrecision encoderPrecision = ParakeetEncoderPrecision::int8,
                          std::optional<platform::ml::ComputeUnits> encoderComputeUnits = std::nullopt,
                          const ProgressHandler& progressHandler = {});
    static AsrModels downloadAndLoad(const std::optional<std::filesystem::path>& to = std::nullopt,
                                     const std::optional<platform::ml::ModelConfiguration>& configuration = std::nullopt,
                                     AsrModelVersion version = AsrModelVersion::v3,
                                     ParakeetEncoderPrecision encoderPrecision = ParakeetEncoderPrecision::int8,
                                     std::optional<platform::ml::ComputeUnits> encoderComputeUnits = std::nullopt,
                                     const ProgressHandler& progressHandler = {});
    // load() from the default folder of the version, precision int8.
    static AsrModels loadFromCache(const std::optional<platform::ml::ModelConfiguration>& configuration = std::nullopt,
                                   AsrModelVersion version = AsrModelVersion::v3,
                                   std::optional<platform::ml::ComputeUnits> encoderComputeUnits = std::nullopt,
                                   const ProgressHandler& progressHandler = {});
    // load() of v3 (int8) from `from` or the default v3 folder.
    static AsrModels loadWithAutoRecovery(
        const std::optional<std::filesystem::path>& from = std::nullopt,
        const std::optional<platform::ml::ModelConfiguration>& configuration = std::nullopt,
        std::optional<platform::ml::ComputeUnits> encoderComputeUnits = std::nullopt,
        const ProgressHandler& progressHandler = {});
    // Loads from the folder itself: no download, no repair, no ladder.
    // Checks that the vocabulary covers every id below the blank id.
    static AsrModels loadLocal(const std::filesystem::path& from, AsrModelVersion version = AsrModelVersion::v3,
                               const std::optional<platform::ml::ModelConfiguration>& configuration = std::nullopt,
                               ParakeetEncoderPrecision encoderPrecision = ParakeetEncoderPrecision::int8,
                               std::optional<platform::ml::ComputeUnits> encoderComputeUnits = std::nullopt);

    // ---- building blocks ---------------------------------------------------

    // folder/name with the given compute units and the base configuration's
    // low-precision setting and intra-op thread count. Throws modelNotFound, or the platform's ModelError.
    static ModelPointer loadModelFile(const std::filesystem::path& folder, const std::string& name,
                                      platform::ml::ComputeUnits computeUnits,
                                      const platform::ml::ModelConfiguration& baseConfiguration);
    // Fetches the vocabulary file directly when it is missing from `folder`.
    static void ensureVocabulary(AsrModelVersion version, ParakeetEncoderPrecision precision,
                                 const std::filesystem::path& folder, std::stop_token stop = {});
    // The encoder's "enc_<ms>ms" functions, ascending by seconds. Never throws.
    static std::vector<EncoderLadderFunction> loadEncoderLadder(const std::filesystem::path& encoderFile,
                                                                platform::ml::ComputeUnits computeUnits,
                                                                const ModelPointer& loadedEncoder,
                                                                int intraOpThreadCount = 0);
    // A JSON array of strings (id = position) or an object of strings keyed
    // by decimal ids. Throws modelNotFound or loadingFailed.
    static AsrVocabulary parseVocabulary(const std::filesystem::path& file);
    // parseVocabulary of parent(folder)/<repository folder>/<vocabulary file>.
    static AsrVocabulary loadVocabulary(const std::filesystem::path& folder, AsrModelVersion version);

    // Category "AsrModels", made once.
    static const AppLogger& logger();

private:
    ModelPointer encoder_;
    ModelPointer preprocessor_;
    ModelPointer decoder_;
    ModelPointer joint_;
    ModelPointer ctcHead_;
    std::vector<EncoderLadderFunction> encoderLadder_;
    platform::ml::ModelConfiguration configuration_;
    AsrVocabulary vocabulary_;
    AsrModelVersion version_;
};

}  // namespace ombrisonic
