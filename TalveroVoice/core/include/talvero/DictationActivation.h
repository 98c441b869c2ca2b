#pragma once
// How the dictation shortcut drives a recording: pressed to start and again to
// stop (tap), or held while talking (hold). The pages show the pushToTalk
// setting through it. A plain value; every function is pure and thread-safe.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace talvero {

enum class DictationActivation : std::uint8_t { tap, hold };

// tap, hold.
const std::array<DictationActivation, 2>& allDictationActivations();
// "tap", "hold".
std::string_view rawValue(DictationActivation activation);
// Exact, case-sensitive match; anything else gives nothing.
std::optional<DictationActivation> dictationActivationFromRawValue(std::string_view raw);

// hold when pushToTalk is on, else tap; and back.
inline DictationActivation dictationActivation(bool pushToTalk) {
    return pushToTalk ? DictationActivation::hold : DictationActivation::tap;
}
inline bool isPushToTalk(DictationActivation activation) { return activation == DictationActivation::hold; }

}  // namespace talvero

template <>
struct std::hash<talvero::DictationActivation> {
    std::size_t operator()(talvero::DictationActivation activation) const noexcept {
        return std::hash<std::string_view>{}(talvero::rawValue(activation));
    }
};
