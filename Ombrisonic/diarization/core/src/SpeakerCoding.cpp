// Stored forms of the speaker records, keys in their fixed order.

#include "ombrisonic/diarization/Speaker.h"
#include "StoredNumbers.h"

#include <nlohmann/json.hpp>

namespace ombrisonic {

// Holds both directions of the stored form. A key written by an encode function needs its
// counterpart in the matching decode function, where at() throws if the key is absent.
struct SpeakerCoding {
    static nlohmann::ordered_json encodeRaw(const RawEmbedding& entry) {
        nlohmann::ordered_json object;
        object["segmentId"] = entry.segmentId;
        object["embedding"] = storedFloats(entry.embedding);
        object["timestamp"] = entry.timestamp.secondsSinceReferenceDate;
        return object;
    }

    static RawEmbedding decodeRaw(const nlohmann::json& object) {
        return RawEmbedding{object.at("segmentId").get<std::string>(), readFloats(object.at("embedding")),
                            Date{readDouble(object.at("timestamp"))}};
    }

    // ordered_json keeps insertion order, so the order of these assignments is the order of keys
    // in the stored text.
    static nlohmann::ordered_json encode(const Speaker& speaker) {
        nlohmann::ordered_json object;
        object["id"] = speaker.id();
        object["name"] = speaker.name;
        object["currentEmbedding"] = storedFloats(speaker.currentEmbedding);
        object["duration"] = storedFloat(speaker.duration);
        object["createdAt"] = speaker.createdAt.secondsSinceReferenceDate;
        object["updatedAt"] = speaker.updatedAt.secondsSinceReferenceDate;
        object["updateCount"] = speaker.updateCount;
        auto raw = nlohmann::ordered_json::array();
        for (const auto& entry : speaker.rawEmbeddings) raw.push_back(encodeRaw(entry));
        object["rawEmbeddings"] = std::move(raw);
        object["isPermanent"] = speaker.isPermanent;
        return object;
    }

    // Fields are assigned directly, so embeddings and dates stay as stored. Raw embeddings bypass
    // addRawEmbedding on purpose of form: that call would recompute the main embedding, stamp a
    // new update date and apply the energy and size limits.
    static Speaker decode(const nlohmann::json& object) {
        Speaker speaker(Speaker::DecodedTag{}, object.at("id").get<std::string>());
        speaker.name = object.at("name").get<std::string>();
        speaker.currentEmbedding = readFloats(object.at("currentEmbedding"));
        speaker.duration = readFloat(object.at("duration"));
        speaker.createdAt = Date{readDouble(object.at("createdAt"))};
        speaker.updatedAt = Date{readDouble(object.at("updatedAt"))};
        speaker.updateCount = readInteger(object.at("updateCount"));
        const auto& raw = object.at("rawEmbeddings");
        // Without this check a null would pass as an empty history, since iterating a JSON null
        // yields nothing.
        if (!raw.is_array()) throw nlohmann::json::type_error::create(302, "rawEmbeddings is not an array", &raw);
        for (const auto& entry : raw) speaker.rawEmbeddings.push_back(decodeRaw(entry));
        speaker.isPermanent = object.at("isPermanent").get<bool>();
        return speaker;
    }
};

std::string Speaker::toJSON() const { return SpeakerCoding::encode(*this).dump(); }

// Malformed text, a missing key or a wrong type surfaces as a JSON library exception; no partly
// read speaker is returned.
Speaker Speaker::fromJSON(const std::string& text) { return SpeakerCoding::decode(nlohmann::json::parse(text)); }

}  // namespace ombrisonic
