/*
 * Builds lists of tag candidates from the vocabulary and turns one row of logits into
 * probabilities over such a list. makeCandidates strips the <| and |> wrapping and sorts the names
 * into language, emotion and event; score then runs a softmax limited to the given ids. The order
 * of a candidate list matters, because it settles the order of equal probabilities.
 */
#include "ombrisonic/asr/sensevoice/SenseVoiceTagScoring.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

namespace ombrisonic::SenseVoiceTagScoring {

namespace {

// Names are matched exactly, including case, against the text inside the markers. Their order here
// becomes the candidate order.
constexpr std::array<std::string_view, 9> kSenseVoiceEmotions{
    "HAPPY", "SAD", "ANGRY", "NEUTRAL", "FEARFUL", "DISGUSTED", "SURPRISED", "OTHER", "EMO_UNKNOWN"};
constexpr std::array<std::string_view, 11> kSenseVoiceEvents{"Speech", "BGM",   "Laughter", "Applause",
                                                             "Cry",    "Sneeze", "Breath",  "Cough",
                                                             "Sing",   "Speech_Noise", "Event_UNK"};

template <std::size_t N>
std::vector<Candidate> senseVoiceListed(const std::map<std::string, std::int64_t>& byName,
                                        const std::array<std::string_view, N>& names) {
    std::vector<Candidate> list;
    for (const std::string_view name : names) {
        const auto found = byName.find(std::string(name));
        if (found != byName.end()) list.push_back({found->second, found->first});
    }
    return list;
}

// Looks for the ASCII letters A to Z only, so digits, underscores and non-ASCII characters pass.
// The listed emotions and events all contain a capital, which keeps them out of the language list.
bool senseVoiceIsLowerCase(const std::string& name) {
    return std::none_of(name.begin(), name.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

}  // namespace

Candidates makeCandidates(const std::map<std::int64_t, std::string>& vocabulary) {
    std::map<std::string, std::int64_t> byName;
    for (const auto& [id, text] : vocabulary) {
        // The length test rejects "<||>", whose name would be empty. For "<|zh|>", with 6
        // characters, substr(2, 2) gives "zh".
        if (text.size() > 4 && text.starts_with("<|") && text.ends_with("|>")) {
            // emplace keeps the first entry and the vocabulary runs in ascending id order, so a
            // repeated name keeps its lowest id.
            byName.emplace(text.substr(2, text.size() - 4), id);
        }
    }
    Candidates candidates;
    candidates.emotion = senseVoiceListed(byName, kSenseVoiceEmotions);
    candidates.event = senseVoiceListed(byName, kSenseVoiceEvents);
    for (const auto& [name, id] : byName) {
        if (senseVoiceIsLowerCase(name) && name.find("itn") == std::string::npos) candidates.language.push_back({id, name});
    }
    // byName runs alphabetically, so the languages are put back into id order here.
    std::sort(candidates.language.begin(), candidates.language.end(),
              [](const Candidate& a, const Candidate& b) { return a.id < b.id; });
    return candidates;
}

// Ids outside the row and values that are not finite are left out, and the rest share a total of
// 1. Logits 1 and ln 3 + 1 give weights 1/3 and 1, hence 0.25 and 0.75. The result is empty when
// no candidate is usable.
std::vector<SenseVoiceTagScore> score(const std::vector<float>& row, const std::vector<Candidate>& candidates) {
    std::vector<const Candidate*> kept;
    for (const Candidate& candidate : candidates) {
        if (candidate.id >= 0 && candidate.id < static_cast<std::int64_t>(row.size()) &&
            std::isfinite(row[static_cast<std::size_t>(candidate.id)])) {
            kept.push_back(&candidate);
        }
    }
    if (kept.empty()) return {};
    float largest = row[static_cast<std::size_t>(kept.front()->id)];
    for (const Candidate* candidate : kept) largest = std::max(largest, row[static_cast<std::size_t>(candidate->id)]);
    std::vector<float> weights;
    float sum = 0.0f;
    for (const Candidate* candidate : kept) {
        // Subtracting the largest logit keeps each weight at 1 or below. A plain exp(100) would
        // overflow a float.
        weights.push_back(std::exp(row[static_cast<std::size_t>(candidate->id)] - largest));
        sum += weights.back();
    }
    if (!(sum > 0.0f)) return {};
    std::vector<SenseVoiceTagScore> scores;
    for (std::size_t i = 0; i < kept.size(); ++i) scores.push_back({kept[i]->tag, weights[i] / sum});
    // The stable sort leaves equal probabilities in candidate order.
    std::stable_sort(scores.begin(), scores.end(),
                     [](const SenseVoiceTagScore& a, const SenseVoiceTagScore& b) { return a.probability > b.probability; });
    return scores;
}

}  // namespace ombrisonic::SenseVoiceTagScoring
