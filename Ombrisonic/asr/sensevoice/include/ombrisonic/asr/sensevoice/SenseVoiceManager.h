#pragma once
// SenseVoice recognition of one whole utterance: preprocessor, one encoder pass padded
// to an accepted frame count, greedy CTC, then the "<|tag|>" markers cut out and scored.
// An actor: calls are serialised by its lock; safe from any thread.

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "ombrisonic/asr/sensevoice/SenseVoiceConfig.h"
#include "ombrisonic/asr/sensevoice/SenseVoiceModels.h"
#include "ombrisonic/asr/sensevoice/SenseVoiceTagScoring.h"

namespace ombrisonic {

struct SenseVoiceTranscription {
    std::string text;                     // tags removed, spaces and tabs trimmed
    std::optional<std::string> language;  // the first language tag, else the first tag
    std::vector<std::string> tags;        // in order, without brackets
    SenseVoiceTagScores scores;

    std::optional<std::string> emotion() const;
    std::optional<std::string> event() const;
};

class SenseVoiceManager {
public:
    SenseVoiceManager(SenseVoiceModels models, std::int32_t language, std::int32_t textNorm);

    // Downloads what is missing and loads, language 0 and text normalisation 15.
    static std::unique_ptr<SenseVoiceManager> load(SenseVoiceEncoderPrecision precision,
                                                   const ProgressHandler& progressHandler = {});

    // 16 kHz mono samples in [-1, 1]. Audio beyond the largest accepted frame count is
    // dropped with a warning. Throws ASRError(processingFailed) for missing outputs.
    SenseVoiceTranscription transcribeDetailed(std::span<const float> samples);
    std::string transcribe(std::span<const float> samples);
    // Any readable audio file, converted to 16 kHz mono first.
    std::string transcribe(const std::filesystem::path& audioFile);

    const std::vector<std::int64_t>& encoderFrameCounts() const noexcept { return encoderFrameCounts_; }
    const SenseVoiceTagScoring::Candidates& tagCandidates() const noexcept { return tagCandidates_; }

    // The "speech" frame counts the encoder's enumerated or fixed shapes accept,
    // ascending; the fallback buckets otherwise.
    static std::vector<std::int64_t> probeEncoderFrameCounts(const platform::ml::Model& encoder);

private:
    std::shared_ptr<platform::ml::MultiArray> runPreprocessor(std::span<const float> samples) const;
    std::pair<std::shared_ptr<platform::ml::MultiArray>, std::int64_t> runEncoder(
        const platform::ml::MultiArray& features) const;
    std::string decodeCtc(const platform::ml::MultiArray& logits, std::int64_t validFrames) const;

    std::mutex mutex_;
    const SenseVoiceModels models_;
    const std::int32_t language_;
    const std::int32_t textNorm_;
    const SenseVoiceTagScoring::Candidates tagCandidates_;
    const std::vector<std::int64_t> encoderFrameCounts_;
};

}  // namespace ombrisonic
