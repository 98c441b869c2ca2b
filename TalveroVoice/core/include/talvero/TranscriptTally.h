#pragma once
// What a stored transcript adds to the usage figures: when it was made, its
// word counts, its length of audio, language, source and application, and
// none of its texts. The store keeps the word counts with each record, so
// the figures of a large history are read without reading a text. A value;
// thread-safe as values are.

#include "talvero/Clock.h"

#include <cstdint>
#include <optional>
#include <string>

namespace talvero {

class TranscriptRecord;

struct TranscriptTally {
    WallTime createdAt;
    std::int64_t textWords = 0;  // countWords of the text
    std::int64_t rawWords = 0;   // countWords of the raw text
    double duration = 0;         // seconds of audio
    std::string language;
    std::string sourceRaw;
    std::optional<std::string> appName;

    // The tally of a record's current values (counts its words).
    static TranscriptTally of(const TranscriptRecord& record);

    friend bool operator==(const TranscriptTally&, const TranscriptTally&) = default;
};

}  // namespace talvero
