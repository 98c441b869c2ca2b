#pragma once
// The closed list of streaming model variants a caller picks an engine by,
// and the factory that builds the engine, models not yet loaded. Plain value.

#include "ombrisonic/asr/streaming/NemotronChunkSize.h"
#include "ombrisonic/asr/streaming/StreamingAsrManager.h"
#include "ombrisonic/asr/streaming/StreamingChunkSize.h"
#include "ombrisonic/asr/unified/UnifiedConfig.h"
#include "ombrisonic/foundation/Repo.h"
#include "platform/ml/ModelConfiguration.h"

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace ombrisonic {

class StreamingModelVariant {
public:
    enum class Case {
        parakeetEou160ms,
        parakeetEou320ms,
        parakeetEou1280ms,
        nemotron2240ms,
        nemotron1120ms,
        nemotron560ms,
        parakeetUnified2080ms,
        parakeetUnified1120ms,
        parakeetUnified320ms,
        parakeetUnified640ms,
        parakeetUnifiedOffline15s,
    };

    enum class EngineFamily { parakeetEou, nemotron, parakeetUnified };

    constexpr StreamingModelVariant(Case value) : case_(value) {}  // NOLINT(google-explicit-constructor)

    // Exact, case-sensitive raw values; anything else gives none.
    static std::optional<StreamingModelVariant> fromRawValue(std::string_view rawValue);
    static std::array<StreamingModelVariant, 11> allCases();
    static std::string rawValue(EngineFamily family);
    static std::optional<EngineFamily> engineFamilyFromRawValue(std::string_view rawValue);

    constexpr Case value() const noexcept { return case_; }
    std::string rawValue() const;
    std::string displayName() const;
    EngineFamily engineFamily() const noexcept;
    Repo repo() const noexcept;
    // Only the three end-of-utterance variants.
    std::optional<StreamingChunkSize> eouChunkSize() const noexcept;
    // Only the three Nemotron variants.
    std::optional<NemotronChunkSize> nemotronChunkSize() const noexcept;
    // Only the four unified streaming variants (not the offline one).
    std::optional<UnifiedConfig> unifiedConfig() const;
    // What the factory builds a unified engine with: the offline variant uses 13 + 13 frames.
    UnifiedConfig factoryUnifiedConfig() const;

    // A new engine, models not loaded; no configuration means a fresh default
    // one (compute units all), not the engine's own default. An engine this build
    // lacks would throw ASRError(unsupportedPlatform) naming the variant.
    std::unique_ptr<StreamingAsrManager> createManager(
        std::optional<platform::ml::ModelConfiguration> configuration = std::nullopt) const;

    constexpr bool operator==(const StreamingModelVariant&) const = default;

private:
    Case case_;
};

}  // namespace ombrisonic

template <>
struct std::hash<ombrisonic::StreamingModelVariant> {
    std::size_t operator()(const ombrisonic::StreamingModelVariant& variant) const noexcept {
        return std::hash<int>{}(static_cast<int>(variant.value()));
    }
};
