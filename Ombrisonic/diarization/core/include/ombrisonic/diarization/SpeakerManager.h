#pragma once
// The in-memory database of known speakers of the online diarizer: assigns
// embeddings to numbered speakers by cosine distance, refines or creates them,
// and offers seeding, permanence, merging, removal and queries.
// Not synchronised: its owner makes one call at a time. A copy is an independent
// database. Refusals are log lines (category "SpeakerManager") and empty results.

#include "ombrisonic/diarization/Speaker.h"
#include "ombrisonic/foundation/AppLogger.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace ombrisonic {

class SpeakerManager {
public:
    static constexpr std::size_t embeddingSize = 256;

    struct GlobalStats {
        std::int64_t totalSpeakers = 0;
        float totalDuration = 0.0F;
        float averageConfidence = 0.0F;
        std::int64_t speakersWithHistory = 0;
    };

    struct MergeablePair {
        std::string speakerToMerge;
        std::string destination;
    };

    using Predicate = std::function<bool(const Speaker&)>;

    SpeakerManager(float speakerThreshold, float embeddingThreshold, float minSpeechDuration,
                   float minEmbeddingUpdateDuration);

    float speakerThreshold;           // cosine distance below which an embedding matches
    float embeddingThreshold;         // below it a match also refines the voice print
    float minSpeechDuration;          // seconds needed to create a speaker
    float minEmbeddingUpdateDuration;  // kept for the owner

    // A 256-value embedding → the matched (refined) or new speaker; nothing when
    // the size is wrong or the speech too short. confidence and newName are unused.
    std::optional<Speaker> assignSpeaker(std::span<const float> embedding, float speechDuration,
                                         float confidence = 1.0F, std::optional<float> speakerThreshold = std::nullopt,
                                         std::optional<std::string> newName = std::nullopt);
    // The nearest speaker at a distance ≤ the threshold, else (none, +infinity).
    std::pair<std::optional<std::string>, float> findSpeaker(
        std::span<const float> embedding, std::optional<float> speakerThreshold = std::nullopt) const;
    std::vector<std::pair<std::string, float>> findMatchingSpeakers(
        std::span<const float> embedding, std::optional<float> speakerThreshold = std::nullopt) const;
    std::vector<std::string> findSpeakers(const Predicate& where) const;

    void initializeKnownSpeakers(const std::vector<Speaker>& speakers, SpeakerInitializationMode mode,
                                 bool preserveIfPermanent);
    void reset(bool keepIfPermanent = false);
    void makeSpeakerPermanent(const std::string& id);
    void revokePermanence(const std::string& id);
    void resetPermanentFlags();
    void mergeSpeaker(const std::string& sourceId, const std::string& destinationId,
                      std::optional<std::string> mergedName = std::nullopt, bool stopIfPermanent = true);
    std::vector<MergeablePair> findMergeablePairs(std::optional<float> speakerThreshold = std::nullopt,
                                                  bool excludeIfBothPermanent = true) const;
    void removeSpeaker(const std::string& id, bool keepIfPermanent = true);
    void removeSpeakersInactive(Date since, bool keepIfPermanent = true);
    void removeSpeakersInactive(double forSeconds, bool keepIfPermanent = true);
    void removeSpeakers(const Predicate& where, bool keepIfPermanent = true);
    void upsertSpeaker(const Speaker& speaker);
    void upsertSpeaker(const std::string& id, std::optional<std::string> name, std::vector<float> currentEmbedding,
                       float duration, std::vector<RawEmbedding> rawEmbeddings, std::int64_t updateCount,
                       std::optional<Date> createdAt, std::optional<Date> updatedAt, bool isPermanent);
    // Moves one history entry; neither main embedding is recalculated.
    bool reassignSegment(const std::string& segmentId, const std::string& fromId, const std::string& toId);

    bool hasSpeaker(const std::string& id) const { return speakerDatabase.contains(id); }
    std::int64_t speakerCount() const { return static_cast<std::int64_t>(speakerDatabase.size()); }
    // Ascending in plain text order ("10" before "2").
    std::vector<std::string> speakerIds() const;
    std::vector<std::string> getCurrentSpeakerNames() const { return speakerIds(); }
    std::vector<std::string> permanentSpeakerIds() const;
    const std::map<std::string, Speaker>& getAllSpeakers() const { return speakerDatabase; }
    std::vector<Speaker> getSpeakerList() const;
    std::optional<Speaker> getSpeaker(const std::string& id) const;
    GlobalStats getGlobalSpeakerStats() const;

    // Every speaker under its own id.
    std::map<std::string, Speaker> speakerDatabase;

private:
    std::pair<std::optional<std::string>, float> nearestSpeaker(std::span<const float> embedding) const;
    void updateExistingSpeaker(const std::string& id, std::span<const float> embedding, float speechDuration,
                               float distance);
    std::string takeNextFreeId();

    AppLogger logger_{"SpeakerManager"};
    std::int64_t nextSpeakerId_ = 1;
    std::int64_t highestSpeakerId_ = 0;
};

}  // namespace ombrisonic
