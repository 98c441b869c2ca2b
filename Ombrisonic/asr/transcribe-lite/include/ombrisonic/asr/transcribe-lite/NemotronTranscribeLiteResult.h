#pragma once
// Timed words, speaker turns and timings of one transcribe-lite
// transcription. Plain values: safe to copy between threads.

#include <optional>
#include <string>
#include <vector>

namespace ombrisonic {

struct NemotronTranscribeLiteWord {
    std::string text;                // without its word-start marks
    double start = 0;                // seconds from the start of the audio
    std::optional<int> speaker;      // diarizer slot 0 ... 7, when a speaker path ran
    bool operator==(const NemotronTranscribeLiteWord&) const = default;

    // {"text", "start"} and "speaker" only when present.
    std::string toJson() const;
    // Throws nlohmann's errors for malformed text or missing keys.
    static NemotronTranscribeLiteWord fromJson(const std::string& json);
};

struct NemotronTranscribeLiteResult {
    struct Timings {
        double encoderSeconds = 0;
        double ctcSeconds = 0;
        std::optional<double> diarizerSeconds;
        double totalSeconds = 0;
    };
    struct Turn {
        std::optional<int> speaker;
        double start = 0;
        std::vector<NemotronTranscribeLiteWord> words;
        std::string text() const;
        bool operator==(const Turn&) const = default;
    };

    std::vector<NemotronTranscribeLiteWord> words;  // in time order
    double durationSeconds = 0;
    Timings timings;

    // Word texts joined with one blank.
    std::string text() const;
    // A new turn whenever a word's speaker differs from the turn's first word's.
    std::vector<Turn> turns() const;
    // Audio seconds per second of processing; 0 when no time was measured.
    double rtfx() const;
};

}  // namespace ombrisonic
