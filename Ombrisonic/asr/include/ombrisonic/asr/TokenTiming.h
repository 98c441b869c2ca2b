#pragma once
// Time span of one emitted vocabulary piece. Plain value.

#include <cstdint>
#include <string>

namespace ombrisonic {

struct TokenTiming {
    // The piece as the model emits it, with a leading U+2581 where it starts a word.
    std::string token;
    std::int64_t tokenId = 0;
    double startTime = 0;  // seconds
    double endTime = 0;    // seconds
    float confidence = 0;

    // JSON object with the keys "token", "tokenId", "startTime", "endTime", "confidence".
    std::string toJson() const;
    // Every key required, others ignored. Throws std::invalid_argument on malformed input.
    static TokenTiming fromJson(const std::string& json);

    bool operator==(const TokenTiming&) const = default;
};

}  // namespace ombrisonic
