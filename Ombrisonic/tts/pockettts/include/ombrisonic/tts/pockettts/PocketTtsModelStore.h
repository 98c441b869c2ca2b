#pragma once
// Everything one PocketTTS engine loads for one language pack: the models of
// its placement, their discovered tensor names, the constants and the voices
// asked for so far. Loaded once; the loaded set is an immutable snapshot that
// synthesis reads without holding the store's lock. Thread-safe.

#include "ombrisonic/foundation/AppLogger.h"
#include "ombrisonic/tts/pockettts/PocketTtsConstantsLoader.h"
#include "ombrisonic/tts/pockettts/PocketTtsKeys.h"
#include "ombrisonic/tts/pockettts/PocketTtsStateEngine.h"
#include "ombrisonic/tts/pockettts/PocketTtsTypes.h"
#include "ombrisonic/tts/pockettts/PocketTtsVoiceCloner.h"
#include "platform/ml/Model.h"

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace ombrisonic {

class PocketTtsModelStore {
public:
    // The loaded set. Absent members are reported by whoever needs them.
    struct Loaded {
        std::shared_ptr<platform::ml::Model> condStepModel;
        std::shared_ptr<platform::ml::Model> condPrefillModel;
        std::shared_ptr<platform::ml::Model> flowlmStepModel;
        std::shared_ptr<platform::ml::Model> flowDecoderModel;
        std::shared_ptr<platform::ml::Model> mimiDecoderModel;
        // The stateful placement's two functions; it loads only these, the
        // Mimi decoder and its keys, the constants and the root.
        std::optional<PocketTtsStateModels> stateModels;
        std::shared_ptr<const PocketTtsConstantsBundle> constantsBundle;
        std::optional<PocketTtsLayerKeys> condLayerKeys;
        std::optional<PocketTtsLayerKeys> condPrefillLayerKeys;
        std::optional<PocketTtsLayerKeys> flowlmLayerKeys;
        std::optional<PocketTtsMimiKeys> mimiDecoderKeysCache;
        std::optional<std::filesystem::path> languageRootDirectory;
    };

    // Finds (or fetches) the language pack and returns its folder; the
    // resource downloader's ensureModels by default.
    using PackLocator = std::function<std::filesystem::path(
        PocketTtsLanguage, const std::optional<std::filesystem::path>& directory, PocketTtsPrecision,
        PocketTtsModelPlacement)>;

    PocketTtsModelStore(PocketTtsLanguage language, std::optional<std::filesystem::path> directory,
                        PocketTtsPrecision precision, PocketTtsModelPlacement placement,
                        PocketTtsComputeUnits computeUnits = {}, PackLocator locator = {});

    // Loads the placement's models, keys and constants unless loaded. Runs
    // under a load lock; failures leave the store unloaded.
    void loadIfNeeded();
    // The current snapshot (empty before loading).
    std::shared_ptr<const Loaded> loaded() const;

    // Cached per name (fetched when missing); "PocketTTS repository not loaded"
    // before loading.
    std::shared_ptr<const PocketTtsVoiceData> voiceData(const std::string& name);

    // The shared encoder for the English packs, the pack's own otherwise
    // (the shared one when the pack has none); loaded once.
    void loadMimiEncoderIfNeeded();
    // Only looks at files: the pack's own encoder, or the shared one.
    bool isMimiEncoderAvailable() const;
    // "Mimi encoder not loaded. Call loadMimiEncoderIfNeeded() first." without
    // an encoder; the projection is used unless the encoder is the pack's own.
    PocketTtsVoiceData cloneVoice(const std::filesystem::path& recording);
    PocketTtsVoiceData cloneVoice(std::span<const float> samples);
    // Both projection files of 32,768 floats, read once found.
    std::optional<PocketTtsVoiceCloner::SpeakerProjection> speakerProjection();
    // The file's floats when it holds exactly `expected` of them.
    std::optional<std::vector<float>> loadProjectionFile(const std::filesystem::path& file, std::size_t expected) const;

    PocketTtsLanguage language() const noexcept { return language_; }
    PocketTtsPrecision precision() const noexcept { return precision_; }
    PocketTtsModelPlacement placement() const noexcept { return placement_; }
    const PocketTtsComputeUnits& computeUnits() const noexcept { return computeUnits_; }

private:
    void loadStatePipeline(const std::filesystem::path& root, Loaded& next);

    const AppLogger logger_{"com.ombrisonic.tts", "PocketTtsModelStore"};
    const PocketTtsLanguage language_;
    const std::optional<std::filesystem::path> directory_;
    const PocketTtsPrecision precision_;
    const PocketTtsModelPlacement placement_;
    const PocketTtsComputeUnits computeUnits_;
    const PackLocator locator_;

    std::mutex loadMutex_;  // one load at a time; never held by readers
    mutable std::mutex mutex_;
    std::shared_ptr<const Loaded> loaded_ = std::make_shared<Loaded>();
    std::map<std::string, std::shared_ptr<const PocketTtsVoiceData>> voiceCache_;
    std::shared_ptr<platform::ml::Model> mimiEncoder_;
    bool mimiEncoderIsPackLocal_ = false;
    std::optional<PocketTtsVoiceCloner::SpeakerProjection> speakerProjection_;
};

}  // namespace ombrisonic
