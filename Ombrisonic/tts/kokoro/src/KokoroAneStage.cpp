/*
 * Describes the seven synthesis stages and the results they lead to. One table ties each stage to
 * its text name and model bundle, and the lookups in both directions read from it. The result type
 * can cut quiet frames from its start and join several results into one, keeping samples,
 * durations and frame counts in step. Timings add up field by field, so a joined result carries
 * the cost of all its parts.
 */
#include "ombrisonic/tts/kokoro/KokoroAneStage.h"

#include "ombrisonic/foundation/ModelNamesSynthesis.h"

#include <algorithm>
#include <cmath>

namespace ombrisonic {
namespace {

struct StageRow {
    KokoroAneStage::Case value;
    std::string_view rawValue;
    const char* bundle;
};

// Rows must stand in the order of the enum values, because rawValue and bundleName use the case as
// an index. A row out of place would silently return another stage's names.
const std::array<StageRow, 7>& stageRows() {
    using C = KokoroAneStage::Case;
    namespace N = ModelNames::KokoroAne;
    static const std::array<StageRow, 7> rows{{
        {C::albert, "albert", N::albert},
        {C::postAlbert, "postAlbert", N::postAlbert},
        {C::alignment, "alignment", N::alignment},
        {C::prosody, "prosody", N::prosody},
        {C::noise, "noise", N::noise},
        {C::vocoder, "vocoder", N::vocoder},
        {C::tail, "tail", N::tail},
    }};
    return rows;
}

// The caller must make sure that hop isn't zero and that the whole frame lies inside samples;
// neither is checked here.
double frameRms(const std::vector<float>& samples, std::size_t frame, std::size_t hop) {
    double sum = 0;
    for (std::size_t i = frame * hop; i < (frame + 1) * hop; ++i) sum += double(samples[i]) * samples[i];
    return std::sqrt(sum / double(hop));
}

}  // namespace

std::array<KokoroAneStage, 7> KokoroAneStage::allCases() {
    return {Case::albert, Case::postAlbert, Case::alignment, Case::prosody, Case::noise, Case::vocoder, Case::tail};
}

std::optional<KokoroAneStage> KokoroAneStage::fromRawValue(std::string_view rawValue) {
    for (const auto& row : stageRows()) {
        if (row.rawValue == rawValue) return KokoroAneStage(row.value);
    }
    return std::nullopt;
}

std::string_view KokoroAneStage::rawValue() const noexcept {
    return stageRows()[static_cast<std::size_t>(case_)].rawValue;
}

std::string KokoroAneStage::bundleName() const { return stageRows()[static_cast<std::size_t>(case_)].bundle; }

// Precision matters only to the vocoder; the other stages ignore it.
std::string KokoroAneStage::fileName(KokoroAneVocoderPrecision precision) const {
    if (case_ == Case::vocoder) return KokoroAneVocoderPrecision::vocoderFileName(precision);
    return bundleName();
}

double KokoroAneStageTimings::totalMs() const noexcept {
    return albert + postAlbert + alignment + prosody + noise + vocoder + tail + nativeSource + decoder + generator;
}

// A new timing field has to be added both here and in totalMs, or it drops out of joined results
// or totals.
KokoroAneStageTimings& KokoroAneStageTimings::operator+=(const KokoroAneStageTimings& o) noexcept {
    albert += o.albert;
    postAlbert += o.postAlbert;
    alignment += o.alignment;
    prosody += o.prosody;
    noise += o.noise;
    vocoder += o.vocoder;
    tail += o.tail;
    nativeSource += o.nativeSource;
    decoder += o.decoder;
    generator += o.generator;
    return *this;
}

double KokoroAneSynthesisResult::durationSeconds() const noexcept {
    return sampleRate > 0 ? double(samples.size()) / double(sampleRate) : 0.0;
}

// Cuts whole frames, and only within the first token. With 600 samples per frame, a first duration
// of 5 and three quiet frames, 1800 samples go and the duration becomes 2. The result comes back
// unchanged if samples don't divide evenly into frames.
KokoroAneSynthesisResult KokoroAneSynthesisResult::trimmingLeadingSilence(float silenceThreshold,
                                                                          float onsetThreshold) const {
    const auto count = static_cast<std::int64_t>(samples.size());
    if (acousticFrames <= 0 || count % acousticFrames != 0 || predictedDurations.empty()) return *this;
    const auto hop = static_cast<std::size_t>(count / acousticFrames);
    // Staying within the first duration keeps it from going below zero; if all its frames are
    // quiet it ends at exactly 0.
    const std::int64_t limit = std::min<std::int64_t>(acousticFrames, predictedDurations[0]);
    if (limit <= 0 || hop == 0) return *this;

    std::int64_t k = 0;
    while (k < limit) {
        const double rms = frameRms(samples, static_cast<std::size_t>(k), hop);
        // Frame 0 is judged by the higher onset threshold when a second frame exists to compare
        // with. A one-frame token uses the silence threshold alone.
        if (k == 0 && limit >= 2) {
            if (rms >= onsetThreshold) return *this;
            // A faint first frame goes only when silence follows it.
            if (rms >= silenceThreshold && frameRms(samples, 1, hop) >= silenceThreshold) break;
        } else if (rms >= silenceThreshold) {
            break;
        }
        ++k;
    }
    if (k == 0) return *this;

    KokoroAneSynthesisResult trimmed = *this;
    trimmed.samples.assign(samples.begin() + static_cast<std::ptrdiff_t>(k * std::int64_t(hop)), samples.end());
    // The same k comes off both counts, so the durations still add up to the frame total if they
    // did before.
    trimmed.predictedDurations[0] -= static_cast<std::int32_t>(k);
    trimmed.acousticFrames -= k;
    return trimmed;
}

// Samples are joined as they are, without resampling, so all parts need the sample rate of the
// first. An empty list gives a default result.
KokoroAneSynthesisResult KokoroAneSynthesisResult::concatenate(const std::vector<KokoroAneSynthesisResult>& results) {
    KokoroAneSynthesisResult joined;
    if (results.empty()) return joined;
    joined.sampleRate = results.front().sampleRate;
    // Starts true so that the AND below holds only if every part used the fast vocoder.
    joined.usedFastVocoder = true;
    std::size_t samples = 0;
    std::size_t ids = 0;
    for (const auto& r : results) {
        samples += r.samples.size();
        ids += r.inputIds.size();
    }
    joined.samples.reserve(samples);
    joined.inputIds.reserve(ids);
    joined.predictedDurations.reserve(ids);
    for (const auto& r : results) {
        joined.samples.insert(joined.samples.end(), r.samples.begin(), r.samples.end());
        joined.inputIds.insert(joined.inputIds.end(), r.inputIds.begin(), r.inputIds.end());
        joined.predictedDurations.insert(joined.predictedDurations.end(), r.predictedDurations.begin(),
                                         r.predictedDurations.end());
        joined.encoderTokens += r.encoderTokens;
        joined.acousticFrames += r.acousticFrames;
        joined.timings += r.timings;
        joined.usedFastVocoder = joined.usedFastVocoder && r.usedFastVocoder;
    }
    return joined;
}

}  // namespace ombrisonic
