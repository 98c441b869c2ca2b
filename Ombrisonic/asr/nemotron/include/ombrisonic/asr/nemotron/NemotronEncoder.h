#pragma once
// The multilingual Nemotron encoder in either form: one model, or the split form
// of three models (front end, layers 0-11, layers 12-23) that computes the same
// outputs from the same inputs. Immutable: predictions may run from several
// threads at once; they share only the read-only models.

#include "platform/ml/FeatureProvider.h"
#include "platform/ml/Model.h"
#include "platform/ml/ModelConfiguration.h"
#include "platform/ml/ModelState.h"
#include "platform/ml/MultiArray.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <variant>

namespace ombrisonic {

// Folder of the split encoder inside a multilingual model set.
extern const std::string splitEncoderSubdirectory;  // "encoder-split/2240ms"

class NemotronSplitEncoder {
public:
    NemotronSplitEncoder(std::shared_ptr<platform::ml::Model> frontend,
                         std::shared_ptr<platform::ml::Model> lowerLayers,
                         std::shared_ptr<platform::ml::Model> upperLayers);

    // "encoder_frontend", "encoder_body_0_11" and "encoder_body_12_23" of the folder.
    static std::shared_ptr<NemotronSplitEncoder> load(const std::filesystem::path& folder,
                                                      const platform::ml::ModelConfiguration& configuration);

    // Inputs "mel", "mel_length", "cache_channel", "cache_time", "cache_len",
    // "prompt_id"; outputs "encoded", "encoded_length", "cache_channel_out",
    // "cache_time_out", "cache_len_out", and "encoder_proj" when the upper half
    // gives one. Throws ASRError(processingFailed)
    // "Split encoder: missing <name>", or a layout error of the two helpers
    // below; model errors pass through.
    platform::ml::DictionaryFeatureProvider prediction(const platform::ml::FeatureProvider& input) const;

    // Layers [start, end) of a float32 [1, L, R, C] cache as a new dense array;
    // reads batch 0 through the source's strides. Throws ASRError(processingFailed)
    // "Split encoder: unexpected cache layout [..]".
    static std::shared_ptr<platform::ml::MultiArray> sliceCacheLayers(const platform::ml::MultiArray& cache,
                                                                      std::int64_t start, std::int64_t end);
    // lower then upper along axis 1. Throws ASRError(processingFailed)
    // "Split encoder: cannot stack caches [..] and [..]".
    static std::shared_ptr<platform::ml::MultiArray> stackCaches(const platform::ml::MultiArray& lower,
                                                                 const platform::ml::MultiArray& upper);

    const std::shared_ptr<platform::ml::Model>& frontend() const { return frontend_; }
    const std::shared_ptr<platform::ml::Model>& lowerLayers() const { return lowerLayers_; }
    const std::shared_ptr<platform::ml::Model>& upperLayers() const { return upperLayers_; }

private:
    std::shared_ptr<platform::ml::Model> frontend_;
    std::shared_ptr<platform::ml::Model> lowerLayers_;
    std::shared_ptr<platform::ml::Model> upperLayers_;
};

class NemotronMultilingualEncoder {
public:
    using Single = std::shared_ptr<platform::ml::Model>;
    using Split = std::shared_ptr<NemotronSplitEncoder>;

    explicit NemotronMultilingualEncoder(Single model) : form_(std::move(model)) {}
    explicit NemotronMultilingualEncoder(Split split) : form_(std::move(split)) {}

    platform::ml::DictionaryFeatureProvider prediction(const platform::ml::FeatureProvider& input) const;
    // A new state for a single model that declares state_in/state_out pairs;
    // null for the split form and for a stateless model.
    std::unique_ptr<platform::ml::ModelState> makeModelStateIfStateful() const;

    bool isSplit() const { return std::holds_alternative<Split>(form_); }
    const std::variant<Single, Split>& form() const { return form_; }

private:
    std::variant<Single, Split> form_;
};

}  // namespace ombrisonic
