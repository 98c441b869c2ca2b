/*
 * Holds the language lists and maps the Nano output capacity to its text form and bucket sizes.
 */
#include "ombrisonic/tts/chatterbox/ChatterboxConstants.h"

namespace ombrisonic {

namespace ChatterboxConstants {

const std::set<std::string>& supportedLanguages() {
    static const std::set<std::string> languages{"ar", "da", "de", "el", "en", "es", "fi", "fr", "hi",
                                                 "it", "ms", "nl", "no", "pl", "pt", "sv", "sw", "tr"};
    return languages;
}

const std::set<std::string>& unsupportedLanguages() {
    static const std::set<std::string> languages{"zh", "ja", "he", "ko", "ru"};
    return languages;
}

}  // namespace ChatterboxConstants

std::string_view rawValue(ChatterboxNanoOutputCapacity capacity) {
    return capacity == ChatterboxNanoOutputCapacity::extended ? "extended" : "standard";
}

// Compares with rawValue's own output, so both directions share one spelling. The match is exact:
// "extended" is found, "Extended" gives nullopt.
std::optional<ChatterboxNanoOutputCapacity> chatterboxNanoOutputCapacityFromRawValue(std::string_view raw) {
    for (const auto capacity : allChatterboxNanoOutputCapacities) {
        if (rawValue(capacity) == raw) return capacity;
    }
    return std::nullopt;
}

std::int64_t flowTokenBucket(ChatterboxNanoOutputCapacity capacity) {
    return capacity == ChatterboxNanoOutputCapacity::extended ? 1000 : 500;
}

// Two frames per token of flowTokenBucket, 500 to 1000 and 1000 to 2000; change both functions
// together to keep that ratio.
std::int64_t melFrameBucket(ChatterboxNanoOutputCapacity capacity) {
    return capacity == ChatterboxNanoOutputCapacity::extended ? 2000 : 1000;
}

}  // namespace ombrisonic
