#pragma once
// Tensor names of the PocketTTS models, found from the declared output shapes
// of a model description: per-layer caches and position counters, the flow
// outputs, and the Mimi decoder's audio output and state pairs. Immutable
// values; discovery has no side effects.

#include "platform/ml/ModelDescription.h"

#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform::ml {
class Model;
}

namespace ombrisonic {

// The trailing run of ASCII digits as an integer; none when empty or too large.
std::optional<std::int64_t> trailingNumber(std::string_view name);

struct PocketTtsLayerKeys {
    std::vector<std::string> cacheKeys;                    // layer order; combined or key caches
    std::optional<std::vector<std::string>> vCacheKeys;    // split layout only
    std::vector<std::string> positionKeys;                 // layer order
    std::optional<std::string> transformerOut;             // flow models only
    std::optional<std::string> eosLogit;                   // flow models only

    class DiscoveryError : public std::runtime_error {
    public:
        enum class Case { shapeMismatch, positionMismatch, missingFlowLMOutputs };

        static DiscoveryError shapeMismatch(std::string modelName, std::int64_t expectedLayers,
                                            std::int64_t actualCaches);
        static DiscoveryError positionMismatch(std::string modelName, std::int64_t cacheCount,
                                               std::int64_t positionCount);
        static DiscoveryError missingFlowLMOutputs(std::string modelName, bool hasTransformer, bool hasEos);

        Case errorCase() const noexcept { return case_; }
        const std::string& modelName() const noexcept { return modelName_; }

    private:
        DiscoveryError(Case errorCase, std::string modelName, const std::string& description);
        Case case_;
        std::string modelName_;
    };

    // Caches [2, 1, 512, 16, 64] ordered by "new_cache_<N>_" layer (N - 1) / 2,
    // positions [1] by trailing number; with flow outputs also [1, 1, 1024]
    // and [1, 1, 1]. Throws DiscoveryError.
    static PocketTtsLayerKeys discover(const platform::ml::ModelDescription& description, bool includeFlowOutputs,
                                       std::int64_t expectedLayers, const std::string& modelName);
    static PocketTtsLayerKeys discover(const platform::ml::Model& model, bool includeFlowOutputs,
                                       std::int64_t expectedLayers, const std::string& modelName);
    // The fixed names of the split-cache models: new_k_cache<i>, new_v_cache<i>, new_position<i>.
    static PocketTtsLayerKeys splitCacheKeys(std::int64_t layers, bool includeFlowOutputs);

    bool operator==(const PocketTtsLayerKeys&) const = default;
};

struct PocketTtsMimiKeys {
    struct StatePair {
        std::string input;
        std::string output;
        bool operator==(const StatePair&) const = default;
    };

    std::string audioOutput;                                    // [1, 1, 1920]
    std::vector<StatePair> stateMapping;                        // in stateInputOrder()
    std::map<std::string, std::vector<std::int64_t>> stateShapes;  // every input but "latent"

    class DiscoveryError : public std::runtime_error {
    public:
        enum class Case { unmatchedStateInput, missingAudioOutput };

        static DiscoveryError unmatchedStateInput(std::string name, std::vector<std::int64_t> shape);
        static DiscoveryError missingAudioOutput();

        Case errorCase() const noexcept { return case_; }
        const std::string& name() const noexcept { return name_; }
        const std::vector<std::int64_t>& shape() const noexcept { return shape_; }

    private:
        DiscoveryError(Case errorCase, std::string name, std::vector<std::int64_t> shape, const std::string& text);
        Case case_;
        std::string name_;
        std::vector<std::int64_t> shape_;
    };

    // The 24 streaming-state inputs, in feeding order.
    static const std::vector<std::string>& stateInputOrder();

    // Same-name outputs pair first; the rest take outputs of the input's shape
    // in ascending trailing-number order. Throws DiscoveryError.
    static PocketTtsMimiKeys discover(const platform::ml::ModelDescription& description);
    static PocketTtsMimiKeys discover(const platform::ml::Model& model);

    bool operator==(const PocketTtsMimiKeys&) const = default;
};

}  // namespace ombrisonic
