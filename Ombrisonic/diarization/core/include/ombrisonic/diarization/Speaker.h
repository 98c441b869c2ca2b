#pragma once
// A speaker record of the speaker database: identity, name, one unit-length
// main embedding, attributed speech time and a bounded history of raw embeddings.

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace ombrisonic {

// A point in time as seconds since 2001-01-01 00:00:00 UTC, its stored form.
struct Date {
    double secondsSinceReferenceDate = 0.0;

    static Date now();
    friend auto operator<=>(const Date&, const Date&) = default;
};

struct RawEmbedding {
    std::string segmentId;         // upper-case UUID text
    std::vector<float> embedding;  // unit length
    Date timestamp;
};

enum class SpeakerInitializationMode { reset, merge, overwrite, skip };

struct SendableSpeaker;

// A plain value with no locking; the speaker database owns and changes it.
// Equal, and hashed, by id alone.
class Speaker {
public:
    static constexpr std::size_t rawEmbeddingLimit = 50;
    static constexpr float energyFloor = 0.01F;

    // A missing id is a fresh upper-case UUID text, a missing name the id; the
    // embedding is stored normalised; one timestamp serves both missing dates.
    explicit Speaker(std::optional<std::string> id = std::nullopt, std::optional<std::string> name = std::nullopt,
                     std::span<const float> currentEmbedding = {}, float duration = 0.0F,
                     std::optional<Date> createdAt = std::nullopt, std::optional<Date> updatedAt = std::nullopt,
                     bool isPermanent = false);

    const std::string& id() const { return id_; }

    std::string name;
    std::vector<float> currentEmbedding;
    float duration = 0.0F;  // seconds of speech
    Date createdAt;
    Date updatedAt;
    std::int64_t updateCount = 1;  // saturates at the int64 maximum
    std::vector<RawEmbedding> rawEmbeddings;
    bool isPermanent = false;

    // alpha is the weight the old main embedding keeps. An embedding whose sum
    // of squares is not above 0.01 changes nothing.
    void updateMainEmbedding(float segmentDuration, std::span<const float> embedding, const std::string& segmentId,
                             float alpha);
    void addRawEmbedding(RawEmbedding entry);
    // The normalised mean of the history entries of the first entry's size.
    void recalculateMainEmbedding();
    std::optional<RawEmbedding> removeRawEmbedding(const std::string& segmentId);
    void mergeWith(const Speaker& other, std::optional<std::string> keepName = std::nullopt);
    SendableSpeaker toSendable() const;

    friend bool operator==(const Speaker& a, const Speaker& b) { return a.id_ == b.id_; }

    // Stored form: a JSON object with every key required. Decoding throws
    // nlohmann::json::exception for a missing key or a value of the wrong kind.
    std::string toJSON() const;
    static Speaker fromJSON(const std::string& text);

private:
    struct DecodedTag {};
    Speaker(DecodedTag, std::string id);
    friend struct SpeakerCoding;

    std::string id_;
};

// An immutable snapshot of a speaker for any thread. Equal when id and name
// are equal; hashed by id.
struct SendableSpeaker {
    std::int64_t id = 0;
    std::string name;
    float duration = 0.0F;
    std::vector<float> mainEmbedding;
    Date createdAt;
    Date updatedAt;

    SendableSpeaker(std::int64_t id, std::string name, float duration, std::vector<float> mainEmbedding,
                    Date createdAt, Date updatedAt);
    // The id read as a decimal integer (optional sign), else a hash of the id
    // text folded into a non-negative integer (stable within one process run).
    explicit SendableSpeaker(const Speaker& speaker);

    // The name, else "Speaker #<id>".
    std::string label() const;

    friend bool operator==(const SendableSpeaker& a, const SendableSpeaker& b) {
        return a.id == b.id && a.name == b.name;
    }
};

inline SendableSpeaker Speaker::toSendable() const { return SendableSpeaker(*this); }

}  // namespace ombrisonic

template <>
struct std::hash<ombrisonic::Speaker> {
    std::size_t operator()(const ombrisonic::Speaker& speaker) const noexcept {
        return std::hash<std::string>{}(speaker.id());
    }
};

template <>
struct std::hash<ombrisonic::SendableSpeaker> {
    std::size_t operator()(const ombrisonic::SendableSpeaker& speaker) const noexcept {
        return std::hash<std::int64_t>{}(speaker.id);
    }
};
