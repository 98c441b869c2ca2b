#pragma once
// The phoneme symbol table of the LuxTTS text encoder ("tokens.txt"): one
// symbol and its id per line, "_" the pad. Immutable once made; safe to read
// from any thread.

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace ombrisonic {

class LuxTtsTokenizer {
public:
    // Reads and parses the file. Throws LuxTtsError::tokenizerFailed for an
    // unreadable or non-UTF-8 file, a malformed line (no TAB, nothing after it,
    // or an id that is not a decimal integer within int32, the model's input
    // type), a duplicate symbol or a missing pad.
    static LuxTtsTokenizer init(const std::filesystem::path& tokensFile);

    // One id per Unicode scalar found in the table, in order; the others are
    // dropped and named once, sorted, in one warning.
    std::vector<std::int64_t> encode(std::string_view phonemes) const;
    // One id per symbol found in the table; the others are dropped silently.
    std::vector<std::int64_t> encode(const std::vector<std::string>& tokens) const;

    // Keys in canonical composed form (NFC), so equivalent spellings meet.
    const std::map<std::string, std::int64_t>& tokenToId() const { return tokenToId_; }
    std::int64_t padId() const { return padId_; }
    std::int64_t vocabSize() const { return static_cast<std::int64_t>(tokenToId_.size()); }

private:
    LuxTtsTokenizer(std::map<std::string, std::int64_t> table, std::int64_t padId)
        : tokenToId_(std::move(table)), padId_(padId) {}

    const std::int64_t* find(std::string_view symbol) const;

    std::map<std::string, std::int64_t> tokenToId_;
    std::int64_t padId_;
};

}  // namespace ombrisonic
