/*
 * Turns text into token ids using a vocabulary, an ordered merge list and a separate table of
 * added tokens. load gets these from a folder, while the public constructor takes them ready-made,
 * with no file needed. Encoding is const and works from the stored tables.
 */
#pragma once
// Byte-pair-encoding tokenizer read from a "tokenizer.json": lower-cased NFKC
// text, "▁" for blanks, character symbols merged by rank. Immutable after loading.

#include <cstdint>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace ombrisonic {

class BpeTokenizerError : public std::runtime_error {
public:
    enum class Code { fileNotFound, invalidJSON, missingField, unsupportedTokenizerType };
    static BpeTokenizerError fileNotFound(const std::filesystem::path& file) {
        return {Code::fileNotFound, "tokenizer.json not found at " + file.string()};
    }
    static BpeTokenizerError invalidJSON(const std::string& detail) { return {Code::invalidJSON, "Invalid JSON: " + detail}; }
    static BpeTokenizerError missingField(const std::string& field) {
        return {Code::missingField, "Missing required field: " + field};
    }
    static BpeTokenizerError unsupportedTokenizerType(const std::string& type) {
        return {Code::unsupportedTokenizerType, "Unsupported tokenizer type: " + type + ". Only 'BPE' is supported."};
    }
    Code code() const noexcept { return code_; }

private:
    // Must not become explicit: the factories above return braced lists, which need an implicit
    // conversion. Being private, it makes them the way to create an error.
    BpeTokenizerError(Code code, const std::string& message) : std::runtime_error(message), code_(code) {}
    Code code_;
};

class BpeTokenizer {
public:
    // Reads folder/"tokenizer.json". Throws BpeTokenizerError, or the JSON library's parse error.
    static BpeTokenizer load(const std::filesystem::path& folder);
    BpeTokenizer(std::unordered_map<std::string, std::int64_t> vocab,
                 std::vector<std::pair<std::string, std::string>> merges,
                 std::unordered_map<std::string, std::int64_t> addedTokens);

    // addSpecialTokens has no effect.
    std::vector<std::int64_t> encode(const std::string& text, bool addSpecialTokens, bool prependWordBoundary) const;

    // The accessors return references into the tokenizer, valid only while it lives and isn't
    // assigned to.
    const std::unordered_map<std::string, std::int64_t>& vocab() const { return vocab_; }
    const std::vector<std::pair<std::string, std::string>>& merges() const { return merges_; }
    const std::unordered_map<std::string, std::int64_t>& addedTokens() const { return addedTokens_; }

private:
    std::unordered_map<std::string, std::int64_t> vocab_;
    std::vector<std::pair<std::string, std::string>> merges_;
    std::unordered_map<std::string, std::int64_t> addedTokens_;
    // A pair listed at positions 0 and 2 keeps rank 0. An ordered map is used since the standard
    // library has no hash for std::pair.
    std::map<std::pair<std::string, std::string>, std::size_t> ranks_;  // first position wins
};

}  // namespace ombrisonic
