#pragma once
// Time span of one word of a transcript. Plain value.

#include <string>

namespace ombrisonic {

struct WordTiming {
    std::string word;
    double startTime = 0;  // seconds
    double endTime = 0;    // seconds

    // JSON object with the keys "word", "startTime", "endTime".
    std::string toJson() const;
    // Every key required, others ignored. Throws std::invalid_argument on malformed input.
    static WordTiming fromJson(const std::string& json);

    bool operator==(const WordTiming&) const = default;
};

}  // namespace ombrisonic
