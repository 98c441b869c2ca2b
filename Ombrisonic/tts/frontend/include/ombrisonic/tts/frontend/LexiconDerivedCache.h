#pragma once
// The binary companion of a pronunciation lexicon JSON file: the filtered
// word -> token maps stored with every distinct token once, keyed by the JSON
// bytes and the allowed token set, and checked by a body digest. Stateless;
// thread-safe (files are replaced atomically).

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace ombrisonic {

// Word -> phoneme tokens, in their order.
using PhonemeMap = std::unordered_map<std::string, std::vector<std::string>>;

namespace LexiconDerivedCache {

// A SHA-256 digest.
using Key = std::array<std::uint8_t, 32>;

struct Keys {
    Key source;  // of the JSON bytes as read
    Key filter;  // of the allowed token set
};

struct Maps {
    PhonemeMap lower;
    PhonemeMap caseSensitive;
};

class DecodeError : public std::runtime_error {
public:
    enum class Code {
        unsupportedVersion,
        badIndexWidth,
        truncated,
        badMagic,
        keyMismatch,
        bodyDigestMismatch,
        badTokenIndex,
        trailingBytes,
    };

    static DecodeError unsupportedVersion(std::uint32_t version);
    static DecodeError badIndexWidth(std::uint8_t width);
    static DecodeError truncated();
    static DecodeError badMagic();
    static DecodeError keyMismatch();
    static DecodeError bodyDigestMismatch();
    static DecodeError badTokenIndex();
    static DecodeError trailingBytes();

    Code code() const noexcept { return code_; }
    // The version or width found, for the two cases that carry one.
    std::uint32_t value() const noexcept { return value_; }
    bool operator==(const DecodeError& other) const noexcept {
        return code_ == other.code_ && value_ == other.value_;
    }

private:
    DecodeError(Code code, std::uint32_t value, const std::string& description);
    Code code_;
    std::uint32_t value_;
};

// what() is the quantity followed by " exceeds the format limit".
class EncodeError : public std::runtime_error {
public:
    // "token table", "token length", "entry count", "word length" or "phoneme count".
    static EncodeError limitExceeded(const std::string& quantity);
    const std::string& quantity() const noexcept { return quantity_; }

private:
    explicit EncodeError(const std::string& quantity);
    std::string quantity_;
};

Keys computeKeys(std::span<const std::uint8_t> jsonBytes, const std::unordered_set<std::string>& allowedTokens);

// Beside the JSON: "<stem>.derived-<16 hex of source>-<16 hex of filter>.bin".
std::filesystem::path cacheURL(const std::filesystem::path& jsonURL, const Key& sourceKey, const Key& filterKey);

// None when the file is absent (silently) or unreadable or invalid (logged as a warning).
std::optional<Maps> load(const std::filesystem::path& cacheURL, const Key& sourceKey, const Key& filterKey);

// Throws DecodeError. Every count is checked against the bytes left before anything is allocated.
Maps decode(std::span<const std::uint8_t> bytes, const Key& sourceKey, const Key& filterKey);

// Throws EncodeError.
std::vector<std::uint8_t> encode(const PhonemeMap& lowerMap, const PhonemeMap& caseSensitiveMap, const Key& sourceKey,
                                 const Key& filterKey);

// Encodes and writes atomically, then removes stale siblings. Failures are logged, never thrown.
void store(const PhonemeMap& lowerMap, const PhonemeMap& caseSensitiveMap, const Key& sourceKey, const Key& filterKey,
           const std::filesystem::path& cacheURL);

// Deletes derived files of the same JSON made from other JSON bytes; files of the
// same bytes for another token filter stay. Never throws.
void removeStaleSiblings(const std::filesystem::path& cacheURL, const Key& sourceKey, const Key& filterKey);

}  // namespace LexiconDerivedCache
}  // namespace ombrisonic
