#pragma once
// Diarization error rate: the best one-to-one mapping of hypothesis speakers to
// reference speakers, and missed speech, false alarm and confusion in seconds.
// Pure; safe from any thread.

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace ombrisonic {

struct DERSpeakerSegment {
    std::string speaker;
    double start = 0.0;  // seconds
    double end = 0.0;    // seconds

    friend bool operator==(const DERSpeakerSegment&, const DERSpeakerSegment&) = default;
};

struct DERResult {
    double der = 0.0;  // a fraction; 0 without scored reference speech
    double confusion = 0.0;
    double falseAlarm = 0.0;
    double miss = 0.0;
    double totalRefSpeech = 0.0;  // per speaker: overlapping speakers count twice
    std::map<std::string, std::string> mapping;  // hypothesis label → reference label
};

struct DiarizationDER {
    // Frames of frameStep seconds; collar is the total width left unscored around
    // every reference boundary. Throws std::invalid_argument for frameStep ≤ 0,
    // collar < 0, either NaN, or a frame count beyond what can be held.
    static DERResult compute(const std::vector<DERSpeakerSegment>& ref, const std::vector<DERSpeakerSegment>& hyp,
                             double frameStep, double collar);
};

}  // namespace ombrisonic

template <>
struct std::hash<ombrisonic::DERSpeakerSegment> {
    std::size_t operator()(const ombrisonic::DERSpeakerSegment& s) const noexcept {
        std::size_t h = std::hash<std::string>{}(s.speaker);
        h ^= std::hash<double>{}(s.start) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
        h ^= std::hash<double>{}(s.end) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
        return h;
    }
};
