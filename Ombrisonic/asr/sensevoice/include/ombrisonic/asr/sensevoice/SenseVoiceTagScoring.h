#pragma once
// Ranked probabilities of the language, emotion and event tags from the encoder's query
// frames. Plain values and pure functions; thread-safe.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace ombrisonic {

struct SenseVoiceTagScore {
    std::string tag;  // without "<|" and "|>"
    float probability = 0;
    bool operator==(const SenseVoiceTagScore&) const = default;
};

// Each list sorted by probability, highest first.
struct SenseVoiceTagScores {
    std::vector<SenseVoiceTagScore> language;
    std::vector<SenseVoiceTagScore> emotion;
    std::vector<SenseVoiceTagScore> event;
    static SenseVoiceTagScores empty() { return {}; }
    bool operator==(const SenseVoiceTagScores&) const = default;
};

namespace SenseVoiceTagScoring {

struct Candidate {
    std::int64_t id;
    std::string tag;
    bool operator==(const Candidate&) const = default;
};

struct Candidates {
    std::vector<Candidate> language;  // by ascending id
    std::vector<Candidate> emotion;   // in the fixed emotion order
    std::vector<Candidate> event;     // in the fixed event order
};

// The "<|name|>" tokens of the vocabulary: the fixed emotion and event names it holds,
// and as languages every lower-case name without "itn".
Candidates makeCandidates(const std::map<std::int64_t, std::string>& vocabulary);

// Softmax over the candidates with a finite logit in the row, ranked (stable on ties).
std::vector<SenseVoiceTagScore> score(const std::vector<float>& row, const std::vector<Candidate>& candidates);

}  // namespace SenseVoiceTagScoring

}  // namespace ombrisonic
