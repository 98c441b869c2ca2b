/*
 * Matches voice embeddings against a map of known speakers and keeps that map current. On the main
 * path, assignSpeaker finds the nearest stored speaker by cosine distance, then either updates it
 * or, given enough speech, creates a new one under a fresh number. Seeding, resetting and
 * upserting share the counters nextSpeakerId_ and highestSpeakerId_ with that path, so code that
 * adds numeric ids has to keep them in step. Lookups return ids or copies, so editing a returned
 * Speaker leaves the stored one unchanged.
 */
#include "ombrisonic/diarization/SpeakerManager.h"

#include "SpeakerIdNumber.h"
#include "ombrisonic/diarization/SpeakerUtilities.h"
#include "ombrisonic/diarization/VectorMath.h"
#include "ombrisonic/foundation/TextFormatting.h"

#include <algorithm>
#include <cstdio>
#include <limits>

namespace ombrisonic {

namespace {
float managerSumOfSquares(std::span<const float> values) {
    float sum = 0.0F;
    for (const float x : values) sum += x * x;
    return sum;
}

std::string fixedText(const char* format, double value) {
    char text[64];
    // snprintf stops at the buffer size, so longer text is cut short but still terminated.
    std::snprintf(text, sizeof text, format, value);
    return text;
}
}  // namespace

// Both thresholds are cosine distances. Below speakerThreshold a voice counts as the same speaker;
// below embeddingThreshold it may also reshape that speaker's embedding. The other two values are
// speech lengths.
SpeakerManager::SpeakerManager(float speaker, float embedding, float minSpeech, float minUpdate)
    : speakerThreshold(speaker),
      embeddingThreshold(embedding),
      minSpeechDuration(minSpeech),
      minEmbeddingUpdateDuration(minUpdate) {}

// Scans the whole map and returns the closest speaker, or no id and infinity when the map is
// empty. The strict comparison keeps the first of several equal distances and never selects a NaN
// distance.
std::pair<std::optional<std::string>, float> SpeakerManager::nearestSpeaker(std::span<const float> embedding) const {
    std::pair<std::optional<std::string>, float> best{std::nullopt, std::numeric_limits<float>::infinity()};
    for (const auto& [id, speaker] : speakerDatabase) {
        const float distance = SpeakerUtilities::cosineDistance(embedding, speaker.currentEmbedding);
        if (distance < best.second) best = {id, distance};
    }
    return best;
}

std::string SpeakerManager::takeNextFreeId() {
    // Numbers already used as ids (entered by an earlier seeding) are passed over:
    // a stored speaker is never overwritten by a created one.
    auto number = nextSpeakerId_;
    // With the counter at 4 and "4" and "5" already stored, this stops at 6; the call returns "6"
    // and leaves the counter at 7.
    while (speakerDatabase.contains(std::to_string(number)) && number < std::numeric_limits<std::int64_t>::max()) {
        ++number;
    }
    // The counter stays at the largest int64 instead of overflowing.
    nextSpeakerId_ = number < std::numeric_limits<std::int64_t>::max() ? number + 1 : number;
    highestSpeakerId_ = std::max(highestSpeakerId_, number);
    return std::to_string(number);
}

// Returns a copy of the matched or newly created speaker, or nothing when the embedding has the
// wrong size, the speech is too short for a new speaker, or no number is left. A match is accepted
// whatever the speech length; minSpeechDuration applies only to creation.
std::optional<Speaker> SpeakerManager::assignSpeaker(std::span<const float> embedding, float speechDuration,
                                                     float /*confidence*/, std::optional<float> threshold,
                                                     std::optional<std::string> /*newName*/) {
    if (embedding.size() != embeddingSize) {
        logger_.error("Invalid embedding size: " + std::to_string(embedding.size()));
        return std::nullopt;
    }
    const auto normalized = l2Normalize(embedding);
    const float limit = threshold.value_or(speakerThreshold);
    const auto [nearest, distance] = nearestSpeaker(normalized);
    // The limit itself is excluded here, whereas findSpeaker and findMatchingSpeakers include it.
    // At a limit of 0.7, a distance of exactly 0.7 leads on to creation.
    if (nearest && distance < limit) {
        updateExistingSpeaker(*nearest, normalized, speechDuration, distance);
        // Looked up again after the update, so the caller gets the new embedding and duration.
        return getSpeaker(*nearest);
    }
    if (speechDuration >= minSpeechDuration) {
        // With the counter at its maximum and that number taken, takeNextFreeId could only return
        // the used id, and the insert below would replace a stored speaker.
        if (nextSpeakerId_ == std::numeric_limits<std::int64_t>::max() &&
            speakerDatabase.contains(std::to_string(nextSpeakerId_))) {
            logger_.error("No speaker number left to create a new speaker");
            return std::nullopt;
        }
        const auto id = takeNextFreeId();
        Speaker speaker(id, "Speaker " + id, normalized, speechDuration, std::nullopt, std::nullopt, false);
        // Starts the history with the founding embedding, so later averages include it.
        speaker.addRawEmbedding(RawEmbedding{newUUIDText(), l2Normalize(normalized), Date::now()});
        speakerDatabase.insert_or_assign(id, speaker);
        logger_.info("Created new speaker " + id + " (distance to closest: " + decimalText(distance) + ")");
        return speaker;
    }
    logger_.debug("Audio segment too short (" + decimalText(speechDuration) + "s) to create new speaker");
    return std::nullopt;
}

void SpeakerManager::updateExistingSpeaker(const std::string& id, std::span<const float> embedding,
                                           float speechDuration, float distance) {
    const auto found = speakerDatabase.find(id);
    if (found == speakerDatabase.end()) {
        logger_.error("Speaker " + id + " not found in database");
        return;
    }
    auto& speaker = found->second;
    // Only a close match feeds the embedding and its history. With an embeddingThreshold of 0.45,
    // a match at 0.3 changes the voice profile, while one at 0.5 falls through to the lines below.
    if (distance < embeddingThreshold) {
        if (managerSumOfSquares(embedding) > Speaker::energyFloor) {
            // An alpha of 0.9 keeps nine tenths of the existing embedding in the blend, so one
            // segment shifts it slightly. The fresh UUID becomes the segment id of the new raw
            // entry.
            speaker.updateMainEmbedding(speechDuration, embedding, newUUIDText(), 0.9F);
        }
        return;
    }
    // A looser match still adds its speech time and counts as activity, but leaves embedding,
    // history and update count alone, so doubtful segments do not pull the profile away.
    speaker.duration += speechDuration;
    speaker.updatedAt = Date::now();
}

// A read-only lookup: unlike assignSpeaker it neither normalizes the embedding nor checks its size
// before comparing. A miss returns no id and infinity, even if some speaker was nearest.
std::pair<std::optional<std::string>, float> SpeakerManager::findSpeaker(std::span<const float> embedding,
                                                                         std::optional<float> threshold) const {
    const auto nearest = nearestSpeaker(embedding);
    if (nearest.first && nearest.second <= threshold.value_or(speakerThreshold)) return nearest;
    return {std::nullopt, std::numeric_limits<float>::infinity()};
}

std::vector<std::pair<std::string, float>> SpeakerManager::findMatchingSpeakers(
    std::span<const float> embedding, std::optional<float> threshold) const {
    const float limit = threshold.value_or(speakerThreshold);
    std::vector<std::pair<std::string, float>> matches;
    for (const auto& [id, speaker] : speakerDatabase) {
        const float distance = SpeakerUtilities::cosineDistance(embedding, speaker.currentEmbedding);
        if (distance <= limit) matches.emplace_back(id, distance);
    }
    // Nearest first, and the stable sort leaves equal distances in map order. With a limit of 0.6,
    // distances 0.7, 0.2 and 0.5 give 0.2 and 0.5.
    std::stable_sort(matches.begin(), matches.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    return matches;
}

// The predicate runs while the map is being iterated, so it must not add or remove speakers.
std::vector<std::string> SpeakerManager::findSpeakers(const Predicate& where) const {
    std::vector<std::string> ids;
    for (const auto& [id, speaker] : speakerDatabase) {
        if (where(speaker)) ids.push_back(id);
    }
    return ids;
}

// Seeds the map with given speakers. The mode decides what happens when an id is already stored,
// and preserveIfPermanent shields permanent speakers from being merged into, overwritten or
// cleared. Ids that are not yet stored are entered in every mode.
void SpeakerManager::initializeKnownSpeakers(const std::vector<Speaker>& speakers, SpeakerInitializationMode mode,
                                             bool preserveIfPermanent) {
    if (mode == SpeakerInitializationMode::reset) reset(preserveIfPermanent);
    std::int64_t maxId = 0;
    for (const auto& given : speakers) {
        const auto& id = given.id();
        if (given.currentEmbedding.size() != embeddingSize) {
            logger_.warning("Skipping speaker " + id +
                            " - invalid embedding size: " + std::to_string(given.currentEmbedding.size()));
            // Skipped speakers do not affect the numbering either.
            continue;
        }
        bool entered = false;
        const auto found = speakerDatabase.find(id);
        if (found == speakerDatabase.end()) {
            speakerDatabase.emplace(id, given);
            entered = true;
        } else {
            auto& stored = found->second;
            // Permanence of the stored speaker counts, not that of the incoming one.
            const bool isProtected = stored.isPermanent && preserveIfPermanent;
            switch (mode) {
                case SpeakerInitializationMode::merge:
                    if (isProtected) {
                        logger_.warning("Failed to merge Speaker " + id + " into Speaker " + stored.id() +
                                        " because the existing speaker is permanent. Skipping");
                    } else {
                        logger_.warning("Speaker " + id + " is already initialized. Merging with old speaker.");
                        // Passing a name makes the stored speaker take over the incoming one, even
                        // though its id stays.
                        stored.mergeWith(given, given.name);
                        entered = true;
                    }
                    break;
                case SpeakerInitializationMode::skip:
                    logger_.warning("Speaker " + id + " is already initialized. Skipping new speaker.");
                    break;
                case SpeakerInitializationMode::overwrite:
                // The map was cleared before the loop, so an id found here belongs to a kept
                // permanent speaker or appeared earlier in the same list. In the latter case the
                // later entry wins unless the earlier one is protected.
                case SpeakerInitializationMode::reset:
                    if (isProtected) {
                        logger_.warning("Failed to overwrite Speaker " + id + " because it is permanent. Skipping");
                    } else {
                        logger_.warning("Speaker " + id + " is already initialized. Overwriting old speaker.");
                        speakerDatabase.insert_or_assign(id, given);
                        entered = true;
                    }
                    break;
            }
        }
        // Only speakers actually entered or merged count towards the next number.
        if (!entered) continue;
        // Entering "3", "8" and "anna" gives a maxId of 8. Ids that are not numeric are ignored,
        // and negative ones cannot lower it below 0.
        if (const auto number = speakerIdNumber(id)) maxId = std::max(maxId, *number);
        logger_.info("Initialized known speaker: " + id + " with " + std::to_string(given.rawEmbeddings.size()) +
                     " raw embeddings");
    }
    // The counters follow this call's speakers alone. Numbers stored earlier may lie at or above
    // the new counter, and takeNextFreeId steps over them.
    highestSpeakerId_ = maxId;
    nextSpeakerId_ = maxId + 1;
    logger_.info("Initialized with " + std::to_string(speakerDatabase.size()) +
                 " known speakers, next ID will be: " + std::to_string(maxId + 1));
}

// Empties the map, or keeps permanent speakers on request. In both cases the counters are brought
// back in line with what remains.
void SpeakerManager::reset(bool keepIfPermanent) {
    if (!keepIfPermanent) {
        speakerDatabase.clear();
        nextSpeakerId_ = 1;
        highestSpeakerId_ = 0;
    } else {
        std::erase_if(speakerDatabase, [](const auto& entry) { return !entry.second.isPermanent; });
        // Keeping "2" and "9" makes 10 the next number; with no numeric id left, numbering starts
        // at 1 again.
        std::int64_t highest = 0;
        for (const auto& entry : speakerDatabase) {
            if (const auto number = speakerIdNumber(entry.first)) highest = std::max(highest, *number);
        }
        highestSpeakerId_ = highest;
        nextSpeakerId_ = highest + 1;
    }
    logger_.info("Speaker database reset");
}

void SpeakerManager::makeSpeakerPermanent(const std::string& id) {
    const auto found = speakerDatabase.find(id);
    if (found == speakerDatabase.end()) {
        logger_.warning("Failed to mark speaker " + id + " as permanent (speaker not found).");
        return;
    }
    logger_.info("Marking speaker " + id + " as permanent.");
    found->second.isPermanent = true;
}

void SpeakerManager::revokePermanence(const std::string& id) {
    const auto found = speakerDatabase.find(id);
    if (found == speakerDatabase.end()) {
        logger_.warning("Failed to revoke permanence from speaker " + id + " (speaker not found).");
        return;
    }
    logger_.info("Revoking permanence from speaker " + id + ".");
    found->second.isPermanent = false;
}

void SpeakerManager::resetPermanentFlags() {
    for (auto& entry : speakerDatabase) entry.second.isPermanent = false;
}

// Folds the source into the destination and removes the source. The destination keeps its id and
// its own permanent flag, and its name too unless mergedName is given. An unknown id on either
// side leaves the map unchanged without a log entry.
void SpeakerManager::mergeSpeaker(const std::string& sourceId, const std::string& destinationId,
                                  std::optional<std::string> mergedName, bool stopIfPermanent) {
    // Merging a speaker with itself would otherwise end in erasing it.
    if (sourceId == destinationId) return;
    const auto source = speakerDatabase.find(sourceId);
    const auto destination = speakerDatabase.find(destinationId);
    if (source == speakerDatabase.end() || destination == speakerDatabase.end()) return;
    // Only the source is checked, because it is the one that disappears.
    if (stopIfPermanent && source->second.isPermanent) return;
    // Must come before the erase, which destroys the speaker being read.
    destination->second.mergeWith(source->second, std::move(mergedName));
    speakerDatabase.erase(source);
}

// Lists pairs of speakers closer than the limit without changing the map. Merging one pair can
// invalidate others in the list, since a speaker may appear in several pairs and its embedding
// changes on a merge.
std::vector<SpeakerManager::MergeablePair> SpeakerManager::findMergeablePairs(std::optional<float> threshold,
                                                                              bool excludeIfBothPermanent) const {
    const float limit = threshold.value_or(speakerThreshold);
    const auto ids = speakerIds();
    std::vector<MergeablePair> pairs;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        // Starting at i + 1 visits each pair once and never compares a speaker with itself: 4
        // speakers give 6 comparisons.
        for (std::size_t j = i + 1; j < ids.size(); ++j) {
            const auto first = speakerDatabase.find(ids[i]);
            const auto second = speakerDatabase.find(ids[j]);
            if (first == speakerDatabase.end() || second == speakerDatabase.end()) {
                logger_.error("ID " + (first == speakerDatabase.end() ? ids[i] : ids[j]) +
                              " not found in speakerDatabase");
                continue;
            }
            if (excludeIfBothPermanent && first->second.isPermanent && second->second.isPermanent) {
                logger_.info("findMergeablePairs: Skipping " + ids[i] + " and " + ids[j] + " as both are permanent");
                continue;
            }
            const float distance =
                SpeakerUtilities::cosineDistance(first->second.currentEmbedding, second->second.currentEmbedding);
            // The negated form also drops a NaN distance.
            if (!(distance < limit)) continue;
            // When exactly one of the two is permanent it is placed last, matching mergeSpeaker's
            // order of source, then destination. For "1" and "2", a permanent "2" gives {"1",
            // "2"}; if "2" is not permanent the pair is {"2", "1"}.
            if (second->second.isPermanent) {
                pairs.push_back({ids[i], ids[j]});
            } else {
                pairs.push_back({ids[j], ids[i]});
            }
        }
    }
    return pairs;
}

void SpeakerManager::removeSpeaker(const std::string& id, bool keepIfPermanent) {
    const auto found = speakerDatabase.find(id);
    if (found == speakerDatabase.end()) {
        logger_.warning("Failed to remove speaker: " + id + " (Speaker not found)");
        return;
    }
    // With keepIfPermanent false, a permanent speaker is removed like the rest. The id counters
    // are not lowered, so a freed number is not handed out again straight away.
    if (keepIfPermanent && found->second.isPermanent) {
        logger_.warning("Failed to remove speaker: " + id + " (Speaker is permanent)");
        return;
    }
    speakerDatabase.erase(found);
    logger_.info("Removing speaker: " + id);
}

void SpeakerManager::removeSpeakersInactive(Date since, bool keepIfPermanent) {
    std::erase_if(speakerDatabase, [&](const auto& entry) {
        const auto& speaker = entry.second;
        // A speaker updated exactly at `since` stays; only strictly older ones go.
        if (!(speaker.updatedAt < since) || (keepIfPermanent && speaker.isPermanent)) return false;
        logger_.info("Removing speaker " + entry.first + " due to inactivity");
        return true;
    });
}

// Converts an idle time into a cutoff date: with 600, speakers last updated more than ten minutes
// ago are dropped.
void SpeakerManager::removeSpeakersInactive(double forSeconds, bool keepIfPermanent) {
    removeSpeakersInactive(Date{Date::now().secondsSinceReferenceDate - forSeconds}, keepIfPermanent);
}

void SpeakerManager::removeSpeakers(const Predicate& where, bool keepIfPermanent) {
    std::erase_if(speakerDatabase, [&](const auto& entry) {
        // The predicate is also called for permanent speakers, before their protection is
        // considered, so side effects in it will see them.
        const bool matches = where(entry.second);
        if (!matches || (keepIfPermanent && entry.second.isPermanent)) return false;
        logger_.info("Removing speaker " + entry.first + " based on predicate");
        return true;
    });
}

// Passes on the speaker's own dates, so storing it does not mark it as freshly updated.
void SpeakerManager::upsertSpeaker(const Speaker& speaker) {
    upsertSpeaker(speaker.id(), speaker.name, speaker.currentEmbedding, speaker.duration, speaker.rawEmbeddings,
                  speaker.updateCount, speaker.createdAt, speaker.updatedAt, speaker.isPermanent);
}

// Replaces the data of a stored speaker or inserts a new one. For a stored speaker, createdAt is
// ignored and the embedding is taken as given; a new one goes through the constructor, which
// normalizes it. Missing dates that are needed become the current time.
void SpeakerManager::upsertSpeaker(const std::string& id, std::optional<std::string> name,
                                   std::vector<float> currentEmbedding, float duration,
                                   std::vector<RawEmbedding> rawEmbeddings, std::int64_t updateCount,
                                   std::optional<Date> createdAt, std::optional<Date> updatedAt, bool isPermanent) {
    const auto now = Date::now();
    if (const auto found = speakerDatabase.find(id); found != speakerDatabase.end()) {
        auto& stored = found->second;
        stored.currentEmbedding = std::move(currentEmbedding);
        stored.duration = duration;
        stored.rawEmbeddings = std::move(rawEmbeddings);
        stored.updateCount = updateCount;
        stored.updatedAt = updatedAt.value_or(now);
        // Without a name the stored one is kept, while a new speaker falls back to its id.
        if (name) stored.name = std::move(*name);
        // An upsert can grant permanence but not withdraw it; revokePermanence does that.
        if (isPermanent) stored.isPermanent = true;
        logger_.info("Updated existing speaker: " + id);
        return;
    }
    Speaker speaker(id, name.value_or(id), currentEmbedding, duration, createdAt.value_or(now), updatedAt.value_or(now),
                    false);
    // Assigned directly, so the given main embedding is not replaced by the mean of the history.
    speaker.rawEmbeddings = std::move(rawEmbeddings);
    speaker.updateCount = updateCount;
    speaker.isPermanent = isPermanent;
    speakerDatabase.emplace(id, std::move(speaker));
    // Inserting "12" raises the next number to at least 13, and a lower id never moves it back.
    // The test against the maximum avoids overflow in the addition.
    if (const auto number = speakerIdNumber(id)) {
        highestSpeakerId_ = std::max(highestSpeakerId_, *number);
        if (*number < std::numeric_limits<std::int64_t>::max()) nextSpeakerId_ = std::max(nextSpeakerId_, *number + 1);
    }
    logger_.info("Inserted new speaker: " + id);
}

// Moves one raw embedding, found by its segment id, from one speaker's history to the other's. It
// returns false and changes nothing if either speaker or the segment is missing. If both ids are
// the same, the entry just moves to the end of the list.
bool SpeakerManager::reassignSegment(const std::string& segmentId, const std::string& fromId,
                                     const std::string& toId) {
    const auto from = speakerDatabase.find(fromId);
    const auto to = speakerDatabase.find(toId);
    if (from == speakerDatabase.end() || to == speakerDatabase.end()) {
        logger_.warning("One or both speakers not found: from=" + fromId + ", to=" + toId);
        return false;
    }
    auto& source = from->second.rawEmbeddings;
    const auto entry = std::find_if(source.begin(), source.end(),
                                    [&](const RawEmbedding& raw) { return raw.segmentId == segmentId; });
    if (entry == source.end()) {
        logger_.warning("Segment " + segmentId + " not found in speaker " + fromId);
        return false;
    }
    // Taken out before the erase, which shifts later entries and invalidates `entry`.
    auto moved = std::move(*entry);
    source.erase(entry);
    to->second.rawEmbeddings.push_back(std::move(moved));
    logger_.info("Reassigned segment " + segmentId + " from " + fromId + " to " + toId);
    return true;
}

// Text order puts "10" before "2", and findMergeablePairs walks the speakers in this order.
std::vector<std::string> SpeakerManager::speakerIds() const {
    std::vector<std::string> ids;
    for (const auto& entry : speakerDatabase) ids.push_back(entry.first);
    return ids;  // the map keeps them in plain text order
}

std::vector<std::string> SpeakerManager::permanentSpeakerIds() const {
    std::vector<std::string> ids;
    for (const auto& [id, speaker] : speakerDatabase) {
        if (speaker.isPermanent) ids.push_back(id);
    }
    return ids;
}

std::vector<Speaker> SpeakerManager::getSpeakerList() const {
    std::vector<Speaker> list;
    for (const auto& entry : speakerDatabase) list.push_back(entry.second);
    return list;
}

std::optional<Speaker> SpeakerManager::getSpeaker(const std::string& id) const {
    const auto found = speakerDatabase.find(id);
    if (found == speakerDatabase.end()) return std::nullopt;
    return found->second;
}

SpeakerManager::GlobalStats SpeakerManager::getGlobalSpeakerStats() const {
    // Also keeps the average below from dividing by zero.
    if (speakerDatabase.empty()) return {};
    GlobalStats stats;
    stats.totalSpeakers = static_cast<std::int64_t>(speakerDatabase.size());
    float updates = 0.0F;
    for (const auto& [id, speaker] : speakerDatabase) {
        stats.totalDuration += speaker.duration;
        updates += static_cast<float>(speaker.updateCount);
        if (!speaker.rawEmbeddings.empty()) ++stats.speakersWithHistory;
    }
    // Confidence is the mean update count divided by 10 and capped at 1. Three speakers with 12
    // updates in total average 4, which gives 0.4; from an average of 10 upwards the result stays
    // at 1.
    const float q = updates / static_cast<float>(stats.totalSpeakers) / 10.0F;
    stats.averageConfidence = std::min(q, 1.0F);
    logger_.info("Global stats - Speakers: " + std::to_string(stats.totalSpeakers) +
                 ", Duration: " + fixedText("%.1f", stats.totalDuration) + "s, Avg confidence: " +
                 fixedText("%.2f", q) + ", With history: " + std::to_string(stats.speakersWithHistory));
    return stats;
}

}  // namespace ombrisonic
