/*
 * Maintains the voice profile of one speaker: a normalized main embedding backed by a bounded
 * history of raw embeddings, with speech duration, dates and an update count. Adding, removing or
 * merging raw embeddings ends in recalculateMainEmbedding, which rebuilds the main embedding from
 * the history. SendableSpeaker is a flat copy of such a profile with a numeric id.
 */
#include "ombrisonic/diarization/Speaker.h"

#include "SpeakerIdNumber.h"
#include "ombrisonic/diarization/VectorMath.h"
#include "ombrisonic/foundation/TextFormatting.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <limits>

namespace ombrisonic {

namespace {
float sumOfSquaresOf(std::span<const float> values) {
    float sum = 0.0F;
    for (const float x : values) sum += x * x;
    return sum;
}

// Signed overflow is undefined in C++, so the builtin detects it. Overflow needs both operands to
// have the same sign, so the sign of `b` alone tells which limit to return.
std::int64_t saturatingCountSum(std::int64_t a, std::int64_t b) {
    std::int64_t sum = 0;
    if (!__builtin_add_overflow(a, b, &sum)) return sum;
    return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
}

}  // namespace

Date Date::now() {
    // 978,307,200 s separate 1970-01-01 from 2001-01-01.
    const auto sinceEpoch = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch());
    return Date{sinceEpoch.count() - 978307200.0};
}

Speaker::Speaker(std::optional<std::string> id, std::optional<std::string> speakerName,
                 std::span<const float> embedding, float speechDuration, std::optional<Date> created,
                 std::optional<Date> updated, bool permanent)
    : currentEmbedding(l2Normalize(embedding)), duration(speechDuration), isPermanent(permanent) {
    // One time stamp serves both dates, so a speaker created without dates has equal ones.
    const auto stamp = Date::now();
    id_ = id ? std::move(*id) : newUUIDText();
    // id_ must be set first, because a missing name falls back to it.
    name = speakerName ? std::move(*speakerName) : id_;
    createdAt = created.value_or(stamp);
    updatedAt = updated.value_or(stamp);
}

// Sets the id alone and leaves the other fields to the decoder, with no normalizing or time stamp.
Speaker::Speaker(DecodedTag, std::string id) : id_(std::move(id)) {}

void Speaker::updateMainEmbedding(float segmentDuration, std::span<const float> embedding,
                                  const std::string& segmentId, float alpha) {
    // Written as a negation so that a NaN sum is turned away too.
    if (!(sumOfSquaresOf(embedding) > energyFloor)) return;
    const auto normalized = l2Normalize(embedding);
    // This already resets currentEmbedding to the mean of the history, new entry included, so the
    // blend below starts from that mean. With alpha 0.9, a mean component of 0.6 and a new one of
    // 1.0 give 0.64 before normalizing.
    addRawEmbedding(RawEmbedding{segmentId, l2Normalize(normalized), Date::now()});
    // If the sizes differ the blend is skipped, but duration and update count still grow.
    if (currentEmbedding.size() == normalized.size()) {
        for (std::size_t i = 0; i < normalized.size(); ++i) {
            currentEmbedding[i] = normalized[i] * (1.0F - alpha) + currentEmbedding[i] * alpha;
        }
        currentEmbedding = l2Normalize(currentEmbedding);
    }
    duration += segmentDuration;
    updatedAt = Date::now();
    updateCount = saturatingCountSum(updateCount, 1);
}

void Speaker::addRawEmbedding(RawEmbedding entry) {
    if (!(sumOfSquaresOf(entry.embedding) > energyFloor)) return;
    // A full history gives up its front entry before the new one goes in.
    if (rawEmbeddings.size() >= rawEmbeddingLimit) rawEmbeddings.erase(rawEmbeddings.begin());
    rawEmbeddings.push_back(std::move(entry));
    recalculateMainEmbedding();
}

// Averages the raw embeddings that match the first one in size and normalizes the result: {1, 0}
// and {0, 1} average to {0.5, 0.5}, then become about {0.71, 0.71}. The first entry always matches
// itself, so `count` is at least 1. An empty history leaves the main embedding as it was.
void Speaker::recalculateMainEmbedding() {
    if (rawEmbeddings.empty()) return;
    const auto size = rawEmbeddings.front().embedding.size();
    if (size == 0) return;
    std::vector<float> mean(size, 0.0F);
    float count = 0.0F;
    for (const auto& entry : rawEmbeddings) {
        if (entry.embedding.size() != size) continue;
        for (std::size_t i = 0; i < size; ++i) mean[i] += entry.embedding[i];
        count += 1.0F;
    }
    for (float& x : mean) x /= count;
    currentEmbedding = l2Normalize(mean);
    updatedAt = Date::now();
}

std::optional<RawEmbedding> Speaker::removeRawEmbedding(const std::string& segmentId) {
    const auto found = std::find_if(rawEmbeddings.begin(), rawEmbeddings.end(),
                                    [&](const RawEmbedding& entry) { return entry.segmentId == segmentId; });
    if (found == rawEmbeddings.end()) return std::nullopt;
    // Moved out before the erase, which invalidates the iterator.
    auto removed = std::move(*found);
    rawEmbeddings.erase(found);
    recalculateMainEmbedding();
    return removed;
}

void Speaker::mergeWith(const Speaker& other, std::optional<std::string> keepName) {
    rawEmbeddings.insert(rawEmbeddings.end(), other.rawEmbeddings.begin(), other.rawEmbeddings.end());
    if (rawEmbeddings.size() > rawEmbeddingLimit) {
        // Newest first, so the resize cuts off the oldest entries.
        std::stable_sort(rawEmbeddings.begin(), rawEmbeddings.end(),
                         [](const RawEmbedding& a, const RawEmbedding& b) { return a.timestamp > b.timestamp; });
        rawEmbeddings.resize(rawEmbeddingLimit);
    }
    duration += other.duration;
    if (keepName) name = std::move(*keepName);
    recalculateMainEmbedding();
    // Set here as well because recalculateMainEmbedding returns early when there is no history.
    updatedAt = Date::now();
    updateCount = saturatingCountSum(updateCount, other.updateCount);
}

SendableSpeaker::SendableSpeaker(std::int64_t speakerId, std::string speakerName, float speechDuration,
                                 std::vector<float> embedding, Date created, Date updated)
    : id(speakerId),
      name(std::move(speakerName)),
      duration(speechDuration),
      mainEmbedding(std::move(embedding)),
      createdAt(created),
      updatedAt(updated) {}

SendableSpeaker::SendableSpeaker(const Speaker& speaker)
    : name(speaker.name),
      duration(speaker.duration),
      mainEmbedding(speaker.currentEmbedding),
      createdAt(speaker.createdAt),
      updatedAt(speaker.updatedAt) {
    // A numeric id such as "7" is kept as 7, while other text is hashed. std::hash promises equal
    // results only within one run of the program, so a hashed id is not a lasting key.
    if (const auto decimal = speakerIdNumber(speaker.id())) {
        id = *decimal;
    } else {
        // Folded into the non-negative range: the absolute value of INT64_MIN does not exist.
        id = static_cast<std::int64_t>(std::hash<std::string>{}(speaker.id()) &
                                       static_cast<std::size_t>(std::numeric_limits<std::int64_t>::max()));
    }
}

std::string SendableSpeaker::label() const { return name.empty() ? "Speaker #" + std::to_string(id) : name; }

}  // namespace ombrisonic
