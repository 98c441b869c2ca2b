#pragma once
// The language variant of an engine, and the runtime it runs on. Plain values.

#include "ombrisonic/foundation/Repo.h"

#include <array>
#include <optional>
#include <string_view>
#include <vector>

namespace ombrisonic {

class KokoroAneVariant {
public:
    enum class Case { english, mandarin, japanese, spanish, french };

    constexpr KokoroAneVariant(Case value) : case_(value) {}  // NOLINT(google-explicit-constructor)

    // Table order.
    static std::array<KokoroAneVariant, 5> allCases();
    // Exact, case-sensitive match of the raw values.
    static std::optional<KokoroAneVariant> fromRawValue(std::string_view rawValue);

    constexpr Case value() const noexcept { return case_; }
    std::string_view rawValue() const noexcept;
    // English, Spanish and French share one repository.
    Repo repo() const noexcept;
    // The voice files sit in a "voices" folder of the repository.
    bool useVoicesSubdir() const noexcept;
    std::string_view defaultVoice() const noexcept;
    const std::vector<std::string_view>& knownVoices() const noexcept;

    constexpr bool operator==(const KokoroAneVariant&) const = default;

private:
    Case case_;
};

// The seven-stage chain (legacy) or the v3 runtime.
class KokoroAneVersion {
public:
    enum class Case { legacy, v3 };

    constexpr KokoroAneVersion(Case value) : case_(value) {}  // NOLINT(google-explicit-constructor)

    static std::array<KokoroAneVersion, 2> allCases();
    // "legacy" and "v3" only.
    static std::optional<KokoroAneVersion> fromRawValue(std::string_view rawValue);

    constexpr Case value() const noexcept { return case_; }
    std::string_view rawValue() const noexcept;

    constexpr bool operator==(const KokoroAneVersion&) const = default;

private:
    Case case_;
};

}  // namespace ombrisonic

template <>
struct std::hash<ombrisonic::KokoroAneVariant> {
    std::size_t operator()(const ombrisonic::KokoroAneVariant& variant) const noexcept {
        return std::hash<int>{}(static_cast<int>(variant.value()));
    }
};
