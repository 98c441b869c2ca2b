#pragma once
// What one call of the recognizer reads of its fields, taken under the lock
// once so that the models run without it.

#include "ombrisonic/asr/AsrManager.h"

namespace ombrisonic {

struct AsrManager::Snapshot {
    ModelPointer preprocessor;
    ModelPointer encoder;
    std::vector<EncoderLadderFunction> ladder;
    ModelPointer decoder;
    ModelPointer joint;
    std::shared_ptr<const AsrModels> models;
    std::shared_ptr<const AsrVocabulary> vocabulary;
    std::shared_ptr<const std::set<int>> punctuationTokenIds;
    platform::ml::PredictionOptions predictionOptions;

    std::optional<AsrModelVersion> version() const {
        return models ? std::optional<AsrModelVersion>(models->version()) : std::nullopt;
    }
};

}  // namespace ombrisonic
