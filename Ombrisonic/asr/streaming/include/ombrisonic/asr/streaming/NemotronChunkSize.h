#pragma once
// The chunk durations of the English cache-aware streaming models, each tied
// to its model repository and subfolder. Plain value.

#include "ombrisonic/foundation/Repo.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace ombrisonic {

class NemotronChunkSize {
public:
    enum class Case : std::int64_t { ms2240 = 2240, ms1120 = 1120, ms560 = 560 };

    static const NemotronChunkSize ms2240;
    static const NemotronChunkSize ms1120;
    static const NemotronChunkSize ms560;

    constexpr NemotronChunkSize(Case value) : case_(value) {}  // NOLINT(google-explicit-constructor)

    // 2240, 1120 and 560 give their case; anything else none.
    static std::optional<NemotronChunkSize> fromRawValue(std::int64_t rawValue);
    // Longest chunk first.
    static std::array<NemotronChunkSize, 3> allCases();

    constexpr Case value() const noexcept { return case_; }
    // The chunk duration in ms.
    constexpr std::int64_t rawValue() const noexcept { return static_cast<std::int64_t>(case_); }
    Repo repo() const;
    // "nemotron_coreml_" + rawValue + "ms".
    std::string subdirectory() const;

    constexpr bool operator==(const NemotronChunkSize&) const = default;

private:
    Case case_;
};

inline constexpr NemotronChunkSize NemotronChunkSize::ms2240{NemotronChunkSize::Case::ms2240};
inline constexpr NemotronChunkSize NemotronChunkSize::ms1120{NemotronChunkSize::Case::ms1120};
inline constexpr NemotronChunkSize NemotronChunkSize::ms560{NemotronChunkSize::Case::ms560};

}  // namespace ombrisonic

template <>
struct std::hash<ombrisonic::NemotronChunkSize> {
    std::size_t operator()(const ombrisonic::NemotronChunkSize& size) const noexcept {
        return std::hash<std::int64_t>{}(size.rawValue());
    }
};
