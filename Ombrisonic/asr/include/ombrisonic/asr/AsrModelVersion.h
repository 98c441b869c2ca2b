#pragma once
// The Parakeet model versions the batch recognizer knows, with the constants
// it needs for each. A small value; every member is pure and thread-safe.
#include "ombrisonic/foundation/Repo.h"
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace ombrisonic {

class AsrModelVersion {
public:
    // Declaration order is the order of allCases().
    enum class Case : std::uint8_t { v2, v3, redux, ultra, tresko2, tresko25, dulm3, dulm3Clean, tdtCtc110m, tdtJa };

    static const AsrModelVersion v2;
    static const AsrModelVersion v3;
    static const AsrModelVersion redux;
    static const AsrModelVersion ultra;
    static const AsrModelVersion tresko2;
    static const AsrModelVersion tresko25;
    static const AsrModelVersion dulm3;
    static const AsrModelVersion dulm3Clean;
    static const AsrModelVersion tdtCtc110m;
    static const AsrModelVersion tdtJa;

    constexpr AsrModelVersion(Case value) : value_(value) {}  // NOLINT: implicit, like an enum case

    static const std::array<AsrModelVersion, 10>& allCases();

    constexpr Case value() const { return value_; }
    // The case name ("v3", "tdtCtc110m", ...), for log lines.
    std::string_view name() const;

    // Token id that stands for "no token": 8192 for the v3 family, 1024 for
    // v2 and tdtCtc110m, 3072 for tdtJa. The vocabulary covers every id below it.
    int blankId() const;
    // LSTM layers of the prediction network: 1 for tdtCtc110m, else 2.
    int decoderLayers() const;
    // Width of one encoder frame: 512 for tdtCtc110m, else 1024.
    int encoderHiddenSize() const;
    // The preprocessor also computes the encoder output (tdtCtc110m only).
    bool hasFusedEncoder() const;
    // v3, redux, ultra, tresko2, tresko25, dulm3, dulm3Clean.
    bool isV3Family() const;
    // The repository the version's files come from.
    Repo repo() const;
    // Name used in the newer-system requirement text; none for versions without one.
    std::optional<std::string_view> osRequirementName() const;

    // Throws AsrModelsError::loadingFailed when the running system is too old
    // for the version's compressed encoder. This platform always qualifies.
    static void checkOSRequirement(AsrModelVersion version);
    // The same check against a given answer to "is the system new enough".
    static void checkOSRequirement(AsrModelVersion version, bool systemIsNewEnough);

    constexpr bool operator==(const AsrModelVersion&) const = default;

private:
    Case value_;
};

inline constexpr AsrModelVersion AsrModelVersion::v2{AsrModelVersion::Case::v2};
inline constexpr AsrModelVersion AsrModelVersion::v3{AsrModelVersion::Case::v3};
inline constexpr AsrModelVersion AsrModelVersion::redux{AsrModelVersion::Case::redux};
inline constexpr AsrModelVersion AsrModelVersion::ultra{AsrModelVersion::Case::ultra};
inline constexpr AsrModelVersion AsrModelVersion::tresko2{AsrModelVersion::Case::tresko2};
inline constexpr AsrModelVersion AsrModelVersion::tresko25{AsrModelVersion::Case::tresko25};
inline constexpr AsrModelVersion AsrModelVersion::dulm3{AsrModelVersion::Case::dulm3};
inline constexpr AsrModelVersion AsrModelVersion::dulm3Clean{AsrModelVersion::Case::dulm3Clean};
inline constexpr AsrModelVersion AsrModelVersion::tdtCtc110m{AsrModelVersion::Case::tdtCtc110m};
inline constexpr AsrModelVersion AsrModelVersion::tdtJa{AsrModelVersion::Case::tdtJa};

}  // namespace ombrisonic

template <>
struct std::hash<ombrisonic::AsrModelVersion> {
    std::size_t operator()(const ombrisonic::AsrModelVersion& version) const {
        return std::hash<int>{}(static_cast<int>(version.value()));
    }
};
