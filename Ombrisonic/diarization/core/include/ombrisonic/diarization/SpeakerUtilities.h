#pragma once
// Stateless speaker toolbox: cosine distance and embedding checks, the
// assignment rule, speaker creation, bounded raw-embedding histories, and one
// consensus voice print per speaker from a finished diarization.
// Every operation is pure apart from logging (category "SpeakerUtilities"),
// never throws, and may run on any thread.

#include "ombrisonic/diarization/DiarizerTypes.h"
#include "ombrisonic/diarization/Speaker.h"

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <tuple>
#include <utility>
#include <variant>
#include <vector>

namespace ombrisonic::SpeakerUtilities {

struct AssignmentConfig {
    float maxDistanceForAssignment = 0.65F;  // below it a segment may be assigned
    float maxDistanceForUpdate = 0.45F;      // at or below it an assigned segment may refine
    float minSpeakerDuration = 4.0F;         // seconds to create, and to update, a speaker
    float minSegmentDuration = 1.0F;         // seconds before a segment can be assigned

    static const AssignmentConfig& macOS();
    static const AssignmentConfig& iOS();
    // The preset of this platform: the desktop one.
    static const AssignmentConfig& current();
};

struct AssignmentDecision {
    bool shouldAssign = false;
    bool shouldUpdate = false;
    float confidence = 0.0F;  // 1 − distance
    std::string reason;
};

struct SpeakerCreationParams {
    std::string id;
    std::string name;  // "Speaker <id>" when none was given
    float duration = 0.0F;
    std::vector<float> embedding;
    Date createdAt;
    Date updatedAt;
};

struct SpeakerCreationFailure {
    std::string reason;
};

using SpeakerCreationResult = std::variant<SpeakerCreationParams, SpeakerCreationFailure>;

struct SpeakerUpdateResult {
    std::optional<std::vector<float>> updatedMainEmbedding;
    std::vector<RawEmbedding> updatedRawEmbeddings;
    float updatedDuration = 0.0F;
    bool shouldRecalculate = false;
};

inline constexpr float veryCloseDistance = 0.2F;
inline constexpr float unitLengthTolerance = 0.001F;
inline constexpr float minimumMagnitude = 0.1F;
inline constexpr std::size_t historyLimit = 50;

// 1 − cosine similarity in [0, 2]; +infinity for different or zero sizes, or a zero vector.
float cosineDistance(std::span<const float> a, std::span<const float> b);
bool validateEmbedding(std::span<const float> embedding, float minMagnitude);
AssignmentDecision shouldAssignSpeaker(float distance, float duration, const AssignmentConfig& config);
// The first candidate at the smallest distance; (none, +infinity) when nothing is finite.
std::pair<std::optional<Speaker>, float> findClosestSpeaker(std::span<const float> embedding,
                                                            std::span<const Speaker> candidates);
SpeakerCreationResult validateSpeakerCreation(const std::string& id, const std::optional<std::string>& name,
                                              float duration, std::span<const float> embedding,
                                              const AssignmentConfig& config);
std::optional<Speaker> createSpeaker(const std::string& id, const std::optional<std::string>& name, float duration,
                                     std::span<const float> embedding, const AssignmentConfig& config);
// alpha is the weight the current embedding keeps.
std::optional<std::vector<float>> updateEmbedding(std::span<const float> current, std::span<const float> next,
                                                  float alpha);
// (updated list, shouldRecalculate). maxCapacity below 1 is taken as 1.
std::optional<std::pair<std::vector<RawEmbedding>, bool>> addRawEmbedding(std::vector<RawEmbedding> to,
                                                                          const std::string& segmentId,
                                                                          std::span<const float> embedding,
                                                                          Date timestamp, std::int64_t maxCapacity);
// (updated list, removed entry, shouldRecalculate).
std::tuple<std::vector<RawEmbedding>, std::optional<RawEmbedding>, bool> removeRawEmbedding(
    std::vector<RawEmbedding> from, const std::string& segmentId);
std::optional<SpeakerUpdateResult> updateSpeakerWithSegment(std::span<const float> currentMainEmbedding,
                                                            const std::vector<RawEmbedding>& currentRawEmbeddings,
                                                            float currentDuration, float segmentDuration,
                                                            std::span<const float> segmentEmbedding,
                                                            const std::string& segmentId, float alpha,
                                                            float minSegmentDuration);
// (merged list, merged duration, new main embedding). A negative capacity is taken as 0.
std::tuple<std::vector<RawEmbedding>, float, std::optional<std::vector<float>>> mergeSpeakers(
    const std::vector<RawEmbedding>& speaker1Raw, float speaker1Duration, const std::vector<RawEmbedding>& speaker2Raw,
    float speaker2Duration, std::int64_t maxCapacity);
// The normalised mean of the embeddings sized like the first.
std::optional<std::vector<float>> averageEmbeddings(const std::vector<std::vector<float>>& embeddings);
// One unit-length voice print per speaker from chunks whose speech no other speaker overlaps.
std::map<std::string, std::vector<float>> cleanEmbeddingsBySpeaker(const DiarizationResult& result,
                                                                   double minChunkCleanSpeech,
                                                                   double minTotalCleanSpeech,
                                                                   float maxDistanceToMedoid, double minConsensus,
                                                                   std::int64_t minChunks);

}  // namespace ombrisonic::SpeakerUtilities
