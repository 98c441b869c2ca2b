#pragma once
// Word-level back-off language model read from an ARPA file (unigrams and
// bigrams only), with scores in natural-log units. Immutable once loaded.

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>

namespace ombrisonic {

class ARPAError : public std::runtime_error {
public:
    enum class Code { cannotOpen };
    static ARPAError cannotOpen(const std::string& path) {
        return ARPAError(Code::cannotOpen, "Cannot open ARPA file: " + path);
    }
    Code code() const noexcept { return code_; }

private:
    ARPAError(Code code, const std::string& message) : std::runtime_error(message), code_(code) {}
    Code code_;
};

struct ARPALanguageModel {
    struct Entry {
        float logProb = 0;
        float backoff = 0;
        bool operator==(const Entry&) const = default;
    };

    static constexpr float log10ToNat = 2.3025851f;
    static constexpr float unkLogProb = -23.026f;

    std::unordered_map<std::string, Entry> unigrams;
    std::unordered_map<std::string, std::unordered_map<std::string, Entry>> bigrams;

    // Throws ARPAError(cannotOpen). Malformed lines are skipped with a warning.
    static ARPALanguageModel load(const std::filesystem::path& file);

    float score(const std::string& word, const std::optional<std::string>& previous = std::nullopt) const;
};

}  // namespace ombrisonic
