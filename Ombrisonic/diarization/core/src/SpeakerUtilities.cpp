/*
 * Compares voice embeddings, decides whether a stretch of speech belongs to a known speaker, and
 * works out a speaker's next embedding, raw history and duration. The functions keep no speaker
 * state of their own: updates come back as new values that the caller has to store.
 * findClosestSpeaker yields the kind of distance that shouldAssignSpeaker judges, and a new
 * embedding passes validateEmbedding before it is blended or stored in normalized form. Unusable
 * input shows up as an infinite distance, an empty optional or a failure value.
 */
#include "ombrisonic/diarization/SpeakerUtilities.h"

#include "ombrisonic/diarization/VectorMath.h"
#include "ombrisonic/foundation/AppLogger.h"
#include "ombrisonic/foundation/TextFormatting.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ombrisonic::SpeakerUtilities {

namespace {
const AppLogger& utilitiesLog() {
    static const AppLogger logger("SpeakerUtilities");
    return logger;
}

// Marks embeddings that cannot be compared. It is never smaller than another distance, so such a
// candidate cannot win a search.
constexpr float infiniteDistance = std::numeric_limits<float>::infinity();

float utilitiesSumOfSquares(std::span<const float> values) {
    float sum = 0.0F;
    for (const float x : values) sum += x * x;
    return sum;
}
}  // namespace

const AssignmentConfig& AssignmentConfig::macOS() {
    static const AssignmentConfig config{0.65F, 0.45F, 4.0F, 1.0F};
    return config;
}

// Differs from macOS() only in the first value, 0.55 instead of 0.65.
const AssignmentConfig& AssignmentConfig::iOS() {
    static const AssignmentConfig config{0.55F, 0.45F, 4.0F, 1.0F};
    return config;
}

const AssignmentConfig& AssignmentConfig::current() { return macOS(); }

// For finite input the result runs from 0 (same direction) to 2 (opposite). For example (3, 4) and
// (4, 3) give dot 24 and squared lengths 25 and 25, so the similarity is 24 / 25 = 0.96 and the
// distance 0.04.
float cosineDistance(std::span<const float> a, std::span<const float> b) {
    if (a.size() != b.size() || a.empty()) {
        utilitiesLog().error("Invalid embeddings: a.count=" + std::to_string(a.size()) +
                             ", b.count=" + std::to_string(b.size()));
        return infiniteDistance;
    }
    float dot = 0.0F;
    float sa = 0.0F;
    float sb = 0.0F;
    for (std::size_t i = 0; i < a.size(); ++i) {
        dot += a[i] * b[i];
        sa += a[i] * a[i];
        sb += b[i] * b[i];
    }
    // The negated comparison also catches a NaN sum, which a plain <= 0 test would let through.
    if (!(sa > 0.0F) || !(sb > 0.0F)) {
        utilitiesLog().warning("Zero magnitude embedding detected");
        return infiniteDistance;
    }
    // Squared lengths near 1 mean near-unit vectors, for which the dot product already is the
    // similarity and both square roots can be skipped.
    const bool unit = std::abs(sa - 1.0F) <= unitLengthTolerance && std::abs(sb - 1.0F) <= unitLengthTolerance;
    const float similarity = unit ? dot : dot / (std::sqrt(sa) * std::sqrt(sb));
    // Rounding can push the similarity slightly past -1 or 1. Both ends are clamped, so that a
    // distance does not leave the range 0 to 2.
    if (similarity <= -1.0F) return 2.0F;
    return 1.0F - std::min(similarity, 1.0F);
}

bool validateEmbedding(std::span<const float> embedding, float minMagnitude) {
    if (embedding.empty()) {
        utilitiesLog().error("Empty embedding");
        return false;
    }
    const float magnitude = std::sqrt(utilitiesSumOfSquares(embedding));
    // A NaN component makes the magnitude NaN and already fails here. A magnitude equal to
    // minMagnitude is rejected too.
    if (!(minMagnitude < magnitude)) {
        utilitiesLog().warning("Low magnitude embedding: " + decimalText(magnitude));
        return false;
    }
    // An infinite component gives an infinite magnitude, which passes the test above, so the
    // values are scanned as well.
    if (std::any_of(embedding.begin(), embedding.end(), [](float x) { return !std::isfinite(x); })) {
        utilitiesLog().error("Embedding contains NaN or Inf");
        return false;
    }
    return true;
}

// Confidence is 1 - distance and turns negative beyond distance 1. Take maxDistanceForAssignment
// 0.65, maxDistanceForUpdate 0.45, minSpeakerDuration 4 and minSegmentDuration 1: a distance of
// 0.5, if not under veryCloseDistance, with duration 5 gives {true, false}, near enough to assign
// but too far for the second flag.
AssignmentDecision shouldAssignSpeaker(float distance, float duration, const AssignmentConfig& config) {
    const float confidence = 1.0F - distance;
    // A very close match is assigned however short it is; the duration decides only the second
    // flag.
    if (distance < veryCloseDistance) {
        return {true, duration >= config.minSpeakerDuration, confidence, "Very high confidence match"};
    }
    if (distance < config.maxDistanceForAssignment && duration >= config.minSegmentDuration) {
        return {true, duration >= config.minSpeakerDuration && distance <= config.maxDistanceForUpdate, confidence,
                "Sufficient confidence and duration"};
    }
    // Distance is tested first, so a segment that is both too far and too short reports the
    // distance.
    if (distance >= config.maxDistanceForAssignment) return {false, false, confidence, "Distance too far"};
    return {false, false, confidence, "Duration too short"};
}

std::pair<std::optional<Speaker>, float> findClosestSpeaker(std::span<const float> embedding,
                                                            std::span<const Speaker> candidates) {
    // This start value is also the answer when there are no candidates or none can be compared.
    std::pair<std::optional<Speaker>, float> best{std::nullopt, infiniteDistance};
    for (const auto& candidate : candidates) {
        const float distance = cosineDistance(embedding, candidate.currentEmbedding);
        // Strictly smaller, so the earlier candidate wins a tie. The winner is copied into the
        // result.
        if (distance < best.second) best = {candidate, distance};
    }
    return best;
}

SpeakerCreationResult validateSpeakerCreation(const std::string& id, const std::optional<std::string>& name,
                                              float duration, std::span<const float> embedding,
                                              const AssignmentConfig& config) {
    // A NaN duration fails this form of the test as well.
    if (!(duration >= config.minSpeakerDuration)) {
        return SpeakerCreationFailure{"Duration " + decimalText(duration) + " < minimum " +
                                      decimalText(config.minSpeakerDuration)};
    }
    if (!validateEmbedding(embedding, minimumMagnitude)) {
        return SpeakerCreationFailure{"Invalid embedding: failed quality checks"};
    }
    // Read once, so that the creation and update times are equal.
    const auto now = Date::now();
    // Without a name, id 7 becomes "Speaker 7"; a name that is present but empty is kept as it is.
    return SpeakerCreationParams{id, name.value_or("Speaker " + id), duration, l2Normalize(embedding), now, now};
}

std::optional<Speaker> createSpeaker(const std::string& id, const std::optional<std::string>& name, float duration,
                                     std::span<const float> embedding, const AssignmentConfig& config) {
    auto result = validateSpeakerCreation(id, name, duration, embedding, config);
    if (const auto* failure = std::get_if<SpeakerCreationFailure>(&result)) {
        utilitiesLog().error("Failed to create speaker: " + failure->reason);
        return std::nullopt;
    }
    // The failure case has returned, so this get cannot throw. The embedding in params is already
    // normalized.
    auto& params = std::get<SpeakerCreationParams>(result);
    return Speaker(params.id, params.name, params.embedding, params.duration, params.createdAt, params.updatedAt,
                   false);
}

std::optional<std::vector<float>> updateEmbedding(std::span<const float> current, std::span<const float> next,
                                                  float alpha) {
    if (current.empty() || current.size() != next.size() || !validateEmbedding(next, minimumMagnitude)) {
        utilitiesLog().error("Invalid embeddings for update");
        return std::nullopt;
    }
    // Both sides are brought to unit length first, so alpha alone sets the weights. With alpha
    // 0.9, (1, 0) and (0, 1) blend to (0.9, 0.1), which the last step stretches to about (0.994,
    // 0.110).
    const auto p = l2Normalize(current);
    const auto q = l2Normalize(next);
    std::vector<float> r(p.size());
    for (std::size_t i = 0; i < r.size(); ++i) r[i] = alpha * p[i] + (1.0F - alpha) * q[i];
    return l2Normalize(r);
}

std::optional<std::pair<std::vector<RawEmbedding>, bool>> addRawEmbedding(std::vector<RawEmbedding> to,
                                                                          const std::string& segmentId,
                                                                          std::span<const float> embedding,
                                                                          Date timestamp, std::int64_t maxCapacity) {
    if (!validateEmbedding(embedding, minimumMagnitude)) {
        utilitiesLog().warning("Invalid embedding for segment " + segmentId);
        return std::nullopt;
    }
    // At least 1, so a zero or negative capacity still leaves room for the new entry.
    const auto capacity = static_cast<std::size_t>(std::max<std::int64_t>(maxCapacity, 1));
    RawEmbedding entry{segmentId, l2Normalize(l2Normalize(embedding)), timestamp};
    // The front entry makes room before the append: with capacity 3, [a, b, c] plus d becomes [b,
    // c, d].
    if (to.size() >= capacity) to.erase(to.begin());
    to.push_back(std::move(entry));
    // Has to be read before the list is moved into the result.
    const bool recalculate = to.size() >= 3;
    return std::pair{std::move(to), recalculate};
}

std::tuple<std::vector<RawEmbedding>, std::optional<RawEmbedding>, bool> removeRawEmbedding(
    std::vector<RawEmbedding> from, const std::string& segmentId) {
    // Finds the first entry with this id; later ones with the same id stay in the list.
    const auto found = std::find_if(from.begin(), from.end(),
                                    [&](const RawEmbedding& entry) { return entry.segmentId == segmentId; });
    if (found == from.end()) return {std::move(from), std::nullopt, false};
    // Taken out before the erase, which overwrites or destroys the element.
    auto removed = std::move(*found);
    from.erase(found);
    const bool recalculate = !from.empty();
    return {std::move(from), std::move(removed), recalculate};
}

// Builds the next state on copies, so the inputs stay as they were and nullopt means there is
// nothing new to store.
std::optional<SpeakerUpdateResult> updateSpeakerWithSegment(std::span<const float> currentMainEmbedding,
                                                            const std::vector<RawEmbedding>& currentRawEmbeddings,
                                                            float currentDuration, float segmentDuration,
                                                            std::span<const float> segmentEmbedding,
                                                            const std::string& segmentId, float alpha,
                                                            float minSegmentDuration) {
    if (!(segmentDuration >= minSegmentDuration)) return std::nullopt;
    if (!validateEmbedding(segmentEmbedding, minimumMagnitude)) return std::nullopt;
    const auto normalized = l2Normalize(segmentEmbedding);
    const auto now = Date::now();
    if (!validateEmbedding(normalized, minimumMagnitude)) {
        utilitiesLog().warning("Invalid embedding for segment " + segmentId);
        return std::nullopt;
    }
    SpeakerUpdateResult result;
    result.updatedRawEmbeddings = currentRawEmbeddings;
    // Follows the same drop-then-append rule as addRawEmbedding, with historyLimit as the
    // capacity.
    if (result.updatedRawEmbeddings.size() >= historyLimit) {
        result.updatedRawEmbeddings.erase(result.updatedRawEmbeddings.begin());
    }
    result.updatedRawEmbeddings.push_back(RawEmbedding{segmentId, l2Normalize(l2Normalize(normalized)), now});
    // Yields nullopt if the main embedding is empty or of another length; the history and duration
    // advance all the same.
    result.updatedMainEmbedding = updateEmbedding(currentMainEmbedding, normalized, alpha);
    result.updatedDuration = currentDuration + segmentDuration;
    result.shouldRecalculate = result.updatedRawEmbeddings.size() >= 3;
    return result;
}

std::tuple<std::vector<RawEmbedding>, float, std::optional<std::vector<float>>> mergeSpeakers(
    const std::vector<RawEmbedding>& speaker1Raw, float speaker1Duration, const std::vector<RawEmbedding>& speaker2Raw,
    float speaker2Duration, std::int64_t maxCapacity) {
    std::vector<RawEmbedding> merged = speaker1Raw;
    merged.insert(merged.end(), speaker2Raw.begin(), speaker2Raw.end());
    // Zero is allowed here: every entry is then dropped and the main embedding comes back as
    // nullopt.
    const auto capacity = static_cast<std::size_t>(std::max<std::int64_t>(maxCapacity, 0));
    if (merged.size() > capacity) {
        // Latest first, so the resize cuts the oldest entries. The stable sort keeps speaker1's
        // entries ahead when timestamps are equal. Lists that fit skip this and stay in joined
        // order.
        std::stable_sort(merged.begin(), merged.end(),
                         [](const RawEmbedding& a, const RawEmbedding& b) { return a.timestamp > b.timestamp; });
        merged.resize(capacity);
    }
    std::vector<std::vector<float>> embeddings;
    embeddings.reserve(merged.size());
    // Only the entries that were kept count towards the average, and they are copied before merged
    // is moved away.
    for (const auto& entry : merged) embeddings.push_back(entry.embedding);
    auto mainEmbedding = averageEmbeddings(embeddings);
    return {std::move(merged), speaker1Duration + speaker2Duration, std::move(mainEmbedding)};
}

std::optional<std::vector<float>> averageEmbeddings(const std::vector<std::vector<float>>& embeddings) {
    if (embeddings.empty() || embeddings.front().empty()) return std::nullopt;
    // The first embedding sets the length; those of another length are skipped and not counted.
    const auto size = embeddings.front().size();
    std::vector<float> mean(size, 0.0F);
    float count = 0.0F;
    for (const auto& embedding : embeddings) {
        if (embedding.size() != size) continue;
        for (std::size_t i = 0; i < size; ++i) mean[i] += embedding[i];
        count += 1.0F;
    }
    // count is at least 1 here, because the first embedding matches its own length.
    for (float& x : mean) x /= count;
    return l2Normalize(mean);
}

}  // namespace ombrisonic::SpeakerUtilities
